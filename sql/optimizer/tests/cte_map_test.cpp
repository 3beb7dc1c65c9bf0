// The CTE map: which CTE a table name reads when CTEs of one name under
// the dialect's rules hide each other, what a copy sees once another map
// adds to the store, and that the scopes of one WITH store each CTE once.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "sql/ast/expression.h"
#include "sql/ast/records.h"
#include "sql/dialects/dialect.h"
#include "sql/optimizer/scope/cte_map.h"
#include "sql/optimizer/scope/query_scope.h"
#include "sql/parser/core/entries.h"

namespace varilex::optimizer::tests {
namespace {

// A name as a case writes it: in double quotes when quoted.
ast::Identifier written(const std::string& text) {
  ast::Identifier id;
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
    id.name = text.substr(1, text.size() - 2);
    id.quoted = true;
  } else {
    id.name = text;
  }
  return id;
}

// Adds a CTE named `text` as a WITH adds one; the node it made.
const Expression* add_cte(CteMap& map, const std::string& text, DialectType dialect,
                          CteMap::Place place = CteMap::Place::Kept) {
  ast::Cte cte;
  cte.alias = written(text);
  auto node = std::make_shared<const Expression>(Expression::make(ExpressionKind::Cte, std::move(cte)));
  ScopeSource source;
  source.expression = node.get();
  source.owner = node;
  source.has_scope = true;
  source.kind = SourceKind::Cte;
  const ast::Identifier& name = node->as<ast::Cte>().alias;
  map.add(name, std::move(source), dialect, place);
  return node.get();
}

struct MatchCase {
  DialectType dialect;
  std::vector<std::string> ctes;
  // The table name looked up, and the CTE it reads (its place in `ctes`),
  // -1 for none.
  std::string table;
  int reads;
  // The CTEs the map lists, in order (places in `ctes`), and the key of
  // each.
  std::vector<std::pair<int, std::string>> listed;
  CteMap::Place place = CteMap::Place::Kept;
};

const std::vector<MatchCase> kMatchCases = {
    // PostgreSQL folds unquoted names to lower case: X is x, and the later
    // one hides the earlier.
    {DialectType::PostgreSQL, {"x", "X"}, "x", 1, {{1, "X"}}},
    // A quoted name keeps its case: "X" is not x.
    {DialectType::PostgreSQL, {"x", "\"X\""}, "x", 0, {{0, "x"}, {1, "X"}}},
    {DialectType::PostgreSQL, {"x", "\"X\""}, "\"X\"", 1, {{0, "x"}, {1, "X"}}},
    // Snowflake folds unquoted names to upper case: x is X, "x" is not; the
    // second of one spelling is filed under its name in quotes.
    {DialectType::Snowflake, {"x", "\"x\""}, "x", 0, {{0, "x"}, {1, "\"x\""}}},
    {DialectType::Snowflake, {"x", "\"x\""}, "\"X\"", 0, {{0, "x"}, {1, "\"x\""}}},
    {DialectType::Snowflake, {"x", "\"x\""}, "\"x\"", 1, {{0, "x"}, {1, "\"x\""}}},
    // A third, X, is x again: it hides the first, not the second.
    {DialectType::Snowflake, {"x", "\"x\"", "X"}, "x", 2, {{1, "\"x\""}, {2, "X"}}},
    {DialectType::Snowflake, {"x", "\"x\"", "X"}, "\"x\"", 1, {{1, "\"x\""}, {2, "X"}}},
    // T-SQL compares CTE names without regard to case, beyond ASCII too.
    {DialectType::TSQL, {"\xC3\xA9t\xC3\xA9", "\xC3\x89T\xC3\x89"}, "\xC3\xA9t\xC3\xA9", 1,
     {{1, "\xC3\x89T\xC3\x89"}}},
    {DialectType::TSQL, {"x", "\"X\""}, "x", 1, {{1, "X"}}},
    // BigQuery ignores the case of CTE names however written.
    {DialectType::BigQuery, {"x", "\"X\""}, "x", 1, {{1, "X"}}},
    // A CTE of a name seen before takes the earlier one's place in the
    // list, or (as qualification adds them) goes last.
    {DialectType::PostgreSQL, {"a", "b", "a"}, "a", 2, {{2, "a"}, {1, "b"}}},
    {DialectType::PostgreSQL, {"a", "b", "a"}, "a", 2, {{1, "b"}, {2, "a"}}, CteMap::Place::Last},
    {DialectType::PostgreSQL, {"a", "b"}, "c", -1, {{0, "a"}, {1, "b"}}},
};

// Each case on a map of its own, and again after enough other CTEs that the
// store looks its entries up by index rather than walking them.
TEST(CteMap, TheInnermostMatchHidesTheOthers) {
  for (const int fillers : {0, 40}) {
    for (const MatchCase& c : kMatchCases) {
      CteMap map;
      for (int i = 0; i < fillers; ++i) add_cte(map, "filler" + std::to_string(i), c.dialect, c.place);
      std::vector<const Expression*> nodes;
      for (const std::string& name : c.ctes) nodes.push_back(add_cte(map, name, c.dialect, c.place));
      const std::string where = c.table + " among " + std::to_string(c.ctes.size()) + " CTEs, " +
                                std::to_string(fillers) + " before them";
      const CteMatch found = find_cte(map, written(c.table), c.dialect);
      if (c.reads < 0) {
        EXPECT_EQ(found.source, nullptr) << where;
      } else {
        ASSERT_NE(found.source, nullptr) << where;
        EXPECT_EQ(found.source->expression, nodes[static_cast<std::size_t>(c.reads)]) << where;
        // The key it was found under finds it again.
        EXPECT_EQ(map.find(*found.name), found.source) << where;
      }
      std::vector<std::pair<int, std::string>> listed;
      for (const auto& [key, source] : map.entries()) {
        const auto at = std::find(nodes.begin(), nodes.end(), source->expression);
        if (at != nodes.end()) listed.emplace_back(static_cast<int>(at - nodes.begin()), std::string(key));
      }
      EXPECT_EQ(listed, c.listed) << where;
      EXPECT_EQ(map.entries().size(), c.listed.size() + static_cast<std::size_t>(fillers)) << where;
      // A hidden CTE is not found under its key either.
      for (std::size_t i = 0; i < nodes.size(); ++i) {
        const bool seen = std::any_of(c.listed.begin(), c.listed.end(),
                                      [&](const auto& l) { return l.first == static_cast<int>(i); });
        if (!seen) {
          const ScopeSource* under_name = map.find(nodes[i]->as<ast::Cte>().alias.name);
          EXPECT_TRUE(under_name == nullptr || under_name->expression != nodes[i]) << where << " #" << i;
        }
      }
    }
  }
}

// Copies of a map share its store and see what it saw when copied; what a
// copy adds, the original and the other copies do not see.
TEST(CteMap, CopiesSeeWhatTheyWereCopiedFrom) {
  constexpr int kCount = 100;
  const DialectType d = DialectType::PostgreSQL;
  CteMap map;
  std::vector<CteMap> after;
  std::vector<const Expression*> nodes;
  for (int i = 0; i < kCount; ++i) {
    nodes.push_back(add_cte(map, "n" + std::to_string(i), d));
    after.push_back(map);
  }
  EXPECT_EQ(map.stored_entries(), static_cast<std::size_t>(kCount));
  for (int k = 0; k < kCount; k += 7) {
    const CteMap& copy = after[static_cast<std::size_t>(k)];
    EXPECT_TRUE(copy.shares_store_with(map));
    EXPECT_EQ(copy.entries().size(), static_cast<std::size_t>(k + 1)) << k;
    for (int j = 0; j < kCount; ++j) {
      const std::string name = "n" + std::to_string(j);
      const ScopeSource* s = find_cte(copy, written(name), d).source;
      const ScopeSource* keyed = copy.find(name);
      if (j <= k) {
        ASSERT_NE(s, nullptr) << k << " " << j;
        EXPECT_EQ(s->expression, nodes[static_cast<std::size_t>(j)]) << k << " " << j;
        EXPECT_EQ(keyed, s) << k << " " << j;
      } else {
        EXPECT_EQ(s, nullptr) << k << " " << j;
        EXPECT_EQ(keyed, nullptr) << k << " " << j;
      }
    }
  }
  // A branch from the middle: its N10 hides n10 there only.
  CteMap branch = after[50];
  const Expression* upper = add_cte(branch, "N10", d);
  EXPECT_EQ(find_cte(branch, written("n10"), d).source->expression, upper);
  EXPECT_EQ(branch.find("n10"), nullptr);
  EXPECT_EQ(branch.entries().size(), 51u);
  EXPECT_EQ(find_cte(after[50], written("n10"), d).source->expression, nodes[10]);
  EXPECT_EQ(find_cte(map, written("n10"), d).source->expression, nodes[10]);
  EXPECT_EQ(find_cte(branch, written("n60"), d).source, nullptr);
  EXPECT_EQ(map.stored_entries(), static_cast<std::size_t>(kCount + 1));
  // The original goes on from where it was: the branch's entry is not its.
  const Expression* later = add_cte(map, "n10", d);
  EXPECT_EQ(find_cte(map, written("n10"), d).source->expression, later);
  EXPECT_EQ(find_cte(branch, written("n10"), d).source->expression, upper);
  EXPECT_EQ(find_cte(map, written("N10"), d).source->expression, later);
}

// A long WITH, each CTE reading the one before: the scope of each CTE's
// query sees exactly those before it, and every scope reads one store that
// holds each CTE once (not a copy of what it sees per scope).
TEST(CteMap, TheScopesOfAWithShareOneStore) {
  constexpr int kCount = 300;
  std::string sql = "WITH c0 AS (SELECT a FROM t)";
  for (int i = 1; i < kCount; ++i)
    sql += ", c" + std::to_string(i) + " AS (SELECT a FROM c" + std::to_string(i - 1) + ")";
  sql += " SELECT a FROM c" + std::to_string(kCount - 1);
  auto parsed = parse_sql(dialect_from_type(DialectType::PostgreSQL), sql);
  ASSERT_TRUE(parsed.ok());
  const QueryScope root = build_query_scope_no_schema(parsed->front(), DialectType::PostgreSQL);
  ASSERT_EQ(root.cte_scopes.size(), static_cast<std::size_t>(kCount));
  EXPECT_EQ(root.cte_sources.stored_entries(), static_cast<std::size_t>(kCount));
  EXPECT_EQ(root.cte_sources.entries().size(), static_cast<std::size_t>(kCount));
  for (int i = 0; i < kCount; ++i) {
    const QueryScope& cte = root.cte_scopes[static_cast<std::size_t>(i)];
    // The first sees none: a map that has seen nothing has no store.
    EXPECT_EQ(cte.cte_sources.shares_store_with(root.cte_sources), i > 0) << i;
    EXPECT_EQ(cte.cte_sources.entries().size(), static_cast<std::size_t>(i)) << i;
    // Not RECURSIVE: a CTE's query does not see its own name.
    EXPECT_EQ(find_cte(cte.cte_sources, written("c" + std::to_string(i)), DialectType::PostgreSQL).source, nullptr)
        << i;
    if (i == 0) continue;
    const ScopeSource* read = cte.sources.find("c" + std::to_string(i - 1));
    ASSERT_NE(read, nullptr) << i;
    EXPECT_EQ(read->kind, SourceKind::Cte) << i;
    EXPECT_EQ(read->expression, root.cte_scopes[static_cast<std::size_t>(i - 1)].expression) << i;
  }
}

// Many maps branching from one, each adding CTEs of the same few names (the
// WITHs of sibling subqueries): every name's entries from all of them share
// the store, while each branch sees only its own. Short branches and one
// long one, so that lookups go both by the branch and by the names filed.
TEST(CteMap, SiblingBranchesSeeOnlyTheirOwn) {
  constexpr int kBranches = 60;
  const DialectType d = DialectType::PostgreSQL;
  CteMap base;
  const Expression* z = add_cte(base, "z", d);
  std::vector<CteMap> branches;
  std::vector<const Expression*> ys;
  std::vector<const Expression*> upper_ys;
  for (int i = 0; i < kBranches; ++i) {
    CteMap branch = base;
    // Up to three entries before its y, so that the y's lie at several
    // depths; and one long branch, with more entries before its y than
    // there are y's stored.
    const int fillers = i == kBranches / 2 ? 2 * kBranches : i % 4;
    for (int f = 0; f < fillers; ++f) add_cte(branch, "f" + std::to_string(f), d);
    ys.push_back(add_cte(branch, "y", d));
    // Every third also has a Y, which hides its y (one name, folded).
    upper_ys.push_back(i % 3 == 0 ? add_cte(branch, "Y", d) : nullptr);
    branches.push_back(branch);
  }
  for (int i = 0; i < kBranches; ++i) {
    const CteMap& branch = branches[static_cast<std::size_t>(i)];
    const std::string where = "branch " + std::to_string(i);
    const Expression* innermost = upper_ys[static_cast<std::size_t>(i)] != nullptr
                                      ? upper_ys[static_cast<std::size_t>(i)]
                                      : ys[static_cast<std::size_t>(i)];
    const CteMatch found = find_cte(branch, written("y"), d);
    ASSERT_NE(found.source, nullptr) << where;
    EXPECT_EQ(found.source->expression, innermost) << where;
    EXPECT_EQ(find_cte(branch, written("z"), d).source->expression, z) << where;
    // The y of another branch is never seen, under its key or its name.
    const ScopeSource* keyed = branch.find("y");
    if (upper_ys[static_cast<std::size_t>(i)] != nullptr) {
      EXPECT_EQ(keyed, nullptr) << where;
    } else {
      ASSERT_NE(keyed, nullptr) << where;
      EXPECT_EQ(keyed->expression, ys[static_cast<std::size_t>(i)]) << where;
    }
    const std::size_t fillers = i == kBranches / 2 ? 2 * kBranches : static_cast<std::size_t>(i % 4);
    // z, the fillers, and y or Y in y's place.
    EXPECT_EQ(branch.entries().size(), 2 + fillers) << where;
    EXPECT_EQ(find_cte(branch, written("f0"), d).source != nullptr, fillers > 0) << where;
    EXPECT_EQ(find_cte(branch, written("f2"), d).source != nullptr, fillers > 2) << where;
    EXPECT_EQ(branch.find("f3") != nullptr, fillers > 3) << where;
  }
  // The base map sees none of what its branches added.
  EXPECT_EQ(find_cte(base, written("y"), d).source, nullptr);
  EXPECT_EQ(base.find("y"), nullptr);
  EXPECT_EQ(base.entries().size(), 1u);
}

}  // namespace
}  // namespace varilex::optimizer::tests
