// Function calls: the shared call forms, the scalar arms whose name or form
// depends on the target, pseudocolumns and fixed-name calls.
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

// Dune is not part of this group: generate_byte_length names it on its own, and the date and
// INITCAP arms below do not rename for it.
bool trino_family(const Generator& g) {
  return g.targets(D::Trino) || g.targets(D::Presto) || g.targets(D::Athena);
}

// Leaves a parenthesis open that the caller must close, through close_call or in a literal of its
// own. The result is gen_ok() whatever happens, so callers may drop it with a cast to void.
GenStatus call_open(Generator& g, std::string_view name) {
  write_keyword(g, name);
  g.write('(');
  return gen_ok();
}

// Returns a status so that a call form can end in "return close_call(g)".
GenStatus close_call(Generator& g) {
  g.write(')');
  return gen_ok();
}

}  // namespace

// "x IS NULL" for a call argument x: an operator or predicate goes in
// parentheses, as IS would otherwise take only its right-hand operand.
GenStatus write_is_null_test(Generator& g, const Expression& operand, bool negated) {
  // Annotations are looked through only to choose the parentheses; the operand itself is written
  // with all that wraps it.
  const Expression& bare = ast::unwrap_annotated(operand);
  // For example a + b gives (a + b) IS NULL, while a plain column a gives a IS NULL.
  const bool parens = bare.get_if<ast::BinaryOp>() != nullptr || bare.get_if<ast::UnaryOp>() != nullptr ||
                      is_word_predicate(bare);
  VANTREL_TRY(write_parenthesised_if(g, operand, parens));
  write_keyword(g, negated ? " IS NOT NULL" : " IS NULL");
  return gen_ok();
}

// Takes the name as given and does not look at a name stored on the node. Arms that need the
// target's own name written whatever the node holds call this rather than generate_unary_func.
GenStatus generate_single_argument_call(Generator& g, std::string_view name, const Expression& argument) {
  (void)call_open(g, name);
  VANTREL_TRY(generate_subexpression(g, argument));
  return close_call(g);
}

// The node's original_name goes to stored_or together with the given name, so the name passed in
// is not certain to be the one written.
GenStatus generate_unary_func(Generator& g, std::string_view name, const ast::UnaryFunc& f) {
  return generate_single_argument_call(g, stored_or(f.original_name, name), f.this_);
}

// The arguments need no parentheses of their own, as the comma and the closing parenthesis already
// delimit them.
GenStatus generate_named_function_call(Generator& g, std::string_view name, const Expression& first,
                                       const Expression& second) {
  (void)call_open(g, name);
  VANTREL_TRY(generate_subexpression(g, first));
  g.write(", ");
  VANTREL_TRY(generate_subexpression(g, second));
  return close_call(g);
}

// The name goes through write_function_name here, where the one- and two-argument forms use
// write_keyword.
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

// Null pointers in args are skipped, which is how callers pass an optional argument that is
// absent. A skipped argument leaves no gap, so only a trailing one may be null without moving the
// others.
GenStatus write_case_sensitive_call(Generator& g, std::string_view name, std::initializer_list<const Expression*> args) {
  g.write(name);
  // The name is already out, written by g.write exactly as spelled; NameWritten tells the writer
  // so, and it must not be written a second time.
  CallWriter call(g, name, CallWriter::NameWritten{});
  for (const Expression* a : args)
    if (a != nullptr) VANTREL_TRY(call.arg(*a));
  return call.close();
}

// Counts characters; counts of bytes go through generate_byte_length. The ClickHouse arm applies
// whatever the source dialect is, so it tests the target directly and not through
// clickhouse_characters.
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

// Rewrites ROUND with a negative number of digits for SQLite: ROUND(x, -2) becomes (ROUND(x /
// 100.0) * 100). When written comes back true the whole expression is out and the caller must add
// nothing; when it is false no text has been written and the ordinary ROUND is still the caller's
// to write.
GenStatus write_sqlite_round(Generator& g, const Expression& value, const Expression& digits, bool& written) {
  written = false;
  // SQLite's ROUND takes a negative number of digits as 0, so ROUND(1234, -2) would stay 1234. A
  // call read in SQLite already means that and is left as it is.
  if (!g.targets(D::SQLite) || g.config().source_dialect == D::SQLite) return gen_ok();
  // To tens, hundreds ...: ROUND of the quotient, times the power of ten.
  const Expression& places = ast::unwrap_annotated(digits);
  // -2 is a Neg node around the literal 2, so the digits are looked for one level down, with
  // annotations looked through on both levels.
  const std::string* negated =
      places.is(ExpressionKind::Neg) ? expr_detail::number_literal_text(ast::unwrap_annotated(places.as<ast::UnaryOp>().this_))
                        : nullptr;
  // Nine digits at most keep std::stoi within the range of int, and the digit test rules out texts
  // such as 2.5. Zero is left out, as rounding to -0 places is an ordinary ROUND.
  if (negated != nullptr && !negated->empty() && negated->size() <= 9 &&
      negated->find_first_not_of("0123456789") == std::string::npos && std::stoi(*negated) > 0) {
    written = true;
    // The count becomes that many zeros after a 1: for -2 the text is 100.
    const std::string power = "1" + std::string(static_cast<std::size_t>(std::stoi(*negated)), '0');
    // This outer pair keeps the product whole when the call stands inside a larger expression,
    // such as a division.
    g.write('(');
    write_function_name(g, "ROUND");
    g.write('(');
    // The value becomes the left operand of a division: a + b must come out as (a + b) / 100.0, or
    // only b would be divided.
    VANTREL_TRY(write_parenthesised_if_operator(g, value));
    // The ".0" forces a real division. With integers SQLite would give 1250 / 100 = 12 before
    // rounding, and so 1200; 1250 / 100.0 is 12.5, which rounds to 13 and gives 1300.
    g.write(" / " + power + ".0) * " + power + ')');
    return gen_ok();
  }
  // A column or other expression may turn out negative only when the query runs, so it can't be
  // rewritten here and is reported. A plain literal such as 2 passes without a report.
  if (expr_detail::number_literal_text(places) == nullptr)
    return report_unsupported(g, "ROUND to a number of decimals that may be negative is not supported by this dialect");
  return gen_ok();
}

// The ClickHouse form does not go through generate_unary_func, so original_name has no say in it.
GenStatus generate_upper(Generator& g, const ast::UnaryFunc& f) {
  if (clickhouse_characters(g)) return write_case_sensitive_call(g, "upperUTF8", {&f.this_});
  return generate_unary_func(g, "UPPER", f);
}

GenStatus generate_lower(Generator& g, const ast::UnaryFunc& f) {
  if (clickhouse_characters(g)) return write_case_sensitive_call(g, "lowerUTF8", {&f.this_});
  return generate_unary_func(g, "LOWER", f);
}

GenStatus generate_reverse(Generator& g, const ast::UnaryFunc& f) {
  // An array keeps REVERSE, as reverseUTF8 works on the characters of a text.
  if (clickhouse_characters(g) && !is_known_array(f.this_))
    return write_case_sensitive_call(g, "reverseUTF8", {&f.this_});
  return generate_single_argument_call(g, "REVERSE", f.this_);
}

// Writes the number of bytes in a text under the name or form each target has for it. The arms
// return as soon as one fits, so the OCTET_LENGTH at the end serves only the targets that no
// earlier arm took.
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
    // Gives LENGTH(CAST(x AS BLOB)). In a UTF-8 database 'é' then counts as 2, where LENGTH of the
    // text would give 1.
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
    // Two calls are open at this point, so two closing parentheses must follow:
    // LENGTH(TO_UTF8(x)).
    VANTREL_TRY(generate_subexpression(g, f.this_));
    VANTREL_TRY(close_call(g));
    return close_call(g);
  }
  // The list names the targets for which OCTET_LENGTH is written without a report. For others the
  // report comes first, and the call is still written if that report does not stop the generator.
  if (!targets_any(g, {D::Generic, D::PostgreSQL, D::Materialize, D::RisingWave, D::CockroachDB, D::Redshift,
                       D::Snowflake, D::Spark, D::Databricks, D::Hive}))
    VANTREL_TRY(report_unsupported(g, "LENGTH in bytes is not supported by this dialect"));
  return generate_single_argument_call(g, "OCTET_LENGTH", f.this_);
}

GenStatus generate_array_size(Generator& g, const ast::UnaryFunc& f) {
  // DuckDB has no ARRAY_SIZE; its ARRAY_LENGTH counts a list's items.
  return generate_unary_func(g, g.targets(D::DuckDB) ? "ARRAY_LENGTH" : "ARRAY_SIZE", f);
}

// With two arguments COALESCE and IFNULL agree: the first value unless it is NULL, then the
// second.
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

// GREATEST or LEAST (MAX or MIN of many arguments in SQLite), keeping what a
// NULL argument does in the source: skipped, where the target gives NULL,
// by giving each argument the first of the others that holds a value in its
// place; NULL, where the target skips it, under a test of every argument.
GenStatus write_extreme(Generator& g, bool greatest, std::span<const Expression> args) {
  std::string_view name = greatest ? "GREATEST" : "LEAST";
  const std::size_t n = args.size();
  // One argument would make SQLite's MAX an aggregate.
  if (g.targets(D::SQLite) && n >= 2) name = greatest ? "MAX" : "MIN";
  // The first rule is that of the dialect the query was read in, the second that of the target.
  // Only the two pairs of opposite rules tested below need a rewrite; every other pair gets the
  // plain call.
  const NullArguments read = query_rules(g.config().source_dialect).greatest_nulls;
  const NullArguments own = query_rules(g.dialect()).greatest_nulls;
  // GREATEST(a, b, c) becomes GREATEST(COALESCE(a, b, c), COALESCE(b, c, a), COALESCE(c, a, b)).
  // For NULL, 5, 3 that compares 5, 5 and 3 and gives 5; only when all the arguments are NULL is
  // the result NULL.
  if (n >= 2 && read == NullArguments::Skipped && own == NullArguments::Propagated) {
    write_function_name(g, name);
    g.write('(');
    for (std::size_t i = 0; i < n; ++i) {
      if (i) g.write(", ");
      write_function_name(g, "COALESCE");
      g.write('(');
      for (std::size_t k = 0; k < n; ++k) {
        if (k) g.write(", ");
        // The index wraps round so that each COALESCE starts with its own argument: for n = 3 and
        // i = 1 the order is 1, 2, 0. Starting them all at 0 would lose every value but the first
        // that is not NULL. Each argument is written n times in all.
        VANTREL_TRY(generate_subexpression(g, args[(i + k) % n]));
      }
      g.write(')');
    }
    g.write(')');
    return gen_ok();
  }
  // GREATEST(a, b) becomes CASE WHEN a IS NULL OR b IS NULL THEN NULL ELSE GREATEST(a, b) END, so
  // each argument is written twice.
  if (n >= 2 && read == NullArguments::Propagated && own == NullArguments::Skipped) {
    write_keyword(g, "CASE WHEN ");
    for (std::size_t i = 0; i < n; ++i) {
      if (i) write_keyword(g, " OR ");
      // IS would bind to the last operand of an operator, so such an argument is grouped first.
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

GenStatus generate_greatest(Generator& g, const ast::VarArgFunc& f) { return write_extreme(g, true, f.expressions); }
GenStatus generate_least(Generator& g, const ast::VarArgFunc& f) { return write_extreme(g, false, f.expressions); }

GenStatus generate_day_of_week(Generator& g, const ast::UnaryFunc& f) {
  // A true result means that the weekday has already been written in full, so nothing may be added
  // after it.
  VANTREL_ASSIGN_OR_RETURN(const bool kept, write_kept_weekday(g, f.this_, true));
  if (kept) return gen_ok();
  std::string_view name = "DAYOFWEEK";
  if (trino_family(g)) name = "DAY_OF_WEEK";
  return generate_single_argument_call(g, name, f.this_);
}

// Only the name changes with the target: unlike generate_day_of_week, no step for the numbering
// comes first.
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

// generate_safe_divide and is_safe_divide_written_as_division both ask this test, so what is
// written and what callers are told about it stay in step.
bool writes_safe_divide_as_division(const Generator& g) {
  return g.targets(D::DuckDB) && g.config().source_dialect != D::DuckDB;
}

// Tells the writer of a surrounding expression that this function node will come out as a bare
// division, n / NULLIF(d, 0), and so needs grouping like an operator.
bool is_safe_divide_written_as_division(const Generator& g, const Expression& e) {
  return ast::unwrap_annotated(e).is(ExpressionKind::SafeDivide) && writes_safe_divide_as_division(g);
}

GenStatus generate_safe_divide(Generator& g, const ast::SafeDivide& f) {
  // n / NULLIF(d, 0): NULL for a zero or NULL divisor, as in BigQuery,
  // with the divisor written once.
  if (writes_safe_divide_as_division(g)) {
    // A dividend such as a + b needs parentheses, while the divisor stands inside NULLIF and needs
    // none.
    VANTREL_TRY(write_parenthesised_if_operator(g, f.this_));
    g.write(" / ");
    write_keyword(g, "NULLIF");
    g.write('(');
    VANTREL_TRY(generate_subexpression(g, f.expression));
    // For a divisor of 0 NULLIF gives NULL, and 10 / NULL is NULL where 10 / 0 is what SAFE_DIVIDE
    // guards against.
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
  // DuckDB takes this path too once its report has let the writing go on.
  if (!trino_family(g)) return generate_single_argument_call(g, "INITCAP", f.this_);
  (void)call_open(g, "REGEXP_REPLACE");
  VANTREL_TRY(generate_subexpression(g, f.this_));
  // The lambda gets the two groups of each word: for hello they are h and ello, which give Hello.
  // The second group may be empty, so a word of one letter matches as well. The last parenthesis
  // of the text closes REGEXP_REPLACE, so close_call is not used.
  g.write(", '(\\w)(\\w*)', x -> UPPER(x[1]) || LOWER(x[2]))");
  return gen_ok();
}

GenStatus generate_array_compact(Generator& g, const ast::UnaryFunc& f) {
  if (!g.targets(D::DuckDB)) return generate_single_argument_call(g, "ARRAY_COMPACT", f.this_);
  g.write("LIST_FILTER(");
  VANTREL_TRY(generate_subexpression(g, f.this_));
  g.write(", ");
  write_keyword(g, "LAMBDA");
  // NOT binds more loosely than IS, so this reads as NOT (_u IS NULL): a list of 1, NULL, 2 is
  // filtered to 1, 2.
  g.write(" _u : NOT _u IS NULL)");
  return gen_ok();
}

GenStatus generate_parse_json(Generator& g, const ast::UnaryFunc& f) {
  // A target without a case of its own gets PARSE_JSON from the default.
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
      // These targets get the argument alone: no call is written round it and the text goes on as
      // it is.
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

// CURRENT_DATE stands without parentheses, unlike RANDOM() and PI() below.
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
  // leftUTF8 counts characters. A length in bytes could cut a letter in two: the first byte of 'é'
  // is only half of it.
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
  // An absent fill is not spelled out, so the target's own default applies.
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
  // There is no default case: a kind added to the enum without a case here would write nothing and
  // still return gen_ok().
  switch (p.kind) {
    case P::Rownum: g.write("ROWNUM"); break;
    case P::Rowid: g.write("ROWID"); break;
    case P::Level: g.write("LEVEL"); break;
    case P::ObjectId: g.write("OBJECT_ID"); break;
    case P::ObjectValue: g.write("OBJECT_VALUE"); break;
    case P::Sysdate: {
      const D d = g.dialect();
      // The name SYSDATE is kept for Redshift and Oracle, and when no target dialect is set; other
      // targets get the current timestamp.
      if (d == D::Redshift || d == D::Oracle || d == kNoDialect) {
        g.write("SYSDATE");
        break;
      }
      // g.write takes its text as it stands, so the letter case is chosen here from the
      // configuration.
      g.write(g.config().upper_keywords ? "CURRENT_TIMESTAMP" : "current_timestamp");
      // These targets get the timestamp as a call with empty parentheses, the others as a bare
      // keyword.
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
    // The test is for NULL, so the two values swap places: NVL2(a, 1, 2) becomes CASE WHEN a IS
    // NULL THEN 2 ELSE 1 END.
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
  // An absent part is skipped together with its comma, so params_struct on its own comes straight
  // after the first argument.
  for (const auto* part : {&f.expression, &f.params_struct}) {
    if (!part->has_value()) continue;
    g.write(", ");
    VANTREL_TRY(generate_subexpression(g, **part));
  }
  return close_call(g);
}

}  // namespace varilex
