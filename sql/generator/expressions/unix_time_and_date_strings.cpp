// Unix time to timestamps and texts per target, date texts to Unix time,
// TS_OR_DS arithmetic, and the conversions of timestamps or date strings to
// dates and times.
#include <string>
#include <string_view>

#include "sql/ast/records.h"
#include "sql/generator/calls.h"
#include "sql/generator/date_formats.h"
#include "sql/generator/expressions/expressions_internal.h"
#include "sql/generator/generated/writers.h"
#include "sql/generator/output.h"
#include "sql/generator/strings.h"

namespace varilex {

namespace {

using D = DialectType;
using K = ExpressionKind;
using expr_detail::generate_call;
using expr_detail::opt;

// x / POWER(10, n): a count of 10^-n seconds as seconds.
GenStatus write_scaled(Generator& g, const Expression& x, std::int64_t scale) {
  // With scale 3 a count of 1500 reads 1500 / POWER(10, 3), that is 1.5 seconds. Callers deal with
  // scale 0 first, which would otherwise write a pointless division by one.
  VANTREL_TRY(generate_subexpression(g, x));
  g.write(" / POWER(10, ");
  g.write(std::to_string(scale));
  g.write(')');
  return gen_ok();
}

// The seconds as one operand: x, or (x / POWER(10, n)).
GenStatus write_seconds_operand(Generator& g, const Expression& x, std::int64_t scale) {
  // The parentheses keep the division a single operand beside the * or / that the Redshift and
  // Oracle forms write after it.
  if (scale == 0) return generate_subexpression(g, x);
  g.write('(');
  VANTREL_TRY(write_scaled(g, x, scale));
  g.write(')');
  return gen_ok();
}

// NAME(x) or NAME(x / POWER(10, n)).
GenStatus write_seconds_call(Generator& g, std::string_view name, const Expression& x, std::int64_t scale) {
  write_keyword(g, name);
  g.write('(');
  VANTREL_TRY(scale == 0 ? generate_subexpression(g, x) : write_scaled(g, x, scale));
  g.write(')');
  return gen_ok();
}

// Brings its own leading comma, so an absent unit leaves nothing behind and the caller needs no
// test.
GenStatus write_unit_argument(Generator& g, const std::optional<std::string>& unit) {
  if (!unit.has_value()) return gen_ok();
  g.write(", ");
  expr_detail::write_stored_word(g, *unit);
  return gen_ok();
}

}  // namespace

// Converts a count of 10^-scale seconds to a timestamp. Each target either has a function for the
// common scales 0, 3 and 6 or gets the count divided down to seconds; targets outside the switch
// receive the scale as a second argument of TO_TIMESTAMP.
GenStatus generate_unix_to_time(Generator& g, const ast::UnixToTime& u) {
  VANTREL_TRY(expr_detail::report_dropped(g, "the time zone of a Unix-time conversion",
                                          u.zone.has_value() || u.hours.has_value() || u.minutes.has_value()));
  VANTREL_TRY(expr_detail::report_dropped(g, "the target type of a Unix-time conversion", u.target_type.has_value()));
  const Expression& x = u.this_;
  // An absent scale means seconds here. The TO_TIMESTAMP form at the end reads u.scale again,
  // because there an absent scale and a stored 0 can differ.
  const std::int64_t s = u.scale.value_or(0);
  switch (g.dialect()) {
    case D::BigQuery:
      if (s == 0) return generate_single_argument_call(g, "TIMESTAMP_SECONDS", x);
      if (s == 3) return generate_single_argument_call(g, "TIMESTAMP_MILLIS", x);
      if (s == 6) return generate_single_argument_call(g, "TIMESTAMP_MICROS", x);
      // A scale such as 9 has no function here. TIMESTAMP_SECONDS takes an INT64, so the quotient
      // is cast, and fractions of a second do not survive.
      write_keyword(g, "TIMESTAMP_SECONDS");
      g.write("(CAST(");
      VANTREL_TRY(write_scaled(g, x, s));
      g.write(" AS INT64))");
      return gen_ok();
    case D::Spark:
    case D::Databricks:
      // FROM_UNIXTIME returns text on Spark, so the cast is needed to end up with a timestamp.
      if (s == 0) {
        write_keyword(g, "CAST");
        g.write('(');
        VANTREL_TRY(generate_single_argument_call(g, "FROM_UNIXTIME", x));
        g.write(' ');
        write_keyword(g, "AS TIMESTAMP");
        g.write(')');
        return gen_ok();
      }
      if (s == 3) return generate_single_argument_call(g, "TIMESTAMP_MILLIS", x);
      if (s == 6) return generate_single_argument_call(g, "TIMESTAMP_MICROS", x);
      return write_seconds_call(g, "TIMESTAMP_SECONDS", x, s);
    case D::DuckDB:
      if (s == 0) return generate_single_argument_call(g, "TO_TIMESTAMP", x);
      // EPOCH_MS reads milliseconds, and MAKE_TIMESTAMP with one argument reads microseconds, so
      // neither needs a division.
      if (s == 3) return generate_single_argument_call(g, "EPOCH_MS", x);
      if (s == 6) return generate_single_argument_call(g, "MAKE_TIMESTAMP", x);
      // DuckDB's TO_TIMESTAMP gives a timestamp with time zone; AT TIME ZONE 'UTC' turns the
      // result into a plain one.
      VANTREL_TRY(write_seconds_call(g, "TO_TIMESTAMP", x, s));
      write_keyword(g, " AT TIME ZONE");
      g.write(" 'UTC'");
      return gen_ok();
    case D::Trino:
    case D::Presto:
      if (s == 0) return generate_single_argument_call(g, "FROM_UNIXTIME", x);
      write_keyword(g, "FROM_UNIXTIME");
      // The count becomes a DOUBLE before the division, so 1500 with scale 3 gives 1.5 and keeps
      // its half second.
      g.write("(CAST(");
      VANTREL_TRY(generate_subexpression(g, x));
      g.write(" AS DOUBLE) / POW(10, ");
      g.write(std::to_string(s));
      g.write("))");
      return gen_ok();
    case D::Hive:
    case D::Doris:
    case D::StarRocks:
      return write_seconds_call(g, "FROM_UNIXTIME", x, s);
    case D::Exasol:
      return write_seconds_call(g, "FROM_POSIX_TIME", x, s);
    case D::Redshift:
      // Adds x intervals of one second to the epoch. With scale 3 this reads (TIMESTAMP 'epoch' +
      // (x / POWER(10, 3)) * INTERVAL '1 SECOND'); the outer parentheses keep the sum whole inside
      // a larger expression.
      g.write("(TIMESTAMP 'epoch' + ");
      VANTREL_TRY(write_seconds_operand(g, x, s));
      g.write(" * INTERVAL '1 SECOND')");
      return gen_ok();
    case D::Oracle:
      // Oracle date arithmetic counts days.
      g.write("TO_DATE('1970-01-01', 'YYYY-MM-DD') + (");
      // Dividing by the 86400 seconds of a day turns 43200 into 0.5, which added to the date gives
      // noon of 1970-01-01.
      VANTREL_TRY(write_seconds_operand(g, x, s));
      g.write(" / 86400)");
      return gen_ok();
    default:
      break;
  }
  write_keyword(g, "TO_TIMESTAMP");
  g.write('(');
  VANTREL_TRY(generate_subexpression(g, x));
  // Snowflake assumes scale 0 by itself, so a stored 0 is left out there; other targets get
  // whatever scale is stored, 0 included.
  const bool write_scale = g.targets(D::Snowflake) ? u.scale.has_value() && *u.scale > 0 : u.scale.has_value();
  if (write_scale) {
    g.write(", ");
    g.write(std::to_string(*u.scale));
  }
  g.write(')');
  return gen_ok();
}

GenStatus generate_ts_or_ds_add(Generator& g, const ast::TsOrDsAdd& f) {
  // Arguments are told apart by position. A return type without a unit would be written third,
  // where the unit belongs, so that combination is reported.
  if (!f.unit.has_value() && f.return_type.has_value()) {
    VANTREL_TRY(report_unsupported(g, "TS_OR_DS_ADD: an absent optional argument moves the later ones to its position"));
  }
  write_keyword(g, "TS_OR_DS_ADD");
  g.write('(');
  VANTREL_TRY(generate_subexpression(g, f.this_));
  g.write(", ");
  VANTREL_TRY(generate_subexpression(g, f.expression));
  VANTREL_TRY(write_unit_argument(g, f.unit));
  if (f.return_type.has_value()) {
    g.write(", ");
    VANTREL_TRY(generate_subexpression(g, *f.return_type));
  }
  g.write(')');
  return gen_ok();
}

GenStatus generate_ts_or_ds_diff(Generator& g, const ast::TsOrDsDiff& f) {
  return expr_detail::generate_unit_call(g, "TS_OR_DS_DIFF", f.this_, f.expression, f.unit);
}

namespace {

// TO_DATE(x, 'format') with the converted format as a string literal.
GenStatus write_to_date_with_format(Generator& g, const Expression& x, const std::string& format) {
  write_keyword(g, "TO_DATE");
  g.write('(');
  VANTREL_TRY(generate_subexpression(g, x));
  g.write(", ");
  write_string_literal(g, format);
  g.write(')');
  return gen_ok();
}

// The string-to-timestamp node the parsing forms write: its writer owns the
// per-target parse functions.
Expression str_to_time_node(const ast::TsOrDsToDate& f) {
  // Precondition: f.format has a value, as it is dereferenced below. The callers reach this under
  // the significant test, which checks it. The child and the format are copied, leaving f
  // untouched.
  ast::StrToTime node;
  node.this_ = f.this_;
  node.format = *f.format;
  return Expression::make(K::StrToTime, std::move(node));
}

// The type is written as given, not in keyword case: callers pick the case, and ClickHouse's
// Nullable must keep its capital.
GenStatus write_cast_as(Generator& g, const Expression& x, std::string_view type) {
  write_keyword(g, "CAST");
  g.write('(');
  VANTREL_TRY(generate_subexpression(g, x));
  write_keyword(g, " AS ");
  g.write(type);
  g.write(')');
  return gen_ok();
}

}  // namespace

// Works in two stages: a format that matters goes to a parse function of the target, and the rest
// is left to the target's own reading of date text. The first switch returns on each path, so the
// second sees just the plain cases.
GenStatus generate_ts_or_ds_to_date(Generator& g, const ast::TsOrDsToDate& f) {
  VANTREL_TRY(expr_detail::report_dropped(g, "the safe mode of a date conversion", f.safe.has_value()));
  // The two ISO formats count as no format, because the plain conversions below read such text
  // unaided. A format like %d/%m/%Y is significant.
  const bool significant =
      f.format.has_value() && *f.format != "%Y-%m-%d" && *f.format != "%Y-%m-%d %H:%M:%S";
  const D d = g.dialect();
  if (significant) {
    switch (d) {
      case D::Snowflake: return write_to_date_with_format(g, f.this_, strftime_to_snowflake_format(*f.format));
      case D::Hive:
      case D::Spark:
      case D::Databricks:
        return write_to_date_with_format(g, f.this_, strftime_to_pattern_letters(*f.format, true));
      case D::Doris:
        VANTREL_TRY(report_unsupported(g, "Doris TO_DATE takes no format: the format is dropped"));
        return generate_single_argument_call(g, "TO_DATE", f.this_);
      case D::MySQL:
      case D::StarRocks:
        // The parse result is used directly here, while the default branch wraps it in CAST(... AS
        // DATE) to drop the time part.
        return generate_subexpression(g, str_to_time_node(f));
      default: {
        write_keyword(g, "CAST");
        g.write('(');
        VANTREL_TRY(generate_subexpression(g, str_to_time_node(f)));
        write_keyword(g, " AS DATE");
        g.write(')');
        return gen_ok();
      }
    }
  }
  switch (d) {
    case D::Snowflake:
    case D::Hive:
    case D::Spark:
    case D::Databricks:
    case D::Doris:
      return generate_single_argument_call(g, "TO_DATE", f.this_);
    case D::Trino:
    case D::Presto:
    case D::Athena:
      write_keyword(g, "CAST");
      g.write('(');
      // The inner cast to a timestamp lets text with a time of day through, which Trino would
      // refuse in a direct cast to DATE.
      VANTREL_TRY(write_cast_as(g, f.this_, g.config().upper_keywords ? "TIMESTAMP" : "timestamp"));
      write_keyword(g, " AS DATE");
      g.write(')');
      return gen_ok();
    case D::MySQL:
    case D::SQLite:
    case D::StarRocks:
      // SQLite has no date type, and a cast to DATE there would reduce '2024-01-02' to the number
      // 2024; the DATE function returns the date text.
      return generate_single_argument_call(g, "DATE", f.this_);
    case D::ClickHouse:
      // ClickHouse types hold no NULL unless declared Nullable, so a plain DATE would make the
      // cast fail on a NULL input.
      return write_cast_as(g, f.this_, "Nullable(DATE)");
    default:
      return write_cast_as(g, f.this_, g.config().upper_keywords ? "DATE" : "date");
  }
}

GenStatus generate_ts_or_ds_to_time(Generator& g, const ast::TsOrDsToTime& f) {
  VANTREL_TRY(expr_detail::report_dropped(g, "the safe mode of a time conversion", f.safe.has_value()));
  return expr_detail::generate_call_with_text(g, "TS_OR_DS_TO_TIME", f.this_, f.format);
}

GenStatus generate_time_str_to_time(Generator& g, const ast::TimeStrToTime& f) {
  VANTREL_TRY(expr_detail::report_dropped(g, "the time zone of TIME_STR_TO_TIME", f.zone.has_value()));
  return generate_single_argument_call(g, "TIME_STR_TO_TIME", f.this_);
}

// --- Unix time and date texts ---------------------------------------------------------

namespace {

// The child, or nothing for an absent one.
GenStatus write_optional_child(Generator& g, const Expression* e) {
  return e != nullptr ? generate_subexpression(g, *e) : gen_ok();
}

// NAME( with the name in keyword case.
void open_call(Generator& g, std::string_view name) {
  // Leaves the parenthesis open; the caller has to write a matching one for each call it opens.
  write_keyword(g, name);
  g.write('(');
}

// ", 'format'" for a present format.
void write_format_argument(Generator& g, const std::optional<std::string>& format) {
  if (!format.has_value()) return;
  g.write(", ");
  write_string_literal(g, *format);
}

// NAME(x[, 'format'])
GenStatus write_call_with_format(Generator& g, std::string_view name, const Expression* x,
                                 const std::optional<std::string>& format) {
  open_call(g, name);
  VANTREL_TRY(write_optional_child(g, x));
  write_format_argument(g, format);
  g.write(')');
  return gen_ok();
}

// Trino and Presto parse the text with the strftime format and, when that
// fails, with its pattern-letter form.
GenStatus write_trino_str_to_unix(Generator& g, const Expression* x, const std::optional<std::string>& format) {
  // Builds TO_UNIXTIME(COALESCE(TRY(DATE_PARSE(CAST(x AS VARCHAR), f)),
  // PARSE_DATETIME(DATE_FORMAT(CAST(x AS TIMESTAMP), f), p))), where f is the strftime format and
  // p its letter form. TRY turns a failed parse into NULL, which makes COALESCE move on to the
  // second branch.
  const std::string strftime = format.value_or("%Y-%m-%d %T");
  const std::string letters = strftime_to_pattern_letters(strftime, true);
  // Five calls are opened at once: the text below closes CAST, then DATE_PARSE and TRY, leaving
  // TO_UNIXTIME and COALESCE open for the final closing run.
  for (std::string_view name : {"TO_UNIXTIME", "COALESCE", "TRY", "DATE_PARSE", "CAST"}) open_call(g, name);
  VANTREL_TRY(write_optional_child(g, x));
  g.write(' ');
  write_keyword(g, "AS VARCHAR");
  g.write("), ");
  write_string_literal(g, strftime);
  g.write(")), ");
  // The second branch writes the operand again, cast to a timestamp and rendered back to text,
  // since PARSE_DATETIME takes text and a letter pattern.
  for (std::string_view name : {"PARSE_DATETIME", "DATE_FORMAT", "CAST"}) open_call(g, name);
  VANTREL_TRY(write_optional_child(g, x));
  g.write(' ');
  write_keyword(g, "AS TIMESTAMP");
  g.write("), ");
  write_string_literal(g, strftime);
  g.write("), ");
  write_string_literal(g, letters);
  g.write(")))");
  return gen_ok();
}

// OUTER(INNER(x), 'format'), the format empty when absent.
GenStatus write_formatted_unix(Generator& g, std::string_view outer, std::string_view inner, const Expression& x,
                               const std::optional<std::string>& format) {
  open_call(g, outer);
  open_call(g, inner);
  VANTREL_TRY(generate_subexpression(g, x));
  g.write("), ");
  // Written even without a format, so the outer call keeps its two arguments.
  write_string_literal(g, format.value_or(""));
  g.write(')');
  return gen_ok();
}

constexpr std::string_view kHiveDefaultFormat = "yyyy-MM-dd HH:mm:ss";

}  // namespace

// Picks the call by target; where the format language differs, the strftime format is converted
// first. Targets without a branch get the generic STR_TO_UNIX.
GenStatus generate_str_to_unix(Generator& g, const ast::StrToUnix& s) {
  const D d = g.dialect();
  if (d == D::DuckDB) {
    // STRPTIME parses the text to a timestamp and EPOCH takes its seconds: EPOCH(STRPTIME(x,
    // '%Y')). The parenthesis opened here is closed after the inner call.
    open_call(g, "EPOCH");
    VANTREL_TRY(write_call_with_format(g, "STRPTIME", opt(s.this_), s.format));
    g.write(')');
    return gen_ok();
  }
  if (d == D::Trino || d == D::Presto) return write_trino_str_to_unix(g, opt(s.this_), s.format);
  if (d == D::Hive || d == D::Spark || d == D::Databricks) {
    std::optional<std::string> letters;
    // An absent format stays absent, which leads to UNIX_TIMESTAMP(x) with no second argument.
    if (s.format.has_value()) letters = strftime_to_pattern_letters(*s.format, false);
    // Hive's default pattern is left out.
    if (d == D::Hive && letters == kHiveDefaultFormat) letters.reset();
    return write_call_with_format(g, "UNIX_TIMESTAMP", opt(s.this_), letters);
  }
  // These two read percent-style formats, so the stored one passes unconverted.
  if (d == D::Doris || d == D::StarRocks) return write_call_with_format(g, "UNIX_TIMESTAMP", opt(s.this_), s.format);
  return write_call_with_format(g, "STR_TO_UNIX", opt(s.this_), s.format);
}

GenStatus generate_unix_to_str(Generator& g, const ast::UnixToStr& u) {
  const D d = g.dialect();
  // STRFTIME formats a timestamp, not a number, so the count is converted first:
  // STRFTIME(TO_TIMESTAMP(x), '%Y'). Trino and Presto need the same two steps under other names,
  // while FROM_UNIXTIME in the Hive family does both in one call.
  if (d == D::DuckDB) return write_formatted_unix(g, "STRFTIME", "TO_TIMESTAMP", u.this_, u.format);
  if (d == D::Trino || d == D::Presto)
    return write_formatted_unix(g, "DATE_FORMAT", "FROM_UNIXTIME", u.this_, u.format);
  // An absent format compares unequal and falls to the next branch, which then writes
  // FROM_UNIXTIME(x) as well.
  if (d == D::Hive && u.format == kHiveDefaultFormat)
    return write_call_with_format(g, "FROM_UNIXTIME", &u.this_, std::nullopt);
  if (d == D::Hive || d == D::Spark || d == D::Databricks)
    return write_call_with_format(g, "FROM_UNIXTIME", &u.this_, u.format);
  return write_call_with_format(g, "UNIX_TO_STR", &u.this_, u.format);
}

}  // namespace varilex
