// Lineage contexts one after another on a thread, and one laid out while
// another lives: each traces its own statement alone, whatever the one
// before it held (its scopes, its steps, its lists of visible CTEs).
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sql/analysis/tests/lineage_fixture.h"

namespace varilex::analysis {
namespace {

using testing::lay_out;
using testing::Traced;

// table.column of each source output column `position` ends in, in
// alphabetical order.
std::vector<std::string> sources_of(const Traced& traced, std::uint64_t position) {
  auto root = trace_scope_output(traced.view, position);
  if (!root.ok()) return {"error"};
  std::vector<std::string> out = testing::leaf_columns(*traced.view.context, *root);
  std::sort(out.begin(), out.end());
  return out;
}

using Names = std::vector<std::string>;

TEST(LineageContextReuse, EachContextTracesItsOwnStatement) {
  {
    // A context with many scopes, steps and lists of CTEs, gone before the
    // next is laid out.
    auto chain = lay_out(
        "WITH c0 AS (SELECT a, b FROM t), c1 AS (SELECT a, b FROM c0), c2 AS (SELECT b AS x, a AS y FROM c1) "
        "SELECT x, y FROM c2");
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(sources_of(*chain, 0), Names{"t.b"});
    EXPECT_EQ(sources_of(*chain, 1), Names{"t.a"});
    EXPECT_GT(chain->view.context->cte_lists_kept(), 1u);
  }
  auto derived = lay_out("SELECT x.a, x.c FROM (SELECT b AS a, c FROM u) AS x");
  ASSERT_NE(derived, nullptr);
  EXPECT_EQ(sources_of(*derived, 0), Names{"u.b"});
  EXPECT_EQ(sources_of(*derived, 1), Names{"u.c"});
  // No WITH anywhere: the empty list of CTEs is the only one kept.
  EXPECT_EQ(derived->view.context->cte_lists_kept(), 1u);
  {
    // Laid out while the one above still lives.
    auto other = lay_out("SELECT p + q AS s FROM v");
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(sources_of(*other, 0), (Names{"v.p", "v.q"}));
    EXPECT_EQ(other->view.context->cte_lists_kept(), 1u);
  }
  // The living context's traces are its own still, and another one after
  // both starts as empty as they did.
  EXPECT_EQ(sources_of(*derived, 1), Names{"u.c"});
  derived.reset();
  auto last = lay_out("SELECT d FROM w");
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(sources_of(*last, 0), Names{"w.d"});
  EXPECT_EQ(last->view.context->cte_lists_kept(), 1u);
}

// The parts a context makes only when a trace needs them (item traces past a
// star, a SELECT's names read through a CTE, traces of a source's column)
// answer a repeated trace with the same tree, and a context laid out after
// one that made them, or beside it, traces its own statement.
TEST(LineageContextReuse, PartsMadeOnNeedStayWithTheirContext) {
  enum class Start { Item, Output, SourceColumn };
  struct Case {
    const char* sql;
    Start start;
    std::uint64_t position;  // the item or output position traced
    const char* source;      // the source and column, for SourceColumn
    const char* column;
    Names expected;
  };
  const Case cases[] = {
      {"SELECT *, a + 1 AS b FROM t", Start::Item, 1, "", "", Names{"t.a"}},
      {"WITH c AS (SELECT a, b FROM t) SELECT c.b FROM c", Start::Output, 0, "", "", Names{"t.b"}},
      {"SELECT x.c FROM (SELECT b AS c FROM u) AS x", Start::SourceColumn, 0, "x", "c", Names{"u.b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    auto traced = lay_out(c.sql);
    ASSERT_NE(traced, nullptr);
    LineageContext& context = *traced->view.context;
    auto start = [&]() -> std::optional<NodeIndex> {
      switch (c.start) {
        case Start::Item: {
          auto node = context.trace_item(traced->view.root, c.position);
          return node.ok() ? std::optional<NodeIndex>(*node) : std::nullopt;
        }
        case Start::Output: {
          auto node = trace_scope_output(traced->view, c.position);
          return node.ok() ? std::optional<NodeIndex>(*node) : std::nullopt;
        }
        case Start::SourceColumn:
          return trace_source_column(traced->view, c.source, c.column);
      }
      return std::nullopt;
    };
    const std::optional<NodeIndex> first = start();
    ASSERT_TRUE(first.has_value());
    Names got = testing::leaf_columns(context, *first);
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, c.expected);
    // Asked again, the kept tree.
    EXPECT_EQ(start(), first);
    {
      // Laid out beside it: its own statement only.
      auto beside = lay_out("SELECT p + q AS s FROM v");
      ASSERT_NE(beside, nullptr);
      EXPECT_EQ(sources_of(*beside, 0), (Names{"v.p", "v.q"}));
    }
    traced.reset();
    // And after it.
    auto after = lay_out("SELECT d FROM w");
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(sources_of(*after, 0), Names{"w.d"});
  }
}

}  // namespace
}  // namespace varilex::analysis
