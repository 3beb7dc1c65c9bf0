// Date and time conversions: Unix time to timestamps and texts and back,
// TS_OR_DS arithmetic, texts to dates and times, formatting (TO_CHAR,
// DATE_FORMAT, WEEK, MONTHNAME), the TIMESTAMP and DATETIME forms, time-zone
// conversions, current-time values and the TO_ conversions.
#include <string>
#include <string_view>

#include "sql/ast/records.h"
#include "sql/generator/call_writer.h"
#include "sql/generator/calls.h"
#include "sql/generator/data_types.h"
#include "sql/generator/functions/dates/dates.h"
#include "sql/generator/functions/dates/formats.h"
#include "sql/generator/generated/writers.h"
#include "sql/generator/output.h"
#include "sql/generator/queries/queries.h"
#include "sql/generator/strings.h"
#include "sql/generator/writer_support.h"
#include "sql/generator/writers_internal.h"

namespace varilex {

namespace {

using D = DialectType;
using K = ExpressionKind;
using expr_detail::generate_call;
using expr_detail::opt;

// x / POWER(10, n): a count of 10^-n seconds as seconds.
GenStatus write_scaled(Generator& g, const Expression& x, std::int64_t scale) {
  // The scale goes into the text as a plain exponent: with scale 3 the output is x / POWER(10, 3),
  // so a stored 1500 stands for 1.5 seconds. The quotient gets no parentheses here; a caller that
  // puts another operator next to it has to add them.
  VANTREL_TRY(generate_subexpression(g, x));
  g.write(" / POWER(10, ");
  g.write(std::to_string(scale));
  g.write(')');
  return gen_ok();
}

// The seconds as one operand: x, or (x / POWER(10, n)).
GenStatus write_seconds_operand(Generator& g, const Expression& x, std::int64_t scale) {
  // Scale 0 means that x already counts seconds, so no division is written. The scaled form is
  // parenthesized because callers continue with * or / right after it, and the quotient has to
  // stay one operand.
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
  // The parentheses of the call already enclose the quotient, so write_scaled is used directly
  // instead of the parenthesized operand form.
  VANTREL_TRY(scale == 0 ? generate_subexpression(g, x) : write_scaled(g, x, scale));
  g.write(')');
  return gen_ok();
}

// Writes the comma together with the unit, so an absent unit leaves no stray separator and the
// caller need not test for it.
GenStatus write_unit_argument(Generator& g, const std::optional<std::string>& unit) {
  if (!unit.has_value()) return gen_ok();
  g.write(", ");
  expr_detail::write_stored_word(g, *unit);
  return gen_ok();
}

}  // namespace

// The scale says which power of ten divides x into seconds. Several dialects have functions of
// their own for scales 0, 3 and 6; other scales are divided down to seconds. Dialects without a
// case in the switch reach the TO_TIMESTAMP call at the end, which passes the scale as an argument
// instead of dividing.
GenStatus generate_unix_to_time(Generator& g, const ast::UnixToTime& u) {
  VANTREL_TRY(expr_detail::report_dropped(g, "the time zone of a Unix-time conversion",
                                          u.zone.has_value() || u.hours.has_value() || u.minutes.has_value()));
  VANTREL_TRY(expr_detail::report_dropped(g, "the target type of a Unix-time conversion", u.target_type.has_value()));
  const Expression& x = u.this_;
  // An absent scale counts as 0, meaning seconds, for the whole switch. The fallback after it
  // reads u.scale again because there an absent scale and a written 0 can give different output.
  const std::int64_t s = u.scale.value_or(0);
  switch (g.dialect()) {
    case D::BigQuery:
      if (s == 0) return generate_single_argument_call(g, "TIMESTAMP_SECONDS", x);
      if (s == 3) return generate_single_argument_call(g, "TIMESTAMP_MILLIS", x);
      if (s == 6) return generate_single_argument_call(g, "TIMESTAMP_MICROS", x);
      // TIMESTAMP_SECONDS takes an INT64 while the division yields a floating-point value, so the
      // quotient is cast. Scale 9 gives TIMESTAMP_SECONDS(CAST(x / POWER(10, 9) AS INT64)).
      write_keyword(g, "TIMESTAMP_SECONDS");
      g.write("(CAST(");
      VANTREL_TRY(write_scaled(g, x, s));
      g.write(" AS INT64))");
      return gen_ok();
    case D::Spark:
    case D::Databricks:
      // FROM_UNIXTIME returns text in Spark, so the result is cast back to TIMESTAMP. The
      // functions used for the other scales return timestamps themselves and need no cast.
      if (s == 0)
        return write_cast_of(g, "TIMESTAMP", [&] { return generate_single_argument_call(g, "FROM_UNIXTIME", x); });
      if (s == 3) return generate_single_argument_call(g, "TIMESTAMP_MILLIS", x);
      if (s == 6) return generate_single_argument_call(g, "TIMESTAMP_MICROS", x);
      return write_seconds_call(g, "TIMESTAMP_SECONDS", x, s);
    case D::DuckDB:
      if (s == 0) return generate_single_argument_call(g, "TO_TIMESTAMP", x);
      if (s == 3) return generate_single_argument_call(g, "EPOCH_MS", x);
      // With a single argument, DuckDB's MAKE_TIMESTAMP reads a count of microseconds, which is
      // what scale 6 means.
      if (s == 6) return generate_single_argument_call(g, "MAKE_TIMESTAMP", x);
      // TO_TIMESTAMP yields a timestamp with time zone in DuckDB. AT TIME ZONE 'UTC' turns it into
      // a plain timestamp showing the UTC clock time, whatever the session's zone is.
      VANTREL_TRY(write_seconds_call(g, "TO_TIMESTAMP", x, s));
      write_keyword(g, " AT TIME ZONE");
      g.write(" 'UTC'");
      return gen_ok();
    case D::Trino:
    case D::Presto:
      if (s == 0) return generate_single_argument_call(g, "FROM_UNIXTIME", x);
      // x is cast before the division so that the quotient is a double, the type FROM_UNIXTIME
      // takes. Scale 3 gives FROM_UNIXTIME(CAST(x AS DOUBLE) / POW(10, 3)).
      write_keyword(g, "FROM_UNIXTIME");
      g.write("(CAST(");
      VANTREL_TRY(generate_subexpression(g, x));
      g.write(" AS DOUBLE) / POW(10, ");
      g.write(std::to_string(s));
      g.write("))");
      return gen_ok();
    case D::Hive:
    case D::Doris:
    case D::StarRocks:
      // No separate function for milliseconds or microseconds is used for these three: each
      // non-zero scale is divided, so scale 3 gives FROM_UNIXTIME(x / POWER(10, 3)).
      return write_seconds_call(g, "FROM_UNIXTIME", x, s);
    case D::Exasol:
      return write_seconds_call(g, "FROM_POSIX_TIME", x, s);
    case D::Redshift:
      // The count of seconds multiplies a one-second interval, which is then added to the epoch.
      // The outer parentheses keep the sum whole inside a larger expression.
      g.write("(TIMESTAMP 'epoch' + ");
      VANTREL_TRY(write_seconds_operand(g, x, s));
      g.write(" * INTERVAL '1 SECOND')");
      return gen_ok();
    case D::Oracle:
      // Oracle date arithmetic counts days.
      g.write("TO_DATE('1970-01-01', 'YYYY-MM-DD') + (");
      // A day has 86400 seconds, so dividing by that turns the count into days: 129600 seconds
      // become 1.5 days, which is noon on 2 January 1970. A scaled count is first brought to
      // seconds inside its own parentheses.
      VANTREL_TRY(write_seconds_operand(g, x, s));
      g.write(" / 86400)");
      return gen_ok();
    default:
      break;
  }
  // Targets without a case of their own get TO_TIMESTAMP(x) or TO_TIMESTAMP(x, scale), with x left
  // undivided.
  write_keyword(g, "TO_TIMESTAMP");
  g.write('(');
  VANTREL_TRY(generate_subexpression(g, x));
  // Snowflake reads a bare number as seconds, so a scale of 0 is left out there; for the other
  // targets a present scale is written even when it is 0. Both branches require a present scale,
  // which is what allows the dereference below.
  const bool write_scale = g.targets(D::Snowflake) ? u.scale.has_value() && *u.scale > 0 : u.scale.has_value();
  if (write_scale) {
    g.write(", ");
    g.write(std::to_string(*u.scale));
  }
  g.write(')');
  return gen_ok();
}

GenStatus generate_ts_or_ds_add(Generator& g, const ast::TsOrDsAdd& f) {
  // The arguments are told apart by position alone: value, amount, unit, return type. Without a
  // unit the return type would be written third, where a reader expects the unit, so the
  // combination is reported before any output.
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
  // The format is dereferenced without a test, so a caller must have checked that it is present;
  // generate_ts_or_ds_to_date calls this only inside its `significant` branch.
  ast::StrToTime node;
  node.this_ = f.this_;
  node.format = *f.format;
  return Expression::make(K::StrToTime, std::move(node));
}

}  // namespace

// A conversion with a telling format goes through a parse function, while the rest becomes a plain
// date call or cast. For '%d/%m/%Y', Spark gets TO_DATE with a converted format and PostgreSQL
// gets a DATE cast around the string-to-timestamp form.
GenStatus generate_ts_or_ds_to_date(Generator& g, const ast::TsOrDsToDate& f) {
  VANTREL_TRY(expr_detail::report_dropped(g, "the safe mode of a date conversion", f.safe.has_value()));
  // The two ISO layouts are what a plain conversion reads by itself, so they are treated like an
  // absent format. The comparison is exact: '%Y/%m/%d' differs from them and takes the parsing
  // branch.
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
      // For MySQL the node comes out as STR_TO_DATE, which already gives a DATE when the format
      // holds only date parts, so no cast is put around it.
      case D::MySQL:
      case D::StarRocks:
        return generate_subexpression(g, str_to_time_node(f));
      default:
        // The string-to-timestamp form yields a date with a time of day; the cast to DATE cuts the
        // time off.
        return write_cast_of(g, "DATE", str_to_time_node(f));
    }
  }
  switch (d) {
    case D::Snowflake:
    case D::Hive:
    case D::Spark:
    case D::Databricks:
    case D::Doris:
      return generate_single_argument_call(g, "TO_DATE", f.this_);
    // The inner cast to TIMESTAMP accepts text with a time of day, such as '2024-05-01 10:30:00',
    // which these engines refuse in a direct cast of text to DATE.
    case D::Trino:
    case D::Presto:
    case D::Athena:
      return write_cast_of(g, "DATE", [&] { return write_cast_of(g, "TIMESTAMP", f.this_); });
    case D::MySQL:
    case D::SQLite:
    case D::StarRocks:
      return generate_single_argument_call(g, "DATE", f.this_);
    // A plain Date cannot hold NULL in ClickHouse, so the type is wrapped in Nullable to let a
    // NULL operand come through as NULL.
    case D::ClickHouse:
      return write_cast_of(g, "Nullable(DATE)", f.this_, false);
    default:
      return write_cast_of(g, "DATE", f.this_);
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
  // A null pointer stands for an absent operand and counts as success, so the caller carries on
  // and still closes its call.
  return e != nullptr ? generate_subexpression(g, *e) : gen_ok();
}

// NAME( with the name in keyword case.
void open_call(Generator& g, std::string_view name) {
  // Only the opening is written. The caller owes one closing parenthesis for each call opened
  // here, which matters where several are opened in a loop.
  write_keyword(g, name);
  g.write('(');
}

// ", 'format'" for a present format.
void write_format_argument(Generator& g, const std::optional<std::string>& format) {
  // The comma is written here together with the format, so a missing format leaves neither behind.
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
  // A missing format is replaced by this default before anything is written, so both parse
  // attempts below have a format to work with.
  const std::string strftime = format.value_or("%Y-%m-%d %T");
  const std::string letters = strftime_to_pattern_letters(strftime, true);
  // The whole output is TO_UNIXTIME(COALESCE(TRY(DATE_PARSE(CAST(x AS VARCHAR), 'f')),
  // PARSE_DATETIME(DATE_FORMAT(CAST(x AS TIMESTAMP), 'f'), 'letters'))). TRY turns a failed parse
  // into NULL, and COALESCE then moves on to the second attempt. The opening order in this list
  // fixes how the closing parentheses further down must be counted.
  for (std::string_view name : {"TO_UNIXTIME", "COALESCE", "TRY", "DATE_PARSE", "CAST"}) open_call(g, name);
  VANTREL_TRY(write_optional_child(g, x));
  g.write(' ');
  write_keyword(g, "AS VARCHAR");
  g.write("), ");
  write_string_literal(g, strftime);
  // Closes DATE_PARSE and TRY. COALESCE stays open, because the second attempt is its next
  // argument.
  g.write(")), ");
  // The second attempt casts x to a timestamp, writes that as text in the wanted format and parses
  // the text again. PARSE_DATETIME reads pattern letters while DATE_FORMAT reads percent
  // directives, so the same format appears in both notations. The operand is generated a second
  // time here and so stands twice in the output.
  for (std::string_view name : {"PARSE_DATETIME", "DATE_FORMAT", "CAST"}) open_call(g, name);
  VANTREL_TRY(write_optional_child(g, x));
  g.write(' ');
  write_keyword(g, "AS TIMESTAMP");
  g.write("), ");
  write_string_literal(g, strftime);
  g.write("), ");
  write_string_literal(g, letters);
  // Closes PARSE_DATETIME, COALESCE and TO_UNIXTIME, in that order.
  g.write(")))");
  return gen_ok();
}

// OUTER(INNER(x), 'format'), the format empty when absent.
GenStatus write_formatted_unix(Generator& g, std::string_view outer, std::string_view inner, const Expression& x,
                               const std::optional<std::string>& format) {
  // The inner call turns the count of seconds into a timestamp, because the outer function formats
  // timestamps and not numbers. DuckDB gets STRFTIME(TO_TIMESTAMP(x), 'f').
  open_call(g, outer);
  open_call(g, inner);
  VANTREL_TRY(generate_subexpression(g, x));
  g.write("), ");
  write_string_literal(g, format.value_or(""));
  g.write(')');
  return gen_ok();
}

// This is in pattern letters, not percent directives, and is compared character by character. A
// pattern that differs in a single space is not taken for the default and is written out.
constexpr std::string_view kHiveDefaultFormat = "yyyy-MM-dd HH:mm:ss";

}  // namespace

// Each branch hands the format over in its target's notation. DuckDB parses with STRPTIME and
// takes the seconds with EPOCH, Trino and Presto use the two-attempt form, and the Hive family
// gets pattern letters. The remaining targets receive the stored format unchanged.
GenStatus generate_str_to_unix(Generator& g, const ast::StrToUnix& s) {
  const D d = g.dialect();
  if (d == D::DuckDB) {
    open_call(g, "EPOCH");
    VANTREL_TRY(write_call_with_format(g, "STRPTIME", opt(s.this_), s.format));
    g.write(')');
    return gen_ok();
  }
  if (d == D::Trino || d == D::Presto) return write_trino_str_to_unix(g, opt(s.this_), s.format);
  if (d == D::Hive || d == D::Spark || d == D::Databricks) {
    // Stays empty when there is no format, and an empty optional compares unequal to the default
    // pattern, so the call then has the operand alone. Only Hive drops the default; Spark and
    // Databricks write it out.
    std::optional<std::string> letters;
    if (s.format.has_value()) letters = strftime_to_pattern_letters(*s.format, false);
    // Hive's default pattern is left out.
    if (d == D::Hive && letters == kHiveDefaultFormat) letters.reset();
    return write_call_with_format(g, "UNIX_TIMESTAMP", opt(s.this_), letters);
  }
  if (d == D::Doris || d == D::StarRocks) return write_call_with_format(g, "UNIX_TIMESTAMP", opt(s.this_), s.format);
  return write_call_with_format(g, "STR_TO_UNIX", opt(s.this_), s.format);
}

GenStatus generate_unix_to_str(Generator& g, const ast::UnixToStr& u) {
  const D d = g.dialect();
  if (d == D::DuckDB) return write_formatted_unix(g, "STRFTIME", "TO_TIMESTAMP", u.this_, u.format);
  if (d == D::Trino || d == D::Presto)
    return write_formatted_unix(g, "DATE_FORMAT", "FROM_UNIXTIME", u.this_, u.format);
  // With Hive's default pattern the second argument would change nothing, so FROM_UNIXTIME(x) is
  // enough. This test has to come before the general Hive branch, which writes a present format.
  if (d == D::Hive && u.format == kHiveDefaultFormat)
    return write_call_with_format(g, "FROM_UNIXTIME", &u.this_, std::nullopt);
  if (d == D::Hive || d == D::Spark || d == D::Databricks)
    return write_call_with_format(g, "FROM_UNIXTIME", &u.this_, u.format);
  return write_call_with_format(g, "UNIX_TO_STR", &u.this_, u.format);
}

}  // namespace varilex

// ----------------------------------------------------------------------------
// WEEK, MONTHNAME, and the formatting of times to text and the parsing of text
// to times, each with the target's function and format notation.

namespace varilex {

namespace {

// A '%' anywhere marks the text as strftime directives. Callers take a text without one, the empty
// text included, as being in another notation or leave it as it stands.
bool has_percent(std::string_view format) { return format.find('%') != std::string_view::npos; }

// Every occurrence of `from` replaced by `to`, left to right.
std::string replace_all(std::string text, std::string_view from, std::string_view to) {
  // The search resumes after the inserted text, so a replacement that contains `from`, such as 'T'
  // in quotes for a bare T, is not matched again. `from` must not be empty: an empty text is found
  // at each position and the loop would not end.
  std::size_t at = 0;
  while ((at = text.find(from, at)) != std::string::npos) {
    text.replace(at, from.size(), to);
    at += to.size();
  }
  return text;
}

// One row of a conversion table: the letter that follows '%' or '%-', and the text that takes the
// directive's place. The text is a borrowed pointer; the tables here use string literals, which
// outlive each conversion.
struct Directive {
  char letter;
  const char* text;
};

// strftime directives to another notation, one character at a time: "%"
// and a letter of the table become its text, "%-" and a letter of the
// unpadded table likewise; any other "%" stays and scanning goes on after it.
std::string convert_directives(std::string_view format, std::initializer_list<Directive> table,
                               std::initializer_list<Directive> unpadded) {
  // Returns null when the table has no row for the letter, which the callers below use as the
  // signal to leave the directive alone.
  const auto find = [](std::initializer_list<Directive> t, char c) -> const char* {
    for (const auto& d : t)
      if (d.letter == c) return d.text;
    return nullptr;
  };
  std::string out;
  for (std::size_t i = 0; i < format.size(); ++i) {
    // Ordinary characters are copied as they are, and so is a '%' at the very end, where no letter
    // follows it to look up.
    if (format[i] != '%' || i + 1 >= format.size()) {
      out.push_back(format[i]);
      continue;
    }
    // The unpadded form is tried first. If its letter is not in that table, '-' is looked up in
    // the main table, which has no such row, so the '%' is kept and the rest is copied: '%-j'
    // comes out as '%-j'.
    if (format[i + 1] == '-' && i + 2 < format.size()) {
      if (const char* text = find(unpadded, format[i + 2])) {
        out += text;
        // Together with the loop's own increment this passes over all three characters of the
        // directive.
        i += 2;
        continue;
      }
    }
    if (const char* text = find(table, format[i + 1])) {
      out += text;
      ++i;
      continue;
    }
    out.push_back('%');
  }
  return out;
}

// Letter case carries meaning in .NET patterns: MM is the month and mm the minutes, HH the 24-hour
// and hh the 12-hour clock. '%d/%m/%Y %H:%M' becomes 'dd/MM/yyyy HH:mm', and '%-d.%-m.%Y' becomes
// 'd.M.yyyy'.
std::string dotnet_format(std::string_view format) {
  return convert_directives(format,
                            {{'A', "dddd"}, {'a', "ddd"}, {'B', "MMMM"}, {'b', "MMM"}, {'H', "HH"}, {'d', "dd"},
                             {'I', "hh"}, {'f', "ffffff"}, {'M', "mm"}, {'j', "DDD"}, {'S', "ss"}, {'m', "MM"},
                             {'Y', "yyyy"}, {'y', "yy"}},
                            {{'H', "H"}, {'M', "m"}, {'S', "s"}, {'d', "d"}, {'m', "M"}});
}

// Minutes are MI here, which keeps them apart from the month MM: '%Y-%m-%d %H:%M:%S' becomes
// 'YYYY-MM-DD HH:MI:SS'. The table of unpadded forms is empty, so '%-d' passes through unchanged.
std::string teradata_format(std::string_view format) {
  return convert_directives(format,
                            {{'A', "EEEE"}, {'a', "EEE"}, {'B', "MMMM"}, {'b', "MMM"}, {'H', "HH"}, {'d', "DD"},
                             {'M', "MI"}, {'f', "SSSSSS"}, {'S', "SS"}, {'j', "DDD"}, {'Y', "YYYY"}, {'m', "MM"},
                             {'y', "YY"}},
                            {});
}

// The format in strftime notation whatever notation it was stored in.
std::string as_strftime(std::string_view format) {
  // Text that contains a '%' is returned as it is; other text is taken for a token format and
  // converted.
  return has_percent(format) ? std::string(format) : token_format_to_strftime(format);
}

// NAME(value, 'format') or NAME('format', value): the format is stored
// text, written through the string writer.
GenStatus write_format_call(Generator& g, std::string_view name, const Expression& value, std::string_view format,
                            bool format_first = false) {
  // The two tests of format_first exclude each other, so the format is written once, either before
  // or after the value. The flag serves functions such as BigQuery's PARSE_TIMESTAMP, which take
  // the format as the first argument.
  CallWriter call(g, name);
  if (format_first) call.string_arg(format);
  VANTREL_TRY(call.arg(value));
  if (!format_first) call.string_arg(format);
  return call.close();
}

}  // namespace

GenStatus generate_week(Generator& g, const ast::Week& w) {
  CallWriter call(g, "WEEK");
  VANTREL_TRY(call.arg(w.this_));
  VANTREL_TRY(call.arg(w.mode));
  return call.close();
}

GenStatus generate_monthname(Generator& g, const ast::Monthname& m) {
  return generate_single_argument_call(g, "MONTHNAME", m.this_);
}

// strftime directives as DATE_FORMAT reads them (MySQL and the engines that
// copy its letters: Trino, Presto, Doris, StarRocks), where the same letter
// means another field: %M is the minutes in strftime and the month name in
// DATE_FORMAT. A directive without a DATE_FORMAT form is reported and kept.
GenStatus write_date_format_directives(Generator& g, std::string_view format, std::string& out) {
  // The left side is the strftime directive, the right side its DATE_FORMAT form. '%H:%M' becomes
  // '%H:%i' and '%B %-d' becomes '%M %e'. Each directive is translated once, in a single pass;
  // replacing one after another over the whole text would turn %B into %M and then wrongly into
  // %i.
  static constexpr std::pair<std::string_view, std::string_view> kSame[] = {
      {"%Y", "%Y"}, {"%y", "%y"}, {"%m", "%m"}, {"%d", "%d"}, {"%H", "%H"}, {"%I", "%I"}, {"%M", "%i"},
      {"%S", "%S"}, {"%f", "%f"}, {"%p", "%p"}, {"%j", "%j"}, {"%a", "%a"}, {"%b", "%b"}, {"%B", "%M"},
      {"%A", "%W"}, {"%T", "%T"}, {"%F", "%Y-%m-%d"}, {"%-d", "%e"}, {"%-m", "%c"}, {"%-H", "%k"}, {"%%", "%%"},
  };
  for (std::size_t i = 0; i < format.size();) {
    if (format[i] != '%') {
      out += format[i++];
      continue;
    }
    // A dash flag makes the directive three characters long. At the end of the text substr cuts
    // off what is not there, so a final '%' gives a directive of one character, which is then
    // reported as having no form.
    const std::size_t len = i + 1 < format.size() && format[i + 1] == '-' ? 3 : 2;
    const std::string_view directive = format.substr(i, len);
    bool found = false;
    for (const auto& [from, to] : kSame) {
      if (from == directive) {
        out += to;
        found = true;
        break;
      }
    }
    if (!found) {
      VANTREL_TRY(report_unsupported(g, "DATE_FORMAT has no directive for " + std::string(directive)));
      out += directive;
    }
    // Advances by the length actually cut out, which is never zero, so the loop ends even on a
    // shortened last directive. A '%%' is consumed as a pair, and its second sign cannot start a
    // new directive.
    i += directive.size();
  }
  return gen_ok();
}

// Reports each strftime directive whose letter is not in `known` (a dash
// flag, the unpadded form, counts as unknown): `what` has no form for it.
GenStatus report_directives_outside(Generator& g, std::string_view format, std::string_view known,
                                    std::string_view what) {
  // The index moves past the letter as it is read, so '%%d' counts as an escaped percent sign
  // followed by a plain d. `known` must therefore contain '%' where the target accepts '%%'. The
  // bound leaves a lone '%' at the end unreported.
  for (std::size_t i = 0; i + 1 < format.size(); ++i) {
    if (format[i] != '%') continue;
    const char c = format[++i];
    if (known.find(c) == std::string_view::npos)
      VANTREL_TRY(report_unsupported(g, std::string(what) + " has no directive %" + std::string(1, c)));
  }
  return gen_ok();
}

// Picks the function and the format notation by target, and the first matching test wins. Targets
// that match none get TIME_TO_STR with the stored format.
GenStatus generate_time_to_str(Generator& g, const ast::TimeToStr& t) {
  const std::string_view format = t.format;
  if (targets_any(g, {D::PostgreSQL, D::Redshift, D::Materialize, D::Oracle}))
    return write_format_call(g, "TO_CHAR", t.this_, convert_plain_format_to_pg(format));
  if (g.targets(D::Snowflake)) {
    // Snowflake's elements cover these directives only: its day and month
    // are always padded, and it has no names of months or days.
    if (has_percent(format)) VANTREL_TRY(report_directives_outside(g, format, "YymdHMSf%", "Snowflake's TO_CHAR"));
    // A format without '%' is taken to be in Snowflake's own elements already and is written as
    // stored.
    return write_format_call(g, "TO_CHAR", t.this_,
                             has_percent(format) ? strftime_to_snowflake_format(format) : std::string(format));
  }
  if (g.targets(D::Drill)) return write_format_call(g, "TO_CHAR", t.this_, strftime_to_pattern_letters(format, true));
  if (g.targets(D::Exasol)) return write_format_call(g, "TO_CHAR", t.this_, strftime_to_exasol_format(format));
  if (targets_any(g, {D::Hive, D::Spark, D::Databricks}))
    return write_format_call(g, "DATE_FORMAT", t.this_, strftime_to_pattern_letters(format, true));
  // This test has to stand before the next one, which writes the format untranslated. The
  // translated text is collected in a string first, so an unsupported directive is reported before
  // the call's name is written.
  if (targets_any(g, {D::Trino, D::Presto, D::Athena, D::Doris, D::StarRocks, D::MySQL}) && has_percent(format)) {
    std::string letters;
    VANTREL_TRY(write_date_format_directives(g, format, letters));
    return write_format_call(g, "DATE_FORMAT", t.this_, letters);
  }
  if (targets_any(g, {D::Trino, D::Presto, D::Athena, D::Doris, D::StarRocks}))
    return write_format_call(g, "DATE_FORMAT", t.this_, format);
  // SQLite's strftime takes the format first. It knows fewer directives
  // (no %y, %b or %p): another gives NULL there, which is reported.
  if (g.targets(D::SQLite)) {
    VANTREL_TRY(report_directives_outside(g, format, "dfHjJmMsSwWY%", "SQLite's STRFTIME"));
    return write_format_call(g, "STRFTIME", t.this_, format, true);
  }
  // FORMAT_DATE takes the format before the value, like SQLite's function above.
  if (g.targets(D::BigQuery)) return write_format_call(g, "FORMAT_DATE", t.this_, format, true);
  if (g.targets(D::DuckDB)) return write_format_call(g, "STRFTIME", t.this_, format);
  if (g.targets(D::ClickHouse)) {
    // ClickHouse names are case-sensitive.
    g.write("formatDateTime");
    // The name has already been written in its exact case, so the writer is given the NameWritten
    // tag and adds only the arguments.
    CallWriter call(g, "formatDateTime", CallWriter::NameWritten{});
    VANTREL_TRY(call.arg(t.this_));
    call.string_arg(as_strftime(format));
    return call.close();
  }
  if (tsql_family(g)) {
    CallWriter call(g, "FORMAT");
    VANTREL_TRY(call.arg(t.this_));
    // FORMAT reads .NET patterns, so the directives are converted; the culture follows as the
    // third argument.
    call.string_arg(dotnet_format(format));
    VANTREL_TRY(call.arg(t.culture));
    return call.close();
  }
  return write_format_call(g, "TIME_TO_STR", t.this_, format);
}

// Parses text into a timestamp with the target's function. generate_ts_or_ds_to_date reaches these
// forms too, by building a StrToTime node, so a change here also alters date conversions that
// carry a format.
GenStatus generate_str_to_time(Generator& g, const ast::StrToTime& s) {
  const std::string_view format = s.format;
  if (targets_any(g, {D::PostgreSQL, D::Redshift, D::Materialize, D::Oracle})) {
    const std::string converted =
        has_percent(format) ? convert_percent_format_to_pg(format) : convert_plain_format_to_pg(format);
    return write_format_call(g, "TO_TIMESTAMP", s.this_, converted);
  }
  if (targets_any(g, {D::MySQL, D::Trino, D::Presto, D::Athena})) {
    // DATE_FORMAT letters have their own forms for the unpadded day and month, and %T stands for
    // the full time. '%Y-%-m-%-d %H:%M:%S' becomes '%Y-%c-%e %T'.
    std::string converted = replace_all(replace_all(as_strftime(format), "%-d", "%e"), "%-m", "%c");
    converted = replace_all(std::move(converted), "%H:%M:%S", "%T");
    return write_format_call(g, g.targets(D::MySQL) ? "STR_TO_DATE" : "DATE_PARSE", s.this_, converted);
  }
  if (g.targets(D::BigQuery)) {
    // The two common groups are written in their short forms, so '%Y-%m-%d %H:%M:%S' becomes '%F
    // %T'. PARSE_TIMESTAMP takes the format first, hence the final argument of the call below.
    const std::string converted = replace_all(replace_all(as_strftime(format), "%Y-%m-%d", "%F"), "%H:%M:%S", "%T");
    return write_format_call(g, "PARSE_TIMESTAMP", s.this_, converted, true);
  }
  // STRPTIME reads percent directives, so a token format is converted to them first.
  if (g.targets(D::DuckDB)) return write_format_call(g, "STRPTIME", s.this_, as_strftime(format));
  if (g.targets(D::Snowflake)) return write_format_call(g, "TO_TIMESTAMP", s.this_, format);
  if (targets_any(g, {D::Spark, D::Databricks, D::Hive, D::Drill})) {
    const bool drill = g.targets(D::Drill);
    std::string pattern =
        has_percent(format) ? strftime_to_pattern_letters(format, drill) : token_format_to_pattern_letters(format);
    // A literal T of a pattern stands in quotes ('T'), doubled by the string
    // writer.
    if (drill) pattern = replace_all(std::move(pattern), "T", "'T'");
    // Spark, Databricks and Drill are finished here; what follows is for Hive alone.
    if (!g.targets(D::Hive)) return write_format_call(g, "TO_TIMESTAMP", s.this_, pattern);
    // These are the layouts that Hive's cast to TIMESTAMP reads without help, with padded or
    // unpadded fields. Both the converted pattern and the stored format are compared, so either
    // notation can lead to the short form.
    const bool plain = pattern == "yyyy-M-d" || pattern == "yyyy-MM-dd" || pattern == "yyyy-M-d H:m:s" ||
                       pattern == "yyyy-MM-dd HH:mm:ss" || format == "yyyy-MM-dd" || format == "yyyy-MM-dd HH:mm:ss";
    return write_cast_of(g, "TIMESTAMP", [&]() -> GenStatus {
      if (plain) return generate_subexpression(g, s.this_);
      // UNIX_TIMESTAMP parses the text with the pattern into seconds, and FROM_UNIXTIME writes
      // those in Hive's default layout, which the outer cast can read. The result is a TIMESTAMP
      // cast around FROM_UNIXTIME(UNIX_TIMESTAMP(x, 'pattern')).
      write_keyword(g, "FROM_UNIXTIME");
      g.write('(');
      VANTREL_TRY(write_format_call(g, "UNIX_TIMESTAMP", s.this_, pattern));
      g.write(')');
      return gen_ok();
    });
  }
  if (g.targets(D::Exasol)) return write_format_call(g, "TO_DATE", s.this_, strftime_to_exasol_format(format));
  if (tsql_family(g))
    return generate_tsql_convert_date(g, s.this_, std::string(format), "DATETIME2");
  return write_format_call(g, "STR_TO_TIME", s.this_, format);
}

// Parses text into a date. Unlike the timestamp form the format is optional here, so each branch
// has to cope with a missing one.
GenStatus generate_str_to_date(Generator& g, const ast::StrToDate& s) {
  const std::optional<std::string>& format = s.format;
  // Covers the targets that take the value first and the format second; without a format the call
  // has one argument. The lambda holds references to the node and the generator, so it must not
  // outlive this function.
  const auto call_with = [&](std::string_view name, const std::optional<std::string>& text) -> GenStatus {
    CallWriter call(g, name);
    VANTREL_TRY(call.arg(s.this_));
    if (text.has_value()) call.string_arg(*text);
    return call.close();
  };
  // Applies a notation converter only to a present format and passes an absent one on as absent,
  // so the converters never see a missing value.
  const auto converted = [&](auto convert) -> std::optional<std::string> {
    if (!format.has_value()) return std::nullopt;
    return convert(*format);
  };
  if (g.targets(D::PostgreSQL) || g.targets(D::Redshift))
    return call_with("TO_DATE", converted([](std::string_view f) { return convert_percent_format_to_pg(f); }));
  if (targets_any(g, {D::Hive, D::Spark, D::Databricks}))
    return call_with("TO_DATE", converted([](std::string_view f) { return strftime_to_pattern_letters(f, true); }));
  // PARSE_DATE takes the format first, which call_with cannot write, so the arguments are put in
  // order by hand.
  if (g.targets(D::BigQuery)) {
    CallWriter call(g, "PARSE_DATE");
    if (format.has_value()) call.string_arg(*format);
    VANTREL_TRY(call.arg(s.this_));
    return call.close();
  }
  // STRPTIME yields a timestamp, so the cast to DATE removes the time of day.
  if (g.targets(D::DuckDB)) return write_cast_of(g, "DATE", [&] { return call_with("STRPTIME", format); });
  // The format belongs to the type inside the cast and is not an argument: '%Y-%m-%d' gives CAST(x
  // AS DATE FORMAT 'YYYY-MM-DD'). Without a format the phrase is left out and a plain cast
  // remains.
  if (g.targets(D::Teradata)) {
    write_keyword(g, "CAST");
    g.write('(');
    VANTREL_TRY(generate_subexpression(g, s.this_));
    write_keyword(g, " AS DATE");
    if (format.has_value()) {
      write_keyword(g, " FORMAT ");
      write_string_literal(g, teradata_format(*format));
    }
    g.write(')');
    return gen_ok();
  }
  if (tsql_family(g)) return generate_tsql_convert_date(g, s.this_, format, "DATE");
  return call_with("STR_TO_DATE", format);
}

}  // namespace varilex

// ----------------------------------------------------------------------------
// Conversions and run-time values: TIMESTAMP (with the Exasol form),
// MAKE_INTERVAL, time-zone conversions, the current-time and schema-path
// values, DATETIME arithmetic, FORMAT phrases and the charset and decfloat
// conversions.

namespace varilex {

namespace {

using expr_detail::report_dropped;

}  // namespace

// Exasol gets TO_TIMESTAMP with the value alone and its zone is reported as dropped. The other
// targets get TIMESTAMP(value[, zone]).
GenStatus generate_timestamp_func(Generator& g, const ast::TimestampFunc& f) {
  if (g.targets(D::Exasol)) {
    VANTREL_TRY(report_dropped(g, "the time zone of TIMESTAMP for Exasol", f.zone.has_value()));
    write_keyword(g, "TO_TIMESTAMP");
    g.write('(');
    if (f.this_.has_value()) {
      // A null pointer means that the value is not a string literal; it is then written as an
      // ordinary expression.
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
  if (f.this_.has_value()) {
    VANTREL_TRY(generate_subexpression(g, *f.this_));
    // The zone is the second argument and is considered only once a value has been written, so the
    // comma never follows an empty first place.
    if (f.zone.has_value()) {
      g.write(", ");
      VANTREL_TRY(generate_subexpression(g, *f.zone));
    }
  }
  g.write(')');
  return gen_ok();
}

// Writes named arguments and leaves out the absent parts, so a day of 3 and an hour of 4 give
// MAKE_INTERVAL(days => 3, hours => 4).
GenStatus generate_make_interval(Generator& g, const ast::MakeInterval& m) {
  write_keyword(g, "MAKE_INTERVAL");
  g.write('(');
  // The order of the rows is the order of the output. Each row points at the node's own field, so
  // the node has to stay alive for the loop, and the labels mins and secs differ from the field
  // names minute and second.
  const std::pair<const std::optional<Expression>*, std::string_view> parts[] = {
      {&m.year, "years => "}, {&m.month, "months => "}, {&m.week, "weeks => "},  {&m.day, "days => "},
      {&m.hour, "hours => "}, {&m.minute, "mins => "},  {&m.second, "secs => "},
  };
  // A flag decides about the comma because the leading parts may be absent, so the position in the
  // table does not tell which part is written first.
  bool first = true;
  for (const auto& [part, label] : parts) {
    if (!part->has_value()) continue;
    if (!first) g.write(", ");
    first = false;
    g.write(label);
    VANTREL_TRY(generate_subexpression(g, **part));
  }
  g.write(')');
  return gen_ok();
}

// For a plain timestamp the first AT TIME ZONE reads the value as clock time in the given zone,
// and the second shows that instant as UTC clock time. Noon in a zone two hours ahead of UTC
// becomes 10:00. Without a zone only the operand is written.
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

GenStatus generate_utc_timestamp(Generator& g, const ast::UtcTimestamp&) {
  // ClickHouse gets the zone as an argument of CURRENT_TIMESTAMP in place of a separate UTC
  // function.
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
  // The call is written with empty parentheses here, and an argument is reported instead of being
  // left out silently.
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

GenStatus generate_datetime_trunc(Generator& g, const ast::DatetimeTrunc& f) {
  write_keyword(g, "DATETIME_TRUNC");
  g.write('(');
  VANTREL_TRY(generate_subexpression(g, f.this_));
  g.write(", ");
  // The unit is written as a bare word and not as a quoted string; the optional zone follows it as
  // the third argument.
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

// The phrase follows its operand in parentheses of its own, giving x (FORMAT 'f').
GenStatus generate_format_phrase(Generator& g, const ast::FormatPhrase& f) {
  VANTREL_TRY(generate_subexpression(g, f.this_));
  g.write(" (");
  write_keyword(g, "FORMAT ");
  write_string_literal(g, f.format);
  g.write(')');
  return gen_ok();
}

GenStatus generate_convert_to_charset(Generator& g, const ast::ConvertToCharset& f) {
  VANTREL_TRY(report_dropped(g, "the source character set of CONVERT", f.source.has_value()));
  write_keyword(g, "CONVERT");
  g.write('(');
  VANTREL_TRY(generate_subexpression(g, f.this_));
  // The target character set is joined with USING and not with a comma, as in CONVERT(x USING
  // utf8). Without one the call holds only the operand.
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
  // ClickHouse's function form takes the type as a second argument, CAST(x, type); the other
  // targets get CAST(x AS type).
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

// ----------------------------------------------------------------------------
// TO_FILE, DATE_BIN, DATETIME, DAYNAME, TO_CHAR, FLOAT64, the TO_ conversions,
// DATETIME_ADD and DATETIME_SUB, bare units, INTERVAL operands, UTC_TIME and
// LOCALTIME.

namespace varilex {

namespace {

// A number literal with exactly this text.
bool is_number_text(const std::optional<Expression>& e, std::string_view text) {
  // An absent expression, a non-literal and a literal that is not a number all give false. The
  // comparison is on the written text and not the value, so 38.0 does not match 38.
  if (!e.has_value()) return false;
  const auto* lit = e->get_if<ast::Literal>();
  const auto* num = lit != nullptr ? lit->get_if<ast::Literal::Number>() : nullptr;
  return num != nullptr && num->value == text;
}

}  // namespace

GenStatus generate_to_file(Generator& g, const ast::ToFile& f) {
  CallWriter call(g, "TO_FILE");
  VANTREL_TRY(call.arg(f.this_));
  VANTREL_TRY(call.arg(f.path));
  return call.close();
}

GenStatus generate_date_bin(Generator& g, const ast::DateBin& f) {
  CallWriter call(g, "DATE_BIN");
  VANTREL_TRY(call.arg(f.this_));
  VANTREL_TRY(call.arg(f.expression));
  VANTREL_TRY(call.arg(f.origin));
  if (f.unit.has_value() || f.zone.has_value())
    VANTREL_TRY(report_unsupported(g, "DATE_BIN: the unit and time zone arguments are not written"));
  return call.close();
}

GenStatus generate_datetime(Generator& g, const ast::Datetime& f) {
  CallWriter call(g, "DATETIME");
  VANTREL_TRY(call.arg(f.this_));
  VANTREL_TRY(call.arg(f.expression));
  return call.close();
}

GenStatus generate_dayname(Generator& g, const ast::Dayname& f) {
  return generate_single_argument_call(g, "DAYNAME", f.this_);
}

GenStatus generate_to_char(Generator& g, const ast::ToChar& f) {
  CallWriter call(g, "TO_CHAR");
  VANTREL_TRY(call.arg(f.this_));
  if (f.format.has_value()) call.string_arg(*f.format);
  VANTREL_TRY(call.arg(f.nlsparam));
  return call.close();
}

GenStatus generate_float64(Generator& g, const ast::Float64& f) {
  CallWriter call(g, "FLOAT64");
  VANTREL_TRY(call.arg(f.this_));
  VANTREL_TRY(call.arg(f.expression));
  return call.close();
}

GenStatus generate_to_double(Generator& g, const ast::ToDouble& f) {
  // It is the presence of `safe`, not a value in it, that selects the forms giving NULL instead of
  // an error. The two special forms below have no place for a format, so a conversion that carries
  // one goes on to the general call.
  if (f.safe.has_value() && !f.format.has_value()) {
    if (g.targets(D::ClickHouse)) {
      // ClickHouse names are case-sensitive.
      g.write("toFloat64OrNull(");
      VANTREL_TRY(generate_subexpression(g, f.this_));
      g.write(')');
      return gen_ok();
    }
    if (g.targets(D::DuckDB)) {
      write_keyword(g, "TRY_CAST");
      g.write('(');
      VANTREL_TRY(generate_subexpression(g, f.this_));
      write_keyword(g, " AS DOUBLE");
      g.write(')');
      return gen_ok();
    }
  }
  // The remaining cases differ only in the name: TRY_TO_DOUBLE when `safe` is present, TO_DOUBLE
  // otherwise.
  CallWriter call(g, f.safe.has_value() ? "TRY_TO_DOUBLE" : "TO_DOUBLE");
  VANTREL_TRY(call.arg(f.this_));
  if (f.format.has_value()) call.string_arg(*f.format);
  return call.close();
}

GenStatus generate_to_number(Generator& g, const ast::ToNumber& f) {
  CallWriter call(g, f.safe.has_value() ? "TRY_TO_NUMBER" : "TO_NUMBER");
  VANTREL_TRY(call.arg(f.this_));
  // Snowflake's default precision and scale need not be written.
  const bool defaults = g.targets(D::Snowflake) && !f.format.has_value() && !f.nlsparam.has_value() &&
                        is_number_text(f.precision, "38") && (!f.scale.has_value() || is_number_text(f.scale, "0"));
  // On Snowflake both TO_NUMBER(x, 38, 0) and TO_NUMBER(x, 38) shrink to TO_NUMBER(x), while a
  // precision of 10 with scale 2 is written out. A format or an nlsparam rules the short form out,
  // because neither may be lost.
  if (defaults) return call.close();
  VANTREL_TRY(call.optional_args({&f.format, &f.nlsparam, &f.precision, &f.scale}));
  return call.close();
}

GenStatus generate_to_boolean(Generator& g, const ast::ToBoolean& f) {
  return generate_single_argument_call(g, "TO_BOOLEAN", f.this_);
}

GenStatus generate_to_decfloat(Generator& g, const ast::ToDecfloat& f) {
  CallWriter call(g, "TO_DECFLOAT");
  VANTREL_TRY(call.arg(f.this_));
  if (f.format.has_value()) call.string_arg(*f.format);
  return call.close();
}

// Addition and subtraction share one helper and differ only in the function name, so a change to
// the helper affects both.
GenStatus generate_datetime_add(Generator& g, const ast::DatetimeAdd& f) {
  return write_unit_arithmetic(g, "DATETIME_ADD", f);
}
GenStatus generate_datetime_sub(Generator& g, const ast::DatetimeSub& f) {
  return write_unit_arithmetic(g, "DATETIME_SUB", f);
}

GenStatus generate_time_unit(Generator& g, const ast::TimeUnit& u) {
  // An absent unit writes nothing and is not an error.
  if (u.unit.has_value()) write_stored_keyword(g, *u.unit);
  return gen_ok();
}

GenStatus generate_interval_op(Generator& g, const ast::IntervalOp& i) {
  write_keyword(g, "INTERVAL ");
  VANTREL_TRY(generate_subexpression(g, i.expression));
  if (i.unit.has_value()) {
    g.write(' ');
    // The unit keeps the spelling it was stored with.
    if (is_word(*i.unit)) {
      g.write(*i.unit);
    } else {
      // A unit that is not a single word would not read as one unit when bare, so it is written as
      // a string literal.
      write_string_literal(g, *i.unit);
    }
  }
  return gen_ok();
}

GenStatus generate_utc_time(Generator& g, const ast::UtcTime& u) {
  write_keyword(g, "UTC_TIME");
  // Only the bare name is ever written; a precision is passed to the unsupported-feature report,
  // whose status becomes the result.
  if (u.this_.has_value()) return report_unsupported(g, "UTC_TIME: the precision argument is not written");
  return gen_ok();
}

GenStatus generate_localtime(Generator& g, const ast::Localtime& l) {
  write_keyword(g, "LOCALTIME");
  // Without an argument the name stands alone, with no empty parentheses after it.
  if (!l.this_.has_value()) return gen_ok();
  g.write('(');
  VANTREL_TRY(generate_subexpression(g, *l.this_));
  g.write(')');
  return gen_ok();
}

}  // namespace varilex

// ----------------------------------------------------------------------------
// CURRENT_TIMESTAMP and SYSDATE, UNIX_TIMESTAMP, FROM_UNIXTIME,
// TO_TIMESTAMP, MAKE_TIMESTAMP and TRUNCATE.

namespace varilex {

namespace {

// The targets that write CURRENT_TIMESTAMP as a call.
bool current_timestamp_with_parens(const Generator& g) {
  // Consulted only when no precision is given, since a precision brings its own parentheses. A
  // dialect that is not listed gets the bare keyword.
  switch (g.dialect()) {
    case D::MySQL:
    case D::BigQuery:
    case D::Snowflake:
    case D::Hive:
    case D::Spark:
    case D::ClickHouse:
    case D::Databricks:
    case D::SingleStore:
    case D::TiDB:
    case D::Exasol:
      return true;
    default:
      return false;
  }
}

}  // namespace

GenStatus generate_current_timestamp(Generator& g, const ast::CurrentTimestamp& c) {
  // The SYSDATE spelling is kept only for targets handled here: bare for Oracle and Redshift, and
  // as a call for Snowflake. With other targets the flag has no effect and CURRENT_TIMESTAMP is
  // written.
  if (c.sysdate && (g.targets(D::Oracle) || g.targets(D::Redshift))) {
    write_keyword(g, "SYSDATE");
    return gen_ok();
  }
  if (c.sysdate && g.targets(D::Snowflake)) {
    write_keyword(g, "SYSDATE");
    g.write("()");
    return gen_ok();
  }
  write_keyword(g, "CURRENT_TIMESTAMP");
  // A precision of 3 gives CURRENT_TIMESTAMP(3). Without one, MySQL gets CURRENT_TIMESTAMP() and
  // PostgreSQL gets CURRENT_TIMESTAMP.
  if (c.precision.has_value()) {
    g.write('(');
    g.write(std::to_string(*c.precision));
    g.write(')');
  } else if (current_timestamp_with_parens(g)) {
    g.write("()");
  }
  return gen_ok();
}

GenStatus generate_unix_timestamp(Generator& g, const ast::UnixTimestampFunc& f) {
  write_keyword(g, "UNIX_TIMESTAMP");
  g.write('(');
  if (f.this_.has_value()) {
    VANTREL_TRY(generate_subexpression(g, *f.this_));
    // The format here is an expression and not stored text, so it is generated like the value and
    // passes through no notation converter.
    if (f.format.has_value()) {
      g.write(", ");
      VANTREL_TRY(generate_subexpression(g, *f.format));
    }
  } else {
    VANTREL_TRY(expr_detail::report_dropped(g, "a format of UNIX_TIMESTAMP without a value", f.format.has_value()));
    // The three Hive-family targets get the current time spelled out, as
    // UNIX_TIMESTAMP(CURRENT_TIMESTAMP()). The others keep the empty call UNIX_TIMESTAMP().
    if (g.targets(D::Hive) || g.targets(D::Spark) || g.targets(D::Databricks)) {
      write_keyword(g, "CURRENT_TIMESTAMP");
      g.write("()");
    }
  }
  g.write(')');
  return gen_ok();
}

GenStatus generate_from_unixtime(Generator& g, const ast::FromUnixtimeFunc& f) {
  return generate_call(g, "FROM_UNIXTIME", {&f.this_, opt(f.format)});
}

GenStatus generate_to_timestamp(Generator& g, const ast::ToTimestampFunc& f) {
  return generate_call(g, "TO_TIMESTAMP", {&f.this_, opt(f.format)});
}

GenStatus generate_make_timestamp(Generator& g, const ast::MakeTimestampFunc& f) {
  // The arguments are positional, from year down to second, so their order must not change; the
  // optional zone comes last, where leaving it out shifts nothing.
  return generate_call(g, "MAKE_TIMESTAMP",
                       {&f.year, &f.month, &f.day, &f.hour, &f.minute, &f.second, opt(f.timezone)});
}

GenStatus generate_truncate_function(Generator& g, const ast::TruncateFunc& f) {
  return generate_call(g, "TRUNCATE", {&f.this_, opt(f.decimals)});
}

}  // namespace varilex

// ----------------------------------------------------------------------------
// Unary date functions held in the generic function records: TIME_STR_TO_DATE
// and the Unix-time conversion of a timestamp.

namespace varilex {

namespace {

}  // namespace

GenStatus generate_time_str_to_date(Generator& g, const ast::UnaryFunc& f) {
  // Only Hive gets a function of its own here; the other targets receive the generic name.
  return generate_single_argument_call(g, g.targets(D::Hive) ? "TO_DATE" : "TIME_STR_TO_DATE", f.this_);
}

GenStatus generate_time_to_unix(Generator& g, const ast::UnaryFunc& f) {
  // The generic name holds unless a case below replaces it. Each of these functions takes the
  // timestamp as its single argument, so the name is all that varies between targets.
  std::string_view name = "TIME_TO_UNIX";
  switch (g.dialect()) {
    case D::Hive:
    case D::Spark:
    case D::Databricks:
    case D::Doris:
    case D::StarRocks:
    case D::Drill:
      name = "UNIX_TIMESTAMP";
      break;
    case D::Trino:
    case D::Presto:
      name = "TO_UNIXTIME";
      break;
    case D::DuckDB:
      name = "EPOCH";
      break;
    default:
      break;
  }
  return generate_single_argument_call(g, name, f.this_);
}

}  // namespace varilex
