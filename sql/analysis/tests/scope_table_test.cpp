// The analysis's table of scopes over a long WITH: the scope of each CTE's
// query sees exactly the CTEs before it, by their match keys, and the lists
// of names the scopes see are one list, each CTE's entry stored once.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "sql/analysis/analysis_internal.h"
#include "sql/dialects/dialect.h"
#include "sql/optimizer/schema/names.h"
#include "sql/parser/core/entries.h"

namespace varilex::analysis {
namespace {

TEST(ScopeTable, TheCtesOfAWithAreListedOnce) {
  constexpr int kCount = 300;
  const DialectType d = DialectType::PostgreSQL;
  std::string sql = "WITH c0 AS (SELECT a FROM t)";
  for (int i = 1; i < kCount; ++i)
    sql += ", C" + std::to_string(i) + " AS (SELECT a FROM c" + std::to_string(i - 1) + ")";
  sql += " SELECT a FROM c" + std::to_string(kCount - 1);
  auto parsed = parse_sql(dialect_from_type(d), sql);
  ASSERT_TRUE(parsed.ok());
  const optimizer::QueryScope root = optimizer::build_query_scope_no_schema(parsed->front(), d);
  AnalysisContext cx;
  cx.dialect = d;
  build_scope_table(cx, root);
  ASSERT_EQ(root.cte_scopes.size(), static_cast<std::size_t>(kCount));
  const ScopeRecord& top = cx.records.at(cx.record_of(root).value());
  EXPECT_EQ(top.visible_ctes.stored(), static_cast<std::size_t>(kCount));
  // PostgreSQL folds the unquoted C1 to c1: every name is found by its key.
  auto key = [&](int i) { return optimizer::cte_name_key("c" + std::to_string(i), false, d); };
  for (int i = 0; i < kCount; i += 13) {
    const ScopeRecord& cte = cx.records.at(cx.record_of(root.cte_scopes[static_cast<std::size_t>(i)]).value());
    EXPECT_EQ(cte.visible_ctes.stored(), i == 0 ? 0u : static_cast<std::size_t>(kCount)) << i;
    for (int j = 0; j < kCount; ++j) {
      const std::size_t* seen = cte.visible_cte(key(j));
      if (j < i) {
        ASSERT_NE(seen, nullptr) << i << " " << j;
        EXPECT_EQ(cx.records.at(*seen).scope, &root.cte_scopes[static_cast<std::size_t>(j)]) << i << " " << j;
      } else {
        EXPECT_EQ(seen, nullptr) << i << " " << j;
      }
    }
    ASSERT_NE(top.visible_cte(key(i)), nullptr) << i;
  }
}

// Each scope of the tree finds its own record (the root is the first), and a
// scope of another tree none.
TEST(ScopeTable, EachScopeFindsItsOwnRecord) {
  const DialectType d = DialectType::PostgreSQL;
  auto parsed = parse_sql(dialect_from_type(d),
                          "WITH c AS (SELECT a FROM t) SELECT x.a FROM (SELECT a FROM c) AS x "
                          "UNION ALL SELECT b FROM u");
  ASSERT_TRUE(parsed.ok());
  const optimizer::QueryScope root = optimizer::build_query_scope_no_schema(parsed->front(), d);
  AnalysisContext cx;
  cx.dialect = d;
  build_scope_table(cx, root);
  ASSERT_EQ(cx.record_of(root), std::optional<std::size_t>(0));
  std::vector<const optimizer::QueryScope*> scopes;
  std::vector<const optimizer::QueryScope*> pending{&root};
  while (!pending.empty()) {
    const optimizer::QueryScope* s = pending.back();
    pending.pop_back();
    scopes.push_back(s);
    for (const auto* list : {&s->cte_scopes, &s->derived_table_scopes, &s->set_operand_scopes})
      for (const auto& child : *list) pending.push_back(&child);
  }
  // The root, the CTE, the two branches and the derived table of the first.
  ASSERT_EQ(scopes.size(), 5u);
  ASSERT_EQ(cx.records.size(), scopes.size());
  for (const optimizer::QueryScope* s : scopes) {
    const std::optional<std::size_t> found = cx.record_of(*s);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(cx.records.at(*found).scope, s);
  }
  auto other = parse_sql(dialect_from_type(d), "SELECT a FROM t");
  ASSERT_TRUE(other.ok());
  const optimizer::QueryScope elsewhere = optimizer::build_query_scope_no_schema(other->front(), d);
  EXPECT_FALSE(cx.record_of(elsewhere).has_value());
}

}  // namespace
}  // namespace varilex::analysis
