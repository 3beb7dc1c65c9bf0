// A clause's text is written only when the clause is within the generator's
// tree limits, whether or not the parse already measured the tree: a parse
// under looser limits (ClickHouse's depth, a caller's guard) proves nothing
// for writing, and a tree the analysis did not parse is measured as before.
#include <gtest/gtest.h>

#include <string>

#include "sql/analysis/analysis_internal.h"
#include "sql/parser/core/entries.h"

namespace varilex::analysis {
namespace {

constexpr const char* kUsers = R"({"tables":[{"name":"users","columns":[{"name":"id"},{"name":"name"}]}]})";

std::string nots(int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += "NOT ";
  return out;
}

struct LimitCase {
  DialectType dialect;
  std::optional<std::uint64_t> parse_depth;  // the caller's guard; none: the dialect's default
  int depth;                                 // NOTs before the comparison
  bool written;                              // whether the WHERE text is written
};

// The generator writes at most 512 levels. ClickHouse parses 4,096 by
// default; the other dialects 512.
const LimitCase kCases[] = {
    {DialectType::Spark, std::nullopt, 100, true},
    {DialectType::Spark, 200, 100, true},
    {DialectType::Spark, 2000, 600, false},
    {DialectType::ClickHouse, std::nullopt, 100, true},
    {DialectType::ClickHouse, std::nullopt, 600, false},
    {DialectType::ClickHouse, 300, 100, true},
};

TEST(ClauseText, WrittenOnlyWithinTheGeneratorsTreeLimits) {
  for (const auto& c : kCases) {
    const std::string sql = "SELECT id FROM users WHERE " + nots(c.depth) + "id = 1";
    SCOPED_TRACE(std::to_string(static_cast<int>(c.dialect)) + " depth " + std::to_string(c.depth));
    const std::string where = nots(c.depth) + "id = 1";
    for (bool from_text : {true, false}) {
      QueryAnalysisOptions options;
      options.dialect = c.dialect;
      options.schema = optimizer::read_validation_schema(kUsers).value();
      if (c.parse_depth) {
        ComplexityGuardOptions guard;
        guard.max_ast_depth = *c.parse_depth;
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
      ASSERT_TRUE(analysis.ok()) << to_string(analysis.error());
      ASSERT_EQ(analysis->column_uses.size(), 1u);
      const ColumnUse& use = analysis->column_uses.front();
      EXPECT_EQ(use.expression_path, "where_clause.this");
      EXPECT_EQ(use.expression_sql, c.written ? where : std::string());
      ASSERT_EQ(use.references.size(), 1u);
      EXPECT_EQ(use.references.front().source.column, "id");
    }
  }
}

}  // namespace
}  // namespace varilex::analysis
