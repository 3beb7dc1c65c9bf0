// Date-format notations: strftime directives to template patterns, pattern
// letters and Exasol elements, and template tokens back to strftime.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace varilex {

// strftime to PostgreSQL/Oracle templates for parsing (no TM modifiers).
std::string convert_percent_format_to_pg(std::string_view format);
// strftime to PostgreSQL/Oracle templates for formatting (TM on names).
std::string convert_plain_format_to_pg(std::string_view format);
// strftime to pattern letters (yyyy-MM-dd); `padded` writes two letters for
// hours, minutes, seconds, day and month.
std::string strftime_to_pattern_letters(std::string_view format, bool padded);
std::string strftime_to_exasol_format(std::string_view format);
// Template tokens (yyyy-mm-DD hh24:mi:ss) to strftime directives.
std::string token_format_to_strftime(std::string_view format);
// Template tokens to pattern letters (yyyy-M-d H:m:s).
std::string token_format_to_pattern_letters(std::string_view format);
// strftime to Snowflake elements (yyyy-mm-DD hh24:mi:ss).
std::string strftime_to_snowflake_format(std::string_view format);

// The unread rest of a format; moves forward by whole characters only.
struct FormatCursor {
  std::string_view rest;
};
// Steps over `token` when the rest starts with it (ASCII case ignored when
// asked); an empty token never matches.
bool format_cursor_eat(FormatCursor& cursor, std::string_view token, bool ignore_case);
// The next character (one code point) and moves past it; nothing at the end.
std::optional<char32_t> format_cursor_next_char(FormatCursor& cursor);
// The bytes of the next character (one code point, or the first byte of a
// malformed sequence) and moves past them; empty at the end.
std::string_view format_cursor_take_char(FormatCursor& cursor);

}  // namespace varilex

namespace varilex {

// The format notations other dialects' formatting and parsing functions take,
// read back into strftime directives for a target that takes those.
enum class ForeignFormat {
  // PostgreSQL and Redshift templates (YYYY-MM-DD HH24:MI:SS); FM drops
  // the padding of the element after it.
  Template,
  // Oracle's templates: the same elements, but FM switches the padding off
  // (and a second FM back on) for the rest of the format.
  OracleTemplate,
  // Snowflake elements (YYYY-MM-DD HH24:MI:SS.FF3, any case).
  SnowflakeElements,
  // Java pattern letters of Spark and Hive (yyyy-MM-dd HH:mm:ss, 'quoted').
  PatternLetters,
  // Hive's, by the older Java rules: S counts milliseconds, so SSSSSS is
  // the milliseconds padded to six digits.
  HivePatternLetters,
  // MySQL's % specifiers (%Y-%m-%d %H:%i:%s).
  MysqlPercent,
  // BigQuery's % elements (%F %T, %Y%m%d).
  BigQueryPercent,
  // .NET custom date formats of T-SQL's FORMAT (yyyy-MM-dd HH:mm:ss.fff).
  DotnetLetters,
};

// A foreign format in strftime directives, or the first piece of it that has
// no strftime equivalent with the same output.
struct StrftimeConversion {
  std::optional<std::string> format;
  std::string unconvertible;
  // Whether the format has fields of a date, of a time of day.
  bool date_fields = false;
  bool time_fields = false;
  // Whether its directives read a day of the month, a month (by number or
  // name), a year. A day of the year and an ISO week-based year count for
  // none of them: a parse does not derive the day, the month or the year
  // from them.
  bool reads_day = false;
  bool reads_month = false;
  bool reads_year = false;
};

// `parsing`: the format reads text rather than writes it, so letter case and
// padding of names no longer matter.
StrftimeConversion foreign_format_to_strftime(std::string_view format, ForeignFormat notation, bool parsing);

}  // namespace varilex
