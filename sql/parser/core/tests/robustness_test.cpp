// Deep nesting is refused by the depth guard (or grown into new stack
// segments when no limit is set), and no input crashes the parser.
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>

#include "sql/core/guard.h"
#include "sql/parser/core/data_types.h"
#include "sql/parser/core/entries.h"
#include "sql/parser/core/tests/sql_fixture.h"

namespace varilex {
namespace {

ComplexityGuardOptions parser_depth_only(std::optional<std::uint64_t> depth) {
  ComplexityGuardOptions o = ComplexityGuardOptions::unlimited();
  o.max_parser_depth = depth;
  return o;
}

std::string nested_parens(std::size_t n) {
  return "SELECT " + std::string(n, '(') + "1" + std::string(n, ')');
}

TEST(Robustness, HundredThousandParenthesesHitTheParserDepthLimit) {
  auto r = parse_sql_for_dialect_type(nested_parens(100000), DialectType::Generic, parser_depth_only(1024));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message, "E_GUARD_PARSER_DEPTH_EXCEEDED: value 1025 exceeds configured limit 1024");
  // With the defaults the token-stream check refuses the nesting first.
  auto d = parse_sql_for_dialect_type(nested_parens(100000), DialectType::Generic, std::nullopt);
  ASSERT_FALSE(d.ok());
  EXPECT_EQ(d.error().message.rfind("E_GUARD_NESTING_DEPTH_EXCEEDED", 0), 0u) << d.error().message;
}

// Each limit of the guard names itself in the error's code, whichever stage
// (input, tokens, parser, finished tree) refuses the text; other failures
// carry no code.
TEST(Robustness, GuardFailuresCarryTheirCode) {
  using Set = void (*)(ComplexityGuardOptions&);
  struct Case {
    const char* sql;
    Set limit;
    GuardCode code;
  };
  const Case cases[] = {
      {"SELECT 1", [](ComplexityGuardOptions& o) { o.max_input_bytes = 4; }, GuardCode::InputTooLarge},
      {"SELECT 1, 2", [](ComplexityGuardOptions& o) { o.max_tokens = 2; }, GuardCode::TokenBudgetExceeded},
      {"SELECT ((1))", [](ComplexityGuardOptions& o) { o.max_parenthesis_depth = 1; }, GuardCode::NestingDepthExceeded},
      {"SELECT f(g(1))", [](ComplexityGuardOptions& o) { o.max_function_call_depth = 1; },
       GuardCode::FunctionNestingDepthExceeded},
      {"SELECT ((((1))))", [](ComplexityGuardOptions& o) { o.max_parser_depth = 2; }, GuardCode::ParserDepthExceeded},
      {"SELECT a, b, c", [](ComplexityGuardOptions& o) { o.max_ast_nodes = 2; }, GuardCode::AstBudgetExceeded},
      {"SELECT -(-(-1))", [](ComplexityGuardOptions& o) { o.max_ast_depth = 2; }, GuardCode::AstDepthExceeded},
      {"SELECT (1", [](ComplexityGuardOptions&) {}, GuardCode::None},
  };
  for (const Case& c : cases) {
    ComplexityGuardOptions o = ComplexityGuardOptions::unlimited();
    c.limit(o);
    auto r = parse_sql_for_dialect_type(c.sql, DialectType::Generic, o);
    ASSERT_FALSE(r.ok()) << c.sql;
    EXPECT_EQ(r.error().guard, c.code) << c.sql << ": " << r.error().message;
    EXPECT_EQ(r.error().is_guard_failure(), c.code != GuardCode::None) << c.sql;
    if (c.code != GuardCode::None) {
      EXPECT_EQ(r.error().kind, SqlErrorKind::Parse) << c.sql;
      EXPECT_TRUE(r.error().message.starts_with(guard_code_text(c.code))) << c.sql << ": " << r.error().message;
    }
  }
}

// The tree limits count every node a parsed statement holds, whichever
// clause record it sits in, and take its deepest path (a bare AND chain is
// one level): each tree passes at its own size and is refused one below.
TEST(Robustness, TreeLimitsMeasureEveryClause) {
  struct Case {
    const char* sql;
    std::uint64_t nodes, depth;
  };
  const Case cases[] = {
      // The select, column a, table t.
      {"SELECT a FROM t", 3, 1},
      // And the comparison under WHERE with its two operands.
      {"SELECT a FROM t WHERE b = 1", 6, 2},
      // An alias over a, SUM over b, t, a under GROUP BY and a under ORDER BY.
      {"SELECT a AS x, SUM(b) FROM t GROUP BY a ORDER BY a", 8, 2},
      // The joined table and the ON comparison over two columns.
      {"SELECT a FROM t JOIN u ON t.k = u.k", 7, 2},
      // Two ANDs at one level, three comparisons below, six operands below them.
      {"SELECT a FROM t WHERE x = 1 AND y = 2 AND z = 3", 14, 3},
      // The subquery, the select in it, and its literal.
      {"SELECT (SELECT 1)", 4, 3},
  };
  auto limits = [](std::optional<std::uint64_t> nodes, std::optional<std::uint64_t> depth) {
    ComplexityGuardOptions o = ComplexityGuardOptions::unlimited();
    o.max_ast_nodes = nodes;
    o.max_ast_depth = depth;
    return o;
  };
  for (const Case& c : cases) {
    auto exact = parse_sql_for_dialect_type(c.sql, DialectType::Generic, limits(c.nodes, c.depth));
    EXPECT_TRUE(exact.ok()) << c.sql << ": " << testing::error_of(exact);
    auto nodes = parse_sql_for_dialect_type(c.sql, DialectType::Generic, limits(c.nodes - 1, std::nullopt));
    ASSERT_FALSE(nodes.ok()) << c.sql;
    EXPECT_EQ(nodes.error().message, guard_message(GuardCode::AstBudgetExceeded, c.nodes, c.nodes - 1)) << c.sql;
    auto depth = parse_sql_for_dialect_type(c.sql, DialectType::Generic, limits(std::nullopt, c.depth - 1));
    ASSERT_FALSE(depth.ok()) << c.sql;
    EXPECT_EQ(depth.error().message, guard_message(GuardCode::AstDepthExceeded, c.depth, c.depth - 1)) << c.sql;
  }
}

TEST(Robustness, DeepNestingWithoutALimitGrowsTheStack) {
  auto r = parse_sql_for_dialect_type(nested_parens(20000), DialectType::Generic, parser_depth_only(std::nullopt));
  ASSERT_TRUE(r.ok()) << testing::error_of(r);
  EXPECT_EQ(r->size(), 1u);
}

TEST(Robustness, DeepDataTypesHitTheLimit) {
  std::string text;
  for (int i = 0; i < 100000; ++i) text += "ARRAY<";
  text += "INT";
  text += std::string(100000, '>');
  Parser p = testing::parser_for(text, "", parser_depth_only(1024));
  auto r = parse_standalone_data_type(p);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message, "E_GUARD_PARSER_DEPTH_EXCEEDED: value 1025 exceeds configured limit 1024");
  EXPECT_EQ(p.guard->depth, 0u);

  std::string maps;
  for (int i = 0; i < 100000; ++i) maps += "MAP(INT, ";
  maps += "INT";
  maps += std::string(100000, ')');
  Parser q = testing::parser_for(maps, "", parser_depth_only(1024));
  auto m = parse_standalone_data_type(q);
  ASSERT_FALSE(m.ok());
  EXPECT_EQ(m.error().message, "E_GUARD_PARSER_DEPTH_EXCEEDED: value 1025 exceeds configured limit 1024");
}

TEST(Robustness, RandomInputNeverCrashes) {
  const char* dialects[] = {"", "clickhouse", "oracle", "tsql", "mysql", "bigquery", "postgres", "materialize"};
  const std::string alphabet = "()[]{}<>,.;:'\"`-+*/=!@#$%^&|~?\\ \n\t0123456789abcdefxyzSELECTFROMIFARRAYMAP\x01\xc3\xa9";
  const char* words[] = {"SELECT", "(", ")", ",", "1", "'s'", "a", ".", "IF", "THEN", "ELSE", "AS", "ARRAY", "<", ">",
                         ">>", "MAP", "NUMBER", "INT", "VARCHAR", "OPTION", "*", "ORDER", "BY", "LIMIT", ";", "{",
                         "}", ":", "STRUCT", "ROW", "TIMESTAMP", "WITH", "LOCAL", "TIME", "ZONE", "-", "NOT",
                         "NULL", "OBJECT", "ENUM", "=", "VECTOR", "NULLABLE", "CHAR", "CHARACTER", "SET", "[", "]"};
  std::mt19937 rng(12345);
  for (int round = 0; round < 3000; ++round) {
    std::string sql;
    std::size_t len = rng() % 40;
    if (round % 2 == 0) {
      for (std::size_t i = 0; i < len; ++i) sql += alphabet[rng() % alphabet.size()];
    } else {
      for (std::size_t i = 0; i < len; ++i) {
        sql += words[rng() % std::size(words)];
        sql += ' ';
      }
    }
    for (const char* dialect : dialects) {
      DialectType d = testing::dialect_named(dialect);
      (void)parse_sql_for_dialect_type(sql, d, std::nullopt);
      (void)parse_data_type_guarded(dialect_from_type(d), sql, std::nullopt);
      Parser p = testing::parser_for(sql, dialect);
      (void)parse_cast_target_type(p);
      EXPECT_EQ(p.guard->depth, 0u) << sql;
    }
  }
}

}  // namespace
}  // namespace varilex
