// The WITH ( name = value ) list and the Snowflake KEY = value options: the
// pairs of texts read, where the cursor stops, and the errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sql/parser/core/tests/sql_fixture.h"
#include "sql/parser/ddl/ddl.h"
#include "sql/parser/ddl/tests/create_table_fixture.h"
#include "sql/parser/ddl/tests/ddl_cases.h"

namespace varilex {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// A row follows one of two paths. With a non-empty error, that text alone is compared, and pairs
// and next are ignored; otherwise both of them must match.
struct OptionCase {
  const char* sql;
  Pairs pairs;        // when `error` is empty
  const char* next;   // text of the token the cursor ends on ("" at the end)
  const char* error;  // the exact error, or ""
};

// The reader is a template parameter, so a lambda can be passed for either option syntax. It has
// to return a result whose value compares equal to Pairs.
template <class Reader>
void expect_option_cases(const std::vector<OptionCase>& cases, const char* dialect, Reader read) {
  for (const auto& c : cases) {
    // Each case gets a fresh parser, so a cursor left in the middle of the input by one case
    // cannot affect the next.
    Parser p = testing::parser_for(c.sql, dialect);
    auto r = read(p);
    // This tests the first character, so error must point to a string; "" stands for success and a
    // null pointer would be read through.
    if (*c.error) {
      EXPECT_EQ(testing::error_of(r), c.error) << c.sql;
      continue;
    }
    // ASSERT leaves the whole helper, so the remaining rows do not run after an unexpected
    // failure. It has to come before `*r`, which needs a successful result.
    ASSERT_TRUE(r.ok()) << c.sql << ": " << testing::error_of(r);
    EXPECT_EQ(*r, c.pairs) << c.sql;
    // The end is tested first, so that the token at the cursor is read only when one is left.
    EXPECT_EQ(p.at_end() ? std::string() : std::string(token_text(p, p.tokens[p.cursor])), c.next) << c.sql;
  }
}

// Keys keep their written case, except that the two words `partitioned by` become the single key
// PARTITIONED_BY; `partitioned` alone is an ordinary key. Duplicate keys both stay, in order. One
// trailing comma is accepted, but an empty entry is not: in `(a = 1, , b = 2)` the second comma,
// at [8,9), is reported.
TEST(WithOptionList, PairsAndValueTexts) {
  // ARRAY opens a bracketed list only when a bracket follows, and is a plain word otherwise. The
  // list takes strings, so in `ARRAY[1]` the number is met where the closing bracket is expected.
  // When input runs out, as in `(a = (1`, the error is placed on the last token, the 1 at [6,7).
  expect_option_cases(
      {
          {"()", {}, "", ""},
          {"(a = 1,)", {{"a", "1"}}, "", ""},
          {"(Format = 'ORC') x", {{"Format", "'ORC'"}}, "x", ""},
          {"(partitioned by = ARRAY['ds', 'hr'])", {{"PARTITIONED_BY", "ARRAY['ds', 'hr']"}}, "", ""},
          {"(partitioned = 1)", {{"partitioned", "1"}}, "", ""},
          {"(a = array[], b = array['a', ])", {{"a", "array[]"}, {"b", "array['a', ]"}}, "", ""},
          {"(a = ARRAY)", {{"a", "ARRAY"}}, "", ""},
          {"(a = b, a = c)", {{"a", "b"}, {"a", "c"}}, "", ""},
          // Values are kept as written: strings keep their quotes, doubled
          // inner quotes included, and so do quoted names.
          {"(x = (1, 'two', f(y)))", {{"x", "(1, 'two', f(y))"}}, "", ""},
          {"(x = 'it''s', y = \"Q\"\"`\\\")", {{"x", "'it''s'"}, {"y", "\"Q\"\"`\\\""}}, "", ""},
          {"(a = 1, , b = 2)", {}, "", "ERR 1:10 [8,9) Expected identifier, got Comma"},
          {"(a 1)", {}, "", "ERR 1:5 [3,4) Expected Eq, got Number ('1') near [(a 1)]"},
          {"(x = -1)", {}, "", "ERR 1:7 [5,6) Expected identifier, got Dash"},
          {"(a = ARRAY[1])", {}, "", "ERR 1:13 [11,12) Expected RBracket, got Number ('1') near [= ARRAY[1])]"},
          {"(a = (1", {}, "", "ERR 1:8 [6,7) Expected RParen, got end of input ('') near [= (1]"},
      },
      "", [](Parser& p) { return parse_with_option_list(p); });
}

// Values are source text: every kind of quote and a backslash come back as
// written.
TEST(WithOptionList, QuotesComeBackAsWritten) {
  // The doubled backtick in `n``m` stays doubled as well, so the stored text can be written back
  // into SQL without quoting it again.
  expect_option_cases(
      {
          {R"s((x = ('it''s', "q", `c`, 'a\b'), y = `n``m`))s",
           {{"x", R"s(('it''s', "q", `c`, 'a\b'))s"}, {"y", "`n``m`"}}, "", ""},
      },
      "databricks", [](Parser& p) { return parse_with_option_list(p); });
}

// The equals sign is optional, as `REFRESH_MODE AUTO` shows, but it commits the reader.
// `TARGET_LAG, x` yields no pairs and leaves the cursor on TARGET_LAG, while `TARGET_LAG = , x` is
// an error at the comma, [13,14).
TEST(SnowflakeTableOptions, PairsAndWhereTheyStop) {
  // A word that is not a known option ends the list without an error. After CHANGE_TRACKING = TRUE
  // the cursor rests on MAX_DATA_EXTENSION_TIME_IN_DAYS, and whatever reads next has to deal with
  // it.
  expect_option_cases(
      {
          {"TARGET_LAG = '1 minute' WAREHOUSE = wh", {{"TARGET_LAG", "'1 minute'"}, {"WAREHOUSE", "wh"}}, "", ""},
          {"target_lag = '1 minute'", {{"target_lag", "'1 minute'"}}, "", ""},
          {"REFRESH_MODE AUTO DATA_RETENTION_TIME_IN_DAYS 1", {{"REFRESH_MODE", "AUTO"}, {"DATA_RETENTION_TIME_IN_DAYS", "1"}}, "", ""},
          {"FILE_FORMAT = (TYPE = CSV)", {{"FILE_FORMAT", "(TYPE = CSV)"}}, "", ""},
          {"TARGET_LAG = 'it''s'", {{"TARGET_LAG", "'it''s'"}}, "", ""},
          {"CATALOG = \"Cat\"", {{"CATALOG", "\"Cat\""}}, "", ""},
          {"TARGET_LAG, x", {}, "TARGET_LAG", ""},
          {"CHANGE_TRACKING = TRUE MAX_DATA_EXTENSION_TIME_IN_DAYS = 1", {{"CHANGE_TRACKING", "TRUE"}}, "MAX_DATA_EXTENSION_TIME_IN_DAYS", ""},
          {"TARGET_LAG = , x", {}, "", "ERR 1:15 [13,14) Expected Snowflake table option value"},
      },
      "snowflake", [](Parser& p) { return parse_snowflake_table_options(p); });
  // A pair turns back into raw SQL as key, equals sign and value with no spaces between. The value
  // must still carry its own quotes, since the node adds none.
  EXPECT_EQ(testing::compact_json(raw_option_node({"TARGET_LAG", "'1 minute'"})), R"j({"raw":{"sql":"TARGET_LAG='1 minute'"}})j");
}

// Both syntaxes end up in the same with_properties list. In the Snowflake row, AS ends the
// options, so the query after it is not taken for another pair.
TEST(WithOptionList, InCreateTable) {
  testing::expect_ddl_cases(
      {
          {"postgres", "CREATE TABLE t (a INT) WITH (fillfactor = 70)",
       R"j({"create_table":{"name":{"name":{"name":"t"}},"columns":[{"name":{"name":"a"},"data_type":{"data_type":"int"}}],"with_properties":[["fillfactor","70"]]}})j"},
          {"snowflake", "CREATE DYNAMIC TABLE t TARGET_LAG = '1 minute' WAREHOUSE = wh AS SELECT 1",
           R"j("with_properties":[["TARGET_LAG","'1 minute'"],["WAREHOUSE","wh"]])j"},
      },
      [](std::string_view sql, std::string_view dialect) { return testing::create_table_outcome(sql, dialect); });
}

}  // namespace
}  // namespace varilex
