// The index of a long list of queries answers as the ordered scan does:
// the first equal entry, not merely one with the same hash.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "sql/analysis/equal_query_index.h"
#include "sql/ast/records.h"
#include "sql/parser/core/entries.h"

namespace varilex::analysis {
namespace {

Expression parse(const std::string& sql) {
  auto parsed = parse_one_statement(sql, DialectType::Spark, std::nullopt);
  EXPECT_TRUE(parsed.ok()) << sql;
  return parsed.ok() ? std::move(*parsed) : Expression();
}

TEST(FirstEqualQuery, FirstEqualEntry) {
  // Function names are not hashed: queries that differ only in one share
  // a hash and are not equal.
  const std::vector<std::string> texts = {
      "SELECT a FROM t0 WHERE f1(a)", "SELECT b FROM t1", "SELECT a FROM t0 WHERE f2(a)",
      "SELECT a FROM t0 WHERE f1(a)", "SELECT a FROM t2", "SELECT a, b FROM t0",
      "SELECT a FROM t0",             "SELECT b FROM t1", "SELECT x FROM t3",
      "SELECT y FROM t4",             "SELECT z FROM t5", "SELECT a FROM t0 WHERE f3(a)",
  };
  ASSERT_GT(texts.size(), kScannedQueries);
  std::vector<Expression> entries;
  for (const auto& t : texts) entries.push_back(parse(t));
  struct Case {
    const char* sought;
    std::optional<std::size_t> first;
  };
  const Case cases[] = {
      {"SELECT a FROM t0 WHERE f1(a)", 0}, {"SELECT a FROM t0 WHERE f2(a)", 2},
      {"SELECT a FROM t0 WHERE f3(a)", 11}, {"SELECT a FROM t0", 6},
      {"SELECT b FROM t1", 1},             {"SELECT a FROM t2", 4},
      {"SELECT z FROM t5", 10},            {"SELECT a FROM t9", std::nullopt},
      // The hash of entries 0, 2, 3 and 11, equal to none of them.
      {"SELECT a FROM t0 WHERE f4(a)", std::nullopt},
  };
  QueryShapeGroups groups;
  for (const Case& c : cases) {
    const Expression sought = parse(c.sought);
    std::optional<std::size_t> found = first_equal_query(
        groups, entries.size(), sought, [&](std::size_t i) -> const Expression& { return entries[i]; },
        [&](std::size_t i) { return entries[i] == sought; });
    EXPECT_EQ(found, c.first) << c.sought;
  }
}

// Equal trees hash alike with or without the parentheses around a query;
// another table, column, literal or alias almost always hashes otherwise.
TEST(FirstEqualQuery, ShapeHash) {
  const Expression bare = parse("SELECT a FROM t0");
  const Expression wrapped = parse("SELECT * FROM (SELECT a FROM t0) AS d");
  EXPECT_EQ(query_shape_hash(bare), query_shape_hash(parse("SELECT a FROM t0")));
  EXPECT_EQ(query_shape_hash(bare), query_shape_hash(parse("  SELECT a FROM t0")));
  EXPECT_NE(query_shape_hash(bare), query_shape_hash(parse("SELECT a FROM t1")));
  EXPECT_NE(query_shape_hash(bare), query_shape_hash(parse("SELECT b FROM t0")));
  // Function names are left out (the lookup above relies on it).
  EXPECT_EQ(query_shape_hash(parse("SELECT a FROM t0 WHERE f1(a)")),
            query_shape_hash(parse("SELECT a FROM t0 WHERE f4(a)")));
  // Queries made from one pattern differ in a literal or an alias.
  EXPECT_NE(query_shape_hash(parse("SELECT a FROM t0 WHERE b = 1")),
            query_shape_hash(parse("SELECT a FROM t0 WHERE b = 2")));
  EXPECT_NE(query_shape_hash(parse("SELECT a AS v1 FROM t0")), query_shape_hash(parse("SELECT a AS v2 FROM t0")));
  const auto& from = wrapped.as<ast::Select>().from;
  ASSERT_TRUE(from && from->expressions.size() == 1);
  const Expression& derived = from->expressions[0];
  ASSERT_EQ(derived.kind(), ExpressionKind::Subquery);
  EXPECT_EQ(query_shape_hash(derived), query_shape_hash(bare));
}

}  // namespace
}  // namespace varilex::analysis
