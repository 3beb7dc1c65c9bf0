// Rewrites of calls by name into the construct the target reads:
// constructors, the internal marker calls, UUID functions and string
// functions. Date and time rewrites are in date_rewrites.cpp.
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

using K = ExpressionKind;
using vantrel::ascii::iequals;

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

// A call without DISTINCT, VARIADIC or named arguments, under a name not
// quoted.
bool plain_call_of(const ast::Function& f, std::span<const Expression> args) {
  return !f.quoted && !f.distinct && std::none_of(args.begin(), args.end(), [](const Expression& a) {
    return a.is(ExpressionKind::Variadic) || a.is(ExpressionKind::NamedArgument);
  });
}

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

}  // namespace

// A function's name in the case the settings ask for.
std::string cased_name(const Generator& g, std::string_view name) {
  switch (g.config().function_name_case) {
    case FunctionNameCase::Upper: return vantrel::ascii::upper(name);
    case FunctionNameCase::Lower: return vantrel::ascii::lower(name);
    case FunctionNameCase::AsWritten: break;
  }
  return std::string(name);
}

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
