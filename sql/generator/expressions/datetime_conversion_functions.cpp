// Writers of the kinds described in
// sql/ast/nodes/datetime_conversion_functions.toml that the generator core
// leaves to the node writers: WEEK, MONTHNAME, and the formatting of times
// to text and the parsing of text to times, each with the target's function
// and format notation.
#include <string>

#include "sql/ast/records.h"
#include "sql/generator/call_writer.h"
#include "sql/generator/calls.h"
#include "sql/generator/date_formats.h"
#include "sql/generator/expressions/expressions.h"
#include "sql/generator/expressions/routines.h"
#include "sql/generator/expressions/writer_support.h"
#include "sql/generator/generated/writers.h"
#include "sql/generator/output.h"
#include "sql/generator/strings.h"

namespace varilex {

namespace {

using D = DialectType;


// Writes the conversions between times and text, choosing function name, argument order and format
// notation by target. A stored format is either in strftime notation, recognised by a percent
// sign, or in token notation; has_percent tells them apart, and helpers convert to what the target
// reads. In the writers the target tests run from top to bottom and the first match returns, with
// a general name such as STR_TO_TIME as the last resort. Calls are mostly put together by
// write_format_call or a CallWriter, which quotes the format as a string argument.
bool has_percent(std::string_view format) { return format.find('%') != std::string_view::npos; }

// Every occurrence of `from` replaced by `to`, left to right.
std::string replace_all(std::string text, std::string_view from, std::string_view to) {
  std::size_t at = 0;
  while ((at = text.find(from, at)) != std::string::npos) {
    text.replace(at, from.size(), to);
    // Stepping past the inserted text keeps it from being searched again; replacing "T" by "'T'"
    // would otherwise never end. For the same reason `from` must not be empty, since an empty text
    // is found at every position.
    at += to.size();
  }
  return text;
}

// One table entry: the strftime letter after the percent sign and the text that takes the place of
// both.
struct Directive {
  char letter;
  const char* text;
};

// strftime directives to another notation, one character at a time: "%"
// and a letter of the table become its text, "%-" and a letter of the
// unpadded table likewise; any other "%" stays and scanning goes on after it.
std::string convert_directives(std::string_view format, std::initializer_list<Directive> table,
                               std::initializer_list<Directive> unpadded) {
  // Returns null for a letter not in the table, which the loop takes as "leave this directive
  // alone". The tables are a few entries long, so a linear search will do.
  const auto find = [](std::initializer_list<Directive> t, char c) -> const char* {
    for (const auto& d : t)
      if (d.letter == c) return d.text;
    return nullptr;
  };
  std::string out;
  for (std::size_t i = 0; i < format.size(); ++i) {
    // Ordinary characters are copied, and so is a percent sign at the very end, which has no
    // letter to look up.
    if (format[i] != '%' || i + 1 >= format.size()) {
      out.push_back(format[i]);
      continue;
    }
    // Tried before the padded table because the character after the percent sign is a dash here,
    // not a letter. If the unpadded table has no entry, the code falls through and the percent
    // sign is kept.
    if (format[i + 1] == '-' && i + 2 < format.size()) {
      if (const char* text = find(unpadded, format[i + 2])) {
        out += text;
        // Together with the loop's own step this passes the percent sign, the dash and the letter.
        i += 2;
        continue;
      }
    }
    if (const char* text = find(table, format[i + 1])) {
      out += text;
      ++i;
      continue;
    }
    // Only the percent sign is copied; the next round copies what follows. With the .NET table "%Y
    // %q" becomes "yyyy %q".
    out.push_back('%');
  }
  return out;
}

// Case matters in .NET formats: MM is the month and mm the minute, HH the 24-hour and hh the
// 12-hour clock. "%d/%m/%Y %-H:%M" becomes "dd/MM/yyyy H:mm".
std::string dotnet_format(std::string_view format) {
  return convert_directives(format,
                            {{'A', "dddd"}, {'a', "ddd"}, {'B', "MMMM"}, {'b', "MMM"}, {'H', "HH"}, {'d', "dd"},
                             {'I', "hh"}, {'f', "ffffff"}, {'M', "mm"}, {'j', "DDD"}, {'S', "ss"}, {'m', "MM"},
                             {'Y', "yyyy"}, {'y', "yy"}},
                            {{'H', "H"}, {'M', "m"}, {'S', "s"}, {'d', "d"}, {'m', "M"}});
}

// Minutes are MI here, which keeps them apart from the month MM, so "%Y-%m-%d %H:%M" becomes
// "YYYY-MM-DD HH:MI". The unpadded table is empty, so "%-d" comes out unchanged.
std::string teradata_format(std::string_view format) {
  return convert_directives(format,
                            {{'A', "EEEE"}, {'a', "EEE"}, {'B', "MMMM"}, {'b', "MMM"}, {'H', "HH"}, {'d', "DD"},
                             {'M', "MI"}, {'f', "SSSSSS"}, {'S', "SS"}, {'j', "DDD"}, {'Y', "YYYY"}, {'m', "MM"},
                             {'y', "YY"}},
                            {});
}

// The format in strftime notation whatever notation it was stored in.
std::string as_strftime(std::string_view format) {
  // The test is for a single percent sign anywhere, so a format of literal text alone is also
  // taken as token notation.
  return has_percent(format) ? std::string(format) : token_format_to_strftime(format);
}

// NAME(value, 'format') or NAME('format', value): the format is stored
// text, written through the string writer.
GenStatus write_format_call(Generator& g, std::string_view name, const Expression& value, std::string_view format,
                            bool format_first = false) {
  // The format is a view, often onto a temporary string made in the caller's argument list. That
  // string lives until this call returns, which is enough because the call is completed here.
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

// The value is an expression and the format plain text owned by the node, so converting the format
// never touches the value. The culture is written for T-SQL and Fabric alone; the other branches
// do not read it.
GenStatus generate_time_to_str(Generator& g, const ast::TimeToStr& t) {
  const std::string_view format = t.format;
  if (targets_any(g, {D::PostgreSQL, D::Redshift, D::Materialize, D::Oracle}))
    return write_format_call(g, "TO_CHAR", t.this_, convert_plain_format_to_pg(format));
  // Just a format in strftime notation is converted; one without a percent sign is passed on as
  // stored.
  if (g.targets(D::Snowflake)) {
    return write_format_call(g, "TO_CHAR", t.this_,
                             has_percent(format) ? strftime_to_snowflake_format(format) : std::string(format));
  }
  if (g.targets(D::Drill)) return write_format_call(g, "TO_CHAR", t.this_, strftime_to_pattern_letters(format, true));
  if (g.targets(D::Exasol)) return write_format_call(g, "TO_CHAR", t.this_, strftime_to_exasol_format(format));
  if (targets_any(g, {D::Hive, D::Spark, D::Databricks}))
    return write_format_call(g, "DATE_FORMAT", t.this_, strftime_to_pattern_letters(format, true));
  if (targets_any(g, {D::Trino, D::Presto, D::Athena, D::Doris, D::StarRocks}))
    return write_format_call(g, "DATE_FORMAT", t.this_, format);
  // BigQuery takes the format first, as in FORMAT_DATE('%Y', x), hence the final true.
  if (g.targets(D::BigQuery)) return write_format_call(g, "FORMAT_DATE", t.this_, format, true);
  if (g.targets(D::DuckDB)) return write_format_call(g, "STRFTIME", t.this_, format);
  if (g.targets(D::ClickHouse)) {
    // ClickHouse names are case-sensitive.
    g.write("formatDateTime");
    // The name has just been written with its exact spelling, and the NameWritten tag tells the
    // call writer not to write it again.
    CallWriter call(g, "formatDateTime", CallWriter::NameWritten{});
    VANTREL_TRY(call.arg(t.this_));
    call.string_arg(as_strftime(format));
    return call.close();
  }
  if (g.targets(D::TSQL) || g.targets(D::Fabric)) {
    CallWriter call(g, "FORMAT");
    VANTREL_TRY(call.arg(t.this_));
    call.string_arg(dotnet_format(format));
    VANTREL_TRY(call.arg(t.culture));
    return call.close();
  }
  return write_format_call(g, "TIME_TO_STR", t.this_, format);
}

GenStatus generate_str_to_time(Generator& g, const ast::StrToTime& s) {
  const std::string_view format = s.format;
  if (targets_any(g, {D::PostgreSQL, D::Redshift, D::Materialize, D::Oracle})) {
    // Both notations lead to PostgreSQL's format, through different converters, so the choice has
    // to be made on the stored format before anything is changed.
    const std::string converted =
        has_percent(format) ? convert_percent_format_to_pg(format) : convert_plain_format_to_pg(format);
    return write_format_call(g, "TO_TIMESTAMP", s.this_, converted);
  }
  if (targets_any(g, {D::MySQL, D::Trino, D::Presto, D::Athena})) {
    // Unpadded day and month have letters of their own in MySQL's notation, and the full time has
    // a short form: "%Y-%-m-%-d %H:%M:%S" becomes "%Y-%c-%e %T".
    std::string converted = replace_all(replace_all(as_strftime(format), "%-d", "%e"), "%-m", "%c");
    converted = replace_all(std::move(converted), "%H:%M:%S", "%T");
    return write_format_call(g, g.targets(D::MySQL) ? "STR_TO_DATE" : "DATE_PARSE", s.this_, converted);
  }
  if (g.targets(D::BigQuery)) {
    // Shortens the common date and time groups, so "%Y-%m-%d %H:%M:%S" becomes "%F %T". Formats
    // that contain neither group are unchanged by this step.
    const std::string converted = replace_all(replace_all(as_strftime(format), "%Y-%m-%d", "%F"), "%H:%M:%S", "%T");
    return write_format_call(g, "PARSE_TIMESTAMP", s.this_, converted, true);
  }
  if (g.targets(D::DuckDB)) return write_format_call(g, "STRPTIME", s.this_, as_strftime(format));
  if (g.targets(D::Snowflake)) return write_format_call(g, "TO_TIMESTAMP", s.this_, format);
  if (targets_any(g, {D::Spark, D::Databricks, D::Hive, D::Drill})) {
    // The flag does two things: it is passed to the strftime converter, where the other writers of
    // this file pass true for every target, and it turns on the quoting of a literal T.
    const bool drill = g.targets(D::Drill);
    std::string pattern =
        has_percent(format) ? strftime_to_pattern_letters(format, drill) : token_format_to_pattern_letters(format);
    // A literal T of a pattern stands in quotes ('T'), doubled by the string
    // writer.
    if (drill) pattern = replace_all(std::move(pattern), "T", "'T'");
    // The remaining lines are for Hive alone, which gets a cast to TIMESTAMP in place of a
    // TO_TIMESTAMP call.
    if (!g.targets(D::Hive)) return write_format_call(g, "TO_TIMESTAMP", s.this_, pattern);
    // For these date and date-time layouts the text can be cast directly. The stored format is
    // compared as well as the pattern, so a format already in this notation is recognised whatever
    // the conversion made of it.
    const bool plain = pattern == "yyyy-M-d" || pattern == "yyyy-MM-dd" || pattern == "yyyy-M-d H:m:s" ||
                       pattern == "yyyy-MM-dd HH:mm:ss" || format == "yyyy-MM-dd" || format == "yyyy-MM-dd HH:mm:ss";
    write_keyword(g, "CAST");
    g.write('(');
    if (plain) {
      VANTREL_TRY(generate_subexpression(g, s.this_));
    } else {
      // Other layouts take a detour: UNIX_TIMESTAMP parses the text by the pattern into seconds,
      // and FROM_UNIXTIME turns these into Hive's standard timestamp text, which the cast accepts.
      // The result is CAST(FROM_UNIXTIME(UNIX_TIMESTAMP(x, 'pattern')) AS TIMESTAMP).
      write_keyword(g, "FROM_UNIXTIME");
      g.write('(');
      VANTREL_TRY(write_format_call(g, "UNIX_TIMESTAMP", s.this_, pattern));
      g.write(')');
    }
    g.write(' ');
    write_keyword(g, "AS TIMESTAMP");
    g.write(')');
    return gen_ok();
  }
  if (g.targets(D::Exasol)) return write_format_call(g, "TO_DATE", s.this_, strftime_to_exasol_format(format));
  if (g.targets(D::TSQL) || g.targets(D::Fabric))
    return generate_tsql_convert_date(g, s.this_, std::string(format), "DATETIME2");
  return write_format_call(g, "STR_TO_TIME", s.this_, format);
}

// Unlike in generate_str_to_time the format may be absent here, and the branches handle that: the
// call or cast is then written without a format argument.
GenStatus generate_str_to_date(Generator& g, const ast::StrToDate& s) {
  const std::optional<std::string>& format = s.format;
  // Value first, then the format if there is one. BigQuery needs the opposite order and so builds
  // its own call below.
  const auto call_with = [&](std::string_view name, const std::optional<std::string>& text) -> GenStatus {
    CallWriter call(g, name);
    VANTREL_TRY(call.arg(s.this_));
    if (text.has_value()) call.string_arg(*text);
    return call.close();
  };
  // Runs the converter only when a format exists; an absent one stays absent, so call_with leaves
  // out the argument instead of writing an empty string.
  const auto converted = [&](auto convert) -> std::optional<std::string> {
    if (!format.has_value()) return std::nullopt;
    return convert(*format);
  };
  if (g.targets(D::PostgreSQL) || g.targets(D::Redshift))
    return call_with("TO_DATE", converted([](std::string_view f) { return convert_percent_format_to_pg(f); }));
  if (targets_any(g, {D::Hive, D::Spark, D::Databricks}))
    return call_with("TO_DATE", converted([](std::string_view f) { return strftime_to_pattern_letters(f, true); }));
  if (g.targets(D::BigQuery)) {
    CallWriter call(g, "PARSE_DATE");
    if (format.has_value()) call.string_arg(*format);
    VANTREL_TRY(call.arg(s.this_));
    return call.close();
  }
  // STRPTIME gives a timestamp in DuckDB, so the cast around it is what makes the result a date:
  // CAST(STRPTIME(x, '%Y-%m-%d') AS DATE).
  if (g.targets(D::DuckDB)) {
    write_keyword(g, "CAST");
    g.write('(');
    VANTREL_TRY(call_with("STRPTIME", format));
    g.write(' ');
    write_keyword(g, "AS DATE");
    g.write(')');
    return gen_ok();
  }
  // Teradata has the format inside the cast: "%Y-%m-%d" gives CAST(x AS DATE FORMAT 'YYYY-MM-DD'),
  // and without a format it is a plain CAST(x AS DATE).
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
  // Uses the same helper as generate_str_to_time, which asks for DATETIME2 where this asks for
  // DATE.
  if (g.targets(D::TSQL) || g.targets(D::Fabric)) return generate_tsql_convert_date(g, s.this_, format, "DATE");
  return call_with("STR_TO_DATE", format);
}

}  // namespace varilex
