// Date arithmetic and date parts: EXTRACT, DATEDIFF, LAST_DAY, DATE_TRUNC,
// MAKE_DATE, dates and timestamps from parts, date arrays, the TIMESTAMP_ and
// TIME_ arithmetic, GAP_FILL and TIME_SLICE, AT TIME ZONE, and the rounding,
// logarithm and random functions of that family.
#include <string>
#include <string_view>

#include "sql/ast/records.h"
#include "sql/ast/wrappers.h"
#include "sql/dialects/query_rules.h"
#include "sql/generator/call_writer.h"
#include "sql/generator/calls.h"
#include "sql/generator/data_types.h"
#include "sql/generator/functions/dates/dates.h"
#include "sql/generator/functions/functions.h"
#include "sql/generator/functions/dates/parts.h"
#include "sql/generator/functions/dates/weekdays.h"
#include "sql/generator/generated/writers.h"
#include "sql/generator/identifiers.h"
#include "sql/generator/output.h"
#include "sql/generator/queries/queries.h"
#include "sql/generator/strings.h"
#include "sql/generator/writer_support.h"
#include "sql/generator/writers_internal.h"
#include "sql/support/ascii.h"

namespace varilex {

namespace {

using D = DialectType;
using F = ast::DateTimeField;


// How the T-SQL family names an extracted part.
DatePartName tsql_datepart_of(const F& field) {
  using N = DatePartName::Kind;
  // There is no default case: each tag listed returns its own pair, and a value that matches none
  // drops to the empty Other name at the end. The kind matters as much as the text, because
  // generate_tsql_datepart receives both.
  switch (field.tag()) {
    case F::Tag::Year: return {N::Named, "YEAR"};
    case F::Tag::Month: return {N::Named, "MONTH"};
    case F::Tag::Day: return {N::Named, "DAY"};
    case F::Tag::Hour: return {N::Named, "HOUR"};
    case F::Tag::Minute: return {N::Named, "MINUTE"};
    case F::Tag::Second: return {N::Named, "SECOND"};
    case F::Tag::Millisecond: return {N::Named, "MILLISECOND"};
    case F::Tag::Microsecond: return {N::Named, "MICROSECOND"};
    case F::Tag::DayOfWeek: return {N::Named, "WEEKDAY"};
    case F::Tag::DayOfYear: return {N::Named, "DAYOFYEAR"};
    case F::Tag::Week: return {N::Named, "WEEK"};
    case F::Tag::WeekWithModifier:
      // The modifier stays in the name with its stored spelling, so a value of MONDAY gives
      // WEEK(MONDAY), marked Other rather than Named.
      return {N::Other, "WEEK(" + field.get_if<F::WeekWithModifier>()->value + ")"};
    case F::Tag::Quarter: return {N::Named, "QUARTER"};
    // Epoch carries no text at all. Code that takes this result has to look at the kind before it
    // uses the name.
    case F::Tag::Epoch: return {N::Epoch, {}};
    case F::Tag::Timezone: return {N::Other, "TIMEZONE"};
    case F::Tag::TimezoneHour: return {N::Other, "TIMEZONE_HOUR"};
    // TZOFFSET gives the zone offset as a number of minutes in T-SQL, which is why the minute part
    // has a Named form while the hour and the zone itself are Other.
    case F::Tag::TimezoneMinute: return {N::Named, "TZOFFSET"};
    case F::Tag::Date: return {N::Other, "DATE"};
    case F::Tag::Time: return {N::Other, "TIME"};
    // A custom field is free text from the query, so the kind is decided by parsing that text and
    // not by the tag.
    case F::Tag::Custom: return parse_date_part_name(field.get_if<F::Custom>()->value);
  }
  return {N::Other, {}};
}

// The part names of Hive, Spark and Databricks, always in lower case.
void write_hive_date_part(Generator& g, const F& field) {
  // Indexed by the numeric value of F::Tag, so the entries must stay in the enum's order: quarter,
  // for example, sits at index 12. A tag inserted in the enum without an entry here would shift
  // the names after it. The two empty strings hold the places of WeekWithModifier and Custom,
  // which carry a value of their own.
  static constexpr const char* kNames[] = {"year",    "month",   "day",      "hour",          "minute",
                                           "second",  "millisecond", "microsecond", "dow", "doy",
                                           "week",    "",        "quarter",  "epoch",         "timezone",
                                           "timezone_hour", "timezone_minute", "date", "time", ""};
  // Both tags that carry text must return before the table lookup, as their entries there are
  // empty and nothing would be written for the part.
  if (field.tag() == F::Tag::WeekWithModifier) {
    g.write("week(");
    g.write(field.get_if<F::WeekWithModifier>()->value);
    g.write(')');
    return;
  }
  if (field.tag() == F::Tag::Custom) {
    // The shared writer decides between a bare unit and an escaped literal.
    write_date_part(g, field);
    return;
  }
  g.write(kNames[static_cast<std::size_t>(field.tag())]);
}

// The T-SQL family's truncation unit for a field, unsupported ones marked.
DatePartName tsql_trunc_unit_of(const F& field) {
  using N = DatePartName::Kind;
  // This mapping is kept apart from tsql_datepart_of because the two disagree: DayOfWeek and
  // TimezoneMinute are Named parts when extracted but Other when truncating. A change to one
  // switch does not carry over to the other.
  switch (field.tag()) {
    case F::Tag::Year: return {N::Named, "YEAR"};
    case F::Tag::Quarter: return {N::Named, "QUARTER"};
    case F::Tag::Month: return {N::Named, "MONTH"};
    case F::Tag::Week: return {N::Named, "WEEK"};
    case F::Tag::Day: return {N::Named, "DAY"};
    case F::Tag::DayOfYear: return {N::Named, "DAYOFYEAR"};
    case F::Tag::Hour: return {N::Named, "HOUR"};
    case F::Tag::Minute: return {N::Named, "MINUTE"};
    case F::Tag::Second: return {N::Named, "SECOND"};
    case F::Tag::Millisecond: return {N::Named, "MILLISECOND"};
    case F::Tag::Microsecond: return {N::Named, "MICROSECOND"};
    case F::Tag::WeekWithModifier: {
      const std::string& m = field.get_if<F::WeekWithModifier>()->value;
      // The comparison ignores letter case, but the fallback keeps the original spelling. So
      // "monday" becomes ISO_WEEK, "Sunday" becomes the plain WEEK, and "friday" becomes
      // WEEK(friday) marked Other.
      const std::string upper = vantrel::ascii::upper(m);
      if (upper == "ISO" || upper == "MONDAY" || upper == "ISO_WEEK") return {N::Named, "ISO_WEEK"};
      if (upper == "SUNDAY") return {N::Named, "WEEK"};
      return {N::Other, "WEEK(" + m + ")"};
    }
    case F::Tag::DayOfWeek: return {N::Other, "WEEKDAY"};
    case F::Tag::Epoch: return {N::Other, "EPOCH"};
    case F::Tag::Timezone: return {N::Other, "TIMEZONE"};
    case F::Tag::TimezoneHour: return {N::Other, "TIMEZONE_HOUR"};
    case F::Tag::TimezoneMinute: return {N::Other, "TIMEZONE_MINUTE"};
    case F::Tag::Date: return {N::Other, "DATE"};
    case F::Tag::Time: return {N::Other, "TIME"};
    // Custom text goes through the parser for units here, not the one for part names that
    // extraction uses.
    case F::Tag::Custom: return parse_date_unit_name(field.get_if<F::Custom>()->value);
  }
  return {N::Other, {}};
}

}  // namespace

// The target forms are tried from the most special to the general one: a weekday that needs its
// own expression, the T-SQL date part, DuckDB's rewrites, and last the standard EXTRACT(part FROM
// value). Each special form that applies returns at once, so a single form is written.
GenStatus generate_extract(Generator& g, const ast::ExtractFunc& e) {
  if (e.field.tag() == F::Tag::DayOfWeek) {
    // A true result means the weekday has already been written in full, so going on would write
    // the value twice. A false one lets the field continue through the forms below. The test comes
    // before the T-SQL branch, so it covers that family as well.
    VANTREL_ASSIGN_OR_RETURN(const bool kept, write_kept_weekday(g, e.this_, false));
    if (kept) return gen_ok();
  }
  if (tsql_family(g)) return generate_tsql_datepart(g, tsql_datepart_of(e.field), e.this_);
  if (g.targets(D::DuckDB)) {
    bool applied = false;
    // `applied` is an out parameter that tells whether the call was written, separate from the
    // status, which tells whether it failed. When it stays false, DuckDB gets the ordinary EXTRACT
    // below.
    VANTREL_TRY(write_duckdb_foreign_extract(g, e, applied));
    if (applied) return gen_ok();
  }
  write_keyword(g, "EXTRACT");
  g.write('(');
  // These three dialects take their part names from the fixed lower-case table instead of the
  // shared writer.
  if (g.targets(D::Hive) || g.targets(D::Spark) || g.targets(D::Databricks)) {
    write_hive_date_part(g, e.field);
  } else {
    write_date_part(g, e.field);
  }
  write_keyword(g, " FROM ");
  VANTREL_TRY(generate_subexpression(g, e.this_));
  g.write(')');
  return gen_ok();
}

namespace {

// How a target counts the units between two dates: the node holds the later
// date in `this` and the earlier in `expression` (end minus start).
enum class DiffForm : std::uint8_t {
  UnitStartEnd,     // DATEDIFF(unit, start, end)
  TimestampDiff,    // TIMESTAMPDIFF(unit, start, end)
  BigQuery,         // DATE_DIFF(end, start, unit), TIMESTAMP_DIFF for time units
  QuotedUnit,       // date_diff('unit', start, end)
  ClickHouse,       // dateDiff('unit', start, end)
  None,             // no such function: reported
};

// Picks the shape by target alone. The unit still matters afterwards: generate_date_diff handles
// DuckDB weeks before it asks for a form, and within the BigQuery form the unit chooses the
// function name.
DiffForm diff_form(const Generator& g) {
  switch (g.dialect()) {
    // DuckDB's DATE_DIFF counts the boundaries crossed as DATEDIFF does, but
    // for weeks only whole weeks: those are counted between the weeks'
    // starts (write_duckdb_week_diff).
    case D::DuckDB: return DiffForm::QuotedUnit;
    // MySQL's DATEDIFF takes just two dates and counts days, so a difference with a unit has to be
    // a TIMESTAMPDIFF here.
    case D::MySQL:
    case D::Doris:
    case D::StarRocks:
    case D::SingleStore:
    case D::TiDB: return DiffForm::TimestampDiff;
    case D::BigQuery: return DiffForm::BigQuery;
    case D::Trino:
    case D::Presto:
    case D::Athena: return DiffForm::QuotedUnit;
    case D::ClickHouse: return DiffForm::ClickHouse;
    // For these the caller reports the difference as unsupported and, if that report lets it go
    // on, still writes the DATEDIFF shape.
    case D::PostgreSQL:
    case D::Materialize:
    case D::RisingWave:
    case D::CockroachDB:
    case D::Oracle:
    case D::SQLite:
    case D::Hive:
    case D::Teradata: return DiffForm::None;
    // A dialect not named above gets DATEDIFF(unit, start, end) without any report, so a newly
    // added one lands here until it has a case.
    default: return DiffForm::UnitStartEnd;
  }
}

// Separates calendar units from time units for BigQuery: Day gives DATE_DIFF, while Hour gives
// TIMESTAMP_DIFF.
bool is_date_unit(ast::IntervalUnit u) {
  using U = ast::IntervalUnit;
  return u == U::Year || u == U::Quarter || u == U::Month || u == U::Week || u == U::Day;
}

// Writes the two operands in the order given, with no parentheses around them. Callers choose
// which of start and end comes first, since the forms differ in that.
GenStatus write_operands(Generator& g, const Expression& first, const Expression& second) {
  VANTREL_TRY(generate_subexpression(g, first));
  g.write(", ");
  return generate_subexpression(g, second);
}

// ('unit', start, end) after the name of a date difference that takes its
// unit first, as a string.
GenStatus write_quoted_unit_diff_arguments(Generator& g, ast::IntervalUnit unit, const Expression& start,
                                           const Expression& end) {
  g.write('(');
  // The unit is lowered and quoted because it is a string argument here, not a keyword: Day
  // between a and b gives ('day', a, b).
  write_string_literal(g, vantrel::ascii::lower(interval_unit_name(unit)));
  g.write(", ");
  VANTREL_TRY(write_operands(g, start, end));
  g.write(')');
  return gen_ok();
}

}  // namespace

// The name goes through write_keyword, so it may follow the keyword case settings. ClickHouse
// needs its exact spelling and therefore calls the argument helper directly, after writing its own
// name.
GenStatus write_quoted_unit_diff(Generator& g, std::string_view name, ast::IntervalUnit unit, const Expression& start,
                                 const Expression& end) {
  write_keyword(g, name);
  return write_quoted_unit_diff_arguments(g, unit, start, end);
}

// Same argument order as write_quoted_unit_diff, but each operand passes through
// write_duckdb_date_operand, so that DuckDB gets an operand fit for a date function instead of the
// expression as it stands.
GenStatus write_duckdb_unit_diff(Generator& g, ast::IntervalUnit unit, const Expression& start, const Expression& end) {
  write_keyword(g, "DATE_DIFF");
  g.write('(');
  write_string_literal(g, vantrel::ascii::lower(interval_unit_name(unit)));
  for (const Expression* value : {&start, &end}) {
    g.write(", ");
    VANTREL_TRY(write_duckdb_date_operand(g, *value, false));
  }
  g.write(')');
  return gen_ok();
}

// Moves both dates to the start of their week before counting, so that the whole weeks between the
// starts equal the week boundaries crossed. From a Sunday to the Monday after it, the dates are
// one day apart and hold no whole week, but their Monday starts are seven days apart and give 1.
// With sunday_first the same step counts from a Saturday to the next Sunday.
GenStatus write_duckdb_week_diff(Generator& g, const Expression& start, const Expression& end, bool sunday_first) {
  write_keyword(g, "DATE_DIFF");
  g.write('(');
  write_string_literal(g, "week");
  for (const Expression* value : {&start, &end}) {
    g.write(", ");
    if (sunday_first) {
      // DuckDB's DATE_TRUNC to the week always goes back to a Monday, so weeks that start on
      // Sunday need a different expression.
      VANTREL_TRY(write_duckdb_sunday_week_start(g, *value));
      continue;
    }
    write_keyword(g, "DATE_TRUNC");
    g.write('(');
    write_string_literal(g, "week");
    g.write(", ");
    VANTREL_TRY(write_duckdb_date_operand(g, *value, false));
    g.write(')');
  }
  g.write(')');
  return gen_ok();
}

// Throughout, f.this_ is the later date and f.expression the earlier one. Forms that take the
// start first must therefore pass the fields in reverse; leaving them in node order would flip the
// sign of the result.
GenStatus generate_date_diff(Generator& g, const ast::DateDiffFunc& f) {
  // Without a unit the two-argument form DATEDIFF(end, start) of the
  // MySQL and Hive families.
  if (!f.unit.has_value() && g.targets(D::DuckDB)) {
    // The days between the two dates, as DuckDB's DATE_DIFF counts them.
    return write_quoted_unit_diff(g, "DATE_DIFF", ast::IntervalUnit::Day, f.expression, f.this_);
  }
  // DuckDB without a unit has returned above, so this serves the other targets. The end goes
  // first, which is the node's own order, and no swap is needed.
  if (!f.unit.has_value()) {
    write_keyword(g, "DATEDIFF");
    g.write('(');
    VANTREL_TRY(write_operands(g, f.this_, f.expression));
    g.write(')');
    return gen_ok();
  }
  // Safe to read, since both branches for a missing unit have returned.
  const ast::IntervalUnit unit = *f.unit;
  // Snowflake's week count (the one reader of a unit here): weeks start on
  // Monday, as under its default WEEK_START.
  if (unit == ast::IntervalUnit::Week && g.targets(D::DuckDB)) return write_duckdb_week_diff(g, f.expression, f.this_, false);
  const DiffForm form = diff_form(g);
  switch (form) {
    case DiffForm::BigQuery:
      // BigQuery keeps the node order and puts the unit last and unquoted: for days between s and
      // e the call is DATE_DIFF(e, s, DAY).
      write_keyword(g, is_date_unit(unit) ? "DATE_DIFF" : "TIMESTAMP_DIFF");
      g.write('(');
      VANTREL_TRY(write_operands(g, f.this_, f.expression));
      g.write(", ");
      write_interval_unit(g, unit, false);
      g.write(')');
      return gen_ok();
    case DiffForm::QuotedUnit:
      // Snowflake reads a string as a TIMESTAMP here.
      if (g.targets(D::DuckDB)) return write_duckdb_unit_diff(g, unit, f.expression, f.this_);
      // Trino, Presto and Athena arrive here; they share the quoted form with DuckDB but take
      // their operands as plain expressions.
      return write_quoted_unit_diff(g, "DATE_DIFF", unit, f.expression, f.this_);
    case DiffForm::ClickHouse:
      // ClickHouse names keep their letter case.
      g.write("dateDiff");
      return write_quoted_unit_diff_arguments(g, unit, f.expression, f.this_);
    case DiffForm::None:
      // Reporting may end the call through the returned status. If it does not, control falls
      // through on purpose and the difference is still written as DATEDIFF(unit, start, end), so
      // the output keeps a readable call.
      VANTREL_TRY(report_unsupported(g, "DATEDIFF with a unit is not supported by this dialect"));
      [[fallthrough]];
    case DiffForm::TimestampDiff:
    case DiffForm::UnitStartEnd:
      // Three forms share this body, and the name is the sole difference between them. None is not
      // TimestampDiff, so it takes DATEDIFF. The operands are swapped to put the start first.
      write_keyword(g, form == DiffForm::TimestampDiff ? "TIMESTAMPDIFF" : "DATEDIFF");
      g.write('(');
      write_interval_unit(g, unit, false);
      g.write(", ");
      VANTREL_TRY(write_operands(g, f.expression, f.this_));
      g.write(')');
      return gen_ok();
  }
  return gen_ok();
}

GenStatus generate_last_day(Generator& g, const ast::LastDayFunc& f) {
  write_keyword(g, "LAST_DAY");
  g.write('(');
  VANTREL_TRY(generate_subexpression(g, f.this_));
  // Without a unit the call has one argument and means the last day of the month; a unit is added
  // as a second one, unquoted.
  if (f.unit.has_value()) {
    g.write(", ");
    // BigQuery reads WEEK(weekday) here too: the day that ends the week stays.
    write_date_part(g, *f.unit);
  }
  g.write(')');
  return gen_ok();
}

GenStatus generate_to_date(Generator& g, const ast::ToDateFunc& f) {
  CallWriter call(g, "TO_DATE");
  VANTREL_TRY(call.arg(f.this_));
  VANTREL_TRY(call.arg(f.format));
  return call.close();
}

namespace {

// Shared by CEIL and FLOOR, whose nodes agree on `this_` and `to` but name the digits field
// differently, so the caller passes that one in. It writes NAME(x TO unit), NAME(x, digits) or
// NAME(x).
template <class R>
GenStatus write_rounding(Generator& g, std::string_view name, const R& f, const std::optional<Expression>& digits) {
  write_keyword(g, name);
  g.write('(');
  VANTREL_TRY(generate_subexpression(g, f.this_));
  if (f.to.has_value()) {
    write_keyword(g, " TO ");
    VANTREL_TRY(generate_subexpression(g, *f.to));
    // A TO unit and a number of digits exclude each other. TO wins, and the digits are reported
    // instead of written.
    if (digits.has_value()) {
      std::string message(name);
      message += " ... TO cannot also take a number of digits";
      VANTREL_TRY(report_unsupported(g, message));
    }
  } else if (digits.has_value()) {
    g.write(", ");
    VANTREL_TRY(generate_subexpression(g, *digits));
  }
  g.write(')');
  return gen_ok();
}

}  // namespace

GenStatus generate_ceil(Generator& g, const ast::CeilFunc& f) { return write_rounding(g, "CEIL", f, f.decimals); }
GenStatus generate_floor(Generator& g, const ast::FloorFunc& f) { return write_rounding(g, "FLOOR", f, f.scale); }

GenStatus generate_round(Generator& g, const ast::RoundFunc& f) {
  if (f.decimals.has_value()) {
    bool written = false;
    // Called for any target, with no dialect test here: the helper decides for itself and says
    // through `written` whether it produced the whole expression. It needs the digits, hence the
    // check on decimals first.
    VANTREL_TRY(write_sqlite_round(g, f.this_, *f.decimals, written));
    if (written) return gen_ok();
  }
  CallWriter call(g, "ROUND");
  VANTREL_TRY(call.arg(f.this_));
  VANTREL_TRY(call.arg(f.decimals));
  return call.close();
}

// The base decides everything here. Without one, the meaning of a bare LOG in the source and the
// target must be compared, or the same text would compute a different logarithm. With one, what
// differs is the argument order and the short names for bases 10 and 2.
GenStatus generate_log(Generator& g, const ast::LogFunc& f) {
  // Writes a call with the value as its one argument; used for LN, LOG, LOG10 and LOG2.
  const auto single = [&g, &f](std::string_view name) -> GenStatus {
    write_function_name(g, name);
    g.write('(');
    VANTREL_TRY(generate_subexpression(g, f.this_));
    g.write(')');
    return gen_ok();
  };
  const D d = g.dialect();
  if (!f.base.has_value()) {
    // LOG(x) is the logarithm to base 10 in some dialects and the natural
    // one in others: where the target's differs, the source's is named.
    const SingleArgumentLog read = query_rules(g.config().source_dialect).single_argument_log;
    const SingleArgumentLog own = query_rules(d).single_argument_log;
    // A natural logarithm going to a target whose LOG(x) is not natural is spelled LN, which
    // leaves no doubt about the base.
    if (read == SingleArgumentLog::Natural && own != SingleArgumentLog::Natural) return single("LN");
    // Past this line the source means base 10 and the target does not, so the base has to be made
    // explicit. Sources that are not Decimal, and pairs where both are, keep the plain LOG.
    if (read != SingleArgumentLog::Decimal || own == SingleArgumentLog::Decimal) return single("LOG");
    if (d == D::Trino || d == D::Presto || d == D::ClickHouse || d == D::Athena || d == D::MySQL ||
        d == D::BigQuery || d == D::Spark || d == D::Databricks || d == D::Hive || tsql_family(g))
      return single("LOG10");
    // Targets outside that list get the base as a first argument: LOG(x) becomes LOG(10, x).
    write_function_name(g, "LOG");
    g.write("(10, ");
    VANTREL_TRY(generate_subexpression(g, f.this_));
    g.write(')');
    return gen_ok();
  }
  const auto* lit = f.base->get_if<ast::Literal>();
  // Stays null when the base is a column, a call or a literal of another kind; the shortcuts below
  // are then skipped.
  const auto* num = lit != nullptr ? lit->get_if<ast::Literal::Number>() : nullptr;
  if (num != nullptr && (d == D::Trino || d == D::Presto || d == D::ClickHouse || d == D::Athena)) {
    // The comparison is on the text of the number, not its value: "10" gives LOG10(x), while
    // "10.0" goes on to the two-argument form LOG(10.0, x).
    if (num->value == "10") return single("LOG10");
    if (num->value == "2") return single("LOG2");
  }
  // BigQuery and T-SQL take LOG(value, base), where the default is LOG(base, value). A wrong order
  // still runs but returns the reciprocal of the intended result.
  const bool value_first = d == D::BigQuery || d == D::TSQL || d == D::Tableau || d == D::Fabric;
  write_function_name(g, "LOG");
  g.write('(');
  VANTREL_TRY(generate_subexpression(g, value_first ? f.this_ : *f.base));
  g.write(", ");
  VANTREL_TRY(generate_subexpression(g, value_first ? *f.base : f.this_));
  g.write(')');
  return gen_ok();
}

GenStatus generate_rand(Generator& g, const ast::Rand& r) {
  // One bound is enough to choose this form, and it uses the name RANDOM for any target. A seed
  // cannot be combined with bounds, so it is reported and left out.
  if (r.lower.has_value() || r.upper.has_value()) {
    CallWriter call(g, "RANDOM");
    VANTREL_TRY(call.optional_args({&r.lower, &r.upper}));
    if (r.seed.has_value()) VANTREL_TRY(report_unsupported(g, "RANDOM(lower, upper) takes no seed"));
    return call.close();
  }
  const bool random = g.targets(D::Snowflake) || g.targets(D::DuckDB);
  CallWriter call(g, random ? "RANDOM" : "RAND");
  if (r.seed.has_value()) {
    // DuckDB's seed is reported and dropped, leaving RANDOM(); the other targets get it as the one
    // argument.
    if (g.targets(D::DuckDB)) {
      VANTREL_TRY(report_unsupported(g, "DuckDB RANDOM() takes no seed"));
    } else {
      VANTREL_TRY(call.arg(*r.seed));
    }
  }
  return call.close();
}

GenStatus generate_date_trunc(Generator& g, const ast::DateTruncFunc& f) {
  // T-SQL needs the unit translated first, because week modifiers map to separate units such as
  // ISO_WEEK. The other targets take the unit inside a string below.
  if (tsql_family(g)) return generate_tsql_datetrunc(g, tsql_trunc_unit_of(f.unit), f.this_);
  if (g.targets(D::ClickHouse)) {
    // ClickHouse names are case-sensitive.
    g.write("dateTrunc");
  } else {
    write_keyword(g, "DATE_TRUNC");
  }
  // The quotes are part of this text and of the one after the unit; the two must stay paired
  // around write_date_part.
  g.write("('");
  write_date_part(g, f.unit);
  g.write("', ");
  VANTREL_TRY(generate_subexpression(g, f.this_));
  g.write(')');
  return gen_ok();
}

GenStatus generate_current_time(Generator& g, const ast::CurrentTime& t) {
  write_keyword(g, "CURRENT_TIME");
  // A precision is written for any target, as in CURRENT_TIME(3), and takes precedence over the
  // empty parentheses below.
  if (t.precision.has_value()) {
    g.write('(');
    g.write(std::to_string(*t.precision));
    g.write(')');
  } else if (g.targets(D::MySQL) || g.targets(D::SingleStore) || g.targets(D::TiDB)) {
    // These three get the call form with empty parentheses; elsewhere the bare keyword stands
    // alone, as in standard SQL.
    g.write("()");
  }
  return gen_ok();
}

GenStatus generate_make_date(Generator& g, const ast::MakeDateFunc& f) {
  CallWriter call(g, "MAKE_DATE");
  VANTREL_TRY(call.arg(f.year));
  VANTREL_TRY(call.arg(f.month));
  VANTREL_TRY(call.arg(f.day));
  return call.close();
}

GenStatus generate_date_format(Generator& g, const ast::DateFormatFunc& f) {
  return generate_named_function_call(g, "DATE_FORMAT", f.this_, f.format);
}

GenStatus generate_format_date(Generator& g, const ast::DateFormatFunc& f) {
  return generate_named_function_call(g, "FORMAT_DATE", f.this_, f.format);
}

namespace {

// Whether an operand of AT TIME ZONE is an operator that binds looser than
// AT does (`tight`: above "*"). Before AT, written bare, only its last
// operand would take the zone; as the zone, which is one operand, only its
// first would be the zone.
bool at_time_zone_operand_needs_parens(const Generator& g, bool tight, const Expression& e) {
  using K = ExpressionKind;
  // Tested before the kind, because these depend on how the target writes the expression: a node
  // that looks like an ordinary call may come out as a chain of operators.
  if (is_written_as_pipe_chain(g, e) || is_ranked_json_arrow(g, e)) return true;
  switch (e.kind()) {
    case K::Mul:
    case K::Div:
    case K::Mod:
    case K::ModFunc:
    case K::IntDiv:
      // Multiplication and its relatives depend on the target's precedence. If AT binds tighter, a
      // * b before it would read as a * (b AT TIME ZONE z) and needs parentheses; otherwise it can
      // stay bare.
      return tight;
    default:
      // Every other infix operator binds looser than AT everywhere.
      return is_word_predicate(e) || e.get_if<ast::BinaryOp>() != nullptr;
  }
}

GenStatus write_at_time_zone_operand(Generator& g, const Expression& e, bool tight) {
  return write_parenthesised_if(g, e, at_time_zone_operand_needs_parens(g, tight, e));
}

}  // namespace

GenStatus generate_at_time_zone(Generator& g, const ast::AtTimeZone& a) {
  // The local zone, as a name (the readers keep a bare LOCAL as a column).
  const ast::Identifier* zone = nullptr;
  // Looks for a zone that is the bare word LOCAL, which may be stored as an identifier or as a
  // column. A column counts just when it has no table and no quotes: t.local or "local" is a real
  // column and must go on to the general form.
  if (a.zone.is(ExpressionKind::Identifier)) zone = &a.zone.as<ast::Identifier>();
  if (a.zone.is(ExpressionKind::Column) && !a.zone.as<ast::Column>().table.has_value() &&
      !a.zone.as<ast::Column>().name.quoted)
    zone = &a.zone.as<ast::Column>().name;
  if (zone != nullptr && vantrel::ascii::iequals(zone->name, "local")) {
    // The value needs the same parentheses before AT LOCAL as before AT TIME ZONE, so both use the
    // same helper and the same precedence test.
    VANTREL_TRY(write_at_time_zone_operand(g, a.this_, at_time_zone_binds_tight(g.dialect())));
    write_keyword(g, " AT LOCAL");
    // The comments the zone's name kept follow the words that stand for it.
    if (a.zone.is(ExpressionKind::Column)) write_trailing_comments(g, a.zone.as<ast::Column>().trailing_comments.vec());
    return gen_ok();
  }
  // Exasol converts with a function: CONVERT_TZ(value, 'UTC', zone), which reads the value as UTC.
  // The operands sit between commas, so they need none of the parentheses used around AT.
  if (g.targets(D::Exasol)) {
    write_keyword(g, "CONVERT_TZ");
    g.write('(');
    VANTREL_TRY(generate_subexpression(g, a.this_));
    g.write(", 'UTC', ");
    VANTREL_TRY(generate_subexpression(g, a.zone));
    g.write(')');
    return gen_ok();
  }
  VANTREL_TRY(write_at_time_zone_operand(g, a.this_, at_time_zone_binds_tight(g.dialect())));
  write_keyword(g, " AT TIME ZONE ");
  // The zone is checked as tight whatever the dialect, since x AT TIME ZONE a * b would end the
  // zone at a and multiply the converted value by b.
  return write_at_time_zone_operand(g, a.zone, true);
}

}  // namespace varilex

// ----------------------------------------------------------------------------
// Dates and times from parts, date and timestamp arrays, PARSE_DATETIME and
// the TIMESTAMP_ADD / SUB / DIFF calls.

namespace varilex {

using expr_detail::generate_call;
using expr_detail::generate_unit_call;
using expr_detail::opt;

GenStatus generate_date_from_parts(Generator& g, const ast::DateFromParts& f) {
  // The condition tells whether the node really had the option, and the call that follows is
  // written without it.
  VANTREL_TRY(expr_detail::report_dropped(g, "the overflow mode of DATE_FROM_PARTS", f.allow_overflow.has_value()));
  return generate_call(g, "DATE_FROM_PARTS", {opt(f.year), opt(f.month), opt(f.day)});
}

GenStatus generate_time_from_parts(Generator& g, const ast::TimeFromParts& f) {
  // One message covers both fields. The nanoseconds are a separate field and are still passed on,
  // as the fourth argument.
  VANTREL_TRY(expr_detail::report_dropped(g, "the fractions and precision of TIME_FROM_PARTS",
                                          f.fractions.has_value() || f.precision.has_value()));
  return generate_call(g, "TIME_FROM_PARTS", {opt(f.hour), opt(f.min), opt(f.sec), opt(f.nano)});
}

GenStatus generate_generate_date_array(Generator& g, const ast::GenerateDateArray& f) {
  // The order is positional: start, end, step.
  return generate_call(g, "GENERATE_DATE_ARRAY", {opt(f.start), opt(f.end), opt(f.step)});
}

GenStatus generate_generate_timestamp_array(Generator& g, const ast::GenerateTimestampArray& f) {
  return generate_call(g, "GENERATE_TIMESTAMP_ARRAY", {opt(f.start), opt(f.end), opt(f.step)});
}

GenStatus generate_parse_datetime(Generator& g, const ast::ParseDatetime& f) {
  write_keyword(g, "PARSE_DATETIME");
  g.write('(');
  // The format is stored as plain text, not as an expression, so it is written as a string literal
  // and escaped there. It comes before the value; without it the value becomes the first argument.
  if (f.format.has_value()) {
    write_string_literal(g, *f.format);
    g.write(", ");
  }
  VANTREL_TRY(generate_subexpression(g, f.this_));
  if (f.zone.has_value()) {
    g.write(", ");
    VANTREL_TRY(generate_subexpression(g, *f.zone));
  }
  g.write(')');
  return gen_ok();
}

GenStatus generate_timestamp_add(Generator& g, const ast::TimestampAdd& f) {
  return generate_unit_call(g, "TIMESTAMP_ADD", f.this_, f.expression, f.unit);
}

GenStatus generate_timestamp_diff(Generator& g, const ast::TimestampDiff& f) {
  return generate_unit_call(g, "TIMESTAMP_DIFF", f.this_, f.expression, f.unit);
}

GenStatus generate_timestamp_sub(Generator& g, const ast::TimestampSub& f) {
  // Written by hand, unlike ADD and DIFF, because the amount follows the word INTERVAL: a value ts
  // with 1 and DAY gives TIMESTAMP_SUB(ts, INTERVAL 1 DAY).
  write_keyword(g, "TIMESTAMP_SUB");
  g.write('(');
  VANTREL_TRY(generate_subexpression(g, f.this_));
  write_keyword(g, ", INTERVAL ");
  VANTREL_TRY(generate_subexpression(g, f.expression));
  // Without a unit the interval ends after its amount, which suits an amount that already holds
  // its unit.
  if (f.unit.has_value()) {
    g.write(' ');
    expr_detail::write_stored_word(g, *f.unit);
  }
  g.write(')');
  return gen_ok();
}

}  // namespace varilex

// ----------------------------------------------------------------------------
// GAP_FILL, TIME_ADD, TIME_SUB, TIME_DIFF, TIME_TRUNC, TIME_SLICE and
// PARSE_TIME.

namespace varilex {

GenStatus generate_gap_fill(Generator& g, const ast::GapFill& f) {
  CallWriter call(g, "GAP_FILL");
  VANTREL_TRY(call.arg(f.this_));
  // The list follows the positions of the arguments, so its order must not change.
  VANTREL_TRY(call.optional_args({&f.ts_column, &f.bucket_width, &f.partitioning_columns, &f.value_columns}));
  // These two fields have no place in the argument list above. They are reported so that losing
  // them, which can change the rows produced, does not go unnoticed.
  if (f.origin.has_value() || f.ignore_nulls.has_value())
    VANTREL_TRY(report_unsupported(g, "GAP_FILL: the origin and IGNORE NULLS arguments are not written"));
  return call.close();
}

// The three nodes differ in type but share one template, which takes the function name and reads
// the operands and unit from the node.
GenStatus generate_time_add(Generator& g, const ast::TimeAdd& f) { return write_unit_arithmetic(g, "TIME_ADD", f); }
GenStatus generate_time_sub(Generator& g, const ast::TimeSub& f) { return write_unit_arithmetic(g, "TIME_SUB", f); }
GenStatus generate_time_diff(Generator& g, const ast::TimeDiff& f) { return write_unit_arithmetic(g, "TIME_DIFF", f); }

GenStatus generate_time_trunc(Generator& g, const ast::TimeTrunc& f) {
  CallWriter call(g, "TIME_TRUNC");
  VANTREL_TRY(call.arg(f.this_));
  write_unit_argument(call, f.unit);
  // The value and unit are already in the call; the zone is reported and left out, and the call is
  // then closed as usual.
  if (f.zone.has_value()) VANTREL_TRY(report_unsupported(g, "TIME_TRUNC: the time zone argument is not written"));
  return call.close();
}

GenStatus generate_time_slice(Generator& g, const ast::TimeSlice& f) {
  CallWriter call(g, "TIME_SLICE");
  VANTREL_TRY(call.arg(f.this_));
  // The length of the slice comes before its unit, so that 15 and MINUTE together describe slices
  // of a quarter of an hour.
  VANTREL_TRY(call.arg(f.expression));
  write_unit_argument(call, f.unit);
  // The kind selects which end of the slice is returned. It is reported instead of being dropped
  // silently.
  if (f.kind.has_value()) VANTREL_TRY(report_unsupported(g, "TIME_SLICE: the START or END argument is not written"));
  return call.close();
}

GenStatus generate_parse_time(Generator& g, const ast::ParseTime& f) {
  CallWriter call(g, "PARSE_TIME");
  // The format comes first and is text in the node, so it goes through string_arg; the value is an
  // expression and goes through arg.
  call.string_arg(f.format);
  VANTREL_TRY(call.arg(f.this_));
  return call.close();
}

}  // namespace varilex

// ----------------------------------------------------------------------------
// Helpers of the function-call writers: the SQL type a ROW field gets from
// the kind of its value, and a DATE literal operand written as a cast.

namespace varilex {

// Turns a DATE literal into CAST('text' AS DATE) and passes anything else to
// generate_subexpression unchanged, so callers can use it for any operand.
GenStatus generate_date_literal_operand(Generator& g, const Expression& e) {
  const auto* lit = e.is(ExpressionKind::Literal) ? &e.as<ast::Literal>() : nullptr;
  const auto* date = lit != nullptr ? lit->get_if<ast::Literal::Date>() : nullptr;
  if (date == nullptr) return generate_subexpression(g, e);
  // Written as it stands whatever the keyword case; the text as a literal
  // escaped for the target.
  g.write("CAST(");
  write_string_literal(g, date->value);
  g.write(" AS DATE)");
  return gen_ok();
}

GenStatus generate_timestamp_from_parts(Generator& g, const ast::TimestampFromParts& f) {
  write_keyword(g, "TIMESTAMP_FROM_PARTS");
  g.write('(');
  bool first = true;
  // Absent parts are skipped and the remaining ones close up: with just the first and third set,
  // the call has two arguments and the third part takes second place. `first` tracks what was
  // written, not the index, so no comma leads the list. With no part set, the parentheses stay
  // empty.
  for (const auto* part : {&f.this_, &f.expression, &f.zone, &f.milli}) {
    if (!part->has_value()) continue;
    if (!first) g.write(", ");
    first = false;
    VANTREL_TRY(generate_subexpression(g, **part));
  }
  g.write(')');
  return gen_ok();
}

GenStatus generate_timestamp_tz_from_parts(Generator& g, const ast::TimestampTzFromParts& f) {
  write_keyword(g, "TIMESTAMP_TZ_FROM_PARTS");
  g.write('(');
  // A missing zone leaves an empty argument list.
  if (f.zone.has_value()) VANTREL_TRY(generate_subexpression(g, *f.zone));
  g.write(')');
  return gen_ok();
}

}  // namespace varilex
