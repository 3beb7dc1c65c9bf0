// Function calls: the shared call forms, the scalar arms whose name or form
// depends on the target, calls by name with FILTER clauses and the per-target
// rewrites of a call by name (constructors, marker calls, UUID, string and date
// functions), and the generic functions with forms of their own (NVL, COUNT,
// POWER, MOD, TIME, DATE, STDDEV_SAMP).
#include <algorithm>
#include <cstdio>
#include <memory>
#include <span>
#include <string>

#include "sql/ast/records.h"
#include "sql/ast/wrappers.h"
#include "sql/dialects/query_rules.h"
#include "sql/generator/call_writer.h"
#include "sql/generator/calls.h"
#include "sql/generator/data_types.h"
#include "sql/generator/dispatch.h"
#include "sql/generator/expressions/expressions.h"
#include "sql/generator/functions/calls.h"
#include "sql/generator/functions/dates/dates.h"
#include "sql/generator/functions/dates/parts.h"
#include "sql/generator/functions/dates/weekdays.h"
#include "sql/generator/functions/functions.h"
#include "sql/generator/generated/writers.h"
#include "sql/generator/identifiers.h"
#include "sql/generator/output.h"
#include "sql/generator/strings.h"
#include "sql/generator/writer_support.h"
#include "sql/generator/writers_internal.h"
#include "sql/support/ascii.h"
#include "sql/traversal/comment_walks.h"
#include "sql/support/stack_growth.h"

namespace varilex {

namespace {

using D = DialectType;

bool trino_family(const Generator& g) {
  return g.targets(D::Trino) || g.targets(D::Presto) || g.targets(D::Athena);
}

GenStatus call_open(Generator& g, std::string_view name) {
  write_keyword(g, name);
  g.write('(');
  return gen_ok();
}

GenStatus close_call(Generator& g) {
  g.write(')');
  return gen_ok();
}

// The DuckDB DATE_DIFF unit of a bare date-part word (DAY, dd, MONTH ...).
// Weeks are left out (DuckDB counts whole weeks, not the boundaries
// crossed), and nanoseconds (DuckDB has none).
std::optional<ast::IntervalUnit> duckdb_diff_unit(const Generator& g, const Expression& unit, bool in_days = true) {
  const auto found = interval_unit_of_word(unit, g.config().source_dialect, in_days);
  if (found == ast::IntervalUnit::Week || found == ast::IntervalUnit::Nanosecond) return std::nullopt;
  return found;
}

// The capturing groups of a regular expression: "(" not escaped, not in a
// bracket class and not opening a "(?" group other than a named one.
std::size_t capture_groups(std::string_view re) {
  std::size_t groups = 0;
  bool in_class = false;
  for (std::size_t i = 0; i < re.size(); ++i) {
    const char c = re[i];
    if (c == '\\') {
      ++i;
    } else if (in_class) {
      in_class = c != ']';
    } else if (c == '[') {
      in_class = true;
      // A "]" right after "[" or "[^" is a member, not the end.
      if (i + 1 < re.size() && re[i + 1] == '^') ++i;
      if (i + 1 < re.size() && re[i + 1] == ']') ++i;
    } else if (c == '(') {
      const std::string_view rest = re.substr(i + 1);
      if (rest.empty() || rest[0] != '?' || rest.starts_with("?P<") ||
          (rest.starts_with("?<") && rest.size() > 2 && rest[2] != '=' && rest[2] != '!'))
        ++groups;
    }
  }
  return groups;
}

// The text of a string literal, a raw one (r'...') included.
const std::string* pattern_text(const Expression& wrapped) {
  const Expression& e = ast::unwrap_annotated(wrapped);
  if (const std::string* text = expr_detail::string_literal_text(e)) return text;
  const auto* lit = e.get_if<ast::Literal>();
  if (lit == nullptr || !e.is(ExpressionKind::Literal)) return nullptr;
  const auto* raw = lit->get_if<ast::Literal::RawString>();
  return raw != nullptr ? &raw->value : nullptr;
}

// "x IS NULL" for a call argument x: an operator or predicate goes in
// parentheses, as IS would otherwise take only its right-hand operand.
GenStatus write_is_null_test(Generator& g, const Expression& operand, bool negated = false) {
  const Expression& bare = ast::unwrap_annotated(operand);
  const bool parens = bare.get_if<ast::BinaryOp>() != nullptr || bare.get_if<ast::UnaryOp>() != nullptr ||
                      is_word_predicate(bare);
  VANTREL_TRY(write_parenthesised_if(g, operand, parens));
  write_keyword(g, negated ? " IS NOT NULL" : " IS NULL");
  return gen_ok();
}

// CASE WHEN d = 0 THEN 0 ELSE n / d END: DuckDB's division by zero gives
// infinity, where Snowflake's DIV0 gives 0. The divisor is written twice, so
// it must be repeatable (see repeatable_operand).
GenStatus write_zero_guarded_division(Generator& g, const Expression& numerator, const Expression& denominator) {
  write_keyword(g, "CASE WHEN ");
  VANTREL_TRY(generate_subexpression(g, without_comments(denominator)));
  g.write(" = 0");
  write_keyword(g, " THEN ");
  g.write('0');
  write_keyword(g, " ELSE ");
  VANTREL_TRY(write_parenthesised_if_operator(g, numerator));
  g.write(" / ");
  VANTREL_TRY(generate_subexpression(g, denominator));
  write_keyword(g, " END");
  return gen_ok();
}

// The first match of a pattern, of its first group or whole, and NULL
// without one: DuckDB's REGEXP_EXTRACT gives '' then, so it is asked only
// when there is a match. The value is written twice (test and extraction):
// a value that is not repeatable leaves the call `name` reported and
// unwritten (`applied` cleared).
GenStatus write_duckdb_first_match(Generator& g, const std::string& name, std::span<const Expression> args,
                                   bool first_group, bool& applied) {
  if (!repeatable_operand(args[0])) {
    VANTREL_TRY(report_unsupported(
        g, name + " of a value that is not a column, literal or parameter is not supported by this dialect"));
    applied = false;
    return gen_ok();
  }
  write_keyword(g, "CASE WHEN ");
  CallWriter test(g, "REGEXP_MATCHES");
  VANTREL_TRY(test.args(args));
  VANTREL_TRY(test.close());
  write_keyword(g, " THEN ");
  CallWriter extract(g, "REGEXP_EXTRACT");
  VANTREL_TRY(extract.arg(without_comments(args[0])));
  VANTREL_TRY(extract.arg(without_comments(args[1])));
  if (first_group) extract.raw_arg("1");
  VANTREL_TRY(extract.close());
  write_keyword(g, " END");
  return gen_ok();
}

}  // namespace

GenStatus generate_single_argument_call(Generator& g, std::string_view name, const Expression& argument) {
  (void)call_open(g, name);
  VANTREL_TRY(generate_subexpression(g, argument));
  return close_call(g);
}

GenStatus generate_unary_func(Generator& g, std::string_view name, const ast::UnaryFunc& f) {
  return generate_single_argument_call(g, stored_or(f.original_name, name), f.this_);
}

GenStatus generate_named_function_call(Generator& g, std::string_view name, const Expression& first,
                                       const Expression& second) {
  (void)call_open(g, name);
  VANTREL_TRY(generate_subexpression(g, first));
  g.write(", ");
  VANTREL_TRY(generate_subexpression(g, second));
  return close_call(g);
}

GenStatus generate_variadic_function_call(Generator& g, std::string_view name, std::span<const Expression> items) {
  write_function_name(g, name);
  g.write('(');
  VANTREL_TRY(generate_list(g, items));
  return close_call(g);
}

// ---- scalar arms with a per-dialect name or form --------------------------

// ClickHouse's text functions count bytes (upper and lower change ASCII
// letters only): characters are their UTF-8 variants, named with their
// case, as ClickHouse's names are case-sensitive. A call read in ClickHouse
// keeps its own.
bool clickhouse_characters(const Generator& g) {
  return g.targets(D::ClickHouse) && g.config().source_dialect != D::ClickHouse;
}

GenStatus write_case_sensitive_call(Generator& g, std::string_view name, std::initializer_list<const Expression*> args) {
  g.write(name);
  CallWriter call(g, name, CallWriter::NameWritten{});
  for (const Expression* a : args)
    if (a != nullptr) VANTREL_TRY(call.arg(*a));
  return call.close();
}

GenStatus generate_length(Generator& g, const ast::UnaryFunc& f) {
  // The MySQL family's LENGTH counts bytes: characters are CHAR_LENGTH.
  if (targets_any(g, {D::MySQL, D::TiDB, D::SingleStore, D::Doris, D::StarRocks}))
    return generate_unary_func(g, "CHAR_LENGTH", f);
  // ClickHouse's LENGTH counts the bytes of a text and the elements of an
  // array; one not known to be an array is counted in characters (an array
  // there fails visibly).
  if (g.targets(D::ClickHouse) && !is_known_array(f.this_)) return write_case_sensitive_call(g, "lengthUTF8", {&f.this_});
  return generate_unary_func(g, tsql_family(g) ? "LEN" : "LENGTH", f);
}

GenStatus write_sqlite_round(Generator& g, const Expression& value, const Expression& digits, bool& written) {
  written = false;
  if (!g.targets(D::SQLite) || g.config().source_dialect == D::SQLite) return gen_ok();
  // To tens, hundreds ...: ROUND of the quotient, times the power of ten.
  const Expression& places = ast::unwrap_annotated(digits);
  const std::string* negated =
      places.is(ExpressionKind::Neg) ? expr_detail::number_literal_text(ast::unwrap_annotated(places.as<ast::UnaryOp>().this_))
                        : nullptr;
  if (negated != nullptr && !negated->empty() && negated->size() <= 9 &&
      negated->find_first_not_of("0123456789") == std::string::npos && std::stoi(*negated) > 0) {
    written = true;
    const std::string power = "1" + std::string(static_cast<std::size_t>(std::stoi(*negated)), '0');
    g.write('(');
    write_function_name(g, "ROUND");
    g.write('(');
    VANTREL_TRY(write_parenthesised_if_operator(g, value));
    g.write(" / " + power + ".0) * " + power + ')');
    return gen_ok();
  }
  if (expr_detail::number_literal_text(places) == nullptr)
    return report_unsupported(g, "ROUND to a number of decimals that may be negative is not supported by this dialect");
  return gen_ok();
}

GenStatus generate_upper(Generator& g, const ast::UnaryFunc& f) {
  if (clickhouse_characters(g)) return write_case_sensitive_call(g, "upperUTF8", {&f.this_});
  return generate_unary_func(g, "UPPER", f);
}

GenStatus generate_lower(Generator& g, const ast::UnaryFunc& f) {
  if (clickhouse_characters(g)) return write_case_sensitive_call(g, "lowerUTF8", {&f.this_});
  return generate_unary_func(g, "LOWER", f);
}

GenStatus generate_reverse(Generator& g, const ast::UnaryFunc& f) {
  if (clickhouse_characters(g) && !is_known_array(f.this_))
    return write_case_sensitive_call(g, "reverseUTF8", {&f.this_});
  return generate_single_argument_call(g, "REVERSE", f.this_);
}

GenStatus generate_byte_length(Generator& g, const ast::UnaryFunc& f) {
  // ClickHouse's LENGTH of an array counts its elements.
  if (is_known_array(f.this_) && !g.targets(D::ClickHouse)) return generate_unary_func(g, "LENGTH", f);
  // Each target's count of bytes: never a character count under a name
  // that counts characters there.
  if (targets_any(g, {D::MySQL, D::TiDB, D::SingleStore, D::Doris, D::StarRocks, D::ClickHouse}))
    return generate_single_argument_call(g, "LENGTH", f.this_);
  if (g.targets(D::BigQuery)) return generate_single_argument_call(g, "BYTE_LENGTH", f.this_);
  // DuckDB's OCTET_LENGTH takes blobs only.
  if (g.targets(D::DuckDB)) return generate_single_argument_call(g, "STRLEN", f.this_);
  if (g.targets(D::Oracle)) return generate_single_argument_call(g, "LENGTHB", f.this_);
  if (g.targets(D::SQLite)) {
    // A blob's LENGTH counts bytes, in every SQLite version.
    (void)call_open(g, "LENGTH");
    g.write("CAST(");
    VANTREL_TRY(generate_subexpression(g, f.this_));
    write_keyword(g, " AS BLOB");
    g.write(')');
    return close_call(g);
  }
  if (targets_any(g, {D::Trino, D::Presto, D::Athena, D::Dune})) {
    // The length of the text's UTF-8 bytes.
    (void)call_open(g, "LENGTH");
    (void)call_open(g, "TO_UTF8");
    VANTREL_TRY(generate_subexpression(g, f.this_));
    VANTREL_TRY(close_call(g));
    return close_call(g);
  }
  if (!targets_any(g, {D::Generic, D::PostgreSQL, D::Materialize, D::RisingWave, D::CockroachDB, D::Redshift,
                       D::Snowflake, D::Spark, D::Databricks, D::Hive}))
    VANTREL_TRY(report_unsupported(g, "LENGTH in bytes is not supported by this dialect"));
  return generate_single_argument_call(g, "OCTET_LENGTH", f.this_);
}

GenStatus generate_array_size(Generator& g, const ast::UnaryFunc& f) {
  // DuckDB has no ARRAY_SIZE; its ARRAY_LENGTH counts a list's items.
  return generate_unary_func(g, g.targets(D::DuckDB) ? "ARRAY_LENGTH" : "ARRAY_SIZE", f);
}

GenStatus generate_if_null(Generator& g, const ast::BinaryFunc& f) {
  return generate_named_function_call(g, g.targets(D::Snowflake) ? "COALESCE" : "IFNULL", f.this_, f.expression);
}

GenStatus generate_starts_with(Generator& g, const ast::BinaryFunc& f) {
  const bool spark = g.targets(D::Spark) || g.targets(D::Databricks);
  return generate_named_function_call(g, spark ? "STARTSWITH" : "STARTS_WITH", f.this_, f.expression);
}

GenStatus generate_ends_with(Generator& g, const ast::BinaryFunc& f) {
  std::string_view name = "ENDS_WITH";
  if (g.targets(D::Snowflake) || g.targets(D::Spark) || g.targets(D::Databricks)) name = "ENDSWITH";
  if (g.targets(D::ClickHouse)) name = "endsWith";
  return generate_named_function_call(g, name, f.this_, f.expression);
}

namespace {

// A call without DISTINCT, VARIADIC or named arguments, under a name not
// quoted.
bool plain_call_of(const ast::Function& f, std::span<const Expression> args) {
  return !f.quoted && !f.distinct && std::none_of(args.begin(), args.end(), [](const Expression& a) {
    return a.is(ExpressionKind::Variadic) || a.is(ExpressionKind::NamedArgument);
  });
}

// GREATEST or LEAST (MAX or MIN of many arguments in SQLite), keeping what a
// NULL argument does in the source: skipped, where the target gives NULL,
// by giving each argument the first of the others that holds a value in its
// place; NULL, where the target skips it, under a test of every argument.
GenStatus write_extreme(Generator& g, bool greatest, std::span<const Expression> args) {
  std::string_view name = greatest ? "GREATEST" : "LEAST";
  const std::size_t n = args.size();
  // One argument would make SQLite's MAX an aggregate.
  if (g.targets(D::SQLite) && n >= 2) name = greatest ? "MAX" : "MIN";
  const NullArguments read = query_rules(g.config().source_dialect).greatest_nulls;
  const NullArguments own = query_rules(g.dialect()).greatest_nulls;
  if (n >= 2 && read == NullArguments::Skipped && own == NullArguments::Propagated) {
    write_function_name(g, name);
    g.write('(');
    for (std::size_t i = 0; i < n; ++i) {
      if (i) g.write(", ");
      write_function_name(g, "COALESCE");
      g.write('(');
      for (std::size_t k = 0; k < n; ++k) {
        if (k) g.write(", ");
        VANTREL_TRY(generate_subexpression(g, args[(i + k) % n]));
      }
      g.write(')');
    }
    g.write(')');
    return gen_ok();
  }
  if (n >= 2 && read == NullArguments::Propagated && own == NullArguments::Skipped) {
    write_keyword(g, "CASE WHEN ");
    for (std::size_t i = 0; i < n; ++i) {
      if (i) write_keyword(g, " OR ");
      VANTREL_TRY(write_parenthesised_if_operator(g, args[i]));
      write_keyword(g, " IS NULL");
    }
    write_keyword(g, " THEN NULL ELSE ");
    VANTREL_TRY(generate_variadic_function_call(g, name, args));
    write_keyword(g, " END");
    return gen_ok();
  }
  return generate_variadic_function_call(g, name, args);
}

}  // namespace

GenStatus generate_greatest(Generator& g, const ast::VarArgFunc& f) { return write_extreme(g, true, f.expressions); }
GenStatus generate_least(Generator& g, const ast::VarArgFunc& f) { return write_extreme(g, false, f.expressions); }

GenStatus generate_day_of_week(Generator& g, const ast::UnaryFunc& f) {
  VANTREL_ASSIGN_OR_RETURN(const bool kept, write_kept_weekday(g, f.this_, true));
  if (kept) return gen_ok();
  std::string_view name = "DAYOFWEEK";
  if (trino_family(g)) name = "DAY_OF_WEEK";
  return generate_single_argument_call(g, name, f.this_);
}

GenStatus generate_day_of_month(Generator& g, const ast::UnaryFunc& f) {
  return generate_single_argument_call(g, trino_family(g) ? "DAY_OF_MONTH" : "DAYOFMONTH", f.this_);
}

GenStatus generate_day_of_year(Generator& g, const ast::UnaryFunc& f) {
  return generate_single_argument_call(g, trino_family(g) ? "DAY_OF_YEAR" : "DAYOFYEAR", f.this_);
}

GenStatus generate_week_of_year(Generator& g, const ast::UnaryFunc& f) {
  const D d = g.dialect();
  const bool short_name = d == D::MySQL || d == D::DuckDB || d == D::Hive || d == D::Spark || d == D::Databricks;
  return generate_single_argument_call(g, short_name ? "WEEKOFYEAR" : "WEEK_OF_YEAR", f.this_);
}

bool writes_safe_divide_as_division(const Generator& g) {
  return g.targets(D::DuckDB) && g.config().source_dialect != D::DuckDB;
}

bool is_safe_divide_written_as_division(const Generator& g, const Expression& e) {
  return ast::unwrap_annotated(e).is(ExpressionKind::SafeDivide) && writes_safe_divide_as_division(g);
}

GenStatus generate_safe_divide(Generator& g, const ast::SafeDivide& f) {
  // n / NULLIF(d, 0): NULL for a zero or NULL divisor, as in BigQuery,
  // with the divisor written once.
  if (writes_safe_divide_as_division(g)) {
    VANTREL_TRY(write_parenthesised_if_operator(g, f.this_));
    g.write(" / ");
    write_keyword(g, "NULLIF");
    g.write('(');
    VANTREL_TRY(generate_subexpression(g, f.expression));
    g.write(", 0)");
    return gen_ok();
  }
  CallWriter call(g, "SAFE_DIVIDE");
  VANTREL_TRY(call.arg(f.this_));
  VANTREL_TRY(call.arg(f.expression));
  return call.close();
}

GenStatus generate_initcap(Generator& g, const ast::UnaryFunc& f) {
  // DuckDB has no INITCAP: the call is written as it is, and fails there.
  if (g.targets(D::DuckDB) && g.config().source_dialect != D::DuckDB)
    VANTREL_TRY(report_unsupported(g, "INITCAP is not supported by this dialect"));
  if (!trino_family(g)) return generate_single_argument_call(g, "INITCAP", f.this_);
  (void)call_open(g, "REGEXP_REPLACE");
  VANTREL_TRY(generate_subexpression(g, f.this_));
  g.write(", '(\\w)(\\w*)', x -> UPPER(x[1]) || LOWER(x[2]))");
  return gen_ok();
}

GenStatus generate_array_compact(Generator& g, const ast::UnaryFunc& f) {
  if (!g.targets(D::DuckDB)) return generate_single_argument_call(g, "ARRAY_COMPACT", f.this_);
  g.write("LIST_FILTER(");
  VANTREL_TRY(generate_subexpression(g, f.this_));
  g.write(", ");
  write_keyword(g, "LAMBDA");
  g.write(" _u : NOT _u IS NULL)");
  return gen_ok();
}

GenStatus generate_parse_json(Generator& g, const ast::UnaryFunc& f) {
  switch (g.dialect()) {
    case D::PostgreSQL:
    case D::Redshift:
      (void)call_open(g, "CAST");
      VANTREL_TRY(generate_subexpression(g, f.this_));
      write_keyword(g, " AS ");
      write_keyword(g, "JSON");
      return close_call(g);
    case D::MySQL:
    case D::Spark:
    case D::TSQL:
    case D::SingleStore:
    case D::TiDB:
      return generate_subexpression(g, f.this_);
    case D::DuckDB:
      return generate_single_argument_call(g, "JSON", f.this_);
    case D::Trino:
    case D::Presto:
    case D::Athena:
      return generate_single_argument_call(g, "JSON_PARSE", f.this_);
    default:
      return generate_single_argument_call(g, "PARSE_JSON", f.this_);
  }
}

GenStatus generate_current_date(Generator& g) {
  write_keyword(g, "CURRENT_DATE");
  return gen_ok();
}

GenStatus generate_random(Generator& g) {
  write_keyword(g, "RANDOM");
  g.write("()");
  return gen_ok();
}

GenStatus generate_pi(Generator& g) {
  write_keyword(g, "PI");
  g.write("()");
  return gen_ok();
}

GenStatus generate_left_right_call(Generator& g, std::string_view name, const ast::LeftRightFunc& f) {
  return generate_named_function_call(g, name, f.this_, f.length);
}

GenStatus generate_left(Generator& g, const ast::LeftRightFunc& f) {
  if (clickhouse_characters(g)) return write_case_sensitive_call(g, "leftUTF8", {&f.this_, &f.length});
  return generate_left_right_call(g, "LEFT", f);
}

GenStatus generate_right(Generator& g, const ast::LeftRightFunc& f) {
  if (clickhouse_characters(g)) return write_case_sensitive_call(g, "rightUTF8", {&f.this_, &f.length});
  return generate_left_right_call(g, "RIGHT", f);
}

GenStatus generate_pad_call(Generator& g, std::string_view name, const ast::PadFunc& f) {
  (void)call_open(g, name);
  VANTREL_TRY(generate_subexpression(g, f.this_));
  g.write(", ");
  VANTREL_TRY(generate_subexpression(g, f.length));
  if (f.fill.has_value()) {
    g.write(", ");
    VANTREL_TRY(generate_subexpression(g, *f.fill));
  }
  return close_call(g);
}

GenStatus generate_lpad(Generator& g, const ast::PadFunc& f) { return generate_pad_call(g, "LPAD", f); }
GenStatus generate_rpad(Generator& g, const ast::PadFunc& f) { return generate_pad_call(g, "RPAD", f); }

// ---- pseudocolumns and fixed-name calls -----------------------------------

GenStatus generate_pseudocolumn(Generator& g, const ast::Pseudocolumn& p) {
  using P = ast::PseudocolumnType;
  switch (p.kind) {
    case P::Rownum: g.write("ROWNUM"); break;
    case P::Rowid: g.write("ROWID"); break;
    case P::Level: g.write("LEVEL"); break;
    case P::ObjectId: g.write("OBJECT_ID"); break;
    case P::ObjectValue: g.write("OBJECT_VALUE"); break;
    case P::Sysdate: {
      const D d = g.dialect();
      if (d == D::Redshift || d == D::Oracle || d == kNoDialect) {
        g.write("SYSDATE");
        break;
      }
      g.write(g.config().upper_keywords ? "CURRENT_TIMESTAMP" : "current_timestamp");
      if (d == D::MySQL || d == D::Hive || d == D::Spark || d == D::ClickHouse || d == D::Databricks) g.write("()");
      break;
    }
  }
  return gen_ok();
}

GenStatus generate_nvl2(Generator& g, const ast::Nvl2Func& f) {
  if (g.targets(D::DuckDB)) {
    // DuckDB has no NVL2: the third value when the first is NULL, else the
    // second.
    write_keyword(g, "CASE WHEN ");
    VANTREL_TRY(write_is_null_test(g, f.this_));
    write_keyword(g, " THEN ");
    VANTREL_TRY(generate_subexpression(g, f.false_value));
    write_keyword(g, " ELSE ");
    VANTREL_TRY(generate_subexpression(g, f.true_value));
    write_keyword(g, " END");
    return gen_ok();
  }
  (void)call_open(g, "NVL2");
  VANTREL_TRY(generate_subexpression(g, f.this_));
  g.write(", ");
  VANTREL_TRY(generate_subexpression(g, f.true_value));
  g.write(", ");
  VANTREL_TRY(generate_subexpression(g, f.false_value));
  return close_call(g);
}

GenStatus generate_ml_forecast(Generator& g, const ast::MLForecast& f) {
  (void)call_open(g, "ML.FORECAST");
  VANTREL_TRY(generate_subexpression(g, f.this_));
  for (const auto* part : {&f.expression, &f.params_struct}) {
    if (!part->has_value()) continue;
    g.write(", ");
    VANTREL_TRY(generate_subexpression(g, **part));
  }
  return close_call(g);
}

}  // namespace varilex

// ----------------------------------------------------------------------------
// Rewrites of calls by name into the construct the target reads:
// constructors, the internal marker calls, UUID functions and string
// functions. Date and time rewrites follow below.

namespace varilex {

namespace {

using K = ExpressionKind;
using vantrel::ascii::iequals;

// The type of a ROW field for the value it holds (Trino and Presto casts).
std::string_view row_field_type(const Expression& e) {
  if (const auto* lit = e.get_if<ast::Literal>()) {
    using T = ast::Literal::Tag;
    switch (lit->tag()) {
      case T::Number:
        return lit->get_if<ast::Literal::Number>()->value.find('.') == std::string::npos ? "INTEGER" : "DOUBLE";
      case T::Date: return "DATE";
      case T::Timestamp:
      case T::Datetime: return "TIMESTAMP";
      default: return "VARCHAR";
    }
  }
  switch (e.kind()) {
    case K::Boolean: return "BOOLEAN";
    case K::Array:
    case K::ArrayFunc: return "ARRAY(VARCHAR)";
    case K::Struct:
    case K::StructFunc: return "ROW";
    case K::Function: {
      const std::string& n = e.as<ast::Function>().name;
      if (iequals(n, "now") || iequals(n, "current_timestamp")) return "TIMESTAMP";
      if (iequals(n, "current_date")) return "DATE";
      if (iequals(n, "struct")) return "ROW";
      return "VARCHAR";
    }
    default: return "VARCHAR";
  }
}

// The value of a struct entry: an alias gives its inner expression.
const Expression& entry_value(const Expression& arg) {
  return arg.is(K::Alias) ? arg.as<ast::Alias>().this_ : arg;
}

GenStatus write_struct_call(Generator& g, const ast::Function& f) {
  const auto& args = f.args;
  if (g.targets(D::Snowflake) || g.targets(D::DuckDB)) {
    std::vector<KeyedEntry> entries;
    entries.reserve(args.size());
    for (const auto& arg : args) {
      std::optional<std::string_view> key;
      if (arg.is(K::Alias)) key = arg.as<ast::Alias>().alias.name;
      entries.push_back({key, &entry_value(arg)});
    }
    return write_keyed_entries(g, g.targets(D::Snowflake), entries);
  }
  bool all_named = !args.empty();
  for (const auto& a : args) all_named = all_named && a.is(K::Alias);
  const bool typed_row = (g.targets(D::Trino) || g.targets(D::Presto)) && all_named;
  if (typed_row) {
    write_keyword(g, "CAST");
    g.write('(');
  }
  write_keyword(g, "ROW");
  g.write('(');
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i) g.write(", ");
    VANTREL_TRY(generate_subexpression(g, entry_value(args[i])));
  }
  g.write(')');
  if (!typed_row) return gen_ok();
  write_keyword(g, " AS ");
  write_keyword(g, "ROW");
  g.write('(');
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i) g.write(", ");
    const auto& alias = args[i].as<ast::Alias>();
    write_name(g, alias.alias.name, alias.alias.quoted);
    g.write(' ');
    write_keyword(g, row_field_type(alias.this_));
  }
  g.write("))");
  return gen_ok();
}

constexpr std::string_view kDuckdbUuidV5Head =
    "(SELECT LOWER(SUBSTRING(h, 1, 8) || '-' || SUBSTRING(h, 9, 4) || '-' || '5' || SUBSTRING(h, 14, 3) || '-' || "
    "FORMAT('{:02x}', CAST('0x' || SUBSTRING(h, 17, 2) AS INT) & 63 | 128) || SUBSTRING(h, 19, 2) || '-' || "
    "SUBSTRING(h, 21, 12)) FROM (SELECT SUBSTRING(SHA1(UNHEX(REPLACE(";

GenStatus write_uuid_string(Generator& g, const ast::Function& f) {
  const D d = g.dialect();
  // The forms without arguments leave them out: their comments follow the
  // call.
  const auto args_comments = [&g, &f] {
    for (const Expression& arg : f.args) write_trailing_comments(g, comments_in(arg));
  };
  const auto bare_call = [&g, &args_comments](std::string_view name) -> GenStatus {
    write_keyword(g, name);
    g.write("()");
    args_comments();
    return gen_ok();
  };
  const auto cast_call = [&g, &args_comments](std::string_view type) -> GenStatus {
    VANTREL_TRY(write_cast_of(g, type, [&g]() -> GenStatus {
      write_keyword(g, "UUID");
      g.write("()");
      return gen_ok();
    }));
    args_comments();
    return gen_ok();
  };
  switch (d) {
    case D::Hive: case D::Spark: case D::Databricks: return cast_call("STRING");
    case D::Trino: case D::Presto: return cast_call("VARCHAR");
    case D::PostgreSQL: case D::Redshift: return bare_call("GEN_RANDOM_UUID");
    case D::BigQuery: return bare_call("GENERATE_UUID");
    case D::DuckDB:
      if (f.args.size() == 2) {
        // A name-based UUID (version 5) from a namespace UUID and a name.
        g.write(kDuckdbUuidV5Head);
        VANTREL_TRY(generate_subexpression(g, f.args[0]));
        g.write(", '-', '')) || ENCODE(");
        VANTREL_TRY(generate_subexpression(g, f.args[1]));
        g.write(")), 1, 32) AS h))");
        return gen_ok();
      }
      return bare_call("UUID");
    default:
      return bare_call("UUID");
  }
}

// An argument of CONCAT written as an operand of ||: in parentheses when it
// binds looser than || (a comparison, a logical or bitwise operator, a word
// predicate), which would otherwise take part of the chain as its own.
GenStatus write_concat_operand(Generator& g, const Expression& arg) {
  const Expression& inner = ast::unwrap_annotated(arg);
  bool looser = is_word_predicate(inner);
  if (!looser && inner.get_if<ast::BinaryOp>() != nullptr) {
    const K kind = inner.kind();
    looser = kind != K::Add && kind != K::Sub && kind != K::Mul && kind != K::Div && kind != K::Mod &&
             kind != K::Concat;
  }
  return write_parenthesised_if(g, arg, looser);
}

// A value that is binary by its form: a byte-string literal or a cast to a
// binary type.
bool known_binary(const Expression& wrapped) {
  const Expression& e = ast::unwrap_annotated(wrapped);
  if (e.is(K::ByteString) || e.is(K::HexStringExpr)) return true;
  const auto* cast = e.get_if<ast::Cast>();
  if (cast == nullptr) return false;
  using T = ast::DataType::Tag;
  const T tag = cast->to.tag();
  return tag == T::Binary || tag == T::VarBinary || tag == T::Blob;
}

// A function's name in the case the settings ask for.
std::string cased_name(const Generator& g, std::string_view name) {
  switch (g.config().function_name_case) {
    case FunctionNameCase::Upper: return vantrel::ascii::upper(name);
    case FunctionNameCase::Lower: return vantrel::ascii::lower(name);
    case FunctionNameCase::AsWritten: break;
  }
  return std::string(name);
}

}  // namespace

namespace {

// lengthUTF8, upperUTF8, lowerUTF8, reverseUTF8, substringUTF8 and
// positionUTF8 read in ClickHouse, as the nodes of those functions (which
// count characters) for another target; `written` says whether it was one.
GenStatus write_clickhouse_utf8_call(Generator& g, const std::string& name, std::span<const Expression> args,
                                     bool& written) {
  const auto n = args.size();
  std::optional<Expression> node;
  const auto unary = [&](K kind) {
    ast::UnaryFunc u;
    u.this_ = args[0];
    node = Expression::make(kind, std::move(u));
  };
  if (n == 1 && iequals(name, "lengthUTF8")) unary(K::Length);
  if (n == 1 && iequals(name, "upperUTF8")) unary(K::Upper);
  if (n == 1 && iequals(name, "lowerUTF8")) unary(K::Lower);
  if (n == 1 && iequals(name, "reverseUTF8")) unary(K::Reverse);
  if ((n == 2 || n == 3) && iequals(name, "substringUTF8")) {
    ast::SubstringFunc sub;
    sub.this_ = args[0];
    sub.start = args[1];
    if (n == 3) sub.length = args[2];
    node = Expression::make(K::Substring, std::move(sub));
  }
  if (n == 2 && iequals(name, "positionUTF8")) {
    ast::StrPosition pos;
    pos.this_ = args[0];
    pos.substr = args[1];
    node = Expression::make(K::StrPosition, std::move(pos));
  }
  written = node.has_value();
  if (node.has_value()) return generate_subexpression(g, *node);
  // Calls without a node of their own: the others' names.
  static constexpr std::pair<std::string_view, std::string_view> kRenamed[] = {
      {"leftUTF8", "LEFT"}, {"rightUTF8", "RIGHT"}, {"leftPadUTF8", "LPAD"}, {"rightPadUTF8", "RPAD"}};
  for (const auto& [own, other] : kRenamed) {
    if (!iequals(name, own)) continue;
    written = true;
    CallWriter call(g, other);
    VANTREL_TRY(call.args(args));
    return call.close();
  }
  return gen_ok();
}

// LEFT, RIGHT, LPAD, RPAD and REVERSE of a text read elsewhere, in
// characters for ClickHouse (whose own names count bytes).
GenStatus write_clickhouse_character_call(Generator& g, const std::string& name, std::span<const Expression> args,
                                          bool& written) {
  static constexpr std::pair<std::string_view, std::string_view> kCharacters[] = {
      {"LEFT", "leftUTF8"}, {"RIGHT", "rightUTF8"}, {"LPAD", "leftPadUTF8"}, {"RPAD", "rightPadUTF8"}};
  for (const auto& [other, own] : kCharacters) {
    if (!iequals(name, other) || args.size() < 2) continue;
    written = true;
    g.write(own);
    CallWriter call(g, own, CallWriter::NameWritten{});
    VANTREL_TRY(call.args(args));
    return call.close();
  }
  if (iequals(name, "REVERSE") && args.size() == 1 && !is_known_array(args[0])) {
    written = true;
    return write_case_sensitive_call(g, "reverseUTF8", {&args[0]});
  }
  return gen_ok();
}

}  // namespace

GenStatus write_function_rewrite(Generator& g, const ast::Function& f, bool& applied) {
  applied = true;
  const std::string& name = f.name;
  const auto& args = f.args;
  const auto n = args.size();

  // Internal marker calls. PostgreSQL's XOR operator # reads back only
  // there and in Redshift: MySQL takes # for a comment (the right operand
  // was lost), the others and the generic dialect refuse it; they keep the
  // call.
  if (iequals(name, "__PG_BITWISE_XOR__") && n == 2 && (g.targets(D::PostgreSQL) || g.targets(D::Redshift))) {
    VANTREL_TRY(generate_subexpression(g, args[0]));
    g.write(" # ");
    return generate_subexpression(g, args[1]);
  }
  if (iequals(name, "__SS_JSON_PATH_QMARK__") && n == 2) {
    VANTREL_TRY(generate_subexpression(g, args[0]));
    g.write("::?");
    // A key stands bare only while it is one word; anything else stays a
    // string literal.
    if (const std::string* key = expr_detail::string_literal_text(args[1]); key != nullptr && is_word(*key)) {
      g.write(*key);
      return gen_ok();
    }
    return generate_subexpression(g, args[1]);
  }

  // ClickHouse's UTF-8 variants of its text functions (which count bytes)
  // are the character functions of the others.
  if (g.config().source_dialect == D::ClickHouse && !g.targets(D::ClickHouse) && plain_call_of(f, args)) {
    bool written = false;
    VANTREL_TRY(write_clickhouse_utf8_call(g, name, args, written));
    if (written) return gen_ok();
  }
  if (iequals(name, "ROUND") && n == 2 && plain_call_of(f, args)) {
    bool written = false;
    VANTREL_TRY(write_sqlite_round(g, args[0], args[1], written));
    if (written) return gen_ok();
  }
  if (clickhouse_characters(g) && plain_call_of(f, args)) {
    bool written = false;
    VANTREL_TRY(write_clickhouse_character_call(g, name, args, written));
    if (written) return gen_ok();
  }

  if (g.targets(D::DuckDB)) {
    // Names DuckDB lacks, for calls whose meaning its own functions share:
    // BigQuery's partial regular-expression match and Snowflake's array.
    const D source = g.config().source_dialect;
    bool format_call = false;
    VANTREL_TRY(write_duckdb_format_call(g, f, format_call));
    if (format_call) return gen_ok();
    bool date_sum = false;
    VANTREL_TRY(write_duckdb_dateadd(g, f, date_sum));
    if (date_sum) return gen_ok();
    bool date_part = false;
    VANTREL_TRY(write_duckdb_tsql_part_call(g, f, date_part));
    if (date_part) return gen_ok();
    bool month_end = false;
    VANTREL_TRY(write_duckdb_eomonth(g, f, month_end));
    if (month_end) return gen_ok();
    // BigQuery's REGEXP_CONTAINS and MySQL's REGEXP match any part.
    if ((iequals(name, "REGEXP_LIKE") && (n == 2 || n == 3)) ||
        ((iequals(name, "REGEXP_CONTAINS") || iequals(name, "REGEXP")) && n == 2)) {
      CallWriter call(g, iequals(name, "REGEXP_LIKE") ? duckdb_regexp_like_name(g) : "REGEXP_MATCHES");
      VANTREL_TRY(call.args(args));
      return call.close();
    }
    // OCTET_LENGTH of text counts its UTF-8 bytes; DuckDB's takes only a
    // BLOB, and STRLEN counts the bytes of a text. A value known to be
    // binary keeps the call.
    if (iequals(name, "OCTET_LENGTH") && n == 1 && source != D::DuckDB && !known_binary(args[0])) {
      CallWriter call(g, "STRLEN");
      VANTREL_TRY(call.arg(args[0]));
      return call.close();
    }
    // Spark's and Hive's SIZE of a NULL array or map is -1 (outside ANSI
    // mode); CARDINALITY counts a list or a map and gives NULL for NULL.
    if (iequals(name, "SIZE") && n == 1 && (source == D::Spark || source == D::Hive || source == D::Databricks)) {
      write_keyword(g, "COALESCE");
      g.write('(');
      write_keyword(g, "CARDINALITY");
      g.write('(');
      VANTREL_TRY(generate_subexpression(g, args[0]));
      g.write("), -1)");
      return gen_ok();
    }
    // DuckDB has no phonetic code: the call is written as it is, and fails
    // there.
    if (iequals(name, "SOUNDEX") && source != D::DuckDB) {
      VANTREL_TRY(report_unsupported(g, "SOUNDEX is not supported by this dialect"));
      applied = false;
      return gen_ok();
    }
    // The unit counts between two dates: DATEDIFF(unit, start, end) of
    // T-SQL (and its DATEDIFF_BIG) and Spark, BigQuery's DATE_DIFF(end,
    // start, unit) and the days of MySQL's and Spark's DATEDIFF(end, start).
    // DuckDB's DATE_DIFF counts the boundaries crossed, as they do.
    if (n == 3 && ((iequals(name, "DATEDIFF") && source != D::DuckDB) || iequals(name, "DATEDIFF_BIG"))) {
      if (auto unit = duckdb_diff_unit(g, args[0])) return write_duckdb_unit_diff(g, *unit, args[1], args[2]);
      const bool tsql = source == D::TSQL || source == D::Fabric;
      // T-SQL's week count: the Sundays crossed, whatever DATEFIRST says.
      if (tsql && interval_unit_of_word(args[0], source, true) == ast::IntervalUnit::Week)
        return write_duckdb_week_diff(g, args[1], args[2], true);
      // Any other word names a unit DuckDB has no count of (nanoseconds,
      // another dialect's week): the call stays as written, reported.
      if (bare_unit_word(args[0]) && (tsql || source == D::Redshift || source == D::Spark || source == D::Databricks)) {
        VANTREL_TRY(report_unsupported(g, name + (tsql ? ": a unit other than a year, quarter, month, week, day, "
                                                         "hour, minute, second, millisecond or microsecond is not "
                                                         "supported by this dialect"
                                                       : ": a unit other than a year, quarter, month, day, hour, "
                                                         "minute, second, millisecond or microsecond is not "
                                                         "supported by this dialect")));
        applied = false;
        return gen_ok();
      }
    }
    if (iequals(name, "DATE_DIFF") && n == 3 && source == D::BigQuery) {
      if (auto unit = duckdb_diff_unit(g, args[2])) return write_quoted_unit_diff(g, "DATE_DIFF", *unit, args[1], args[0]);
    }
    // BigQuery's TIMESTAMP_DIFF counts whole units (a day is 24 hours), as
    // DuckDB's DATE_SUB does, not the boundaries crossed.
    if (iequals(name, "TIMESTAMP_DIFF") && n == 3 && source == D::BigQuery) {
      using U = ast::IntervalUnit;
      const auto unit = duckdb_diff_unit(g, args[2]);
      if (unit == U::Day || unit == U::Hour || unit == U::Minute || unit == U::Second || unit == U::Millisecond ||
          unit == U::Microsecond) {
        VANTREL_TRY(write_quoted_unit_diff(g, "DATE_SUB", *unit, args[1], args[0]));
        write_trailing_comments(g, comments_in(args[2]));
        return gen_ok();
      }
    }
    if (iequals(name, "DATEDIFF") && n == 2 &&
        (source == D::MySQL || source == D::Spark || source == D::Databricks || source == D::Hive)) {
      return write_quoted_unit_diff(g, "DATE_DIFF", ast::IntervalUnit::Day, args[1], args[0]);
    }
    // DATE_PART(unit, x) of Snowflake and Redshift with a bare unit
    // (elsewhere a bare word there is a column; T-SQL's went above).
    bool foreign_part = false;
    VANTREL_TRY(write_duckdb_foreign_date_part(g, f, foreign_part));
    if (foreign_part) return gen_ok();
    // PostgreSQL's regexp_matches returns a row of the captured texts per
    // match, and none without a match; DuckDB's is a test.
    if (iequals(name, "REGEXP_MATCHES") && (source == D::PostgreSQL || source == D::Redshift)) {
      VANTREL_TRY(report_unsupported(g, "REGEXP_MATCHES returning the matched groups is not supported by this dialect"));
      applied = false;
      return gen_ok();
    }
    // BigQuery's REGEXP_EXTRACT (and REGEXP_SUBSTR) and REGEXP_EXTRACT_ALL
    // give the text of the one capturing group when there is one, else the
    // whole match, and NULL without a match; DuckDB's give the whole match
    // unless asked for a group, and '' without a match.
    const bool bigquery_extract = iequals(name, "REGEXP_EXTRACT") || iequals(name, "REGEXP_SUBSTR");
    if (source == D::BigQuery && n == 2 && (bigquery_extract || iequals(name, "REGEXP_EXTRACT_ALL"))) {
      const std::string* re = pattern_text(args[1]);
      const std::size_t groups = re != nullptr ? capture_groups(*re) : 2;
      if (groups > 1) {
        VANTREL_TRY(report_unsupported(
            g, name + " with a pattern that is not a constant of at most one group is not supported by this dialect"));
        applied = false;
        return gen_ok();
      }
      if (bigquery_extract) return write_duckdb_first_match(g, name, args, groups == 1, applied);
      CallWriter call(g, "REGEXP_EXTRACT_ALL");
      VANTREL_TRY(call.args(args));
      if (groups == 1) call.raw_arg("1");
      return call.close();
    }
    // Spark's regexp_extract takes the first group unless told otherwise;
    // both give '' without a match.
    if (iequals(name, "REGEXP_EXTRACT") && n == 2 &&
        (source == D::Spark || source == D::Databricks || source == D::Hive)) {
      CallWriter call(g, "REGEXP_EXTRACT");
      VANTREL_TRY(call.args(args));
      call.raw_arg("1");
      return call.close();
    }
    // The matches counted as the list of them (no overlaps, as REGEXP_COUNT).
    if (iequals(name, "REGEXP_COUNT") && n == 2) return write_duckdb_match_count(g, args[0], args[1], nullptr);
    // From the first character with flags: the flags are DuckDB's options.
    if (iequals(name, "REGEXP_COUNT") && n == 4) {
      const std::string* start = expr_detail::number_literal_text(ast::unwrap_annotated(args[2]));
      if (start != nullptr && *start == "1") return write_duckdb_match_count(g, args[0], args[1], &args[3]);
    }
    // The first match, NULL without one.
    if (iequals(name, "REGEXP_SUBSTR") && n == 2) return write_duckdb_first_match(g, name, args, false, applied);
    // Same meaning under another name (or with an argument spelt out).
    // (An arity of kAnyArity takes any number of arguments.) `sources`: the
    // only sources that have a function of that name, where only some do:
    // elsewhere (DuckDB itself included) the name is a function of the
    // user's, left as written.
    struct Rename {
      std::string_view from;
      std::size_t arity;
      std::string_view to;
      std::span<const D> sources = {};
    };
    constexpr std::size_t kAnyArity = static_cast<std::size_t>(-1);
    static constexpr D kTsqlRedshift[] = {D::TSQL, D::Fabric, D::Redshift};
    static constexpr D kSnowflake[] = {D::Snowflake};
    static constexpr D kPostgresRedshift[] = {D::PostgreSQL, D::Redshift};
    static constexpr Rename kRenames[] = {
        {"TRUNCATE", 2, "TRUNC"},
        {"ARRAY_JOIN", 2, "ARRAY_TO_STRING"},
        {"ARRAY_MAX", 1, "LIST_MAX"},
        {"ARRAY_MIN", 1, "LIST_MIN"},
        {"JSON_BUILD_OBJECT", kAnyArity, "JSON_OBJECT"},
        {"JSONB_BUILD_OBJECT", kAnyArity, "JSON_OBJECT"},
        {"JSON_BUILD_ARRAY", kAnyArity, "JSON_ARRAY"},
        {"JSONB_BUILD_ARRAY", kAnyArity, "JSON_ARRAY"},
        {"JSONB_ARRAY_LENGTH", 1, "JSON_ARRAY_LENGTH"},
        // Spark's gives the text of a string and the JSON of anything else.
        {"GET_JSON_OBJECT", 2, "JSON_EXTRACT_STRING"},
        {"REPLICATE", 2, "REPEAT", kTsqlRedshift},
        {"EDITDISTANCE", 2, "LEVENSHTEIN", kSnowflake},
        {"BTRIM", 1, "TRIM", kPostgresRedshift},
        {"BTRIM", 2, "TRIM", kPostgresRedshift},
        // T-SQL's replacement of a NULL.
        {"ISNULL", 2, "COALESCE"},
    };
    for (const auto& r : kRenames) {
      if (iequals(name, r.from) && (r.arity == kAnyArity || n == r.arity) &&
          (r.sources.empty() || std::find(r.sources.begin(), r.sources.end(), source) != r.sources.end())) {
        CallWriter call(g, r.to);
        VANTREL_TRY(call.args(args));
        return call.close();
      }
    }
    // Spark's TO_DATE without a format casts, and gives NULL for text that
    // is no date.
    if (iequals(name, "TO_DATE") && n == 1 && (source == D::Spark || source == D::Databricks || source == D::Hive)) {
      write_keyword(g, "TRY_CAST");
      g.write('(');
      VANTREL_TRY(generate_subexpression(g, args[0]));
      g.write(' ');
      write_keyword(g, "AS DATE");
      g.write(')');
      return gen_ok();
    }
    // Snowflake's DIV0 gives 0 for a division by zero (infinity in DuckDB);
    // DIV0(n, NULL) is NULL, so the 0 cannot come from a COALESCE over
    // n / NULLIF(d, 0), and the test names the divisor a second time.
    if (iequals(name, "DIV0") && source == D::Snowflake && n == 2) {
      if (!repeatable_operand(args[1])) {
        VANTREL_TRY(report_unsupported(g, "DIV0 of a divisor that is not a column, literal or parameter is not "
                                          "supported by this dialect"));
        applied = false;
        return gen_ok();
      }
      return write_zero_guarded_division(g, args[0], args[1]);
    }
    if (iequals(name, "ZEROIFNULL") && n == 1 && (source == D::Snowflake || source == D::Teradata)) {
      CallWriter call(g, "COALESCE");
      VANTREL_TRY(call.arg(args[0]));
      call.raw_arg("0");
      return call.close();
    }
    if (iequals(name, "SPACE") && n == 1) {
      CallWriter call(g, "REPEAT");
      VANTREL_TRY(call.arg(expr_detail::make_string_literal(" ")));
      VANTREL_TRY(call.arg(args[0]));
      return call.close();
    }
    if (iequals(name, "SQUARE") && n == 1) {
      CallWriter call(g, "POWER");
      VANTREL_TRY(call.arg(args[0]));
      g.write(", 2");
      return call.close();
    }
    // SHA2 with the default or an explicit 256-bit digest.
    const auto number_is = [](const Expression& e, std::string_view text) {
      const std::string* t = expr_detail::number_literal_text(ast::unwrap_annotated(e));
      return t != nullptr && *t == text;
    };
    if (iequals(name, "SHA2") && (n == 1 || (n == 2 && number_is(args[1], "256")))) {
      CallWriter call(g, "SHA256");
      VANTREL_TRY(call.arg(args[0]));
      return call.close();
    }
    // Spark's SORT_ARRAY puts NULLs first going up and last going down.
    if (iequals(name, "SORT_ARRAY") && (n == 1 || (n == 2 && ast::unwrap_annotated(args[1]).is(K::Boolean)))) {
      const bool ascending = n == 1 || ast::unwrap_annotated(args[1]).as<ast::BooleanLiteral>().value;
      CallWriter call(g, "LIST_SORT");
      VANTREL_TRY(call.arg(args[0]));
      g.write(ascending ? ", 'ASC', 'NULLS FIRST'" : ", 'DESC', 'NULLS LAST'");
      return call.close();
    }
    // ISNULL(x) of MySQL and Spark is the test (T-SQL's ISNULL(x, y) the
    // replacement, renamed above).
    if (const bool negated = iequals(name, "ISNOTNULL"); (negated || iequals(name, "ISNULL")) && n == 1) {
      g.write('(');
      VANTREL_TRY(write_is_null_test(g, args[0], negated));
      g.write(')');
      return gen_ok();
    }
    if (iequals(name, "CURRENT_TIMESTAMP") && n == 0) {
      write_keyword(g, "CURRENT_TIMESTAMP");
      return gen_ok();
    }
    // CHARINDEX(needle, haystack): DuckDB's STRPOS takes them the other way
    // round; both count from 1 and give 0 when there is no match.
    if (iequals(name, "CHARINDEX") && n == 2) {
      CallWriter call(g, "STRPOS");
      VANTREL_TRY(call.arg(args[1]));
      VANTREL_TRY(call.arg(args[0]));
      return call.close();
    }
    // Spark's ARRAY(...) constructor; ARRAY over a subquery stays a call.
    const auto no_query = [&args] {
      return std::none_of(args.begin(), args.end(), [](const Expression& a) {
        const Expression& e = ast::unwrap_annotated(a);
        return e.is(K::Select) || e.is(K::Subquery) || e.is(K::Union) || e.is(K::Intersect) || e.is(K::Except);
      });
    };
    if (iequals(name, "ARRAY_CONSTRUCT") || (iequals(name, "ARRAY") && no_query())) {
      g.write('[');
      VANTREL_TRY(generate_list(g, args, ", "));
      g.write(']');
      return gen_ok();
    }
    // Spark's MAP(k1, v1, k2, v2, ...) pairs its arguments; DuckDB's own
    // MAP(keys, values) takes two lists, so only Spark-family calls move.
    if (iequals(name, "MAP") && n % 2 == 0 && (source == D::Spark || source == D::Databricks || source == D::Hive)) {
      write_keyword(g, "MAP");
      g.write(" {");
      for (std::size_t i = 0; i < n; i += 2) {
        if (i > 0) g.write(", ");
        VANTREL_TRY(generate_subexpression(g, args[i]));
        g.write(": ");
        VANTREL_TRY(generate_subexpression(g, args[i + 1]));
      }
      g.write('}');
      return gen_ok();
    }
  }
  if (iequals(name, "ARRAY_CONSTRUCT_COMPACT") && g.targets(D::DuckDB)) {
    g.write("LIST_FILTER([");
    VANTREL_TRY(generate_list(g, args, ", "));
    g.write("], ");
    write_keyword(g, "LAMBDA");
    g.write(" _u : _u IS NOT NULL)");
    return gen_ok();
  }
  if (g.targets(D::Snowflake)) {
    if (iequals(name, "TO_VARIANT") && n == 1 && (args[0].is(K::Array) || args[0].is(K::ArrayFunc))) {
      const auto& items =
          args[0].is(K::Array) ? args[0].as<ast::Array>().expressions : args[0].as<ast::ArrayConstructor>().expressions;
      CallWriter call(g, "TO_VARIANT");
      write_keyword(g, "ARRAY_CONSTRUCT");
      VANTREL_TRY(write_parenthesized_list(g, items));
      return call.close();
    }
    if (iequals(name, "LIST_DISTINCT") && n == 1) {
      CallWriter call(g, "ARRAY_DISTINCT");
      write_keyword(g, "ARRAY_COMPACT");
      g.write('(');
      VANTREL_TRY(generate_subexpression(g, args[0]));
      g.write(')');
      return call.close();
    }
    if (iequals(name, "LIST") && n == 1 && !args[0].is(K::Select)) {
      CallWriter call(g, "ARRAY_AGG");
      VANTREL_TRY(call.arg(args[0]));
      return call.close();
    }
    if (iequals(name, "GENERATOR") && n >= 1 && !args[0].is(K::NamedArgument)) {
      write_keyword(g, "GENERATOR");
      g.write('(');
      for (std::size_t i = 0; i < n; ++i) {
        if (i) g.write(", ");
        if (i < 2) {
          write_keyword(g, i == 0 ? "ROWCOUNT" : "TIMELIMIT");
          g.write(" => ");
        }
        VANTREL_TRY(generate_subexpression(g, args[i]));
      }
      g.write(')');
      return gen_ok();
    }
  }
  if (iequals(name, "STRUCT") && !targets_any(g, {D::BigQuery, D::Hive, D::Spark, D::Databricks, kNoDialect}))
    return write_struct_call(g, f);
  if (iequals(name, "UUID_STRING") && !g.targets(D::Snowflake) && !g.targets(kNoDialect))
    return write_uuid_string(g, f);

  if (iequals(name, "TRY") && n == 1 && targets_any(g, {D::Hive, D::Spark, D::Databricks}))
    return generate_subexpression(g, args[0]);
  if (iequals(name, "SUBSTRING") && targets_any(g, {D::Trino, D::Presto, D::Athena})) {
    CallWriter call(g, "SUBSTR");
    VANTREL_TRY(call.args(args));
    return call.close();
  }
  // A plain call only: DISTINCT or a VARIADIC array has no two-argument form.
  const bool plain_call = iequals(name, "CONCAT") && plain_call_of(f, args);
  // Over literals (MySQL's adjacent strings) no NULL can come.
  const bool maybe_null = std::any_of(args.begin(), args.end(), [](const Expression& a) {
    const auto* lit = ast::unwrap_annotated(a).get_if<ast::Literal>();
    return lit == nullptr || !(lit->tag() == ast::Literal::Tag::String || lit->tag() == ast::Literal::Tag::Number ||
                               lit->tag() == ast::Literal::Tag::NationalString);
  });
  if (plain_call && n >= 2 && maybe_null) {
    // CONCAT skips NULL arguments in some dialects and gives NULL in
    // others: the source's way is kept (Oracle's, whose '' is NULL, below).
    const D source = g.config().source_dialect;
    const NullArguments read = query_rules(source).concat_nulls;
    const NullArguments own = query_rules(g.dialect()).concat_nulls;
    if (read == NullArguments::Skipped && own == NullArguments::Propagated && source != D::Oracle) {
      std::vector<ConcatOperand> operands;
      operands.reserve(n);
      for (const Expression& a : args) operands.push_back({&a, {}});
      return write_null_skipping_concat(g, operands, false);
    }
    if (read == NullArguments::Propagated && own == NullArguments::Skipped) {
      // || gives NULL for a NULL operand where it concatenates text.
      if (targets_any(g, {D::DuckDB, D::PostgreSQL, D::Materialize, D::RisingWave, D::CockroachDB, D::SQLite})) {
        for (std::size_t i = 0; i < n; ++i) {
          if (i) g.write(" || ");
          VANTREL_TRY(write_parenthesised_if_operator(g, args[i]));
        }
        return gen_ok();
      }
      VANTREL_TRY(report_unsupported(g, "CONCAT giving NULL for a NULL argument is not supported by this dialect"));
    }
  }
  // DATE_PART of the weekday (T-SQL's DATEPART(WEEKDAY, d), PostgreSQL's
  // DATE_PART('dow', d)) numbered as the source numbers it.
  if (plain_call_of(f, args) && n == 2 && (iequals(name, "DATE_PART") || iequals(name, "DATEPART")) &&
      g.config().source_dialect != kNoDialect && !g.targets(g.config().source_dialect)) {
    const std::optional<std::string> unit = unit_text(args[0]);
    if (unit && date_part_of_text(*unit, g.config().source_dialect) == std::optional<std::string_view>("WEEKDAY")) {
      VANTREL_ASSIGN_OR_RETURN(const bool kept, write_kept_weekday(g, args[1], false));
      if (kept) return gen_ok();
    }
  }
  // T-SQL's CONVERT(type, value) without a style is the cast every target
  // writes as CAST (a style picks a text format: that call stays). Redshift
  // reads the type-first form itself.
  if (plain_call_of(f, args) && n == 2 && iequals(name, "CONVERT") && args[0].is(K::DataType) && !tsql_family(g) &&
      !g.targets(D::Redshift)) {
    write_keyword(g, "CAST");
    g.write('(');
    VANTREL_TRY(generate_subexpression(g, args[1]));
    g.write(' ');
    write_keyword(g, "AS");
    g.write(' ');
    VANTREL_TRY(generate_data_type(g, args[0].as<ast::DataType>()));
    g.write(')');
    return gen_ok();
  }
  // SQLite's MAX and MIN of many arguments are its GREATEST and LEAST.
  if (plain_call_of(f, args) && n >= 2 && g.config().source_dialect == D::SQLite && !g.targets(D::SQLite) &&
      (iequals(name, "MAX") || iequals(name, "MIN")))
    return write_extreme(g, iequals(name, "MAX"), args);
  if (plain_call_of(f, args) && n >= 2 && (iequals(name, "GREATEST") || iequals(name, "LEAST"))) {
    const NullArguments read = query_rules(g.config().source_dialect).greatest_nulls;
    const NullArguments own = query_rules(g.dialect()).greatest_nulls;
    const bool differ = read != own && read != NullArguments::Unknown && own != NullArguments::Unknown;
    if (differ || g.targets(D::SQLite)) return write_extreme(g, iequals(name, "GREATEST"), args);
  }
  if (plain_call_of(f, args) && n == 2 && iequals(name, "STRFTIME") && g.targets(D::SQLite) &&
      g.config().source_dialect != kNoDialect && g.config().source_dialect != D::SQLite &&
      expr_detail::string_literal_text(args[1]) != nullptr && expr_detail::string_literal_text(args[0]) == nullptr) {
    // SQLite's STRFTIME takes the format first; DuckDB's the value first.
    CallWriter call(g, name);
    VANTREL_TRY(call.arg(args[1]));
    VANTREL_TRY(call.arg(args[0]));
    return call.close();
  }
  if (plain_call_of(f, args) && n == 2 && iequals(name, "DATEDIFF") &&
      targets_any(g, {D::PostgreSQL, D::Materialize, D::RisingWave, D::CockroachDB}) &&
      (g.config().source_dialect == D::MySQL || g.config().source_dialect == D::TiDB ||
       g.config().source_dialect == D::SingleStore)) {
    // MySQL's DATEDIFF(end, start) counts the days between the dates of its
    // arguments: a date minus a date in PostgreSQL's grammar.
    const auto day = [&g](const Expression& e) -> GenStatus {
      write_keyword(g, "CAST");
      g.write('(');
      VANTREL_TRY(generate_subexpression(g, e));
      write_keyword(g, " AS ");
      VANTREL_TRY(generate_data_type(g, ast::DataType(ast::DataType::Tag::Date)));
      g.write(')');
      return gen_ok();
    };
    g.write('(');
    VANTREL_TRY(day(args[0]));
    g.write(" - ");
    VANTREL_TRY(day(args[1]));
    g.write(')');
    return gen_ok();
  }
  if (plain_call_of(f, args) && n == 1 && iequals(name, "TRUNC") && g.config().source_dialect == D::Oracle &&
      !targets_any(g, {D::Oracle, kNoDialect})) {
    // Oracle's TRUNC of a DATE is its day at midnight: a DATE elsewhere.
    const Expression& arg = ast::unwrap_annotated(args[0]);
    const auto* cast = arg.is(K::Cast) ? &arg.as<ast::Cast>() : nullptr;
    const auto* oracle = cast != nullptr ? cast->to.get_if<ast::DataType::Oracle>() : nullptr;
    if (oracle != nullptr && oracle->oracle_type.tag() == ast::OracleDataType::Tag::Date) {
      if (g.targets(D::SQLite)) return generate_single_argument_call(g, "DATE", args[0]);
      write_keyword(g, "CAST");
      g.write('(');
      VANTREL_TRY(generate_subexpression(g, args[0]));
      write_keyword(g, " AS ");
      VANTREL_TRY(generate_data_type(g, ast::DataType(ast::DataType::Tag::Date)));
      g.write(')');
      return gen_ok();
    }
  }
  if (!f.quoted && !f.distinct && n == 3 && iequals(name, "REGEXP_REPLACE")) {
    // Every match or the first only, as the source replaces them.
    const RegexpReplaceMatches read = query_rules(g.config().source_dialect).regexp_replace_matches;
    const RegexpReplaceMatches own = query_rules(g.dialect()).regexp_replace_matches;
    if (read == RegexpReplaceMatches::All && own == RegexpReplaceMatches::First) {
      CallWriter call(g, name);
      VANTREL_TRY(call.args(args));
      call.string_arg("g");
      return call.close();
    }
    if (read == RegexpReplaceMatches::First && own == RegexpReplaceMatches::All)
      VANTREL_TRY(report_unsupported(g, "REGEXP_REPLACE of the first match only is not supported by this dialect"));
  }
  const bool plain_concat = g.targets(D::Oracle) && plain_call;
  if (plain_concat) {
    // Read where CONCAT skips NULLs, it gives '' when every argument is NULL
    // or '', and Oracle NULL (its '' is NULL): said unless an argument is
    // text never empty. A source whose CONCAT gives NULL is reported above.
    const D source = g.config().source_dialect;
    if (source != kNoDialect && source != D::Oracle && source != D::Exasol &&
        query_rules(source).concat_nulls == NullArguments::Skipped &&
        std::none_of(args.begin(), args.end(), [](const Expression& a) { return known_non_empty_text(a); }))
      VANTREL_TRY(report_unsupported(g, "CONCAT giving an empty string is not supported by this dialect"));
  }
  if (plain_concat && n == 1) {
    // Oracle's CONCAT takes exactly two arguments. Appending '' keeps what
    // the one-argument call means: its argument as text, and as Oracle
    // holds '' for NULL, a NULL argument still gives NULL.
    g.write(cased_name(g, "CONCAT"));
    g.write('(');
    VANTREL_TRY(generate_subexpression(g, args[0]));
    g.write(", ");
    write_string_literal(g, "");
    g.write(')');
    return gen_ok();
  }
  if (plain_concat && n >= 3) {
    // Oracle's CONCAT takes two arguments: nested from the left, grouped as
    // a || b || c is. Not || itself, which Oracle ranks with + and -, so an
    // argument b - 1 would change meaning; a call keeps its operands whole.
    const std::string concat = cased_name(g, "CONCAT");
    for (std::size_t i = 1; i < n; ++i) {
      g.write(concat);
      g.write('(');
    }
    VANTREL_TRY(generate_subexpression(g, args[0]));
    for (std::size_t i = 1; i < n; ++i) {
      g.write(", ");
      VANTREL_TRY(generate_subexpression(g, args[i]));
      g.write(')');
    }
    return gen_ok();
  }
  if (writes_null_skipping_concat(g) && n >= 2 && !f.quoted && !f.distinct && iequals(name, "CONCAT")) {
    std::vector<ConcatOperand> operands;
    operands.reserve(n);
    for (const Expression& a : args) operands.push_back({&a, {}});
    return write_null_skipping_concat(g, operands);
  }
  if (g.targets(D::Redshift) && n >= 2) {
    if (iequals(name, "CONCAT")) {
      for (std::size_t i = 0; i < n; ++i) {
        if (i) g.write(" || ");
        VANTREL_TRY(write_concat_operand(g, args[i]));
      }
      return gen_ok();
    }
    if (iequals(name, "CONCAT_WS")) {
      // CONCAT_WS skips NULL values with their separators: each value
      // that holds one comes after the separator, and the first separator
      // is cut off. A separator that is not a literal is reported.
      const std::string* separator = expr_detail::string_literal_text(ast::unwrap_annotated(args[0]));
      if (separator == nullptr || separator->empty()) {
        VANTREL_TRY(report_unsupported(g, "CONCAT_WS with a separator that is not a literal is not supported by this "
                                          "dialect"));
        applied = false;
        return gen_ok();
      }
      write_keyword(g, "SUBSTRING");
      g.write('(');
      for (std::size_t i = 1; i < n; ++i) {
        if (i > 1) g.write(" || ");
        write_keyword(g, "COALESCE");
        g.write('(');
        VANTREL_TRY(generate_subexpression(g, args[0]));
        g.write(" || ");
        VANTREL_TRY(write_concat_operand(g, args[i]));
        g.write(", '')");
      }
      write_keyword(g, " FROM ");
      // Characters, not bytes: a byte that starts no UTF-8 sequence's tail.
      std::size_t characters = 0;
      for (unsigned char c : *separator) characters += (c & 0xC0) != 0x80;
      g.write(std::to_string(characters + 1));
      g.write(')');
      return gen_ok();
    }
  }
  return write_date_function_rewrite(g, f, applied);
}

}  // namespace varilex

// ----------------------------------------------------------------------------
// The call of a function by name (with the per-target rewrites above),
// FILTER clauses, anonymous calls and window
// specifications.

namespace varilex {

namespace {

using vantrel::ascii::iequals;

constexpr std::string_view kOrdinality = " WITH ORDINALITY";

bool is_grouping_construct(std::string_view name) {
  return iequals(name, "cube") || iequals(name, "rollup") || iequals(name, "grouping sets");
}

// Whether the arguments of a call go one a line under the pretty layout.
vantrel::Result<bool, SqlError> call_is_multi_line(const Generator& g, const ast::Function& f, std::string_view name) {
  if (!g.config().pretty || f.args.empty()) return false;
  if (g.targets(D::Snowflake) && (iequals(name, "flatten") || iequals(name, "table"))) return false;
  if (is_grouping_construct(name)) return true;
  std::size_t width = 0;
  for (const auto& arg : f.args) {
    VANTREL_ASSIGN_OR_RETURN(const std::size_t n, one_line_length(g, arg));
    width += n;
  }
  return width > g.config().max_text_width;
}

// A name with dots in it. Quoted, it is one name (BigQuery's `ds.f` is the
// path ds.f, written for another target as two names); bare, it is the
// schema-qualified name a table function was read with, each part written
// as a name of its own (quoted when the target needs it).
void write_dotted_function_name(Generator& g, std::string_view written, bool quoted) {
  const bool path = !quoted || (g.config().source_dialect == D::BigQuery && !g.targets(D::BigQuery));
  if (!path) {
    write_name(g, written, true);
    return;
  }
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = written.find('.', start);
    write_name(g, written.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start), quoted);
    if (dot == std::string_view::npos) break;
    g.write('.');
    start = dot + 1;
  }
}

}  // namespace

GenStatus generate_function(Generator& g, const ast::Function& f) {
  const std::string& written = f.name;
  std::string name;
  if (tsql_family(g) && iequals(written, "grouping") && f.args.size() >= 2) {
    name = "GROUPING_ID";
  } else if (g.targets(D::Snowflake) && written.size() > 10 &&
             vantrel::ascii::upper(std::string_view(written).substr(0, 11)) == "IDENTIFIER(") {
    name = written;
  } else {
    name = cased_name(g, written);
  }

  bool rewritten = false;
  VANTREL_TRY(write_function_rewrite(g, f, rewritten));
  if (rewritten) {
    // The rewrites write the arguments only; the call's own comments follow
    // whatever replaced it.
    write_trailing_comments(g, f.trailing_comments);
    return gen_ok();
  }

  std::string_view base = written;
  bool ordinality = false;
  if (written.size() >= kOrdinality.size() &&
      iequals(std::string_view(written).substr(written.size() - kOrdinality.size()), kOrdinality)) {
    ordinality = true;
    base = std::string_view(written).substr(0, written.size() - kOrdinality.size());
    name = cased_name(g, base);
  }

  if (g.targets(D::ClickHouse) && g.config().source_dialect == D::ClickHouse && f.quoted) {
    write_name(g, written, true);
  } else if (written.find('.') != std::string::npos && !ordinality) {
    write_dotted_function_name(g, written, f.quoted);
  } else if (f.quoted) {
    // A quoted name keeps its quotes: bare, the target would fold it to
    // another routine's name.
    write_name(g, base, true);
  } else {
    g.write(name);
  }

  if (f.no_parens && f.args.empty() && !f.distinct) {
    const bool user_call = iequals(written, "current_user") || iequals(written, "session_user") ||
                           iequals(written, "system_user");
    const D d = g.dialect();
    if (!(user_call && (d == D::Snowflake || d == D::Hive || d == D::Spark || d == D::Databricks))) {
      write_trailing_comments(g, f.trailing_comments);
      return gen_ok();
    }
  }

  const bool grouping = is_grouping_construct(base);
  const bool brackets = f.use_bracket_syntax && !grouping;
  g.write(grouping ? " (" : (brackets ? "[" : "("));
  if (f.distinct) write_keyword(g, "DISTINCT ");
  VANTREL_ASSIGN_OR_RETURN(const bool multi_line, call_is_multi_line(g, f, base));
  if (multi_line) {
    {
      IndentScope indent(g);
      for (std::size_t i = 0; i < f.args.size(); ++i) {
        if (i) g.write(',');
        write_newline(g);
        VANTREL_TRY(write_call_argument(g, base, f.args[i]));
      }
    }
    write_newline(g);
  } else {
    for (std::size_t i = 0; i < f.args.size(); ++i) {
      if (i) g.write(", ");
      VANTREL_TRY(write_call_argument(g, base, f.args[i]));
    }
  }
  g.write(brackets ? ']' : ')');
  if (ordinality) {
    g.write(' ');
    write_keyword(g, "WITH ORDINALITY");
  }
  write_trailing_comments(g, f.trailing_comments);
  return gen_ok();
}

GenStatus generate_filter(Generator& g, const ast::Filter& f) {
  VANTREL_TRY(generate_subexpression(g, f.this_));
  g.write(' ');
  write_keyword(g, "FILTER");
  g.write('(');
  write_keyword(g, "WHERE");
  g.write(' ');
  VANTREL_TRY(generate_subexpression(g, f.expression));
  g.write(')');
  return gen_ok();
}

namespace {

template <class R>
GenStatus write_anonymous(Generator& g, const R& f) {
  VANTREL_TRY(generate_subexpression(g, f.this_));
  return write_parenthesized_list(g, f.expressions);
}

}  // namespace

GenStatus generate_anonymous_function(Generator& g, const ast::Anonymous& f) { return write_anonymous(g, f); }
GenStatus generate_anonymous_function(Generator& g, const ast::AnonymousAggFunc& f) { return write_anonymous(g, f); }
GenStatus generate_anonymous_function(Generator& g, const ast::CombinedAggFunc& f) { return write_anonymous(g, f); }
GenStatus generate_anonymous_function(Generator& g, const ast::JoinHint& f) { return write_anonymous(g, f); }

GenStatus generate_window_spec(Generator& g, const ast::WindowSpec& w) {
  bool written = false;
  if (!w.partition_by.empty()) {
    write_keyword(g, "PARTITION BY ");
    VANTREL_TRY(generate_list(g, w.partition_by));
    written = true;
  }
  if (!w.order_by.empty()) {
    if (written) g.write(' ');
    write_keyword(g, "ORDER BY ");
    // The items as stored: no NULL-ordering emulation in a bare body.
    for (std::size_t i = 0; i < w.order_by.size(); ++i) {
      const ast::Ordered& item = w.order_by[i];
      if (i) g.write(", ");
      VANTREL_TRY(generate_subexpression(g, item.this_));
      if (item.desc) {
        write_keyword(g, " DESC");
      } else if (item.explicit_asc) {
        write_keyword(g, " ASC");
      }
      if (item.nulls_first.has_value()) write_keyword(g, *item.nulls_first ? " NULLS FIRST" : " NULLS LAST");
    }
    written = true;
  }
  if (w.frame.has_value()) {
    if (written) g.write(' ');
    return generate_window_frame(g, *w.frame);
  }
  return gen_ok();
}

}  // namespace varilex

// ----------------------------------------------------------------------------
// Rewrites of date functions written as plain calls (DATEADD, DATEDIFF,
// DATE_TRUNC, DATE_PART, DATEPART, DATE_ADD, DATE_SUB and a few dialect
// names) into the spelling, argument order or operator of the target.

namespace varilex {

namespace {

using K = ExpressionKind;
using vantrel::ascii::iequals;

bool named(const ast::Function& f, std::string_view a, std::string_view b = {}) {
  return iequals(f.name, a) || (!b.empty() && iequals(f.name, b));
}

// NAME(a, b, c) with the first argument written by `first`.
template <class First>
GenStatus write_unit_call(Generator& g, std::string_view name, const ast::Function& f, First first) {
  write_keyword(g, name);
  g.write('(');
  VANTREL_TRY(first(f.args[0]));
  for (std::size_t i = 1; i < f.args.size(); ++i) {
    g.write(", ");
    VANTREL_TRY(generate_subexpression(g, f.args[i]));
  }
  g.write(')');
  return gen_ok();
}

// EXTRACT(part FROM value): a string part stands bare in lower case while it
// is one word; anything else is written as an expression.
GenStatus write_extract_form(Generator& g, const ast::Function& f) {
  write_keyword(g, "EXTRACT");
  g.write('(');
  const auto* lit = ast::unwrap_annotated(f.args[0]).get_if<ast::Literal>();
  const auto* text = lit != nullptr ? lit->get_if<ast::Literal::String>() : nullptr;
  if (text != nullptr && is_word(text->value)) {
    g.write(vantrel::ascii::lower(text->value));
    write_wrapper_comments(g, f.args[0]);
  } else {
    VANTREL_TRY(generate_subexpression(g, f.args[0]));
  }
  write_keyword(g, " FROM ");
  VANTREL_TRY(generate_subexpression(g, f.args[1]));
  g.write(')');
  return gen_ok();
}

// MySQL's DATE_ADD(d, INTERVAL n UNIT) and DATE_SUB: Trino's DATE_ADD takes
// the unit as a string and a BIGINT amount, negated to subtract. An interval
// of another shape (a span, a unit Trino lacks) leaves the call as it is.
GenStatus write_trino_interval_add(Generator& g, const ast::Function& f, bool& written) {
  const auto& iv = f.args[1].as<ast::Interval>();
  const auto* simple = iv.unit ? iv.unit->get_if<ast::IntervalUnitSpec::Simple>() : nullptr;
  if (!iv.this_ || simple == nullptr) return gen_ok();
  const std::string_view unit = interval_unit_name(simple->unit);
  bool known = false;
  for (std::string_view u : {"YEAR", "QUARTER", "MONTH", "WEEK", "DAY", "HOUR", "MINUTE", "SECOND", "MILLISECOND"})
    known = known || unit == u;
  if (!known) return gen_ok();
  const bool sub = named(f, "DATE_SUB");
  const Expression& amount = *iv.this_;
  // INTERVAL 1 DAY holds its amount as the text '1'.
  const auto* lit = amount.is(K::Literal) ? amount.as<ast::Literal>().get_if<ast::Literal::String>() : nullptr;
  std::string_view digits = lit != nullptr ? std::string_view(lit->value) : std::string_view();
  const bool negative = !digits.empty() && digits.front() == '-';
  if (negative) digits.remove_prefix(1);
  const bool whole = lit != nullptr && !digits.empty() &&
                     std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
  written = true;
  write_keyword(g, "DATE_ADD");
  g.write('(');
  write_string_literal(g, unit);
  g.write(", ");
  if (whole) {
    if (negative != sub) g.write('-');
    g.write(digits);
  } else {
    if (sub) g.write("-(");
    if (is_integer_expression(amount)) {
      VANTREL_TRY(generate_subexpression(g, amount));
    } else {
      VANTREL_TRY(write_cast_of(g, "BIGINT", amount));
    }
    if (sub) g.write(')');
  }
  g.write(", ");
  VANTREL_TRY(generate_subexpression(g, f.args[0]));
  g.write(')');
  return gen_ok();
}

// The unit of a DATEADD whose unit is a bare word, as Trino's DATE_ADD
// names it. T-SQL's y, dy, w and dw add days there (the day of the year, the
// weekday): no unit here, nor for a word Trino has no unit for.
std::optional<std::string> trino_unit_of_word(const Generator& g, const Expression& a) {
  const Expression& word = ast::unwrap_annotated(a);
  if (!word.is(K::Var)) return std::nullopt;
  const std::string& text = word.as<ast::Var>().this_;
  const D source = g.config().source_dialect;
  if ((source == D::TSQL || source == D::Fabric) &&
      (vantrel::ascii::iequals(text, "y") || vantrel::ascii::iequals(text, "dy") ||
       vantrel::ascii::iequals(text, "w") || vantrel::ascii::iequals(text, "dw")))
    return std::nullopt;
  std::string unit = vantrel::ascii::iequals(text, "dd") ? std::string("DAY") : canonical_interval_unit(text);
  for (std::string_view known : {"YEAR", "QUARTER", "MONTH", "WEEK", "DAY", "HOUR", "MINUTE", "SECOND", "MILLISECOND"})
    if (unit == known) return unit;
  return std::nullopt;
}

// Whether DATE_PART names its part with a string: PostgreSQL's and
// Redshift's own date_part('year', d), kept as the call. Their EXTRACT is
// another function (numeric where date_part is double precision), and its
// text would read back as another node.
bool string_part(const ast::Function& f) {
  const auto* lit = ast::unwrap_annotated(f.args[0]).get_if<ast::Literal>();
  return lit != nullptr && lit->get_if<ast::Literal::String>() != nullptr;
}

// A DATE literal as a cast, any other value as it is.
GenStatus write_date_operand(Generator& g, const Expression& e) {
  const auto* lit = e.get_if<ast::Literal>();
  if (const auto* date = lit != nullptr ? lit->get_if<ast::Literal::Date>() : nullptr) {
    g.write("CAST(");
    write_string_literal(g, date->value);
    g.write(" AS DATE)");
    return gen_ok();
  }
  return generate_subexpression(g, e);
}

std::string zero_padded(std::int64_t value, int width) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%0*lld", width, static_cast<long long>(value));
  return buffer;
}

GenStatus write_dremio_datetype(Generator& g, const ast::Function& f) {
  const auto y = number_literal_value(ast::unwrap_annotated(f.args[0]));
  const auto m = number_literal_value(ast::unwrap_annotated(f.args[1]));
  const auto d = number_literal_value(ast::unwrap_annotated(f.args[2]));
  if (y.has_value() && m.has_value() && d.has_value()) {
    write_keyword(g, "DATE");
    g.write("('");
    g.write(zero_padded(*y, 4));
    g.write('-');
    g.write(zero_padded(*m, 2));
    g.write('-');
    g.write(zero_padded(*d, 2));
    g.write("')");
    // Comments kept at the numbers follow the literal made of them.
    for (const auto& a : f.args) write_wrapper_comments(g, a);
    return gen_ok();
  }
  return write_cast_of(g, "DATE", [&]() -> GenStatus {
    write_keyword(g, "CONCAT");
    g.write('(');
    VANTREL_TRY(generate_subexpression(g, f.args[0]));
    g.write(", '-', ");
    VANTREL_TRY(generate_subexpression(g, f.args[1]));
    g.write(", '-', ");
    VANTREL_TRY(generate_subexpression(g, f.args[2]));
    g.write(')');
    return gen_ok();
  });
}

// The unit of a truncation written value first, DATE_TRUNC(d, MONTH): the
// unit is the second argument, a bare word (WEEK(MONDAY) a call around one)
// that the reader marked as such, which no unit-first reading does. Upper
// case; WEEK(day) keeps its parentheses.
std::optional<std::string> value_first_trunc_unit(const ast::Function& f) {
  if (f.args.size() != 2 || !named(f, "DATE_TRUNC", "TIMESTAMP_TRUNC")) return std::nullopt;
  const Expression& value = ast::unwrap_annotated(f.args[0]);
  if (value.is(K::Var)) return std::nullopt;
  const Expression& unit = ast::unwrap_annotated(f.args[1]);
  if (unit.is(K::Var)) return vantrel::ascii::upper(unit.as<ast::Var>().this_);
  if (unit.is(K::Function)) {
    const auto& week = unit.as<ast::Function>();
    const Expression* day = week.args.size() == 1 ? &ast::unwrap_annotated(week.args[0]) : nullptr;
    if (day != nullptr && iequals(week.name, "WEEK") && day->is(K::Var))
      return "WEEK(" + vantrel::ascii::upper(day->as<ast::Var>().this_) + ")";
  }
  return std::nullopt;
}

// The unit-first truncation for a target other than the value-first one.
// Weeks there start on Sunday (WEEK) or on a named day; most targets
// truncate only to the Monday of a week, T-SQL to the first day its
// DATEFIRST names (Sunday unless set otherwise).
// The comments the unit kept, on a wrapper or on WEEK(day) and its day, go
// after the truncation, as the unit moved into a quoted text.
void write_trunc_unit_comments(Generator& g, const Expression& unit) {
  const Expression& bare = ast::unwrap_annotated(unit);
  if (bare.is(K::Function)) {
    const auto& week = bare.as<ast::Function>();
    for (const auto& day : week.args) write_wrapper_comments(g, day);
    write_trailing_comments(g, week.trailing_comments);
  }
  write_wrapper_comments(g, unit);
}

GenStatus write_value_first_trunc(Generator& g, const ast::Function& f, std::string unit) {
  const bool monday_week = unit == "ISOWEEK" || unit == "WEEK(MONDAY)";
  const bool sunday_week = unit == "WEEK" || unit == "WEEK(SUNDAY)";
  if (tsql_family(g)) {
    if (monday_week) unit = "ISO_WEEK";
    if (sunday_week) unit = "WEEK";
    VANTREL_TRY(generate_tsql_datetrunc(g, parse_date_unit_name(unit), f.args[0]));
    write_trunc_unit_comments(g, f.args[1]);
    return gen_ok();
  }
  const bool week_is_monday = g.targets(D::PostgreSQL) || g.targets(D::DuckDB) || g.targets(D::Redshift) ||
                              g.targets(D::Spark) || g.targets(D::Databricks);
  if (monday_week && week_is_monday) {
    unit = "WEEK";
  } else if (monday_week || sunday_week || unit.starts_with("WEEK(")) {
    VANTREL_TRY(report_unsupported(g, "DATE_TRUNC to " + unit + " is not supported by this dialect"));
    // A bare WEEK there means the Monday week: name the day so that the
    // target refuses it rather than moves it.
    if (unit == "WEEK") unit = "WEEK(SUNDAY)";
  }
  if (g.targets(D::ClickHouse)) {
    // ClickHouse names are case-sensitive.
    g.write("dateTrunc(");
  } else {
    write_keyword(g, "DATE_TRUNC");
    g.write('(');
  }
  write_string_literal(g, unit);
  g.write(", ");
  VANTREL_TRY(generate_subexpression(g, f.args[0]));
  g.write(')');
  write_trunc_unit_comments(g, f.args[1]);
  return gen_ok();
}

}  // namespace

namespace {

// Whether DATE_ADD(d, INTERVAL n unit) (DATE_SUB) of MySQL's family, which
// gives a date for a date and a unit of days or longer, is written where a
// date and an interval give a timestamp (DuckDB, PostgreSQL): cast back.
bool mysql_date_step_needs_cast(const Generator& g, const ast::Function& f) {
  const D source = g.config().source_dialect;
  if (!(source == D::MySQL || source == D::TiDB || source == D::SingleStore || source == D::Doris ||
        source == D::StarRocks) ||
      !targets_any(g, {D::DuckDB, D::PostgreSQL, D::Materialize, D::RisingWave, D::CockroachDB, D::Redshift}))
    return false;
  if (f.args.size() != 2 || !named(f, "DATE_ADD", "DATE_SUB") || !known_date_operand(f.args[0])) return false;
  const auto* interval = ast::unwrap_annotated(f.args[1]).get_if<ast::Interval>();
  if (interval == nullptr || !interval->unit.has_value()) return false;
  const auto* simple = interval->unit->get_if<ast::IntervalUnitSpec::Simple>();
  if (simple == nullptr) return false;
  using U = ast::IntervalUnit;
  return simple->unit == U::Day || simple->unit == U::Week || simple->unit == U::Month || simple->unit == U::Quarter ||
         simple->unit == U::Year;
}

thread_local bool in_mysql_date_step = false;

}  // namespace

GenStatus write_date_function_rewrite(Generator& g, const ast::Function& f, bool& applied) {
  applied = true;
  const auto n = f.args.size();
  if (!in_mysql_date_step && mysql_date_step_needs_cast(g, f)) {
    write_keyword(g, "CAST");
    g.write('(');
    in_mysql_date_step = true;
    const GenStatus step = generate_subexpression(g, Expression::make(K::Function, f));
    in_mysql_date_step = false;
    VANTREL_TRY(step);
    write_keyword(g, " AS DATE");
    g.write(')');
    return gen_ok();
  }
  const auto keyword_unit = [&g](const Expression& a) { return generate_unit_keyword_argument(g, a); };
  const auto string_unit = [&g](const Expression& a) { return generate_unit_string_argument(g, a); };
  if (!g.targets(D::BigQuery))
    if (auto unit = value_first_trunc_unit(f)) return write_value_first_trunc(g, f, std::move(*unit));
  switch (g.dialect()) {
    case D::Redshift:
      if (n == 3 && named(f, "DATEADD", "DATE_ADD")) return write_unit_call(g, "DATEADD", f, keyword_unit);
      if (n == 3 && named(f, "DATEDIFF", "DATE_DIFF")) return write_unit_call(g, "DATEDIFF", f, keyword_unit);
      if (n == 2 && named(f, "DATE_TRUNC")) return write_unit_call(g, "DATE_TRUNC", f, string_unit);
      // Redshift's own DATE_PART(month, d) stays the call it reads back as.
      if (n == 2 && named(f, "DATE_PART", "DATEPART") && !string_part(f) &&
          !(g.config().source_dialect == D::Redshift && f.args[0].is(K::Var)))
        return write_extract_form(g, f);
      break;
    case D::PostgreSQL:
      if (n == 2 && named(f, "DATE_PART", "DATEPART") && !string_part(f)) return write_extract_form(g, f);
      if (n == 2 && f.args[1].is(K::Interval) && named(f, "DATE_ADD", "DATE_SUB")) {
        VANTREL_TRY(generate_subexpression(g, f.args[0]));
        g.write(named(f, "DATE_ADD") ? " + " : " - ");
        return generate_subexpression(g, f.args[1]);
      }
      break;
    case D::ClickHouse:
      // ClickHouse's own call in its own case (its names are case-sensitive):
      // written as dateTrunc('DAY', ...) it read back as another call.
      if (n == 1 && named(f, "toStartOfDay")) {
        g.write("toStartOfDay(");
        VANTREL_TRY(generate_subexpression(g, f.args[0]));
        g.write(')');
        return gen_ok();
      }
      if (n == 2 && named(f, "DATE_TRUNC")) {
        g.write("dateTrunc(");
        VANTREL_TRY(generate_subexpression(g, f.args[0]));
        g.write(", ");
        VANTREL_TRY(generate_subexpression(g, f.args[1]));
        g.write(')');
        return gen_ok();
      }
      break;
    case D::TSQL:
    case D::Fabric:
      if (n == 2 && named(f, "DATEPART", "DATE_PART")) {
        if (auto t = unit_text(f.args[0])) {
          VANTREL_TRY(generate_tsql_datepart(g, parse_date_part_name(*t), f.args[1]));
          write_wrapper_comments(g, f.args[0]);
          return gen_ok();
        }
        return write_unit_call(g, "DATEPART", f, [&g](const Expression& a) { return generate_subexpression(g, a); });
      }
      if (n == 2 && named(f, "DATETRUNC", "DATE_TRUNC")) {
        if (auto unit = parse_date_unit_of(f.args[0], g.config().source_dialect)) {
          VANTREL_TRY(generate_tsql_datetrunc(g, std::move(*unit), f.args[1]));
          write_wrapper_comments(g, f.args[0]);
          return gen_ok();
        }
        return write_unit_call(g, "DATETRUNC", f, [&g](const Expression& a) { return generate_subexpression(g, a); });
      }
      break;
    case D::Dremio:
      if (n == 2 && named(f, "DATE_PART", "DATEPART")) {
        write_keyword(g, "EXTRACT");
        g.write('(');
        VANTREL_TRY(generate_subexpression(g, f.args[0]));
        write_keyword(g, " FROM ");
        VANTREL_TRY(write_date_operand(g, f.args[1]));
        g.write(')');
        return gen_ok();
      }
      if (n == 0 && named(f, "CURRENT_DATE_UTC")) {
        write_keyword(g, "CURRENT_DATE_UTC");
        return gen_ok();
      }
      if (n == 3 && named(f, "DATETYPE")) return write_dremio_datetype(g, f);
      break;
    case D::Trino:
    case D::Presto:
      if (n == 2 && named(f, "DATE_ADD", "DATE_SUB") && f.args[1].is(K::Interval)) {
        bool written = false;
        VANTREL_TRY(write_trino_interval_add(g, f, written));
        if (written) return gen_ok();
      }
      // DATEADD(unit, n, d) of Snowflake, T-SQL and Redshift, its unit a
      // word: Trino's DATE_ADD takes the unit as a string.
      if (n == 3 && (named(f, "DATE_ADD") || (named(f, "DATEADD") && trino_unit_of_word(g, f.args[0])))) {
        write_keyword(g, "DATE_ADD");
        g.write('(');
        if (auto unit = trino_unit_of_word(g, f.args[0])) {
          write_string_literal(g, *unit);
          write_wrapper_comments(g, f.args[0]);
        } else {
          VANTREL_TRY(generate_subexpression(g, f.args[0]));
        }
        g.write(", ");
        if (is_integer_expression(f.args[1])) {
          VANTREL_TRY(generate_subexpression(g, f.args[1]));
        } else {
          VANTREL_TRY(write_cast_of(g, "BIGINT", f.args[1]));
        }
        g.write(", ");
        VANTREL_TRY(generate_subexpression(g, f.args[2]));
        g.write(')');
        return gen_ok();
      }
      break;
    default:
      break;
  }
  applied = false;
  return gen_ok();
}

}  // namespace varilex

// ----------------------------------------------------------------------------
// NVL and its dialect names, COUNT, POWER, MOD, TIME, DATE and STDDEV_SAMP.

namespace varilex {

namespace {

using K = ExpressionKind;

std::string_view nvl_name(const Generator& g) {
  switch (g.dialect()) {
    case D::PostgreSQL: case D::BigQuery: case D::Snowflake: case D::DuckDB: case D::Hive: case D::Spark:
    case D::Trino: case D::Presto: case D::ClickHouse: case D::Databricks: case D::Athena:
      return "COALESCE";
    case D::MySQL: case D::Doris: case D::StarRocks: case D::SingleStore: case D::TiDB:
      return "IFNULL";
    default:
      return "NVL";
  }
}

// The row value of COUNT(DISTINCT (a, b)), which the reader keeps in a Paren
// apart from the items of COUNT(DISTINCT a, b); null for any other COUNT.
const Expression* counted_row_value(const ast::CountFunc& c) {
  if (!c.distinct || !c.this_.has_value() || !c.this_->is(K::Paren)) return nullptr;
  const Expression& inner = c.this_->as<ast::Paren>().this_;
  return inner.is(K::Tuple) ? &inner : nullptr;
}

}  // namespace

GenStatus generate_nvl(Generator& g, const ast::BinaryFunc& f) {
  // DuckDB has no NVL; its COALESCE and IFNULL are kept as written.
  if (g.targets(D::DuckDB) && f.original_name.has_value() && iequals(*f.original_name, "NVL")) {
    return generate_named_function_call(g, "COALESCE", f.this_, f.expression);
  }
  return generate_named_function_call(g, stored_or(f.original_name, nvl_name(g)), f.this_, f.expression);
}

GenStatus generate_count(Generator& g, const ast::CountFunc& c) {
  switch (g.config().function_name_case) {
    case FunctionNameCase::Upper: g.write("COUNT"); break;
    case FunctionNameCase::Lower: g.write("count"); break;
    case FunctionNameCase::AsWritten: g.write(stored_or(c.original_name, "COUNT")); break;
  }
  g.write('(');
  if (c.distinct) write_keyword(g, "DISTINCT ");
  if (c.star) {
    g.write('*');
  } else if (c.this_.has_value() && c.this_->is(K::Tuple)) {
    const auto& items = c.this_->as<ast::Tuple>().expressions;
    if (c.distinct && items.size() >= 2 && !g.config().multi_argument_count_distinct) {
      // Only rows without a NULL item count, as COUNT(DISTINCT a, b) would.
      write_keyword(g, "CASE");
      // The tests are copies of the items, written with their comments in
      // the list after them.
      for (const auto& item : items) {
        write_keyword(g, " WHEN ");
        VANTREL_TRY(generate_subexpression(g, without_comments(item)));
        write_keyword(g, " IS NULL THEN NULL");
      }
      g.write(' ');
      write_keyword(g, "ELSE");
      g.write(" (");
      VANTREL_TRY(generate_list(g, items));
      g.write(") ");
      write_keyword(g, "END");
    } else {
      VANTREL_TRY(generate_list(g, items));
    }
  } else if (const Expression* row = counted_row_value(c)) {
    // One row value: its own parentheses say so, as the reader keeps it.
    VANTREL_TRY(generate_subexpression(g, *row));
  } else if (c.this_.has_value()) {
    VANTREL_TRY(generate_subexpression(g, *c.this_));
  }
  const bool clickhouse = g.targets(D::ClickHouse);
  const auto treatment = [&g, &c] {
    write_keyword(g, *c.ignore_nulls ? " IGNORE NULLS" : " RESPECT NULLS");
  };
  if (c.ignore_nulls.has_value() && !clickhouse) treatment();
  g.write(')');
  if (c.ignore_nulls.has_value() && clickhouse) treatment();
  if (c.filter.has_value()) {
    write_keyword(g, " FILTER(WHERE ");
    VANTREL_TRY(generate_subexpression(g, *c.filter));
    g.write(')');
  }
  return gen_ok();
}

namespace {

// Whether an operand of Teradata's "**" is written in parentheses: every
// infix or postfix operator binds looser than "**" there (AT TIME ZONE
// included), so written bare it would give "**" only its nearest operand.
// "**" groups to the left, so a power on its right is parenthesised too.
bool power_operand_needs_parens(const Expression& e, bool right) {
  switch (e.kind()) {
    case K::Power:
      return right;
    case K::AtTimeZone:
    case K::Xor:
    case K::IntDiv:
      return true;
    default:
      return is_word_predicate(e) || e.get_if<ast::BinaryOp>() != nullptr;
  }
}

GenStatus write_power_operand(Generator& g, const Expression& e, bool right) {
  return write_parenthesised_if(g, e, power_operand_needs_parens(e, right));
}

}  // namespace

GenStatus generate_power(Generator& g, const ast::BinaryFunc& f) {
  if (!g.targets(D::Teradata)) return generate_named_function_call(g, "POWER", f.this_, f.expression);
  VANTREL_TRY(write_power_operand(g, f.this_, false));
  g.write(" ** ");
  return write_power_operand(g, f.expression, true);
}

namespace {

bool mod_operand_needs_parens(const Generator& g, const Expression& e) {
  switch (ast::unwrap_annotated(e).kind()) {
    case K::Add: case K::Sub: case K::Mul: case K::Div: case K::Mod: case K::ModFunc:
      return true;
    case K::SafeDivide:
      return writes_safe_divide_as_division(g);
    default:
      return false;
  }
}

GenStatus write_mod_operand(Generator& g, const Expression& e) {
  return write_parenthesised_if(g, e, mod_operand_needs_parens(g, e));
}

}  // namespace

GenStatus generate_mod_func(Generator& g, const ast::BinaryFunc& f) {
  switch (g.dialect()) {
    case D::PostgreSQL: case D::MySQL: case D::Snowflake: case D::DuckDB: case D::Hive: case D::Spark:
    case D::Trino: case D::Presto: case D::TSQL: case D::Databricks: case D::Athena: case D::Fabric:
      VANTREL_TRY(write_mod_operand(g, f.this_));
      g.write(" % ");
      return write_mod_operand(g, f.expression);
    default:
      return generate_named_function_call(g, "MOD", f.this_, f.expression);
  }
}

GenStatus generate_time(Generator& g, const ast::UnaryFunc& f) { return generate_single_argument_call(g, "TIME", f.this_); }

GenStatus generate_date(Generator& g, const ast::UnaryFunc& f) {
  return generate_single_argument_call(g, g.targets(D::Exasol) ? "TO_DATE" : "DATE", f.this_);
}

GenStatus generate_stddev_samp(Generator& g, const ast::AggFunc& f) {
  return generate_aggregate_function(g, g.targets(D::Snowflake) ? "STDDEV" : "STDDEV_SAMP", f);
}

}  // namespace varilex
