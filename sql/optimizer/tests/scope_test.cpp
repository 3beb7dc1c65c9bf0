// Scope cases (cases/scopes.cases): the scope tree of each statement written
// as text, or with walk=df / walk=bf the node kinds an ExpressionWalk of the
// statement yields; with take, the tree is built by the form that takes the
// outermost WITH's records over.
//
// A scope is written KIND(name:SOURCEKIND, ...) followed by its non-empty
// child lists, each as " list[child; child]" in the order cte, derived,
// lateral, sub, set. KIND is root, sub, derived, cte, set or lateral;
// SOURCEKIND is T (table), Q (query), C (CTE) or F (table function). A
// correlated scope has "*" after its kind; outer columns follow the kind as
// "<a,b>". The NUL of a key no written name can take shows as "#".
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <utility>

#include "sql/ast/expression.h"
#include "sql/ast/generated/kinds.h"
#include "sql/ast/records.h"
#include "sql/dialects/dialect.h"
#include "sql/optimizer/ordered_map.h"
#include "sql/optimizer/schema/namespace_schema.h"
#include "sql/optimizer/scope/expression_walk.h"
#include "sql/optimizer/scope/query_scope.h"
#include "sql/optimizer/tests/case_lines.h"
#include "sql/parser/core/entries.h"
#include "sql/traversal/scope_walks.h"
#include "sql/traversal/walk.h"

namespace varilex::optimizer::tests {
namespace {

const char* kind_text(ScopeKind k) {
  switch (k) {
    case ScopeKind::Root: return "root";
    case ScopeKind::Subquery: return "sub";
    case ScopeKind::DerivedTable: return "derived";
    case ScopeKind::Cte: return "cte";
    case ScopeKind::SetOperand: return "set";
    case ScopeKind::LateralSubquery: return "lateral";
  }
  return "?";
}

const char* source_text(SourceKind k) {
  switch (k) {
    case SourceKind::Table: return "T";
    case SourceKind::Query: return "Q";
    case SourceKind::Cte: return "C";
    case SourceKind::TableFunction: return "F";
  }
  return "?";
}

std::string render(const QueryScope& s) {
  std::string out = kind_text(s.kind);
  if (s.can_be_correlated) out += "*";
  if (!s.outer_columns.empty()) {
    out += "<";
    for (std::size_t i = 0; i < s.outer_columns.size(); ++i) out += (i ? "," : "") + s.outer_columns[i];
    out += ">";
  }
  out += "(";
  bool first = true;
  for (const auto& [name, src] : s.sources) {
    if (!first) out += ", ";
    first = false;
    std::string shown = name;
    std::replace(shown.begin(), shown.end(), '\0', '#');
    out += shown + ":" + source_text(src.kind);
    if (s.lateral_sources.contains(name)) out += "L";
  }
  out += ")";
  auto list = [&](const char* label, const std::vector<QueryScope>& children) {
    if (children.empty()) return;
    out += std::string(" ") + label + "[";
    for (std::size_t i = 0; i < children.size(); ++i) out += (i ? "; " : "") + render(children[i]);
    out += "]";
  };
  list("cte", s.cte_scopes);
  list("derived", s.derived_table_scopes);
  list("lateral", s.lateral_scopes);
  list("sub", s.subquery_scopes);
  list("set", s.set_operand_scopes);
  return out;
}

std::string run(const Case& c) {
  auto parsed = parse_sql(dialect_from_type(c.dialect), c.sql);
  if (!parsed.ok()) return "parse error: " + parsed.error().message;
  std::string out;
  for (const Expression& statement : *parsed) {
    if (!out.empty()) out += " | ";
    auto walk = c.options.find("walk");
    if (walk != c.options.end()) {
      ExpressionWalk w(statement, walk->second == "bf");
      std::string kinds;
      while (const Expression* n = w.next()) kinds += (kinds.empty() ? "" : " ") + std::string(kind_name(n->kind()));
      out += kinds;
      continue;
    }
    if (c.options.contains("derive")) {
      QueryScope full = build_query_scope_no_schema(statement, c.dialect);
      out += render(build_query_scope(full));
      continue;
    }
    if (c.options.contains("take")) {
      // The scopes over a tree that gives up its outermost WITH: the same
      // tree as the copying build gives (with projections, less the
      // subqueries of the clauses other than the select items).
      Expression owned = statement;
      out += render(build_query_scope_taking_ctes(owned, c.dialect, c.options.contains("projections")));
      continue;
    }
    out += render(build_query_scope_no_schema(statement, c.dialect));
  }
  return out;
}

TEST(ScopeCases, File) {
  std::vector<std::string> problems;
  auto cases = read_cases(case_dir() + "/scopes.cases", problems);
  for (const auto& p : problems) ADD_FAILURE() << p;
  ASSERT_FALSE(cases.empty());
  for (const Case& c : cases) EXPECT_EQ(run(c), c.expected) << c.where << ": " << c.sql;
}

// Whether `node` is one of the nodes of `tree` (the same object, not an
// equal copy).
bool inside(const Expression& tree, const Expression* node) {
  DfsIter it(tree);
  while (const Expression* n = it.next())
    if (n == node) return true;
  return false;
}

// A scope tree points into the tree it was built over; the nodes it builds
// itself stay alive as long as a scope or source points into them.
TEST(ScopeTree, PointsIntoTheTree) {
  auto parsed = parse_sql(dialect_from_type(DialectType::Generic),
                          "WITH c AS (SELECT a FROM t) SELECT x.b FROM c, (SELECT b FROM u) AS x "
                          "WHERE EXISTS (SELECT 1 FROM v)");
  ASSERT_TRUE(parsed.ok());
  const Expression& statement = parsed->front();
  std::optional<QueryScope> query;
  {
    const QueryScope root = build_query_scope_no_schema(statement, kNoDialect);
    EXPECT_EQ(root.expression, &statement);
    ASSERT_EQ(root.derived_table_scopes.size(), 1u);
    ASSERT_EQ(root.subquery_scopes.size(), 1u);
    ASSERT_EQ(root.cte_scopes.size(), 1u);
    const QueryScope& derived = root.derived_table_scopes[0];
    EXPECT_TRUE(inside(statement, derived.expression));
    EXPECT_TRUE(inside(statement, root.sources.find("x")->expression));
    EXPECT_TRUE(inside(statement, root.subquery_scopes[0].expression));
    // The tree holds a CTE as a record: one node serves its source and its
    // scope, and the CTE's own sources point into that node.
    const ScopeSource* cte = root.sources.find("c");
    ASSERT_NE(cte, nullptr);
    EXPECT_EQ(cte->expression, root.cte_scopes[0].expression);
    EXPECT_EQ(cte->owner.get(), cte->expression);
    EXPECT_FALSE(inside(statement, cte->expression));
    EXPECT_TRUE(inside(*cte->expression, root.cte_scopes[0].sources.find("t")->expression));
    // A query without a WITH is read in place; the root's query proper is a
    // copy without its WITH, alive after the root scope is gone.
    EXPECT_EQ(build_query_scope(derived).expression, derived.expression);
    query = build_query_scope(root);
  }
  ASSERT_TRUE(query->expression->is(ExpressionKind::Select));
  EXPECT_FALSE(inside(statement, query->expression));
  EXPECT_FALSE(query->expression->as<ast::Select>().with.has_value());
  EXPECT_EQ(query->expression->as<ast::Select>().expressions.size(), 1u);
  EXPECT_TRUE(query->sources.contains("c"));
  // The CTE node outlives the scope that built it.
  const Expression* cte = query->sources.find("c")->expression;
  ASSERT_TRUE(cte->is(ExpressionKind::Cte));
  EXPECT_EQ(cte->as<ast::Cte>().alias.name, "c");
}

// Read in place, the query proper keeps its WITH and its place in the tree,
// with the sources the copying form gives it: the CTE it names stays, the
// one it does not name is dropped.
TEST(ScopeTree, QueryProperInPlace) {
  auto parsed = parse_sql(dialect_from_type(DialectType::Generic),
                          "WITH c AS (SELECT a FROM t), d AS (SELECT b FROM u) SELECT c.a FROM c, v");
  ASSERT_TRUE(parsed.ok());
  const Expression& statement = parsed->front();
  const QueryScope root = build_query_scope_no_schema(statement, kNoDialect);
  const QueryScope copied = build_query_scope(root);
  const QueryScope in_place = build_query_scope_in_place(root);
  EXPECT_EQ(in_place.expression, &statement);
  EXPECT_TRUE(in_place.expression->as<ast::Select>().with.has_value());
  std::vector<std::string> names;
  for (const auto& [name, unused] : in_place.sources) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"c", "v"}));
  ASSERT_EQ(copied.sources.size(), in_place.sources.size());
  for (const auto& [name, source] : copied.sources) {
    const ScopeSource* other = in_place.sources.find(name);
    ASSERT_NE(other, nullptr) << name;
    EXPECT_EQ(other->expression, source.expression) << name;
  }
}

// A scope's own sources serve its query proper exactly when that query
// names every CTE source the scope lists (a CTE its WITH defines included);
// then the scope built in place lists the same sources in the same order.
TEST(ScopeTree, QueryNamesEveryCteSource) {
  struct Case {
    const char* sql;
    bool expected;
  };
  const Case cases[] = {
      {"SELECT a FROM t JOIN u ON t.id = u.id", true},
      {"WITH c AS (SELECT a FROM t) SELECT c.a FROM c", true},
      {"WITH c AS (SELECT a FROM t) SELECT c.a FROM c, v", true},
      // d is defined but not read.
      {"WITH c AS (SELECT a FROM t), d AS (SELECT b FROM u) SELECT c.a FROM c, v", false},
      // Read under an alias: the query names x, not c.
      {"WITH c AS (SELECT a FROM t) SELECT x.a FROM c AS x", false},
      // Read only inside a nested query, which is a scope of its own.
      {"WITH c AS (SELECT 1 AS a) SELECT a FROM t WHERE a IN (SELECT a FROM c)", false},
      // Several CTEs, each read (one of them twice), in another order.
      {"WITH c AS (SELECT 1 AS a), d AS (SELECT 2 AS a) SELECT 1 FROM d JOIN c ON TRUE JOIN c AS c2 ON TRUE",
       true},
      // An alias names the item in place of its table: d AS c names c only.
      {"WITH c AS (SELECT 1 AS a), d AS (SELECT 2 AS a) SELECT 1 FROM d AS c", false},
  };
  for (const Case& c : cases) {
    auto parsed = parse_sql(dialect_from_type(DialectType::Generic), c.sql);
    ASSERT_TRUE(parsed.ok()) << c.sql;
    const QueryScope root = build_query_scope_no_schema(parsed->front(), kNoDialect);
    EXPECT_EQ(query_names_every_cte_source(root), c.expected) << c.sql;
    EXPECT_EQ(&scope_query_proper(root), build_query_scope_in_place(root).expression) << c.sql;
    // Built only where the scope cannot serve, and then as in place.
    const std::optional<QueryScope> unless_same = build_query_scope_in_place_unless_same(root);
    EXPECT_EQ(unless_same.has_value(), !c.expected) << c.sql;
    if (unless_same) {
      const QueryScope in_place = build_query_scope_in_place(root);
      EXPECT_EQ(unless_same->expression, in_place.expression) << c.sql;
      std::vector<std::pair<std::string, const Expression*>> built, expected;
      for (const auto& [name, source] : unless_same->sources) built.emplace_back(name, source.expression);
      for (const auto& [name, source] : in_place.sources) expected.emplace_back(name, source.expression);
      EXPECT_EQ(built, expected) << c.sql;
      EXPECT_LT(built.size(), root.sources.size()) << c.sql;
    }
    if (!c.expected) continue;
    const QueryScope in_place = build_query_scope_in_place(root);
    std::vector<std::string> own, built;
    for (const auto& [name, unused] : root.sources) own.push_back(name);
    for (const auto& [name, unused] : in_place.sources) built.push_back(name);
    EXPECT_EQ(own, built) << c.sql;
  }
}

// A source's identifier is quoted as the query wrote the name it is read
// under (its alias, else its own name), whatever kind of item it is; a name
// that is no plain identifier is quoted however it was written.
TEST(ScopeTree, SourceIdentifierQuotedAsWritten) {
  struct Case {
    const char* sql;
    const char* name;
    bool quoted;
  };
  const Case cases[] = {
      {"SELECT 1 FROM t", "t", false},
      {"SELECT 1 FROM \"t\"", "t", true},
      {"SELECT 1 FROM \"t\" AS a", "a", false},
      {"SELECT 1 FROM t AS \"a\"", "a", true},
      {"SELECT 1 FROM t AS \"a b\"", "a b", true},
      {"SELECT 1 FROM (SELECT 1) AS \"s\"", "s", true},
      {"SELECT 1 FROM (SELECT 1) AS s", "s", false},
      {"WITH \"c\" AS (SELECT 1) SELECT 1 FROM \"c\"", "c", true},
      {"WITH c AS (SELECT 1) SELECT 1 FROM c", "c", false},
      {"SELECT 1 FROM (VALUES (1)) AS \"v\"(x)", "v", true},
      // Written bare, but no plain identifier: quoted all the same.
      {"SELECT 1 FROM t AS a$b", "a$b", true},
  };
  for (const Case& c : cases) {
    auto parsed = parse_sql(dialect_from_type(DialectType::PostgreSQL), c.sql);
    ASSERT_TRUE(parsed.ok()) << c.sql;
    const QueryScope root = build_query_scope_no_schema(parsed->front(), kNoDialect);
    const ast::Identifier id = scope_source_identifier(root, c.name);
    EXPECT_EQ(id.name, c.name) << c.sql;
    EXPECT_EQ(id.quoted, c.quoted) << c.sql << " / " << c.name;
  }
}

// The source a qualifier names, under each way of settling a qualifier
// that names two (names PostgreSQL folds to one, which it would refuse):
// the source keyed by the qualifier's own text first, then the first or
// the only one named; or the first named in the scope's order. A quoted
// qualifier names only the name spelled alike once folded.
TEST(ScopeTree, NamedSourcePicks) {
  struct Case {
    const char* sql;
    ast::Identifier qualifier;
    const char* own_then_first;  // null: none named
    const char* own_then_sole;
    const char* first;
  };
  auto plain = [](const char* name) { return ast::Identifier{.name = name, .quoted = false, .trailing_comments = {}, .span = {}}; };
  auto quoted = [](const char* name) { return ast::Identifier{.name = name, .quoted = true, .trailing_comments = {}, .span = {}}; };
  const Case cases[] = {
      {"SELECT 1 FROM t AS a", plain("a"), "a", "a", "a"},
      {"SELECT 1 FROM t AS Ab", plain("ab"), "Ab", "Ab", "Ab"},
      {"SELECT 1 FROM t AS a", plain("z"), nullptr, nullptr, nullptr},
      // Quoted, the source keeps its case: a plain A folds to a.
      {"SELECT 1 FROM t AS \"A\"", plain("A"), nullptr, nullptr, nullptr},
      {"SELECT 1 FROM t AS \"A\"", quoted("A"), "A", "A", "A"},
      {"SELECT 1 FROM t AS a", quoted("a"), "a", "a", "a"},
      {"SELECT 1 FROM t AS a", quoted("A"), nullptr, nullptr, nullptr},
      // Two sources named: the own key wins where it is asked first.
      {"SELECT 1 FROM t AS a JOIN u AS A ON TRUE", plain("A"), "A", "A", "a"},
      {"SELECT 1 FROM t AS a JOIN u AS A ON TRUE", plain("a"), "a", "a", "a"},
      {"SELECT 1 FROM t AS a JOIN u AS A ON TRUE", quoted("a"), "a", "a", "a"},
      // Two named, neither under the qualifier's own text.
      {"SELECT 1 FROM t AS Ab JOIN u AS aB ON TRUE", plain("ab"), "Ab", nullptr, "Ab"},
      {"SELECT 1 FROM t AS Ab JOIN u AS c ON TRUE", plain("AB"), "Ab", "Ab", "Ab"},
  };
  for (const Case& c : cases) {
    auto parsed = parse_sql(dialect_from_type(DialectType::PostgreSQL), c.sql);
    ASSERT_TRUE(parsed.ok()) << c.sql;
    const QueryScope root = build_query_scope_no_schema(parsed->front(), kNoDialect);
    const std::pair<NamedSourcePick, const char*> picks[] = {{NamedSourcePick::OwnKeyThenFirst, c.own_then_first},
                                                             {NamedSourcePick::OwnKeyThenSole, c.own_then_sole},
                                                             {NamedSourcePick::First, c.first}};
    for (const auto& [pick, expected] : picks) {
      const NamedScopeSource named = named_scope_source(root, c.qualifier, DialectType::PostgreSQL, pick);
      const std::string where = std::string(c.sql) + " / " + c.qualifier.name + " / pick " +
                                std::to_string(static_cast<int>(pick));
      if (expected == nullptr) {
        EXPECT_EQ(named.key, nullptr) << where;
        EXPECT_EQ(named.source, nullptr) << where;
        continue;
      }
      ASSERT_NE(named.key, nullptr) << where;
      EXPECT_EQ(*named.key, expected) << where;
      EXPECT_EQ(named.source, root.sources.find(expected)) << where;
    }
  }
}

// Among given keys, the first in their order that is a source the qualifier
// names; a key the scope lacks is passed over.
TEST(ScopeTree, NamedSourceAmongGivenKeys) {
  auto parsed = parse_sql(dialect_from_type(DialectType::PostgreSQL), "SELECT 1 FROM t AS a JOIN u AS A ON TRUE");
  ASSERT_TRUE(parsed.ok());
  const QueryScope root = build_query_scope_no_schema(parsed->front(), kNoDialect);
  auto named = [&](std::vector<std::string> keys, const char* qualifier) -> std::string {
    const ast::Identifier q{.name = qualifier, .quoted = false, .trailing_comments = {}, .span = {}};
    const std::string* key = named_scope_source_among(root, keys, q, DialectType::PostgreSQL);
    return key == nullptr ? "<none>" : *key;
  };
  EXPECT_EQ(named({"a", "A"}, "A"), "a");
  EXPECT_EQ(named({"A", "a"}, "a"), "A");
  EXPECT_EQ(named({"zz", "A"}, "a"), "A");
  EXPECT_EQ(named({"a"}, "b"), "<none>");
  EXPECT_EQ(named({}, "a"), "<none>");
}

// An item counts as written with a name quoted only for the name it is read
// under (its alias, else its own name), and only when that name is the one
// asked for: a quoted table under a quoted alias is not quoted by its
// table name.
TEST(ScopeTree, ItemNameQuotedOnlyUnderTheNameWritten) {
  struct Case {
    const char* sql;
    const char* name;
    bool quoted;
  };
  const Case cases[] = {
      {"SELECT 1 FROM \"t\" AS \"a\"", "a", true},
      {"SELECT 1 FROM \"t\" AS \"a\"", "t", false},
      {"SELECT 1 FROM \"t\"", "t", true},
      {"SELECT 1 FROM \"t\"", "u", false},
      {"SELECT 1 FROM t", "t", false},
      {"SELECT 1 FROM (SELECT 1) AS \"s\"", "s", true},
      {"SELECT 1 FROM (SELECT 1) AS \"s\"", "x", false},
      {"SELECT 1 FROM ((SELECT 1)) AS s", "s", false},
  };
  for (const Case& c : cases) {
    auto parsed = parse_sql(dialect_from_type(DialectType::PostgreSQL), c.sql);
    ASSERT_TRUE(parsed.ok()) << c.sql;
    const auto& select = parsed->front().as<ast::Select>();
    ASSERT_TRUE(select.from) << c.sql;
    EXPECT_EQ(item_name_quoted(select.from->expressions.front(), c.name), c.quoted) << c.sql << " / " << c.name;
  }
}

// The ordered map keeps insertion order and finds every key alike whether
// it compares keys in order (a few entries) or through its index (many):
// each size from 0 to 40 is checked, with replacements, misses that share a
// prefix with a key, and removals that shrink it back below the index.
TEST(OrderedMapSizes, FindsReplacesAndKeepsOrder) {
  for (int n = 0; n <= 40; ++n) {
    OrderedMap<int> map;
    std::vector<std::string> keys;
    for (int i = 0; i < n; ++i) {
      keys.push_back("k" + std::to_string(i));
      map.insert(keys.back(), i);
    }
    // A present key keeps its first position and takes the new value.
    for (int i = 0; i < n; i += 3) map.insert(keys[i], 100 + i);
    ASSERT_EQ(map.size(), static_cast<std::size_t>(n));
    int at = 0;
    for (const auto& [key, value] : map) {
      EXPECT_EQ(key, keys[at]) << n;
      EXPECT_EQ(value, at % 3 == 0 ? 100 + at : at) << n;
      ++at;
    }
    for (int i = 0; i < n; ++i) {
      const int* found = map.find(keys[i]);
      ASSERT_NE(found, nullptr) << n << " " << keys[i];
      EXPECT_EQ(*found, i % 3 == 0 ? 100 + i : i);
      // A name with its hash made beforehand finds the same entry.
      const OrderedMap<int>& read = map;
      EXPECT_EQ(read.find(HashedName(keys[i])), found) << n << " " << keys[i];
    }
    EXPECT_EQ(std::as_const(map).find(HashedName("k1x")), nullptr) << n;
    EXPECT_EQ(map.find("k"), nullptr) << n;
    EXPECT_EQ(map.find("k1x"), nullptr) << n;
    EXPECT_EQ(map.find(""), nullptr) << n;
    // Keep the even keys: the map shrinks, order and lookups stay right.
    map.erase_if([](const auto& entry) { return std::stoi(entry.first.substr(1)) % 2 == 1; });
    ASSERT_EQ(map.size(), static_cast<std::size_t>((n + 1) / 2));
    for (int i = 0; i < n; ++i) EXPECT_EQ(map.contains(keys[i]), i % 2 == 0) << n << " " << keys[i];
    // And grows again past its old size.
    for (int i = 0; i < n; ++i) map.insert("g" + std::to_string(i), -i);
    for (int i = 0; i < n; ++i) {
      const int* found = map.find("g" + std::to_string(i));
      ASSERT_NE(found, nullptr) << n;
      EXPECT_EQ(*found, -i);
    }
    EXPECT_EQ(map.size(), static_cast<std::size_t>((n + 1) / 2 + n));
  }
}

// Keys known to be absent, added without a lookup between keys added the
// usual way, on either side of the index and across its growth: each is
// found at its place, and a later insert of one of them replaces its value
// in place instead of adding it again.
TEST(OrderedMapSizes, KeysAddedAsAbsentAreFoundAndReplaced) {
  for (int n : {0, 1, 15, 16, 17, 33, 40, 200}) {
    OrderedMap<int> map;
    for (int i = 0; i < n; ++i) {
      std::string key = "k" + std::to_string(i);
      if (i % 2 == 1)
        map.insert_absent(key, i, name_hash(key));
      else
        map.insert(key, i);
    }
    ASSERT_EQ(map.size(), static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
      const std::string key = "k" + std::to_string(i);
      EXPECT_EQ(map.place(key), static_cast<std::size_t>(i)) << n << " " << key;
      EXPECT_EQ(std::as_const(map).find(HashedName(key)), map.find(key)) << n << " " << key;
    }
    EXPECT_EQ(map.find("k"), nullptr) << n;
    for (int i = 1; i < n; i += 2) {
      const auto [value, added] = map.try_insert("k" + std::to_string(i), -1);
      EXPECT_FALSE(added) << n << " " << i;
      EXPECT_EQ(*value, i) << n;
      map.insert("k" + std::to_string(i), 1000 + i);
    }
    ASSERT_EQ(map.size(), static_cast<std::size_t>(n));
    int at = 0;
    for (const auto& [key, value] : map) {
      EXPECT_EQ(key, "k" + std::to_string(at)) << n;
      EXPECT_EQ(value, at % 2 == 1 ? 1000 + at : at) << n;
      ++at;
    }
  }
}

// A map far past its first index grows it many times over: every key is
// found at its place after each growth, and names it does not hold (close
// to its keys, or of other lengths) are not, however the slots wrap.
TEST(OrderedMapSizes, LargeMapsFindEveryKeyAcrossGrowth) {
  OrderedMap<std::size_t> map;
  constexpr std::size_t kKeys = 3000;
  for (std::size_t i = 0; i < kKeys; ++i) {
    const auto [value, added] = map.try_insert("column_" + std::to_string(i), i);
    ASSERT_TRUE(added) << i;
    ASSERT_EQ(*value, i);
    // The key just added and the first one are found at every size.
    ASSERT_EQ(map.place("column_" + std::to_string(i)), i);
    ASSERT_EQ(map.place("column_0"), 0u) << i;
  }
  for (std::size_t i = 0; i < kKeys; ++i) {
    const std::string key = "column_" + std::to_string(i);
    EXPECT_EQ(map.place(key), i) << key;
    EXPECT_EQ(std::as_const(map).find(HashedName(key)), map.find(key)) << key;
    // Present keys are not added again.
    EXPECT_FALSE(map.try_insert(key, kKeys).second) << key;
    EXPECT_EQ(map.find("column_" + std::to_string(i + kKeys)), nullptr) << i;
    EXPECT_EQ(map.find(key + "_"), nullptr) << key;
    EXPECT_EQ(map.find("Column_" + std::to_string(i)), nullptr) << key;
  }
  EXPECT_EQ(map.size(), kKeys);
}

// An entry's own key is placed by its address, in a short map and in one
// with its index alike: an equal string held elsewhere, a string inside an
// entry's value and a key of another map are no key of the map. An entry's
// own value is placed by its address too.
TEST(OrderedMapSizes, PlacesOwnKeysByAddressOnly) {
  for (int n = 0; n <= 40; ++n) {
    OrderedMap<std::string> map;
    OrderedMap<std::string> other;
    for (int i = 0; i < n; ++i) {
      map.insert("k" + std::to_string(i), "v" + std::to_string(i));
      other.insert("k" + std::to_string(i), "v" + std::to_string(i));
    }
    std::size_t at = 0;
    for (const auto& entry : map) {
      EXPECT_EQ(map.place_of_own_key(entry.first), at) << n;
      EXPECT_EQ(map.place_of_own_key(entry.second), OrderedMap<std::string>::npos) << n;
      const std::string copy = entry.first;
      EXPECT_EQ(map.place_of_own_key(copy), OrderedMap<std::string>::npos) << n;
      EXPECT_EQ(map.place_of_value(entry.second), at) << n;
      ++at;
    }
    for (const auto& entry : other) EXPECT_EQ(map.place_of_own_key(entry.first), OrderedMap<std::string>::npos) << n;
  }
}

// Insert takes its key and value as given: a named key or value is copied
// and left as it was, a temporary one moved in (a value that can only be
// moved too), on either side of the index and for a present key as well.
TEST(OrderedMapSizes, InsertCopiesNamedArgumentsAndMovesTemporaries) {
  for (int n = 0; n <= 20; ++n) {
    OrderedMap<std::string> texts;
    OrderedMap<std::unique_ptr<int>> owned;
    for (int i = 0; i < n; ++i) {
      const std::string key = "key_long_enough_for_the_heap_" + std::to_string(i);
      std::string value = "value_long_enough_for_the_heap_" + std::to_string(i);
      texts.insert(key, value);
      EXPECT_EQ(value, "value_long_enough_for_the_heap_" + std::to_string(i)) << n;
      owned.insert(key, std::make_unique<int>(i));
    }
    std::string key = "key_long_enough_for_the_heap_" + std::to_string(n / 2);
    std::string value = "replaced";
    const std::string& stored = texts.insert(key, value);
    EXPECT_EQ(key, "key_long_enough_for_the_heap_" + std::to_string(n / 2)) << n;
    EXPECT_EQ(value, "replaced") << n;
    EXPECT_EQ(stored, "replaced") << n;
    owned.insert(key, std::make_unique<int>(-1));
    // A present key (every size but 0) keeps its place; else it is added last.
    const std::size_t size = static_cast<std::size_t>(n == 0 ? 1 : n);
    ASSERT_EQ(texts.size(), size) << n;
    ASSERT_EQ(owned.size(), size) << n;
    const std::size_t at = n == 0 ? 0 : static_cast<std::size_t>(n / 2);
    EXPECT_EQ(std::next(texts.begin(), static_cast<std::ptrdiff_t>(at))->first, key) << n;
    EXPECT_EQ(*std::next(owned.begin(), static_cast<std::ptrdiff_t>(at))->second, -1) << n;
    // A temporary key is moved in and found by its text.
    texts.insert(std::string("moved_key_long_enough_for_the_heap"), std::string("moved"));
    ASSERT_NE(texts.find("moved_key_long_enough_for_the_heap"), nullptr) << n;
    EXPECT_EQ(*texts.find("moved_key_long_enough_for_the_heap"), "moved") << n;
  }
}

// A copy made with room holds the same entries in the same order and finds
// them on its own; adding to it leaves the original as it was. Each size
// from 0 to 40 is checked, on either side of the index (copied or built).
TEST(OrderedMapSizes, CopyWithRoomIsAnIndependentCopy) {
  for (int n = 0; n <= 40; ++n) {
    OrderedMap<int> original;
    for (int i = 0; i < n; ++i) original.insert("k" + std::to_string(i), i);
    OrderedMap<int> copy = original.copy_with_room(2);
    ASSERT_EQ(copy.size(), original.size()) << n;
    EXPECT_TRUE(std::equal(copy.begin(), copy.end(), original.begin(), original.end())) << n;
    copy.insert("extra", -1);
    copy.insert("more", -2);
    if (n > 0) copy.insert("k0", 500);
    EXPECT_EQ(original.size(), static_cast<std::size_t>(n)) << n;
    EXPECT_EQ(original.find("extra"), nullptr) << n;
    if (n > 0) {
      EXPECT_EQ(*original.find("k0"), 0) << n;
    }
    for (int i = 1; i < n; ++i) {
      const int* found = copy.find("k" + std::to_string(i));
      ASSERT_NE(found, nullptr) << n << " " << i;
      EXPECT_EQ(*found, i);
      EXPECT_NE(found, original.find("k" + std::to_string(i))) << n << " " << i;
    }
    ASSERT_NE(copy.find("more"), nullptr) << n;
    EXPECT_EQ(*copy.find("more"), -2) << n;
    if (n > 0) {
      EXPECT_EQ(*copy.find("k0"), 500) << n;
    }
    EXPECT_EQ(std::prev(copy.end())->first, "more") << n;
  }
}

// The name hash reads every byte of a name whatever its length: names that
// differ in one byte, at any place, or only in length (a shorter name's
// bytes overlap in the loads) hash apart. A hash that skipped the middle of
// a short name or the tail of a long one would collide here. Its low two
// bytes pick a table's column bits (NameBits), so they must spread too.
TEST(NameHash, EveryByteCountsAndTheLowBitsSpread) {
  std::vector<std::string> names{""};
  for (std::size_t n = 1; n <= 40; ++n) {
    const std::string base(n, 'c');
    names.push_back(base);
    for (std::size_t at = 0; at < n; ++at) {
      std::string changed = base;
      changed[at] = 'd';
      names.push_back(changed);
    }
  }
  std::unordered_set<std::size_t> hashes;
  std::unordered_set<std::size_t> low_bytes;
  std::unordered_set<std::size_t> second_bytes;
  for (const auto& name : names) {
    const std::size_t h = NameHash{}(name);
    // A name with its hash made beforehand carries the same hash.
    EXPECT_EQ(HashedName(name).hash, h) << name;
    hashes.insert(h);
    low_bytes.insert(h & 0xFFU);
    second_bytes.insert((h >> 8) & 0xFFU);
  }
  EXPECT_EQ(hashes.size(), names.size());
  // 861 names over 256 values: a sound hash leaves about 9 unused.
  EXPECT_GE(low_bytes.size(), 235u);
  EXPECT_GE(second_bytes.size(), 235u);
}

// The bits of a table's column keys never rule out one of its keys, and
// rule out nearly every other name, even for a table of 40 columns: each
// name that passes costs a lookup in the table.
TEST(NameBits, KeepEveryKeyAndRuleOutMostOtherNames) {
  std::vector<std::string> keys;
  for (int i = 0; i < 40; ++i) keys.push_back("col_" + std::to_string(i));
  NameBits table;
  for (const auto& key : keys) table.add(NameBits::of(name_hash(key)));
  for (const auto& key : keys) EXPECT_TRUE(table.may_hold(NameBits::of(name_hash(key)))) << key;
  int passed = 0;
  constexpr int kOthers = 2000;
  for (int i = 0; i < kOthers; ++i)
    if (table.may_hold(NameBits::of(name_hash("other_" + std::to_string(i))))) ++passed;
  // Two bits of 256 per name: about 7% of absent names pass; one bit of 64
  // let 47% through.
  EXPECT_LT(passed, kOthers / 8);
  // No name is ruled out of a set whose names are unknown, and every name
  // is ruled out of an empty one.
  EXPECT_TRUE(NameBits::every().may_hold(NameBits::of(name_hash("x"))));
  EXPECT_FALSE(NameBits().may_hold(NameBits::of(name_hash("x"))));
}

// A copy finds its keys on its own, and a change to it leaves the original
// as it was; a map moved from is empty and usable again. Each size from 0
// to 40 is checked, on either side of the index.
TEST(OrderedMapSizes, CopiesAndMovesKeepLookupsRight) {
  for (int n = 0; n <= 40; ++n) {
    OrderedMap<int> original;
    for (int i = 0; i < n; ++i) original.insert("k" + std::to_string(i), i);
    OrderedMap<int> copy = original;
    copy.insert("extra", -1);
    if (n > 0) copy.insert("k0", 500);
    EXPECT_EQ(original.find("extra"), nullptr) << n;
    if (n > 0) {
      EXPECT_EQ(*original.find("k0"), 0) << n;
    }
    if (n > 0) {
      EXPECT_EQ(*copy.find("k0"), 500) << n;
    }
    EXPECT_EQ(copy.size(), static_cast<std::size_t>(n + 1)) << n;
    // The original still lists its entries in the order they came.
    int at = 0;
    for (const auto& [key, value] : original) {
      EXPECT_EQ(key, "k" + std::to_string(at)) << n;
      EXPECT_EQ(value, at) << n;
      ++at;
    }
    EXPECT_EQ(at, n);
    for (int i = 1; i < n; ++i) {
      const int* found = copy.find("k" + std::to_string(i));
      ASSERT_NE(found, nullptr) << n << " " << i;
      EXPECT_EQ(*found, i);
      // The copy's entries are its own: they are not the original's.
      EXPECT_NE(found, original.find("k" + std::to_string(i))) << n << " " << i;
    }
    OrderedMap<int> moved = std::move(copy);
    EXPECT_EQ(moved.size(), static_cast<std::size_t>(n + 1)) << n;
    ASSERT_NE(moved.find("extra"), nullptr) << n;
    EXPECT_EQ(*moved.find("extra"), -1);
    // The moved-from map holds nothing and fills again like a new one.
    EXPECT_TRUE(copy.empty()) << n;  // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(copy.find("extra"), nullptr) << n;
    for (int i = 0; i < n; ++i) copy.insert("m" + std::to_string(i), 2 * i);
    EXPECT_EQ(copy.size(), static_cast<std::size_t>(n)) << n;
    for (int i = 0; i < n; ++i) {
      const int* found = copy.find("m" + std::to_string(i));
      ASSERT_NE(found, nullptr) << n << " " << i;
      EXPECT_EQ(*found, 2 * i);
    }
    EXPECT_EQ(copy.find("k0"), nullptr) << n;
    // Assigned over, a map takes the other's entries and lookups.
    copy = original;
    EXPECT_EQ(copy.size(), static_cast<std::size_t>(n)) << n;
    EXPECT_EQ(copy.find("m0"), nullptr) << n;
    for (int i = 0; i < n; ++i) EXPECT_TRUE(copy.contains("k" + std::to_string(i))) << n << " " << i;
  }
}

// Taking the CTE records over moves the outermost WITH's records into the
// CTE nodes (their lists keep empty records) and copies a nested WITH; the
// nodes keep name and query, and the CTE's sources point into its node.
TEST(ScopeTree, TakesTheOutermostCtes) {
  auto parsed = parse_sql(dialect_from_type(DialectType::PostgreSQL),
                          "WITH RECURSIVE r AS (SELECT 1 AS n UNION ALL SELECT n + 1 FROM r), "
                          "c AS (SELECT a FROM t) "
                          "SELECT (WITH d AS (SELECT b FROM u) SELECT MAX(b) FROM d) FROM c, r");
  ASSERT_TRUE(parsed.ok());
  Expression statement = parsed->front();
  const QueryScope root = build_query_scope_taking_ctes(statement, kNoDialect);
  const auto& with = *statement.as<ast::Select>().with;
  ASSERT_EQ(with.ctes.size(), 2u);
  for (const auto& cte : with.ctes) {
    EXPECT_TRUE(cte.alias.name.empty());
    EXPECT_TRUE(cte.this_.is_null());
  }
  ASSERT_EQ(root.cte_scopes.size(), 2u);
  const Expression& r = *root.cte_scopes[0].expression;
  ASSERT_TRUE(r.is(ExpressionKind::Cte));
  EXPECT_EQ(r.as<ast::Cte>().alias.name, "r");
  EXPECT_TRUE(r.as<ast::Cte>().this_.is(ExpressionKind::Union));
  // The recursive CTE still sees itself, under the name its node keeps.
  EXPECT_TRUE(root.cte_scopes[0].sources.contains("r"));
  const QueryScope& c = root.cte_scopes[1];
  EXPECT_EQ(c.expression->as<ast::Cte>().alias.name, "c");
  EXPECT_TRUE(inside(*c.expression, c.sources.find("t")->expression));
  EXPECT_EQ(root.sources.find("c")->expression, c.expression);
  // The nested WITH stays in the tree, and its scope reads a copy of it.
  ASSERT_EQ(root.subquery_scopes.size(), 1u);
  const Expression& sub = *root.subquery_scopes[0].expression;
  EXPECT_TRUE(inside(statement, &sub));
  const auto& nested = sub.as<ast::Select>().with->ctes;
  ASSERT_EQ(nested.size(), 1u);
  EXPECT_EQ(nested[0].alias.name, "d");
  EXPECT_TRUE(nested[0].this_.is(ExpressionKind::Select));
  ASSERT_EQ(root.subquery_scopes[0].cte_scopes.size(), 1u);
  EXPECT_FALSE(inside(statement, root.subquery_scopes[0].cte_scopes[0].expression));
}

// The records taken over go back into their WITH, in their places: the
// tree is then the one parsed, for a SELECT, a set operation and a
// parenthesised query, with a recursive WITH and a nested one.
TEST(ScopeTree, GivesTheTakenCtesBack) {
  const char* cases[] = {
      "WITH a AS (SELECT 1 AS x), b AS (SELECT x FROM a) SELECT * FROM b",
      "WITH a AS (SELECT 1 AS x) SELECT x FROM a UNION SELECT 2",
      "(WITH a AS (SELECT 1 AS x) SELECT x FROM a)",
      "WITH RECURSIVE r AS (SELECT 1 AS n UNION ALL SELECT n + 1 FROM r) "
      "SELECT (WITH d AS (SELECT n FROM r) SELECT MAX(n) FROM d) FROM r",
      "SELECT 1",
  };
  for (const char* sql : cases) {
    auto parsed = parse_sql(dialect_from_type(DialectType::PostgreSQL), sql);
    ASSERT_TRUE(parsed.ok()) << sql;
    const Expression original = parsed->front();
    Expression statement = parsed->front();
    QueryScope root = build_query_scope_taking_ctes(statement, kNoDialect);
    // Nothing to give back only where there was no WITH.
    EXPECT_EQ(statement == original, root.cte_scopes.empty()) << sql;
    give_back_taken_ctes(root, statement);
    EXPECT_TRUE(statement == original) << sql;
  }
}

// The children of a SELECT at its own level are those a path walk hands
// over less the ones the scope builder reads as sources, in the same order,
// for every SELECT of each statement: a few sources or many (past the
// number compared in turn), joins with conditions, lateral views, a WITH
// with its SEARCH clause, pivots on a join.
TEST(SelectLevelChildren, AreThePathWalksLessTheSources) {
  std::string many_sources = "SELECT a, (SELECT 1) FROM t0";
  for (int i = 1; i < 40; ++i) many_sources += ", t" + std::to_string(i);
  many_sources += " WHERE b > 0";
  std::string many_joins = "SELECT a FROM t0";
  for (int i = 1; i < 20; ++i) many_joins += " JOIN t" + std::to_string(i) + " ON t0.k = t" + std::to_string(i) + ".k";
  const std::pair<DialectType, std::string> statements[] = {
      {DialectType::Generic, "SELECT a, b + 1 FROM t JOIN u ON t.x = u.x WHERE c > 0 GROUP BY a HAVING COUNT(*) > 1"},
      {DialectType::Generic, "WITH c AS (SELECT 1 AS x), d AS (SELECT 2 AS y) SELECT x FROM c, d ORDER BY x LIMIT 3"},
      {DialectType::PostgreSQL,
       "WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r WHERE n < 3) SEARCH DEPTH FIRST BY n SET o "
       "SELECT n FROM r"},
      {DialectType::Hive, "SELECT x FROM t LATERAL VIEW EXPLODE(t.arr) v AS x WHERE x > 1"},
      {DialectType::Snowflake, "SELECT * FROM a JOIN sales PIVOT(SUM(amount) FOR q IN ('Q1', 'Q2')) AS p ON a.k = p.k"},
      {DialectType::PostgreSQL, "SELECT * FROM t, LATERAL (SELECT t.a) AS l WHERE EXISTS (SELECT 1 FROM u)"},
      {DialectType::Generic, "SELECT 1"},
      // The common clauses, listed directly, and each rarer one that sends
      // the SELECT back to the generic listing.
      {DialectType::Snowflake,
       "SELECT a, ROW_NUMBER() OVER (ORDER BY b) AS r FROM t JOIN u ON t.k = u.k WHERE EXISTS (SELECT 1) "
       "QUALIFY r = 1 ORDER BY a LIMIT 5 OFFSET 2"},
      {DialectType::PostgreSQL, "SELECT DISTINCT ON (a) a, b FROM t ORDER BY a, b DESC"},
      {DialectType::PostgreSQL, "SELECT SUM(a) OVER w FROM t WINDOW w AS (PARTITION BY b) ORDER BY 1"},
      {DialectType::ClickHouse, "SELECT a FROM t ORDER BY a WITH FILL"},
      {DialectType::ClickHouse, "SELECT a FROM t PREWHERE b > 0 WHERE c > 0"},
      {DialectType::Snowflake, "SELECT * FROM t ASOF JOIN u MATCH_CONDITION (t.ts >= u.ts) ON t.k = u.k"},
      {DialectType::Generic, many_sources},
      {DialectType::Generic, many_joins},
  };
  for (const auto& [dialect, sql] : statements) {
    auto parsed = parse_sql(dialect_from_type(dialect), sql);
    ASSERT_TRUE(parsed.ok()) << sql;
    std::size_t selects = 0;
    DfsIter it(parsed->front());
    while (const Expression* n = it.next()) {
      if (!n->is(ExpressionKind::Select)) continue;
      ++selects;
      std::vector<const Expression*> expected;
      ChildPath path;
      auto visit = [&](PathView p, const Expression& child) {
        if (!scope_builder_treats_itself(p)) expected.push_back(&child);
      };
      visit_children_with_path(*n, path, visit);
      std::vector<const Expression*> got;
      select_level_children(*n, got);
      EXPECT_EQ(got, expected) << sql;
    }
    EXPECT_GT(selects, 0u) << sql;
  }
}

// For the operators and aggregate calls the level walk lists by hand, it
// lists what the generic walker does, in the same order: with and without
// the FILTER, ORDER BY and LIMIT that send an aggregate back to the
// generic walker, and COUNT with and without its argument.
TEST(WalkChildren, ListTheGenericChildrenOfOperatorsAndAggregates) {
  const std::pair<DialectType, const char*> statements[] = {
      {DialectType::Generic, "SELECT a + b * c, a - b, a / b, a % b, a || b FROM t WHERE a = 1 AND b <> 2 OR c < 3"},
      {DialectType::Generic, "SELECT a <= b, a > b, a >= b, a & b, a | b, a ^ b FROM t"},
      {DialectType::Generic, "SELECT SUM(a), AVG(b + 1), MIN(c), MAX(d), COUNT(*), COUNT(e), COUNT(DISTINCT f) FROM t"},
      {DialectType::PostgreSQL, "SELECT SUM(a) FILTER (WHERE b > 0), COUNT(c) FILTER (WHERE d), MAX(e) FROM t"},
      {DialectType::DuckDB, "SELECT MIN(a ORDER BY b), SUM(c ORDER BY d DESC) FROM t"},
      {DialectType::BigQuery, "SELECT MAX(a HAVING MAX b), SUM(c LIMIT 2) FROM t"},
  };
  const ExpressionKind mirrored[] = {
      ExpressionKind::Add,        ExpressionKind::Sub,       ExpressionKind::Mul,        ExpressionKind::Div,
      ExpressionKind::Mod,        ExpressionKind::Concat,    ExpressionKind::Eq,         ExpressionKind::Neq,
      ExpressionKind::Lt,         ExpressionKind::Lte,       ExpressionKind::Gt,         ExpressionKind::Gte,
      ExpressionKind::And,        ExpressionKind::Or,        ExpressionKind::BitwiseAnd, ExpressionKind::BitwiseOr,
      ExpressionKind::BitwiseXor, ExpressionKind::Count,     ExpressionKind::Sum,        ExpressionKind::Avg,
      ExpressionKind::Min,        ExpressionKind::Max,
  };
  std::set<ExpressionKind> met;
  int with_filter = 0, with_order = 0, with_having_max = 0, with_limit = 0;
  for (const auto& [dialect, sql] : statements) {
    auto parsed = parse_sql(dialect_from_type(dialect), sql);
    ASSERT_TRUE(parsed.ok()) << sql;
    DfsIter it(parsed->front());
    while (const Expression* n = it.next()) {
      if (std::find(std::begin(mirrored), std::end(mirrored), n->kind()) == std::end(mirrored)) continue;
      met.insert(n->kind());
      if (const auto* a = n->get_if<ast::AggFunc>()) {
        if (a->filter) ++with_filter;
        if (!a->order_by.empty()) ++with_order;
        if (a->having_max) ++with_having_max;
        if (a->limit) ++with_limit;
      }
      std::vector<const Expression*> expected;
      append_direct_children(*n, expected);
      WalkList listed;
      walk_children(*n, listed);
      EXPECT_EQ(std::vector<const Expression*>(listed.begin(), listed.end()), expected)
          << sql << " " << kind_name(n->kind());
    }
  }
  // Every kind listed by hand was met at least once.
  for (ExpressionKind k : mirrored) EXPECT_TRUE(met.contains(k)) << kind_name(k);
  // And each clause that sends an aggregate to the generic walker.
  EXPECT_GT(with_filter, 0);
  EXPECT_GT(with_order, 0);
  EXPECT_GT(with_having_max, 0);
  EXPECT_GT(with_limit, 0);
}

// Read by meaning: a SELECT's own expressions are its projections, join
// conditions and clauses (an ORDER BY item's expression, the item being a
// record); its FROM items, join relations and WITH are not.
TEST(SelectLevelChildren, KeepTheLevelsOwnExpressions) {
  auto parsed = parse_sql(dialect_from_type(DialectType::Generic),
                          "WITH c AS (SELECT 1) SELECT a, (SELECT 2) FROM t JOIN u ON t.x = u.x WHERE b > 0 "
                          "ORDER BY a");
  ASSERT_TRUE(parsed.ok());
  std::vector<const Expression*> children;
  select_level_children(parsed->front(), children);
  std::vector<std::string> kinds;
  for (const Expression* c : children) kinds.emplace_back(kind_name(c->kind()));
  EXPECT_EQ(kinds, (std::vector<std::string>{"Column", "Subquery", "Eq", "Gt", "Column"}));
}

}  // namespace
}  // namespace varilex::optimizer::tests
