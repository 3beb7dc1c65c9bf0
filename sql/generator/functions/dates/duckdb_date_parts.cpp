// Snowflake's and Redshift's DATE_PART(part, value) with a bare part word,
// written for DuckDB, which takes the part as a string and reads a bare
// word there as a column. Each part is written as the DuckDB part that
// gives the source's number under its defaults; a part DuckDB has no form
// for is reported and the call written as it is.
#include <string>
#include <string_view>

#include "sql/ast/records.h"
#include "sql/generator/call_writer.h"
#include "sql/generator/functions/dates/dates.h"
#include "sql/generator/functions/dates/parts.h"
#include "sql/generator/output.h"
#include "sql/generator/writer_support.h"
#include "sql/support/ascii.h"

namespace varilex {

namespace {

using D = DialectType;

// The DuckDB part a source's part word names, or "NANOSECOND" for
// Snowflake's nanoseconds of the second (no DuckDB part alone); empty for
// a part without a DuckDB form. Both count the weekday from Sunday 0 and
// their week (Snowflake's under its default WEEK_OF_YEAR_POLICY) is the
// ISO week, as DuckDB's are. Their milliseconds are not DuckDB's (which
// count the seconds in): those are reported.
std::string_view duckdb_part(const Expression& unit, D source) {
  const bool snowflake = source == D::Snowflake;
  const std::string upper = vantrel::ascii::upper(bare_unit_word(unit).value_or(""));
  // The letters of both: y the year, m the minute, w the week; q the
  // quarter only in Snowflake.
  if (upper.size() == 1) {
    static constexpr std::pair<char, std::string_view> kLetters[] = {
        {'Y', "year"}, {'M', "minute"}, {'W', "week"}, {'D', "day"}, {'H', "hour"}, {'S', "second"}};
    for (const auto& [letter, part] : kLetters)
      if (upper[0] == letter) return part;
    return snowflake && upper == "Q" ? "quarter" : "";
  }
  if (snowflake && one_of(upper, {"DAYOFWEEKISO", "WEEKDAY_ISO", "DOW_ISO", "DW_ISO"})) return "isodow";
  if (snowflake && one_of(upper, {"YEAROFWEEK", "YEAROFWEEKISO"})) return "isoyear";
  const std::string_view canonical = date_part_of_word(unit, source).value_or("");
  static constexpr std::string_view kSameName[] = {"year", "quarter", "month", "day", "hour", "minute", "second"};
  for (auto part : kSameName)
    if (vantrel::ascii::iequals(part, canonical)) return part;
  if (canonical == "DAYOFYEAR") return "dayofyear";
  if (canonical == "WEEKDAY") return "dayofweek";
  if (canonical == "WEEK") return "week";
  if (snowflake && canonical == "ISO_WEEK") return "week";
  if (snowflake && canonical == "NANOSECOND") return "NANOSECOND";
  return "";
}

}  // namespace

GenStatus write_duckdb_foreign_date_part(Generator& g, const ast::Function& f, bool& applied) {
  using vantrel::ascii::iequals;
  applied = false;
  const D source = g.config().source_dialect;
  if (source != D::Snowflake && source != D::Redshift) return gen_ok();
  if (f.args.size() != 2 || !(iequals(f.name, "DATE_PART") || iequals(f.name, "DATEPART"))) return gen_ok();
  // A part that is no bare word (a string DuckDB reads as it is) stays.
  if (!bare_unit_word(f.args[0])) return gen_ok();
  const std::string_view part = duckdb_part(f.args[0], source);
  if (part.empty()) {
    return report_unsupported(g, source == D::Snowflake
                                     ? "DATE_PART: a part other than a year, quarter, month, week, ISO week, day, "
                                       "day of the year, weekday, ISO weekday, hour, minute, second or nanosecond is "
                                       "not supported by this dialect"
                                     : "DATE_PART: a part other than a year, quarter, month, week, day, day of the "
                                       "year, weekday, hour, minute or second is not supported by this dialect");
  }
  applied = true;
  if (part == "NANOSECOND") {
    // DuckDB's values stop at the microsecond: the nanoseconds of the
    // second are those of the microseconds.
    g.write('(');
    CallWriter call(g, "DATE_PART");
    call.string_arg("microsecond");
    VANTREL_TRY(call.arg(f.args[1]));
    VANTREL_TRY(call.close());
    g.write(" % 1000000 * 1000)");
    return gen_ok();
  }
  CallWriter call(g, "DATE_PART");
  call.string_arg(part);
  VANTREL_TRY(call.arg(f.args[1]));
  return call.close();
}

}  // namespace varilex
