// Snowflake's and Redshift's DATE_PART(part, value) with a bare part word,
// written for DuckDB, which takes the part as a string and reads a bare
// word there as a column, and their EXTRACT(part FROM value), whose part
// words DuckDB refuses or reads otherwise. Each part is written as the
// DuckDB part that gives the source's number under its defaults; a part
// DuckDB has no form for is reported and the call written as it is.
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
// ISO week, as DuckDB's are; Redshift's millennium, century and decade are
// DuckDB's too. Their milliseconds are not DuckDB's (which count the
// seconds in): those are left to the caller.
std::string_view duckdb_part(std::string_view word, D source) {
  const bool snowflake = source == D::Snowflake;
  const std::string upper = vantrel::ascii::upper(word);
  // The letters of both: y the year, m the minute, w the week; q the
  // quarter only in Snowflake, c the century only in Redshift.
  if (upper.size() == 1) {
    static constexpr std::pair<char, std::string_view> kLetters[] = {
        {'Y', "year"}, {'M', "minute"}, {'W', "week"}, {'D', "day"}, {'H', "hour"}, {'S', "second"}};
    for (const auto& [letter, part] : kLetters)
      if (upper[0] == letter) return part;
    if (snowflake && upper == "Q") return "quarter";
    return !snowflake && upper == "C" ? "century" : "";
  }
  if (snowflake && one_of(upper, {"DAYOFWEEKISO", "WEEKDAY_ISO", "DOW_ISO", "DW_ISO"})) return "isodow";
  if (snowflake && one_of(upper, {"YEAROFWEEK", "YEAROFWEEKISO"})) return "isoyear";
  if (!snowflake) {
    if (one_of(upper, {"MILLENNIUM", "MILLENNIA", "MIL", "MILS"})) return "millennium";
    if (one_of(upper, {"CENTURY", "CENTURIES", "CENT", "CENTS"})) return "century";
    if (one_of(upper, {"DECADE", "DECADES", "DEC", "DECS"})) return "decade";
  }
  const std::string_view canonical = date_part_of_text(word, source).value_or("");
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

// The report of a part without a DuckDB form, the call named as written.
GenStatus report_part(Generator& g, std::string_view call, D source, bool milliseconds) {
  std::string message(call);
  if (source == D::Snowflake) {
    message += ": a part other than a year, quarter, month, week, ISO week, day, day of the year, weekday, ISO "
               "weekday, hour, minute, second or nanosecond";
  } else {
    message += ": a part other than a millennium, century, decade, year, quarter, month, week, day, day of the "
               "year, weekday, hour, minute";
    message += milliseconds ? ", second or millisecond" : " or second";
  }
  return report_unsupported(g, message + " is not supported by this dialect");
}

// Snowflake's epoch in seconds is a whole number (the fraction of the
// second left off, as its epoch in milliseconds counts it), DuckDB's keeps
// the fraction: the value is cut to its second first, as Snowflake's
// second of a time before 1970 is (23:59:59.5 gives -1), so the epoch is
// whole and exact however far the time lies from 1970.
GenStatus write_whole_epoch_seconds(Generator& g, const Expression& value) {
  write_keyword(g, "CAST");
  g.write('(');
  write_keyword(g, "EXTRACT");
  g.write('(');
  write_keyword(g, "EPOCH FROM ");
  CallWriter trunc(g, "DATE_TRUNC");
  trunc.string_arg("second");
  VANTREL_TRY(trunc.arg(value));
  VANTREL_TRY(trunc.close());
  g.write(')');
  write_keyword(g, " AS BIGINT");
  g.write(')');
  return gen_ok();
}

bool names_epoch(std::string_view word) { return parse_date_part_name(word).kind == DatePartName::Kind::Epoch; }

}  // namespace

GenStatus write_duckdb_foreign_date_part(Generator& g, const ast::Function& f, bool& applied) {
  using vantrel::ascii::iequals;
  applied = false;
  const D source = g.config().source_dialect;
  if (source != D::Snowflake && source != D::Redshift) return gen_ok();
  if (f.args.size() != 2 || !(iequals(f.name, "DATE_PART") || iequals(f.name, "DATEPART"))) return gen_ok();
  // A part that is no bare word (a string DuckDB reads as it is) stays.
  const std::optional<std::string> word = bare_unit_word(f.args[0]);
  if (!word) return gen_ok();
  if (source == D::Snowflake && names_epoch(*word)) {
    applied = true;
    return write_whole_epoch_seconds(g, f.args[1]);
  }
  const std::string_view part = duckdb_part(*word, source);
  if (part.empty()) return report_part(g, "DATE_PART", source, false);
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

GenStatus write_duckdb_foreign_extract(Generator& g, const ast::ExtractFunc& e, bool& applied) {
  using T = ast::DateTimeField::Tag;
  applied = false;
  const D source = g.config().source_dialect;
  if (source != D::Snowflake && source != D::Redshift) return gen_ok();
  // The fields read by name (the epoch, the time zone parts, dow, doy ...)
  // are written as DuckDB names them; the words read as they were written
  // and the fractions of the second are looked up here.
  std::string word;
  if (source == D::Snowflake && (e.field.tag() == T::Epoch || (e.field.get_if<ast::DateTimeField::Custom>() &&
                                                                names_epoch(e.field.get_if<ast::DateTimeField::Custom>()->value)))) {
    applied = true;
    return write_whole_epoch_seconds(g, e.this_);
  }
  if (const auto* custom = e.field.get_if<ast::DateTimeField::Custom>()) {
    word = custom->value;
  } else if (e.field.tag() == T::Millisecond || e.field.tag() == T::Microsecond) {
    word = e.field.tag() == T::Millisecond ? "MILLISECOND" : "MICROSECOND";
  } else {
    return gen_ok();
  }
  std::string_view part = duckdb_part(word, source);
  // Redshift's EXTRACT gives the milliseconds of the second alone (43.101
  // gives 101), DuckDB's less the whole seconds; its microseconds, whose
  // count it leaves unclear, and Snowflake's fractions but the nanoseconds
  // (no part of its EXTRACT) are reported.
  if (part.empty() && source == D::Redshift && date_part_of_text(word, source) == "MILLISECOND")
    part = "MILLISECOND";
  if (part.empty()) return report_part(g, "EXTRACT", source, true);
  applied = true;
  const auto write_extract = [&](std::string_view name) -> GenStatus {
    write_keyword(g, "EXTRACT");
    g.write('(');
    write_keyword(g, vantrel::ascii::upper(name));
    write_keyword(g, " FROM ");
    VANTREL_TRY(generate_subexpression(g, e.this_));
    g.write(')');
    return gen_ok();
  };
  if (part == "NANOSECOND" || part == "MILLISECOND") {
    // DuckDB's fractions count the seconds in; the microseconds are as fine
    // as its values go, the nanoseconds those.
    g.write('(');
    VANTREL_TRY(write_extract(part == "NANOSECOND" ? "MICROSECOND" : "MILLISECOND"));
    g.write(part == "NANOSECOND" ? " % 1000000 * 1000)" : " % 1000)");
    return gen_ok();
  }
  return write_extract(part);
}

}  // namespace varilex
