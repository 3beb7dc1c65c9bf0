// Placing names in the authored SQL, ranking candidate places, and listing
// a scope tree.
#include <gtest/gtest.h>

#include "sql/ast/records.h"
#include "sql/optimizer/scope/query_scope.h"
#include "sql/parser/core/entries.h"
#include "sql/validation/name_positions.h"
#include "sql/validation/scope_list.h"

namespace varilex::validation {
namespace {

// Exercises three helpers: finding a name in SQL text, ranking how well a candidate fits a wanted
// identifier, and flattening a scope tree into a list. The first two are driven by tables of
// inputs and expected answers. The third parses real SQL, builds its scopes and reduces each
// listed scope to one word, so that a whole traversal order can be compared as a short string. The
// groups are independent of each other.
TEST(NamePositions, UniqueWordPosition) {
  struct Row {
    const char* sql;
    const char* name;
    std::optional<std::uint64_t> offset;
  };
  // An offset is expected only when the name occurs exactly once as a whole word; a repeated,
  // missing or empty name gives nullopt. In "SELECT xa b, a b FROM t" the text "a b" also sits at
  // 8, but the x before it rules that place out, leaving 13 as the only match.
  const Row rows[] = {
      {"SELECT amount, amount_total FROM t", "amount", 7},
      {"SELECT amount, amount_total FROM t", "amount_total", 15},
      {"SELECT amount, amount FROM t", "amount", std::nullopt},
      {"SELECT amount FROM t", "Amount", std::nullopt},  // words compare as written
      {"SELECT amount FROM t", "missing", std::nullopt},
      // Offsets count characters: the two-byte é moves t by one.
      {"SELECT café, total FROM t", "total", 13},
      {"SELECT café, total FROM t", "café", 7},
      {"SELECT cafébar FROM t", "caf", std::nullopt},
      // Other names are searched as text, whole words only.
      {"SELECT a b FROM t", "a b", 7},
      {"SELECT xa b, a b FROM t", "a b", 13},
      {"SELECT a b, a b FROM t", "a b", std::nullopt},
      {"SELECT t.amount FROM t", "t.amount", 7},
      {"SELECT \"Order Id\" FROM t", "\"Order Id\"", 7},
      {"SELECT é.x FROM t", "é.x", 7},
      {"SELECT a FROM t", "", std::nullopt},
  };
  for (const Row& row : rows) {
    WordPositions positions(row.sql);
    EXPECT_EQ(unique_word_position(positions, row.name), row.offset) << row.sql << " / " << row.name;
    // The index is built once and answers the same again.
    EXPECT_EQ(unique_word_position(positions, row.name), row.offset) << row.sql << " / " << row.name;
  }
}

// The arguments are the text, the length of the word and the offset where it starts. In "order_id
// = id" the two letters "id" stand at 6 and at 11, and only the second has a break on both sides.
TEST(NamePositions, WholeWordAt) {
  const std::string text = "order_id = id";
  EXPECT_FALSE(is_whole_word_at(text, 2, 6));  // after "_"
  EXPECT_TRUE(is_whole_word_at(text, 2, 11));
  EXPECT_TRUE(is_whole_word_at("idé", 2, 0));  // a non-ASCII letter after counts as a break
  EXPECT_FALSE(is_whole_word_at("ids", 2, 0));
  EXPECT_FALSE(is_whole_word_at("xid", 2, 1));
  EXPECT_TRUE(is_whole_word_at("id", 2, 0));
}

// A small type classifier handed to identifier_matches as a callback. DECIMAL(10,2) and DOUBLE
// share a family, so the ranks below show that families are compared and not type texts; INT is
// kept apart to give a mismatch.
std::string_view family_of(std::string_view type) {
  if (type == "DECIMAL(10,2)" || type == "DOUBLE") return "numeric";
  if (type == "INT") return "integer";
  return "other";
}

// Rank 0 is the full match and 3 is no match. For a typed name the family must agree first: with
// it, name and flag give 0, the name alone 1, the flag alone 2, and neither 3. The name is
// compared exactly here, so "Amount" drops to 2, whereas ExactName ignores ASCII case.
TEST(NamePositions, IdentifierMatchRank) {
  struct Row {
    WantedIdentifier wanted;
    MatchCandidate candidate;
    std::uint8_t rank;
  };
  const Row rows[] = {
      {ExactName{"order_id"}, {"ORDER_ID", {}, false}, 0},
      {ExactName{"order_id"}, {"order_id2", {}, false}, 3},
      {ExactName{"äbc"}, {"ÄBC", {}, false}, 3},  // only ASCII letters fold
      {TypedName{"amount", "numeric"}, {"DOUBLE", {"amount"}, false}, 1},
      {TypedName{"amount", "numeric"}, {"DOUBLE", {"amount"}, true}, 0},
      {TypedName{"amount", "numeric"}, {"DECIMAL(10,2)", {"price"}, true}, 2},
      {TypedName{"amount", "numeric"}, {"DOUBLE", {"price"}, false}, 3},
      {TypedName{"amount", "numeric"}, {"INT", {"amount"}, true}, 3},
      {TypedName{"amount", "numeric"}, {"DOUBLE", {"Amount"}, true}, 2},
  };
  for (const Row& row : rows) EXPECT_EQ(identifier_matches(row.wanted, row.candidate, family_of), row.rank) << row.candidate.text;
}

// The first projection of each listed scope, as written.
std::string listed_scopes(const std::string& sql) {
  auto parsed = parse_one_statement(sql, DialectType::PostgreSQL, std::nullopt);
  EXPECT_TRUE(parsed.ok()) << sql;
  if (!parsed.ok()) return {};
  const optimizer::QueryScope root = optimizer::build_query_scope_with_schema(*parsed, optimizer::SourceMap{}, kNoDialect);
  // The list holds plain pointers to scopes, so root stays in a local variable until the loop
  // below has finished with them.
  std::vector<const optimizer::QueryScope*> list;
  collect_scope_tree(root, list);
  std::string out;
  for (const auto* scope : list) {
    const Expression* e = scope->expression;
    // A scope's expression can be the CTE or subquery wrapper around its query, possibly nested,
    // so the wrappers are peeled off until the query itself is reached.
    while (e->is(ExpressionKind::Cte) || e->is(ExpressionKind::Subquery))
      e = e->is(ExpressionKind::Cte) ? &e->as<ast::Cte>().this_ : &e->as<ast::Subquery>().this_;
    // The fallback for a query with no readable first item, such as an unaliased literal; it keeps
    // such a scope visible in the output.
    std::string name = "?";
    if (const auto* select = e->get_if<ast::Select>(); select && !select->expressions.empty()) {
      const Expression* item = &select->expressions.front();
      if (const auto* alias = item->get_if<ast::Alias>()) name = alias->alias.name;
      else if (const auto* column = item->get_if<ast::Column>()) name = column->name.name;
    } else if (e->is(ExpressionKind::Union)) {
      name = "union";
    }
    out += (out.empty() ? "" : " ") + name;
  }
  return out;
}

TEST(ScopeList, DepthFirstBySource) {
  EXPECT_EQ(listed_scopes("SELECT a FROM t"), "a");
  EXPECT_EQ(listed_scopes("SELECT root FROM (SELECT 1 AS l) AS x JOIN (SELECT 2 AS r) AS y ON true"), "root l r");
  // The same sources as above in the other order. The result follows the order in FROM, not the
  // aliases, which would sort x before y.
  EXPECT_EQ(listed_scopes("SELECT root FROM (SELECT 2 AS r) AS y, (SELECT 1 AS l) AS x"), "root r l");
  // CTE scopes come before the sources, each with what lies below it.
  EXPECT_EQ(listed_scopes("WITH c AS (SELECT inner_c FROM (SELECT 1 AS deep) AS d) "
                          "SELECT root FROM (SELECT 3 AS src) AS s, c"),
            "root inner_c deep src");
  // A set operation is listed ahead of its branches, which follow left to right.
  EXPECT_EQ(listed_scopes("SELECT 1 AS l UNION SELECT 2 AS r"), "union l r");
  // A subquery in an expression is no source.
  EXPECT_EQ(listed_scopes("SELECT a FROM t WHERE a IN (SELECT 5 AS sub)"), "a");
  // A LATERAL subquery counts as a source, unlike the IN subquery above.
  EXPECT_EQ(listed_scopes("SELECT root FROM t, LATERAL (SELECT t.a AS lat) AS l"), "root lat");
}

}  // namespace
}  // namespace varilex::validation
