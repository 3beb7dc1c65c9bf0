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

}  // namespace
}  // namespace varilex
