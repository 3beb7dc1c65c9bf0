// The day of the week keeps its number across dialects: DuckDB and
// Snowflake count Sunday 0, MySQL, Spark, BigQuery and T-SQL Sunday 1, ISO
// (Trino, ClickHouse) Monday 1 and Sunday 7. The target's own form is
// chosen, with arithmetic that gives the source's number where the target
// counts otherwise.
#include "sql/generator/functions/dates/weekdays.h"

#include <array>
#include <optional>
#include <string_view>

#include "sql/ast/records.h"
#include "sql/dialects/query_rules.h"
#include "sql/generator/calls.h"
#include "sql/generator/functions/dates/parts.h"
#include "sql/generator/output.h"
#include "sql/generator/strings.h"
#include "sql/generator/writer_support.h"

namespace varilex {

namespace {

using D = DialectType;
using W = WeekdayNumbers;

enum class WeekdayForm : unsigned char {
  Function,  // DAYOFWEEK(d), DAY_OF_WEEK(d)
  Part,      // EXTRACT(DOW FROM d), DATEPART(WEEKDAY, d)
  IsoFunction,  // DuckDB's ISODOW(d)
  IsoPart,      // EXTRACT(ISODOW FROM d) of PostgreSQL's grammar
  Strftime,     // SQLite's CAST(STRFTIME('%w', d) AS INTEGER)
};

struct WeekdayOption {
  WeekdayForm form;
  WeekdayNumbers numbers;
};

bool postgres_grammar(const Generator& g) {
  return targets_any(g, {D::PostgreSQL, D::Materialize, D::RisingWave, D::CockroachDB, D::Redshift});
}

// The forms the target reads, with how each numbers the days.
std::array<std::optional<WeekdayOption>, 3> options_of(const Generator& g) {
  const QueryRules& rules = query_rules(g.dialect());
  std::array<std::optional<WeekdayOption>, 3> out;
  if (rules.weekday_function != W::Unknown) out[0] = WeekdayOption{WeekdayForm::Function, rules.weekday_function};
  if (rules.weekday_part != W::Unknown) out[1] = WeekdayOption{WeekdayForm::Part, rules.weekday_part};
  if (g.targets(D::DuckDB)) out[2] = WeekdayOption{WeekdayForm::IsoFunction, W::MondayOne};
  if (postgres_grammar(g) && !g.targets(D::Redshift)) out[2] = WeekdayOption{WeekdayForm::IsoPart, W::MondayOne};
  if (g.targets(D::SQLite)) out[2] = WeekdayOption{WeekdayForm::Strftime, W::SundayZero};
  return out;
}

std::optional<WeekdayOption> choose(const Generator& g, WeekdayNumbers wanted, bool from_function) {
  const auto options = options_of(g);
  const WeekdayForm preferred = from_function ? WeekdayForm::Function : WeekdayForm::Part;
  // The source's own form where it counts alike, then any form that does,
  // then the source's form with arithmetic, then any.
  for (const auto& o : options)
    if (o && o->form == preferred && o->numbers == wanted) return o;
  for (const auto& o : options)
    if (o && o->numbers == wanted) return o;
  for (const auto& o : options)
    if (o && o->form == preferred) return o;
  for (const auto& o : options)
    if (o) return o;
  return std::nullopt;
}

GenStatus write_form(Generator& g, WeekdayForm form, const Expression& date) {
  switch (form) {
    case WeekdayForm::Function: {
      std::string_view name = "DAYOFWEEK";
      if (targets_any(g, {D::Trino, D::Presto, D::Athena, D::Dune})) name = "DAY_OF_WEEK";
      return generate_single_argument_call(g, name, date);
    }
    case WeekdayForm::IsoFunction: return generate_single_argument_call(g, "ISODOW", date);
    case WeekdayForm::Part:
    case WeekdayForm::IsoPart:
      if (tsql_family(g)) return generate_tsql_datepart(g, {DatePartName::Kind::Named, "WEEKDAY"}, date);
      write_keyword(g, "EXTRACT");
      g.write('(');
      if (form == WeekdayForm::IsoPart) {
        write_keyword(g, "ISODOW");
      } else {
        write_keyword(g, targets_any(g, {D::DuckDB, D::Snowflake, D::BigQuery}) ? "DAYOFWEEK" : "DOW");
      }
      write_keyword(g, " FROM ");
      VANTREL_TRY(generate_subexpression(g, date));
      g.write(')');
      return gen_ok();
    case WeekdayForm::Strftime:
      write_keyword(g, "CAST");
      g.write('(');
      write_function_name(g, "STRFTIME");
      g.write('(');
      write_string_literal(g, "%w");
      g.write(", ");
      VANTREL_TRY(generate_subexpression(g, date));
      g.write(')');
      write_keyword(g, " AS INTEGER");
      g.write(')');
      return gen_ok();
  }
  return gen_ok();
}

// `inner` modulo 7 in the target's spelling; a `sum` is parenthesised
// before %.
template <typename Inner>
GenStatus write_modulo_seven(Generator& g, Inner inner, bool sum) {
  if (targets_any(g, {D::Oracle, D::BigQuery, D::Teradata})) {
    write_function_name(g, "MOD");
    g.write('(');
    VANTREL_TRY(inner());
    g.write(", 7)");
    return gen_ok();
  }
  if (sum) g.write('(');
  VANTREL_TRY(inner());
  g.write(sum ? ") % 7" : " % 7");
  return gen_ok();
}

}  // namespace

vantrel::Result<bool, SqlError> write_kept_weekday(Generator& g, const Expression& date, bool from_function) {
  const D source = g.config().source_dialect;
  if (source == kNoDialect) return false;
  const QueryRules& read = query_rules(source);
  const WeekdayNumbers wanted = from_function ? read.weekday_function : read.weekday_part;
  if (wanted == W::Unknown) return false;
  const std::optional<WeekdayOption> option = choose(g, wanted, from_function);
  if (!option) {
    VANTREL_TRY(report_unsupported(g, "the day of the week is not supported by this dialect"));
    return false;
  }
  const WeekdayNumbers have = option->numbers;
  const auto form = [&g, &option, &date]() { return write_form(g, option->form, date); };
  if (have == wanted) {
    VANTREL_TRY(form());
    return true;
  }
  g.write('(');
  if (wanted == W::MondayOne) {
    // Sunday's 0 or 1 moved to 7, the others down by one: (v + 6 - s) % 7 + 1.
    VANTREL_TRY(write_modulo_seven(g, [&]() -> GenStatus {
      VANTREL_TRY(form());
      g.write(have == W::SundayZero ? " + 6" : " + 5");
      return gen_ok();
    }, true));
    g.write(" + 1");
  } else if (have == W::MondayOne) {
    // Sunday's 7 to 0, the others as they are; then up by one if wanted.
    VANTREL_TRY(write_modulo_seven(g, form, false));
    if (wanted == W::SundayOne) g.write(" + 1");
  } else {
    VANTREL_TRY(form());
    g.write(wanted == W::SundayOne ? " + 1" : " - 1");
  }
  g.write(')');
  return true;
}

}  // namespace varilex
