// A CTE's body text is written when it is within the limits generation
// checks (the caller's guard, else the generator's own), and fails with the
// guard's error otherwise, whether the analysis parsed the statement itself
// (and can skip measuring the body) or was handed a tree.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "sql/analysis/analysis_internal.h"
#include "sql/parser/core/entries.h"

namespace varilex::analysis {
namespace {

std::string nots(int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += "NOT ";
  return out;
}

struct BodyCase {
  DialectType dialect;
  std::optional<std::uint64_t> guard_depth;  // the caller's guard; none: the dialect's default
  int depth;                                 // NOTs before the comparison in the body
  bool written;                              // else the analysis fails on the depth limit
};

// The generator writes at most 512 levels unless the caller's guard says
// otherwise; ClickHouse parses 4,096 by default, the other dialects 512.
const BodyCase kCases[] = {
    {DialectType::Spark, std::nullopt, 100, true},
    {DialectType::Spark, 200, 100, true},
    {DialectType::Spark, 2000, 600, true},
    {DialectType::ClickHouse, std::nullopt, 100, true},
    {DialectType::ClickHouse, std::nullopt, 600, false},
    {DialectType::ClickHouse, 300, 100, true},
};

TEST(CteBody, WrittenWithinTheLimitsGenerationChecks) {
  for (const auto& c : kCases) {
    const std::string body = "SELECT id FROM users WHERE " + nots(c.depth) + "id = 1";
    const std::string sql = "WITH w AS (" + body + ") SELECT id FROM w";
    SCOPED_TRACE(std::to_string(static_cast<int>(c.dialect)) + " depth " + std::to_string(c.depth));
    for (bool from_text : {true, false}) {
      SCOPED_TRACE(from_text ? "from text" : "from a tree");
      QueryAnalysisOptions options;
      options.dialect = c.dialect;
      if (c.guard_depth) {
        ComplexityGuardOptions guard;
        guard.max_ast_depth = *c.guard_depth;
        options.guard = guard;
      }
      vantrel::Result<QueryAnalysis, SqlError> analysis = vantrel::make_err(SqlError::internal("unset"));
      if (from_text) {
        analysis = analyze_query_sql(sql, options, AnalysisMode::Full);
      } else {
        auto parsed = parse_one_statement(sql, c.dialect, options.guard);
        ASSERT_TRUE(parsed.ok());
        analysis = analyze_query(std::move(*parsed), options, AnalysisMode::Full, nullptr, false);
      }
      if (!c.written) {
        ASSERT_FALSE(analysis.ok());
        EXPECT_EQ(analysis.error().kind, SqlErrorKind::Generate);
        EXPECT_NE(analysis.error().message.find("E_GUARD_AST_DEPTH_EXCEEDED"), std::string::npos)
            << analysis.error().message;
        continue;
      }
      ASSERT_TRUE(analysis.ok()) << to_string(analysis.error());
      ASSERT_EQ(analysis->cte_facts.size(), 1u);
      EXPECT_EQ(analysis->cte_facts.front().name, "w");
      EXPECT_EQ(analysis->cte_facts.front().body_sql, body);
    }
  }
}

// Every CTE's body is its own text: one writer for all of them carries
// nothing from one body to the next.
TEST(CteBody, EachBodyWrittenAlone) {
  const std::string a = "SELECT x FROM t WHERE x > 1";
  const std::string b = "SELECT y FROM a UNION ALL SELECT y FROM u";
  const std::string c = "SELECT 1 AS z";
  auto analysis = analyze_query_sql("WITH a AS (" + a + "), b AS (" + b + "), c AS (" + c + ") SELECT * FROM b, c",
                                    QueryAnalysisOptions{}, AnalysisMode::Full);
  ASSERT_TRUE(analysis.ok()) << to_string(analysis.error());
  ASSERT_EQ(analysis->cte_facts.size(), 3u);
  EXPECT_EQ(analysis->cte_facts[0].body_sql, a);
  EXPECT_EQ(analysis->cte_facts[1].body_sql, b);
  EXPECT_EQ(analysis->cte_facts[2].body_sql, c);
}

}  // namespace
}  // namespace varilex::analysis
