// A star over a self-join doubles its columns at each level of a CTE chain:
// expanding 40 levels would ask for 2^40 columns. Star expansion, the
// analysis' own and the qualification's, stops with the guard's node
// budget error instead, and within the budget lists every column.
#include <gtest/gtest.h>

#include <string>

#include "sql/analysis/analysis.h"
#include "sql/dialects/dialect.h"
#include "sql/optimizer/qualify/qualify_columns.h"
#include "sql/optimizer/schema/validation_schema.h"
#include "sql/parser/core/entries.h"

namespace varilex::analysis {
namespace {

// c_i = c_{i-1} joined to itself USING (a): 2^i + 1 columns, a then v's.
std::string self_join_chain(std::size_t levels, const std::string& base) {
  std::string sql = "WITH c0 AS (" + base + ")";
  for (std::size_t i = 1; i <= levels; ++i) {
    const std::string prev = "c" + std::to_string(i - 1);
    sql += ", c" + std::to_string(i) + " AS (SELECT * FROM " + prev + " AS x JOIN " + prev + " AS y USING (a))";
  }
  return sql + " SELECT * FROM c" + std::to_string(levels);
}

const char* const kConstants = "SELECT 1 AS a, 2 AS v";
const char* const kTable = "SELECT a, v FROM t";

optimizer::ValidationSchema table_t() {
  optimizer::ValidationSchema schema;
  optimizer::SchemaTable t;
  t.name = "t";
  for (const char* name : {"a", "v"}) {
    optimizer::SchemaColumn c;
    c.name = name;
    c.type = "INT";
    t.columns.push_back(std::move(c));
  }
  schema.tables.push_back(std::move(t));
  return schema;
}

struct ChainRun {
  const char* what;
  const char* base;
  bool with_schema;
  AnalysisMode mode;
};

const ChainRun kRuns[] = {
    {"own expansion over CTEs", kConstants, false, AnalysisMode::Full},
    {"qualification over a schema table", kTable, true, AnalysisMode::Full},
    {"own expansion over a schema table", kTable, true, AnalysisMode::Projections},
};

vantrel::Result<QueryAnalysis, SqlError> analyse(const ChainRun& run, std::size_t levels,
                                                 std::optional<ComplexityGuardOptions> guard = std::nullopt) {
  QueryAnalysisOptions options;
  if (run.with_schema) options.schema = table_t();
  options.guard = guard;
  return analyze_query_sql(self_join_chain(levels, run.base), std::move(options), run.mode);
}

TEST(StarGrowth, FortyLevelsGiveTheNodeBudgetError) {
  for (const ChainRun& run : kRuns) {
    auto r = analyse(run, 40);
    ASSERT_FALSE(r.ok()) << run.what;
    EXPECT_EQ(r.error().guard, GuardCode::AstBudgetExceeded) << run.what;
    EXPECT_EQ(r.error().message.rfind("E_GUARD_AST_BUDGET_EXCEEDED: value ", 0), 0u) << run.what << ": "
                                                                                      << r.error().message;
    EXPECT_NE(r.error().message.find("exceeds configured limit 1000000"), std::string::npos) << r.error().message;
  }
}

TEST(StarGrowth, WithinTheBudgetEveryColumnIsListed) {
  // Five levels: 2^5 + 1 columns, the merged a first.
  for (const ChainRun& run : kRuns) {
    auto r = analyse(run, 5);
    ASSERT_TRUE(r.ok()) << run.what << ": " << to_string(r.error());
    ASSERT_EQ(r->projections.size(), 33u) << run.what;
    EXPECT_EQ(r->projections.front().name, "a") << run.what;
    for (std::size_t i = 1; i < r->projections.size(); ++i) EXPECT_EQ(r->projections[i].name, "v") << run.what;
  }
}

TEST(StarGrowth, TheBoundIsTheCallersGuard) {
  ComplexityGuardOptions tight;
  tight.max_ast_nodes = 150;
  ComplexityGuardOptions none = ComplexityGuardOptions::unlimited();
  for (const ChainRun& run : kRuns) {
    // The statement as written is within the tight limit: only its stars
    // pass it.
    ASSERT_TRUE(parse_sql_guarded(dialect_from_type(DialectType::Generic), self_join_chain(6, run.base), tight).ok());
    // Six levels make 65 columns: past 150 nodes, not past an absent limit.
    auto small = analyse(run, 6, tight);
    ASSERT_FALSE(small.ok()) << run.what;
    EXPECT_EQ(small.error().guard, GuardCode::AstBudgetExceeded) << run.what;
    EXPECT_NE(small.error().message.find("exceeds configured limit 150"), std::string::npos) << small.error().message;
    auto open = analyse(run, 6, none);
    ASSERT_TRUE(open.ok()) << run.what << ": " << to_string(open.error());
    EXPECT_EQ(open->projections.size(), 65u) << run.what;
  }
}

TEST(StarGrowth, QualificationReturnsTheErrorAsAValue) {
  const Dialect dialect = dialect_from_type(DialectType::Generic);
  for (const bool with_schema : {false, true}) {
    auto parsed = parse_sql(dialect, self_join_chain(40, with_schema ? kTable : kConstants));
    ASSERT_TRUE(parsed.ok());
    optimizer::NamespaceSchema schema =
        with_schema ? optimizer::build_namespace_schema(table_t(), DialectType::Generic)
                    : optimizer::NamespaceSchema(DialectType::Generic, true);
    auto q = optimizer::rewrite_statement_for_analysis(std::move(parsed->front()), schema, DialectType::Generic);
    ASSERT_FALSE(q.ok());
    EXPECT_EQ(q.error().kind, optimizer::ResolverError::Kind::AstBudgetExceeded);
    EXPECT_EQ(q.error().message().rfind("E_GUARD_AST_BUDGET_EXCEEDED: value ", 0), 0u) << q.error().message();
  }
}

}  // namespace
}  // namespace varilex::analysis
