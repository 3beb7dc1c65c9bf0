// Lineage through WITH lists: a long chain of CTEs each reading the one
// before is traced to the table at its end, while the context keeps one
// list of visible CTEs per prefix of the WITH (not a copy of the prefix
// per CTE); and a name reads the CTE the query sees by it: the nearest
// WITH's first, never one defined later in the same WITH.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sql/analysis/tests/lineage_fixture.h"

namespace varilex::analysis {
namespace {

// c0 reads t; each ck reads c(k-1): every column of the last is t's column
// of the same name.
std::string cte_chain(int n) {
  std::string sql = "WITH c0 AS (SELECT a, b FROM t)";
  for (int k = 1; k < n; ++k)
    sql += ", c" + std::to_string(k) + " AS (SELECT a, b + 1 AS b FROM c" + std::to_string(k - 1) + ")";
  return sql + " SELECT a, b FROM c" + std::to_string(n - 1);
}

using testing::lay_out;

std::vector<std::string> sources_of(const LineageContext& lineage, NodeIndex root) {
  return testing::leaf_columns(lineage, root);
}

TEST(CteChainLineage, EveryCteTracedToTheTableWithOneListPerPrefix) {
  // Short enough for every trace to reach the table under the depth limit.
  constexpr int n = 40;
  auto traced = lay_out(cte_chain(n));
  ASSERT_NE(traced, nullptr);
  const LineageContext& lineage = *traced->view.context;
  auto a = trace_scope_output(traced->view, 0);
  auto b = trace_scope_output(traced->view, 1);
  ASSERT_TRUE(a.ok() && b.ok());
  EXPECT_EQ(sources_of(lineage, *a), std::vector<std::string>{"t.a"});
  EXPECT_EQ(sources_of(lineage, *b), std::vector<std::string>{"t.b"});
  ASSERT_EQ(traced->root.cte_scopes.size(), static_cast<std::size_t>(n));
  for (int k = 0; k < n; ++k) {
    SCOPED_TRACE("c" + std::to_string(k));
    auto view = scope_lineage_view(traced->view, traced->root.cte_scopes[k]);
    ASSERT_TRUE(view.has_value());
    auto out = trace_scope_output(*view, 1);
    ASSERT_TRUE(out.ok());
    EXPECT_EQ(sources_of(lineage, *out), std::vector<std::string>{"t.b"});
  }
  // ck sees c0 .. c(k-1), and the query all n: one list per prefix of the
  // WITH, the empty one among them.
  EXPECT_LE(lineage.cte_lists_kept(), static_cast<std::size_t>(n + 1));
}

TEST(CteChainLineage, LongChainKeepsOneListPerPrefix) {
  // Far past the depth limit: the traces stop early, yet every CTE's list
  // of the CTEs before it is kept once.
  constexpr int n = 1000;
  auto traced = lay_out(cte_chain(n));
  ASSERT_NE(traced, nullptr);
  for (int k = 0; k < n; ++k) {
    auto view = scope_lineage_view(traced->view, traced->root.cte_scopes[k]);
    ASSERT_TRUE(view.has_value());
    auto out = trace_scope_output(*view, 0);
    ASSERT_TRUE(out.ok());
    if (k < 40) {
      EXPECT_EQ(sources_of(*traced->view.context, *out), std::vector<std::string>{"t.a"}) << k;
    }
  }
  ASSERT_TRUE(trace_scope_output(traced->view, 0).ok());
  EXPECT_LE(traced->view.context->cte_lists_kept(), static_cast<std::size_t>(n + 1));
}

// More CTEs in a WITH than are compared in turn, so that names are looked
// up by the WITH's index as well as by a scan.
std::string fillers(const std::string& prefix, int n) {
  std::string out;
  for (int k = 0; k < n; ++k) out += ", " + prefix + std::to_string(k) + " AS (SELECT 1 AS one)";
  return out;
}

struct NameCase {
  std::string sql;
  std::vector<std::string> sources;  // of the first output column
};

TEST(CteChainLineage, NameReadsTheCteTheQuerySees) {
  const std::vector<NameCase> cases = {
      // The inner WITH's x hides the outer one inside y's body.
      {"WITH x AS (SELECT a FROM t)" + fillers("f", 12) +
           ", y AS (WITH x AS (SELECT c AS a FROM u)" + fillers("g", 12) + " SELECT a FROM x) SELECT a FROM y",
       {"u.c"}},
      {"WITH x AS (SELECT a FROM t), y AS (WITH x AS (SELECT c AS a FROM u) SELECT a FROM x) SELECT a FROM y",
       {"u.c"}},
      // Outside y the outer x is read.
      {"WITH x AS (SELECT a FROM t)" + fillers("f", 12) +
           ", y AS (WITH x AS (SELECT c AS a FROM u) SELECT a FROM x) SELECT a FROM x",
       {"t.a"}},
      // A derived table inside a CTE's body sees the CTEs before that CTE.
      {"WITH x AS (SELECT a FROM t)" + fillers("f", 12) + ", z AS (SELECT a FROM (SELECT a FROM x) AS d) SELECT a FROM z",
       {"t.a"}},
      // A CTE defined later in the same WITH is not seen: the name is a table's.
      {"WITH p AS (SELECT a FROM q)" + fillers("f", 12) + ", q AS (SELECT c AS a FROM u) SELECT a FROM p", {"q.a"}},
      {"WITH p AS (SELECT a FROM q), q AS (SELECT c AS a FROM u) SELECT a FROM p", {"q.a"}},
      // Nor is one defined later in a nested WITH: p reads the outer x.
      {"WITH x AS (SELECT a FROM t), y AS (WITH w AS (SELECT 1 AS one), p AS (SELECT a FROM x), "
       "x AS (SELECT c AS a FROM u)" + fillers("g", 12) + " SELECT a FROM p) SELECT a FROM y",
       {"t.a"}},
      {"WITH x AS (SELECT a FROM t), y AS (WITH w AS (SELECT 1 AS one), p AS (SELECT a FROM x), "
       "x AS (SELECT c AS a FROM u) SELECT a FROM p) SELECT a FROM y",
       {"t.a"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sql);
    auto traced = lay_out(c.sql);
    ASSERT_NE(traced, nullptr);
    auto out = trace_scope_output(traced->view, 0);
    ASSERT_TRUE(out.ok());
    EXPECT_EQ(sources_of(*traced->view.context, *out), c.sources);
  }
}

}  // namespace
}  // namespace varilex::analysis
