// Date-format notations, one table per converter.
#include <gtest/gtest.h>

#include "sql/generator/functions/dates/formats.h"

namespace varilex {
namespace {

struct Row {
  const char* in;
  const char* out;
};

TEST(GeneratorDateFormats, PercentToTemplates) {
  const Row rows[] = {
      {"%Y-%m-%d %H:%M:%S", "YYYY-MM-DD HH24:MI:SS"}, {"%-d/%-m/%Y", "FMDD/FMMM/YYYY"},
      {"%A, %d %B", "Day, DD Month"},                 {"%p", "%p"},
      {"%-x", "%-x"},                                 {"100%", "100%"},
      {"%%Y", "%YYYY"},                               {"\xc3\xa9%\xc3\xa9", "\xc3\xa9%\xc3\xa9"},
  };
  for (const auto& r : rows) EXPECT_EQ(convert_percent_format_to_pg(r.in), r.out) << r.in;
}

TEST(GeneratorDateFormats, PlainToTemplates) {
  const Row rows[] = {
      {"%A %I:%M %Z", "TMDay HH12:MI TZ"}, {"%u %z", "D OF"}, {"%%Y", "%%Y"},
      {"YYYY-MM-DD", "YYYY-MM-DD"},        {"x%-", "x%-"},    {"%Q", "%Q"},
  };
  for (const auto& r : rows) EXPECT_EQ(convert_plain_format_to_pg(r.in), r.out) << r.in;
}

TEST(GeneratorDateFormats, PatternLettersAndExasol) {
  EXPECT_EQ(strftime_to_pattern_letters("%Y-%m-%d %H:%M:%S", false), "yyyy-M-d H:m:s");
  EXPECT_EQ(strftime_to_pattern_letters("%Y-%m-%d %H:%M:%S", true), "yyyy-MM-dd HH:mm:ss");
  EXPECT_EQ(strftime_to_pattern_letters("%-I %I %f", true), "h %I SSSSSS");
  EXPECT_EQ(strftime_to_pattern_letters("\\'%dT", true), "\\''ddT");
  const Row rows[] = {{"%d.%m.%Y", "DD.MM.YYYY"}, {"%I", "H12"}, {"%W %U", "UW UW"}, {"%-d", "%-d"}};
  for (const auto& r : rows) EXPECT_EQ(strftime_to_exasol_format(r.in), r.out) << r.in;
}

TEST(GeneratorDateFormats, TokensToStrftime) {
  const Row rows[] = {
      {"yyyy-mm-DD hh24:mi:ss", "%Y-%m-%d %H:%M:%S"},
      {"yyyy-mm-dd", "%Y-%m-dd"},
      {"YYYY-MM-DD", "YYYY-MM-%d"},
      {"hh12:mi am", "%I:%M %p"},
      {"ss.ff6", "%S.%f"},
      {"dy, DD mon yyyy", "%a, %d %b %Y"},
      {"mmmm", "%B"},
      {"yyy", "%yy"},
      {"", ""},
      {"\xe6\xbc\xa2", "\xe6\xbc\xa2"},
  };
  for (const auto& r : rows) EXPECT_EQ(token_format_to_strftime(r.in), r.out) << r.in;
  FormatCursor c{"hh24:mi"};
  EXPECT_FALSE(format_cursor_eat(c, "HH24", false));
  EXPECT_FALSE(format_cursor_eat(c, "", true));
  EXPECT_TRUE(format_cursor_eat(c, "HH24", true));
  EXPECT_EQ(c.rest, ":mi");
}

// A character is taken whole: one byte of ASCII, every byte of a longer code
// point, one byte of a malformed sequence; nothing at the end.
TEST(GeneratorDateFormats, CursorTakesWholeCharacters) {
  struct Case {
    std::string_view in;
    std::string_view taken;
    std::string_view rest;
  };
  const Case cases[] = {
      {"a%", "a", "%"},
      {"\xc3\xa9x", "\xc3\xa9", "x"},
      {"\xe6\xbc\xa2", "\xe6\xbc\xa2", ""},
      {"\x80x", "\x80", "x"},
      {"\xe6\xbc", "\xe6", "\xbc"},
      {"", "", ""},
  };
  for (const Case& k : cases) {
    FormatCursor c{k.in};
    EXPECT_EQ(format_cursor_take_char(c), k.taken) << k.in;
    EXPECT_EQ(c.rest, k.rest) << k.in;
  }
}

TEST(GeneratorDateFormats, StrftimeToSnowflake) {
  const Row rows[] = {
      {"%Y-%m-%d %H:%M:%S", "yyyy-mm-DD hh24:mi:ss"},
      {"%-d/%-m/%Y", "dd/mm/yyyy"},
      {"%y.%f", "yy.ff"},
      {"%j", "%j"},
      {"%%", "%%"},
      {"100%", "100%"},
      {"%-x", "%-x"},
      {"%-", "%-"},
      {"", ""},
  };
  for (const auto& r : rows) EXPECT_EQ(strftime_to_snowflake_format(r.in), r.out) << r.in;
}

TEST(GeneratorDateFormats, TokensToPatternLetters) {
  const Row rows[] = {
      {"yyyy-mm-DD hh24:mi:ss", "yyyy-M-d H:m:s"},
      {"yyyy-mm-dd", "yyyy-M-dd"},
      {"mon dd, yyyy hh12:mi am", "MMM dd, yyyy h:m a"},
      {"ss.ff6", "s.SSS"},
      {"ff", "SSS"},
      {"dy", "EEE"},
      {"mmmm tz hh pm", "MMMM z HH a"},
      {"HH24:MI:SS", "HH24:MI:SS"},
      {"", ""},
  };
  for (const auto& r : rows) EXPECT_EQ(token_format_to_pattern_letters(r.in), r.out) << r.in;
}

// Other dialects' notations read into strftime: a piece with no directive of
// the same output is named, never approximated.
TEST(GeneratorDateFormats, ForeignFormatsToStrftime) {
  using F = ForeignFormat;
  struct ForeignRow {
    F notation;
    bool parsing;
    const char* in;
    const char* out;  // nullptr: not converted
    const char* unconvertible;
  };
  const ForeignRow rows[] = {
      // Templates: numeric fields in any case, FM drops leading zeros.
      {F::Template, false, "YYYY-MM-DD HH24:MI:SS", "%Y-%m-%d %H:%M:%S", ""},
      {F::Template, false, "yyyy-mm-dd hh24:mi:ss", "%Y-%m-%d %H:%M:%S", ""},
      {F::Template, false, "FMDD/FMMM/YY HH12:MI AM", "%-d/%-m/%y %I:%M %p", ""},
      {F::Template, false, "HH:MI:SS.MS US", "%I:%M:%S.%g %f", ""},
      {F::Template, false, "DDD IW ID IYYY", "%j %V %u %G", ""},
      // Names are written in the template's case; Month and Day pad to nine
      // characters unless FM is given.
      {F::Template, false, "Dy, DD Mon YYYY", "%a, %d %b %Y", ""},
      {F::Template, false, "FMDay FMMonth", "%A %B", ""},
      {F::Template, false, "Month", nullptr, "Month"},
      {F::Template, false, "MON", nullptr, "MON"},
      {F::Template, false, "am", nullptr, "a"},
      {F::Template, true, "DD MON YYYY", "%d %b %Y", ""},
      {F::Template, true, "Month", "%B", ""},
      // Quoted text and a percent sign stay text.
      {F::Template, false, "YYYY\"T\"HH24 100%", "%YT%H 100%%", ""},
      {F::Template, false, "\"open", nullptr, "\""},
      {F::Template, false, "D", nullptr, "D"},
      {F::Template, false, "Q YYYY", nullptr, "Q"},
      {F::Template, false, "SSSS", nullptr, "SSSS"},
      {F::Template, false, "FM9999", nullptr, "FM9"},
      {F::Template, false, "\xc3\xa9YYYY", "\xc3\xa9%Y", ""},
      // Oracle: FM switches padding off for the rest, a second FM back on;
      // PostgreSQL's FM is for the next element only.
      {F::OracleTemplate, false, "fmDD/MM", "%-d/%-m", ""},
      {F::OracleTemplate, false, "FMMonth DD, YYYY", "%B %-d, %Y", ""},
      {F::OracleTemplate, false, "FMDD FMMM", "%-d %m", ""},
      {F::OracleTemplate, false, "FMDD FMMonth", nullptr, "Month"},
      {F::Template, false, "FMDD/MM", "%-d/%m", ""},
      // Number templates: a 9, or no date or time field at all.
      {F::Template, false, "999", nullptr, "999"},
      {F::Template, false, "999,999.00", nullptr, "999,999.00"},
      {F::Template, false, "000.00", nullptr, "000.00"},
      {F::OracleTemplate, false, "FM9990.00", nullptr, "FM9990.00"},
      {F::SnowflakeElements, false, "MI9999", nullptr, "MI9999"},
      {F::SnowflakeElements, false, "\"x\"", nullptr, "\"x\""},
      {F::Template, false, "YYYY-MM-01", "%Y-%m-01", ""},
      // FM on a field strftime only writes padded is not converted.
      {F::Template, false, "FMIW", nullptr, "FMIW"},
      {F::Template, false, "FMYY", nullptr, "FMYY"},
      {F::Template, false, "SS.FMMS", nullptr, "FMMS"},
      {F::Template, false, "SS.FMUS", nullptr, "FMUS"},
      {F::Template, false, "SS.FMFF3", nullptr, "FMFF3"},
      {F::Template, false, "FMYYYY-FMMM", "%Y-%-m", ""},
      {F::Template, true, "FMYY", "%y", ""},
      {F::OracleTemplate, false, "FMDD/MM/YY", nullptr, "YY"},
      // A.M. and P.M. keep their dots, in output and in the text read.
      {F::Template, false, "HH12:MI P.M.", nullptr, "P.M."},
      {F::Template, true, "HH12:MI a.m.", nullptr, "a.m."},
      {F::OracleTemplate, false, "HH:MI A.M.", nullptr, "A.M."},
      {F::Template, false, "FMMonth DD", "%B %d", ""},
      // Snowflake: any case; FF with a digit count.
      {F::SnowflakeElements, false, "yyyy-mm-dd hh24:mi:ss.ff3", "%Y-%m-%d %H:%M:%S.%g", ""},
      {F::SnowflakeElements, false, "DY DD MON MMMM HH12 AM FF6 FF", "%a %d %b %B %I %p %f %n", ""},
      {F::SnowflakeElements, false, "HH:MI", nullptr, "H"},
      {F::SnowflakeElements, false, "SS.FF2", nullptr, "FF2"},
      // Pattern letters: the run's length is the width; quotes hold text.
      {F::PatternLetters, false, "yyyy-MM-dd HH:mm:ss", "%Y-%m-%d %H:%M:%S", ""},
      {F::PatternLetters, false, "d/M/yy H:m:s", "%-d/%-m/%y %-H:%-M:%-S", ""},
      {F::PatternLetters, false, "EEE, dd MMM yyyy hh:mm a", "%a, %d %b %Y %I:%M %p", ""},
      {F::PatternLetters, false, "EEEE MMMM DDD ss.SSS SSSSSS", "%A %B %j %S.%g %f", ""},
      {F::PatternLetters, false, "yyyy-MM-dd'T'HH 'o''clock' '' 5%", "%Y-%m-%dT%H o'clock ' 5%%", ""},
      {F::PatternLetters, false, "yyy", nullptr, "yyy"},
      // Hive's SSSSSS is milliseconds padded to six digits, not microseconds.
      {F::HivePatternLetters, false, "ss.SSSSSS", nullptr, "SSSSSS"},
      {F::HivePatternLetters, false, "ss.SSS", "%S.%g", ""},
      {F::PatternLetters, false, "yyyy-MM-dd Z", nullptr, "Z"},
      {F::PatternLetters, false, "'open", nullptr, "'"},
      // MySQL: %i minutes, %M month name, %e/%c without zeros.
      {F::MysqlPercent, false, "%Y-%m-%d %H:%i:%s", "%Y-%m-%d %H:%M:%S", ""},
      {F::MysqlPercent, false, "%e.%c. %M %W %b %a %k %l %p", "%-d.%-m. %B %A %b %a %-H %-I %p", ""},
      {F::MysqlPercent, false, "%T|%r|%f|%j|%U|%w|%%", "%H:%M:%S|%I:%M:%S %p|%f|%j|%U|%w|%%", ""},
      {F::MysqlPercent, false, "%Y-%m-%d %H:00:00", "%Y-%m-%d %H:00:00", ""},
      {F::MysqlPercent, false, "%D %M", nullptr, "%D"},
      {F::MysqlPercent, false, "%x-%v", nullptr, "%x"},
      {F::MysqlPercent, false, "100%", nullptr, "%"},
      // BigQuery: %F, %T, %D and %R spelt out; space-padded fields have no
      // directive.
      {F::BigQueryPercent, false, "%F %T", "%Y-%m-%d %H:%M:%S", ""},
      {F::BigQueryPercent, false, "%D %R %h %G-%V-%u", "%m/%d/%y %H:%M %b %G-%V-%u", ""},
      {F::BigQueryPercent, false, "%e", nullptr, "%e"},
      {F::BigQueryPercent, false, "%E3S", nullptr, "%E"},
      // .NET: ddd and dddd are day names, fff milliseconds, tt AM or PM.
      {F::DotnetLetters, false, "yyyy-MM-dd HH:mm:ss.fff", "%Y-%m-%d %H:%M:%S.%g", ""},
      {F::DotnetLetters, false, "ddd, d MMM yy h:m:s tt", "%a, %-d %b %y %-I:%-M:%-S %p", ""},
      {F::DotnetLetters, false, "dddd MMMM 'at' \"o'clock\" HH\\h", "%A %B at o'clock %Hh", ""},
      // One character is a standard format; without a field, a number's.
      {F::DotnetLetters, false, "d", nullptr, "d"},
      // % makes a lone letter a custom field and writes nothing.
      {F::DotnetLetters, false, "%d", "%-d", ""},
      {F::DotnetLetters, false, "%M/%d", "%-m/%-d", ""},
      {F::DotnetLetters, false, "100%", nullptr, "%"},
      {F::DotnetLetters, false, "#,##0.00", nullptr, "#,##0.00"},
      {F::DotnetLetters, false, "N2", nullptr, "N"},
      {F::DotnetLetters, false, "yyyy zzz", nullptr, "zzz"},
      {F::DotnetLetters, false, "", nullptr, "''"},
  };
  for (const auto& r : rows) {
    const StrftimeConversion c = foreign_format_to_strftime(r.in, r.notation, r.parsing);
    if (r.out == nullptr) {
      EXPECT_FALSE(c.format.has_value()) << r.in << " gave " << c.format.value_or("");
      EXPECT_EQ(c.unconvertible, r.unconvertible) << r.in;
    } else {
      EXPECT_EQ(c.format.value_or("<none: " + c.unconvertible + ">"), r.out) << r.in;
    }
  }
}

// MySQL's STR_TO_DATE gives a date, a time or a datetime by the fields its
// format has, and needs a day, a month and a year for a date.
TEST(GeneratorDateFormats, ForeignFormatFields) {
  struct FieldRow {
    ForeignFormat notation;
    const char* in;
    bool date;
    bool time;
    bool day;
    bool month;
    bool year;
  };
  using F = ForeignFormat;
  const FieldRow rows[] = {
      {F::MysqlPercent, "%d/%m/%Y", true, false, true, true, true},
      {F::MysqlPercent, "%H:%i", false, true, false, false, false},
      {F::MysqlPercent, "%Y%m%d%T", true, true, true, true, true},
      {F::MysqlPercent, "%%", false, false, false, false, false},
      // Without zeros (%-d, %-m), by name, two-digit years.
      {F::MysqlPercent, "%e.%c.%y", true, false, true, true, true},
      {F::MysqlPercent, "%M %e", true, false, true, true, false},
      {F::MysqlPercent, "%b %Y", true, false, false, true, true},
      // A day of the year gives no day or month; percent signs as text are
      // no directives.
      {F::MysqlPercent, "%Y %j", true, false, false, false, true},
      {F::MysqlPercent, "%%d %%m %%Y %H", false, true, false, false, false},
      // Directives written for a whole element: %F is %Y-%m-%d, %D %m/%d/%y.
      {F::BigQueryPercent, "%F", true, false, true, true, true},
      {F::BigQueryPercent, "%D", true, false, true, true, true},
      // An ISO week-based year is no year.
      {F::BigQueryPercent, "%G-%V-%u", true, false, false, false, false},
      {F::PatternLetters, "d/M", true, false, true, true, false},
      {F::Template, "DD Month YYYY", true, false, true, true, true},
  };
  for (const auto& r : rows) {
    const StrftimeConversion c = foreign_format_to_strftime(r.in, r.notation, true);
    ASSERT_TRUE(c.format.has_value()) << r.in << ": " << c.unconvertible;
    EXPECT_EQ(c.date_fields, r.date) << r.in;
    EXPECT_EQ(c.time_fields, r.time) << r.in;
    EXPECT_EQ(c.reads_day, r.day) << r.in;
    EXPECT_EQ(c.reads_month, r.month) << r.in;
    EXPECT_EQ(c.reads_year, r.year) << r.in;
  }
}

}  // namespace
}  // namespace varilex
