// Where each character of normalized SQL comes from: spot positions of the
// origin map, worked out by hand from the input text.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "native/services/normalize/analysis_sql.h"

namespace vantrel::normalize {
namespace {

struct OriginCase {
  std::string sql;
  std::string dialect;
  TextMap stubs;
  TextMap placeholders;
  std::string text;
  std::vector<std::pair<std::size_t, std::size_t>> spots;  // (output character, input character)
  std::size_t end_origin;
};

TEST(AnalysisOrigins, Cases) {
  const std::vector<OriginCase> cases = {
      // The stub takes the origin of the name's first letter (after `__ref("`).
      {R"(select * from __ref("orders"))", "duckdb", {{"orders", "analytics.orders"}}, {},
       "select * from analytics.orders", {{0, 0}, {13, 13}, {14, 21}, {29, 21}}, 29},
      // The bare name keeps its own origins.
      {R"(select * from __ref("orders"))", "duckdb", {}, {}, "select * from orders", {{14, 21}, {19, 26}}, 29},
      {R"(__dbt_ref("p", "ab") x)", "duckdb", {}, {}, "ab x", {{0, 16}, {1, 17}, {2, 20}, {3, 21}}, 22},
      // The marker's name at the marker's start; the argument list keeps its own.
      {R"(__udf("fx") (a))", "duckdb", {}, {}, "__vantrel_udf_fx(a)", {{0, 0}, {15, 0}, {16, 12}, {17, 13}, {18, 14}},
       15},
      {R"(f(__table_fn("t")(1)))", "duckdb", {}, {}, "f(__vantrel_table_function_t)", {{2, 2}, {27, 2}, {28, 20}},
       21},
      // GET( at the path's start, ", " at the "[", ")" at the "]".
      {"v:items[i + 1]", "snowflake", {}, {}, "GET(v:items, i + 1)",
       {{0, 0}, {3, 0}, {4, 0}, {10, 6}, {11, 7}, {12, 7}, {13, 8}, {17, 12}, {18, 13}}, 14},
      {"x = @@@region", "duckdb", {}, {{"region", "42"}}, "x = 42", {{3, 3}, {4, 4}, {5, 4}}, 13},
      // Characters, not bytes.
      {"\xC3\xA9 = @@@p", "duckdb", {}, {{"p", "\xC3\xBC"}}, "\xC3\xA9 = \xC3\xBC", {{0, 0}, {3, 3}, {4, 4}}, 8},
      // A placeholder inside a stub: at the origin the stub's text carries.
      {R"(__ref("m"))", "duckdb", {{"m", "@@@p"}}, {{"p", "1"}}, "1", {{0, 7}}, 10},
      {"", "duckdb", {}, {}, "", {}, 0},
  };
  for (const OriginCase& c : cases) {
    auto got = normalize_analysis_sql_mapped(c.sql, c.dialect, c.stubs, c.placeholders);
    ASSERT_TRUE(got.ok()) << c.sql << ": " << got.error();
    EXPECT_EQ(got->text, c.text) << c.sql;
    ASSERT_EQ(got->origins.size(), count_chars(got->text) + 1) << c.sql;
    for (auto [at, origin] : c.spots) EXPECT_EQ(got->origins[at], origin) << c.sql << " at " << at;
    EXPECT_EQ(got->origins.back(), c.end_origin) << c.sql;
  }
}

TEST(AnalysisOrigins, FailuresGiveNoText) {
  auto open_fn = normalize_analysis_sql_mapped(R"(__table_fn("t")(a)", "duckdb", {}, {});
  ASSERT_FALSE(open_fn.ok());
  EXPECT_EQ(open_fn.error(), "invalid table-function analysis input: Parenthesis");
  auto open_comment = normalize_analysis_sql_mapped("a /* b", "SNOWFLAKE", {}, {});
  ASSERT_FALSE(open_comment.ok());
  EXPECT_EQ(open_comment.error(), "invalid SQL analysis input: BlockComment");
}

}  // namespace
}  // namespace vantrel::normalize
