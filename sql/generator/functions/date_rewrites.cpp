// Rewrites of date functions written as plain calls (DATEADD, DATEDIFF,
// DATE_TRUNC, DATE_PART, DATEPART, DATE_ADD, DATE_SUB and a few dialect
// names) into the spelling, argument order or operator of the target.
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
