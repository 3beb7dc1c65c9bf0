// T-SQL's calls that take a date-part word (DATEPART, DATENAME, DATETRUNC,
// DATE_BUCKET) written for DuckDB, which takes the part as a string or has
// a function of its own. The weekday and the week follow SET DATEFIRST in
// T-SQL: they are written for its default (7, Sunday first), the only
// setting a query alone can be read under. A part DuckDB has no form for
// is reported and the call written as it is.
#include <string>
#include <string_view>

#include "sql/ast/records.h"
#include "sql/ast/wrappers.h"
#include "sql/generator/call_writer.h"
#include "sql/generator/functions/dates/dates.h"
#include "sql/generator/functions/dates/parts.h"
#include "sql/generator/generated/writers.h"
#include "sql/generator/output.h"
#include "sql/generator/strings.h"
#include "sql/generator/writer_support.h"
#include "sql/support/ascii.h"
#include "sql/traversal/comment_walks.h"

namespace varilex {

namespace {

using D = DialectType;

// The parts DuckDB's DATE_PART gives as T-SQL's DATEPART does, by the
// same name.
bool same_part(std::string_view part) {
  return one_of(part, {"YEAR", "QUARTER", "MONTH", "DAY", "HOUR", "MINUTE", "SECOND"});
}

// NAME(['unit', ]value), the value a date operand (T-SQL reads a string
// as a DATETIME).
GenStatus write_date_call(Generator& g, std::string_view name, std::string_view unit, const Expression& value) {
  write_keyword(g, name);
  g.write('(');
  if (!unit.empty()) {
    write_string_literal(g, unit);
    g.write(", ");
  }
  VANTREL_TRY(write_duckdb_date_operand(g, value, false));
  g.write(')');
  return gen_ok();
}

GenStatus write_part_call(Generator& g, std::string_view unit, const Expression& value) {
  return write_date_call(g, "DATE_PART", unit, value);
}

// DATEPART(part, value) as a DuckDB number; false for a part without one.
// T-SQL's weekday counts from 1 on Sunday (DuckDB's from 0), its
// fractions of a second leave the whole seconds out (DuckDB's count them
// in), and its week number, which starts each week on the DATEFIRST day and
// at January 1st, has no DuckDB part that reads the value once.
bool has_number_form(std::string_view part) {
  return same_part(part) ||
         one_of(part, {"DAYOFYEAR", "ISO_WEEK", "WEEKDAY", "MILLISECOND", "MICROSECOND", "NANOSECOND"});
}

GenStatus write_number(Generator& g, std::string_view part, const Expression& value) {
  if (same_part(part)) return write_part_call(g, vantrel::ascii::lower(part), value);
  if (part == "DAYOFYEAR") return write_part_call(g, "dayofyear", value);
  if (part == "ISO_WEEK") return write_part_call(g, "week", value);
  g.write('(');
  if (part == "WEEKDAY") {
    VANTREL_TRY(write_part_call(g, "dayofweek", value));
    g.write(" + 1");
  } else if (part == "MILLISECOND") {
    VANTREL_TRY(write_part_call(g, "millisecond", value));
    g.write(" % 1000");
  } else {
    // DuckDB's values stop at the microsecond: the nanoseconds are those.
    VANTREL_TRY(write_part_call(g, "microsecond", value));
    g.write(part == "NANOSECOND" ? " % 1000000 * 1000" : " % 1000000");
  }
  g.write(')');
  return gen_ok();
}

// DATENAME: the month and the weekday by name (T-SQL's default language,
// English, as DuckDB's), the other parts as the text of the number.
GenStatus write_datename(Generator& g, std::string_view part, const Expression& value) {
  if (part == "MONTH" || part == "WEEKDAY") return write_date_call(g, part == "MONTH" ? "MONTHNAME" : "DAYNAME", {}, value);
  return write_cast_of(g, "VARCHAR", [&] { return write_number(g, part, value); });
}

// DATETRUNC: the unit DuckDB's DATE_TRUNC names so; T-SQL's week starts on
// Sunday, the day before DuckDB's (Monday) week.
bool has_trunc_form(std::string_view part) {
  return one_of(part, {"YEAR", "QUARTER", "MONTH", "WEEK", "ISO_WEEK", "DAYOFYEAR", "DAY", "HOUR", "MINUTE", "SECOND",
                       "MILLISECOND", "MICROSECOND"});
}

void write_one_day(Generator& g, std::string_view op) {
  g.write(op);
  write_keyword(g, "INTERVAL");
  g.write(" 1 ");
  write_keyword(g, "DAY");
}

GenStatus write_trunc_of(Generator& g, std::string_view part, const Expression& value) {
  if (part == "WEEK") {
    // (DATE_TRUNC('week', value + INTERVAL 1 DAY) - INTERVAL 1 DAY)
    g.write('(');
    VANTREL_TRY(write_duckdb_sunday_week_start(g, value));
    write_one_day(g, " - ");
    g.write(')');
    return gen_ok();
  }
  std::string unit = vantrel::ascii::lower(part);
  if (part == "ISO_WEEK") unit = "week";
  if (part == "DAYOFYEAR") unit = "day";
  return write_date_call(g, "DATE_TRUNC", unit, value);
}

// DuckDB truncates to a TIMESTAMP; T-SQL keeps the value's type, a DATE
// for a DATE.
GenStatus write_trunc(Generator& g, std::string_view part, const Expression& value) {
  if (!is_date_valued(value)) return write_trunc_of(g, part, value);
  return write_cast_of(g, "DATE", [&] { return write_trunc_of(g, part, value); });
}

// DATE_BUCKET(part, n, value [, origin]): TIME_BUCKET of an interval of n
// units from the origin, January 1st 1900 unless given (DuckDB's own is in
// 2000), as a DATE for a DATE value.
bool has_bucket_form(std::string_view part) {
  return one_of(part, {"YEAR", "QUARTER", "MONTH", "WEEK", "DAY", "HOUR", "MINUTE", "SECOND", "MILLISECOND"});
}

GenStatus write_bucket(Generator& g, std::string_view part, const ast::Function& f) {
  write_keyword(g, "TIME_BUCKET");
  g.write('(');
  write_keyword(g, "INTERVAL");
  g.write(" (");
  VANTREL_TRY(generate_subexpression(g, f.args[1]));
  g.write(") ");
  write_keyword(g, part);
  g.write(", ");
  VANTREL_TRY(generate_subexpression(g, f.args[2]));
  g.write(", ");
  if (f.args.size() == 4) {
    VANTREL_TRY(generate_subexpression(g, f.args[3]));
  } else {
    write_keyword(g, is_date_valued(f.args[2]) ? "DATE" : "TIMESTAMP");
    g.write(" '1900-01-01'");
  }
  g.write(')');
  return gen_ok();
}

}  // namespace

GenStatus write_duckdb_sunday_week_start(Generator& g, const Expression& value) {
  write_keyword(g, "DATE_TRUNC");
  g.write('(');
  write_string_literal(g, "week");
  g.write(", ");
  VANTREL_TRY(write_duckdb_date_operand(g, value, true));
  write_one_day(g, " + ");
  g.write(')');
  return gen_ok();
}

GenStatus write_duckdb_tsql_part_call(Generator& g, const ast::Function& f, bool& applied) {
  using vantrel::ascii::iequals;
  applied = false;
  const D source = g.config().source_dialect;
  if (source != D::TSQL && source != D::Fabric) return gen_ok();
  const std::size_t n = f.args.size();
  const bool datepart = n == 2 && (iequals(f.name, "DATEPART") || iequals(f.name, "DATE_PART"));
  const bool datename = n == 2 && iequals(f.name, "DATENAME");
  const bool datetrunc = n == 2 && iequals(f.name, "DATETRUNC");
  const bool bucket = (n == 3 || n == 4) && iequals(f.name, "DATE_BUCKET");
  if (!datepart && !datename && !datetrunc && !bucket) return gen_ok();
  // A unit that is no bare word (a string, a variable) is not a T-SQL
  // date part: the call stays as written.
  if (!bare_unit_word(f.args[0])) return gen_ok();
  const std::string_view part = date_part_of_word(f.args[0], source).value_or("");
  if (datepart || datename) {
    if (!has_number_form(part)) {
      // T-SQL's DATEPART is read as DATE_PART: the message names it as written.
      const std::string name = datepart ? "DATEPART" : f.name;
      return report_unsupported(g, name + ": a part other than a year, quarter, month, day of the year, day, "
                                          "weekday, ISO week, hour, minute, second, millisecond, microsecond or "
                                          "nanosecond is not supported by this dialect");
    }
    applied = true;
    if (datepart) return write_number(g, part, f.args[1]);
    VANTREL_TRY(write_datename(g, part, f.args[1]));
    // The unit word is gone: its comments follow the call.
    write_trailing_comments(g, comments_in(f.args[0]));
    return gen_ok();
  }
  if (datetrunc) {
    if (!has_trunc_form(part)) {
      return report_unsupported(g, f.name + ": a unit other than a year, quarter, month, week, ISO week, day of "
                                            "the year, day, hour, minute, second, millisecond or microsecond is "
                                            "not supported by this dialect");
    }
    applied = true;
    VANTREL_TRY(write_trunc(g, part, f.args[1]));
    write_wrapper_comments(g, f.args[0]);
    return gen_ok();
  }
  if (!has_bucket_form(part)) {
    return report_unsupported(g, f.name + ": a unit other than a year, quarter, month, week, day, hour, minute, "
                                          "second or millisecond is not supported by this dialect");
  }
  applied = true;
  VANTREL_TRY(write_bucket(g, part, f));
  write_trailing_comments(g, comments_in(f.args[0]));
  return gen_ok();
}

}  // namespace varilex
