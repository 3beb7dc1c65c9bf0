// Conversions and run-time values: TIMESTAMP (with the Exasol form),
// MAKE_INTERVAL, time-zone conversions, the current-time and schema-path
// values, DATETIME arithmetic, FORMAT phrases and the charset and decfloat
// conversions.
#include <string>
#include <string_view>

#include "sql/ast/records.h"
#include "sql/generator/expressions/expressions_internal.h"
#include "sql/generator/generated/writers.h"
#include "sql/generator/output.h"
#include "sql/generator/strings.h"

namespace varilex {

namespace {

using D = DialectType;
using expr_detail::generate_call;
using expr_detail::opt;
using expr_detail::report_dropped;

}  // namespace

// Turns conversion and current-time nodes into function calls or clause text, one function for a
// node kind. Some build the text piece by piece on the Generator, others hand pointers to their
// operands to a shared expr_detail call writer. Parts with no place in the written form go to
// report_dropped, whose last argument says whether the part was present, and those checks run
// before the function writes any text. Target tests change the spelling for Exasol, ClickHouse and
// Snowflake; other targets share one form.
GenStatus generate_timestamp_func(Generator& g, const ast::TimestampFunc& f) {
  if (g.targets(D::Exasol)) {
    VANTREL_TRY(report_dropped(g, "the time zone of TIMESTAMP for Exasol", f.zone.has_value()));
    write_keyword(g, "TO_TIMESTAMP");
    g.write('(');
    if (f.this_.has_value()) {
      // A string literal is unpacked and written again through the string writer; any other
      // operand takes the ordinary expression path.
      if (const std::string* text = expr_detail::string_literal_text(*f.this_)) {
        write_string_literal(g, *text);
      } else {
        VANTREL_TRY(generate_subexpression(g, *f.this_));
      }
    }
    g.write(')');
    return gen_ok();
  }
  // A zone with no value to apply it to has no place in the call.
  VANTREL_TRY(report_dropped(g, "a time zone of TIMESTAMP without a value", !f.this_.has_value() && f.zone.has_value()));
  write_keyword(g, "TIMESTAMP");
  g.write('(');
  // The zone is nested inside the value's test because it is the second argument: TIMESTAMP(x,
  // 'UTC') with both, TIMESTAMP(x) without a zone, and TIMESTAMP() when there is no value.
  if (f.this_.has_value()) {
    VANTREL_TRY(generate_subexpression(g, *f.this_));
    if (f.zone.has_value()) {
      g.write(", ");
      VANTREL_TRY(generate_subexpression(g, *f.zone));
    }
  }
  g.write(')');
  return gen_ok();
}

// Writes named arguments for the fields that are set, so year 1 and day 3 give MAKE_INTERVAL(years
// => 1, days => 3). With no field set the call has empty parentheses.
GenStatus generate_make_interval(Generator& g, const ast::MakeInterval& m) {
  write_keyword(g, "MAKE_INTERVAL");
  g.write('(');
  // Pointers avoid copying the expressions and are valid as long as the node. The array order is
  // the output order, and the labels are PostgreSQL's argument names, which is why minute and
  // second become mins and secs.
  const std::pair<const std::optional<Expression>*, std::string_view> parts[] = {
      {&m.year, "years => "}, {&m.month, "months => "}, {&m.week, "weeks => "},  {&m.day, "days => "},
      {&m.hour, "hours => "}, {&m.minute, "mins => "},  {&m.second, "secs => "},
  };
  bool first = true;
  for (const auto& [part, label] : parts) {
    if (!part->has_value()) continue;
    // The comma depends on whether something was written before, not on the array index, since
    // leading fields may be absent.
    if (!first) g.write(", ");
    first = false;
    g.write(label);
    VANTREL_TRY(generate_subexpression(g, **part));
  }
  g.write(')');
  return gen_ok();
}

// Chains two conversions, as in x AT TIME ZONE 'Asia/Tokyo' AT TIME ZONE 'UTC'. In PostgreSQL, for
// a timestamp without a zone, the first reads x as local time in that zone and the second gives
// the same instant as UTC local time. Without a zone the operand is written alone, with no
// conversion.
GenStatus generate_from_time_zone(Generator& g, const ast::FromTimeZone& f) {
  VANTREL_TRY(generate_subexpression(g, f.this_));
  if (!f.zone.has_value()) return gen_ok();
  write_keyword(g, " AT TIME ZONE ");
  VANTREL_TRY(generate_subexpression(g, *f.zone));
  write_keyword(g, " AT TIME ZONE");
  g.write(" 'UTC'");
  return gen_ok();
}

GenStatus generate_convert_timezone(Generator& g, const ast::ConvertTimezone& f) {
  VANTREL_TRY(report_dropped(g, "the options of CONVERT_TIMEZONE", !f.options.empty()));
  // The two-argument form (target zone, timestamp) is a form of its own.
  return expr_detail::generate_call_unchecked(g, "CONVERT_TIMEZONE",
                                              {opt(f.source_tz), opt(f.target_tz), opt(f.timestamp)});
}

GenStatus generate_current_datetime(Generator& g, const ast::CurrentDatetime& f) {
  write_keyword(g, "CURRENT_DATETIME");
  return expr_detail::generate_optional_parenthesized(g, f.this_);
}

GenStatus generate_systimestamp(Generator& g, const ast::Systimestamp&) {
  write_keyword(g, "SYSTIMESTAMP");
  return gen_ok();
}

// ClickHouse gets CURRENT_TIMESTAMP('UTC'); other targets get the bare word with no parentheses.
GenStatus generate_utc_timestamp(Generator& g, const ast::UtcTimestamp&) {
  if (g.targets(D::ClickHouse)) {
    write_keyword(g, "CURRENT_TIMESTAMP");
    g.write("('UTC')");
  } else {
    write_keyword(g, "UTC_TIMESTAMP");
  }
  return gen_ok();
}

GenStatus generate_localtimestamp(Generator& g, const ast::Localtimestamp& f) {
  write_keyword(g, "LOCALTIMESTAMP");
  return expr_detail::generate_optional_parenthesized(g, f.this_);
}

// CURRENT_SCHEMA without parentheses, which every target reads.
GenStatus generate_current_schema(Generator& g, const ast::CurrentSchema& f) {
  VANTREL_TRY(report_dropped(g, "the argument of CURRENT_SCHEMA", f.this_.has_value()));
  write_keyword(g, "CURRENT_SCHEMA");
  return gen_ok();
}

GenStatus generate_current_schemas(Generator& g, const ast::CurrentSchemas& f) {
  // Snowflake's form has empty parentheses, so an argument is reported and left out; other targets
  // receive it through the common call writer.
  if (g.targets(D::Snowflake)) {
    VANTREL_TRY(report_dropped(g, "the argument of CURRENT_SCHEMAS for Snowflake", f.this_.has_value()));
    write_keyword(g, "CURRENT_SCHEMAS");
    g.write("()");
    return gen_ok();
  }
  return generate_call(g, "CURRENT_SCHEMAS", {opt(f.this_)});
}

GenStatus generate_datetime_diff(Generator& g, const ast::DatetimeDiff& f) {
  return expr_detail::generate_unit_call(g, "DATETIME_DIFF", f.this_, f.expression, f.unit);
}

// The unit is required here, with no test for absence, and goes out as a word and not as an
// expression, as in DATETIME_TRUNC(x, MONTH, 'UTC').
GenStatus generate_datetime_trunc(Generator& g, const ast::DatetimeTrunc& f) {
  write_keyword(g, "DATETIME_TRUNC");
  g.write('(');
  VANTREL_TRY(generate_subexpression(g, f.this_));
  g.write(", ");
  expr_detail::write_stored_word(g, f.unit);
  if (f.zone.has_value()) {
    g.write(", ");
    VANTREL_TRY(generate_subexpression(g, *f.zone));
  }
  g.write(')');
  return gen_ok();
}

GenStatus generate_previous_day(Generator& g, const ast::PreviousDay& f) {
  return generate_call(g, "PREVIOUS_DAY", {&f.this_, &f.expression});
}

// The phrase follows its operand in parentheses of its own, as in x (FORMAT 'YYYY'). The format is
// stored as raw text, so it needs the string writer for its quotes.
GenStatus generate_format_phrase(Generator& g, const ast::FormatPhrase& f) {
  VANTREL_TRY(generate_subexpression(g, f.this_));
  g.write(" (");
  write_keyword(g, "FORMAT ");
  write_string_literal(g, f.format);
  g.write(')');
  return gen_ok();
}

// With a target character set the result is CONVERT(x USING utf8); without one the USING part is
// left out and CONVERT(x) remains. The source set has no place in this syntax and is reported.
GenStatus generate_convert_to_charset(Generator& g, const ast::ConvertToCharset& f) {
  VANTREL_TRY(report_dropped(g, "the source character set of CONVERT", f.source.has_value()));
  write_keyword(g, "CONVERT");
  g.write('(');
  VANTREL_TRY(generate_subexpression(g, f.this_));
  if (f.dest.has_value()) {
    write_keyword(g, " USING ");
    VANTREL_TRY(generate_subexpression(g, *f.dest));
  }
  g.write(')');
  return gen_ok();
}

GenStatus generate_try_to_decfloat(Generator& g, const ast::TryToDecfloat& f) {
  return expr_detail::generate_call_with_text(g, "TRY_TO_DECFLOAT", f.this_, f.format);
}

GenStatus generate_cast_to_str_type(Generator& g, const ast::CastToStrType& f) {
  if (!f.to.has_value()) {
    // A cast without a target type converts nothing: the operand alone.
    VANTREL_TRY(report_unsupported(g, "a cast without a target type is written as its operand"));
    return generate_subexpression(g, f.this_);
  }
  write_keyword(g, "CAST");
  g.write('(');
  VANTREL_TRY(generate_subexpression(g, f.this_));
  // ClickHouse gets the two-argument form CAST(x, t), other targets get CAST(x AS t). Just the
  // separator differs, so the operand and type are written by the same lines.
  if (g.targets(D::ClickHouse)) {
    g.write(", ");
  } else {
    write_keyword(g, " AS ");
  }
  VANTREL_TRY(generate_subexpression(g, *f.to));
  g.write(')');
  return gen_ok();
}

}  // namespace varilex
