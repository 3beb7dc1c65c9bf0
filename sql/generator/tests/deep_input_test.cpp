// Deep and long trees generate without exhausting the stack: left-deep
// arithmetic and AND chains are written by loops, and every other nesting
// grows the stack on demand.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "sql/ast/records.h"
#include "sql/dialects/dialect.h"
#include "sql/generator/entries.h"
#include "sql/generator/generator.h"
#include "sql/parser/core/entries.h"
#include "sql/generator/rewrites/rewrites.h"

namespace varilex {
namespace {

Generator unguarded() {
  auto c = std::make_shared<GeneratorConfig>();
  c->guard_limits = ComplexityGuardOptions::unlimited();
  return Generator(std::move(c));
}

Expression binary(ExpressionKind kind, Expression left, Expression right) {
  ast::BinaryOp op;
  op.left = std::move(left);
  op.right = std::move(right);
  return Expression::make(kind, std::move(op));
}

// NULL op NULL op ... with `terms` operands, nested to the left or right.
Expression chain(ExpressionKind kind, std::size_t terms, bool left_deep) {
  Expression e;
  for (std::size_t i = 1; i < terms; ++i)
    e = left_deep ? binary(kind, std::move(e), Expression()) : binary(kind, Expression(), std::move(e));
  return e;
}

// Compares without printing texts of megabytes: the first difference only.
::testing::AssertionResult same_text(const std::string& got, const std::string& want) {
  if (got == want) return ::testing::AssertionSuccess();
  std::size_t i = 0;
  while (i < got.size() && i < want.size() && got[i] == want[i]) ++i;
  return ::testing::AssertionFailure() << "texts differ at byte " << i << " of " << got.size() << " (expected "
                                       << want.size() << "): ..." << got.substr(i, 40) << " vs ..."
                                       << want.substr(i, 40);
}

std::string expected_chain(std::string_view op, std::size_t terms) {
  std::string out = "NULL";
  for (std::size_t i = 1; i < terms; ++i) {
    out += op;
    out += "NULL";
  }
  return out;
}

TEST(GeneratorDeepInput, LongChainsInBothDirections) {
  constexpr std::size_t kTerms = 100000;
  struct Row {
    ExpressionKind kind;
    bool left_deep;
    const char* op;
  };
  const Row rows[] = {
      {ExpressionKind::Add, true, " + "},
      {ExpressionKind::And, true, " AND "},
      {ExpressionKind::And, false, " AND "},
      {ExpressionKind::Or, false, " OR "},
  };
  for (const auto& r : rows) {
    Generator g = unguarded();
    auto text = generate(g, chain(r.kind, kTerms, r.left_deep));
    ASSERT_TRUE(text.ok()) << to_string(text.error());
    EXPECT_TRUE(same_text(*text, expected_chain(r.op, kTerms))) << r.op << (r.left_deep ? " left" : " right");
  }
}

TEST(GeneratorDeepInput, LongConcatenationChains) {
  // || chains of any nesting, and MySQL's CONCAT over the flattened chain.
  constexpr std::size_t kTerms = 100000;
  for (bool left_deep : {true, false}) {
    Generator g = unguarded();
    auto text = generate(g, chain(ExpressionKind::Concat, kTerms, left_deep));
    ASSERT_TRUE(text.ok()) << to_string(text.error());
    EXPECT_TRUE(same_text(*text, expected_chain(" || ", kTerms))) << left_deep;
    auto config = std::make_shared<GeneratorConfig>();
    config->guard_limits = ComplexityGuardOptions::unlimited();
    config->dialect = DialectType::MySQL;
    Generator mysql(config);
    auto concat = generate(mysql, chain(ExpressionKind::Concat, kTerms, left_deep));
    ASSERT_TRUE(concat.ok()) << to_string(concat.error());
    EXPECT_TRUE(same_text(*concat, "CONCAT(" + expected_chain(", ", kTerms) + ")")) << left_deep;
  }
}

TEST(GeneratorDeepInput, ProjectionAliasesOfDeeplyNestedQueries) {
  // SELECT x FROM (SELECT x FROM (...)): every level is rewritten.
  constexpr std::size_t kDepth = 10000;
  const auto select_x = [](std::optional<Expression> source) {
    ast::Select s;
    s.expressions.push_back(Expression::make(ExpressionKind::Identifier, ast::Identifier{"x", false, {}, std::nullopt}));
    if (source.has_value()) {
      s.from.emplace();
      ast::Subquery sub;
      sub.this_ = std::move(*source);
      s.from->expressions.push_back(Expression::make(ExpressionKind::Subquery, std::move(sub)));
    }
    return Expression::make(ExpressionKind::Select, std::move(s));
  };
  Expression q = select_x(std::nullopt);
  for (std::size_t i = 0; i < kDepth; ++i) q = select_x(std::move(q));
  Expression out = rewrite_query_projections(std::move(q));
  std::size_t aliased = 0;
  for (const Expression* e = &out;;) {
    const auto& s = e->as<ast::Select>();
    aliased += s.expressions[0].is(ExpressionKind::Alias);
    if (!s.from.has_value()) break;
    e = &s.from->expressions[0].as<ast::Subquery>().this_;
  }
  EXPECT_EQ(aliased, kDepth + 1);
}

TEST(GeneratorDeepInput, RightDeepArithmeticKeepsItsParentheses) {
  // a - (b - (c - ...)): every right operand of a subtraction needs them.
  constexpr std::size_t kTerms = 10000;
  Generator g = unguarded();
  auto text = generate(g, chain(ExpressionKind::Sub, kTerms, false));
  ASSERT_TRUE(text.ok()) << to_string(text.error());
  std::string expected;
  for (std::size_t i = 2; i < kTerms; ++i) expected += "NULL - (";
  expected += "NULL - NULL";
  expected.append(kTerms - 2, ')');
  EXPECT_TRUE(same_text(*text, expected));
}

TEST(GeneratorDeepInput, DeepNesting) {
  constexpr std::size_t kDepth = 10000;
  Expression e;
  for (std::size_t i = 0; i < kDepth; ++i) {
    ast::Paren p;
    p.this_ = std::move(e);
    e = Expression::make(ExpressionKind::Paren, std::move(p));
  }
  Generator g = unguarded();
  auto text = generate(g, e);
  ASSERT_TRUE(text.ok()) << to_string(text.error());
  EXPECT_TRUE(same_text(*text, std::string(kDepth, '(') + "NULL" + std::string(kDepth, ')')));
}

std::string repeated(std::string_view text, std::size_t times) {
  std::string out;
  out.reserve(text.size() * times);
  for (std::size_t i = 0; i < times; ++i) out += text;
  return out;
}

Expression number(std::string text) {
  return Expression::make(ExpressionKind::Literal, ast::Literal(ast::Literal::Number{std::move(text)}));
}

// SELECT a FROM `source` [LIMIT `limit`].
Expression select_a_from(Expression source, const char* limit = nullptr) {
  ast::Select s;
  ast::Column a;
  a.name = ast::Identifier{"a", false, {}, std::nullopt};
  s.expressions.push_back(Expression::make(ExpressionKind::Column, std::move(a)));
  s.from.emplace();
  s.from->expressions.push_back(std::move(source));
  if (limit != nullptr) s.limit = ast::Limit{number(limit), false, {}};
  return Expression::make(ExpressionKind::Select, std::move(s));
}

Expression table_t() {
  ast::TableRef t;
  t.name = ast::Identifier{"t", false, {}, std::nullopt};
  return Expression::make(ExpressionKind::Table, std::move(t));
}

// (query) LIMIT 1: a query in parentheses with a row limit after them.
Expression limited(Expression query) {
  ast::Subquery sub;
  sub.this_ = std::move(query);
  sub.limit = ast::Limit{number("1"), false, {}};
  return Expression::make(ExpressionKind::Subquery, std::move(sub));
}

TEST(GeneratorDeepInput, TsqlRowLimitRebuildsOfDeepNesting) {
  // Queries in parentheses limited again and again, each rebuilt for T-SQL
  // inside the one before: every level is written once, as it stands (a
  // copy per level took memory growing with the square of the depth).
  constexpr std::size_t n = 10000;
  struct Row {
    const char* shape;
    Expression tree;
    std::string expected;
  };
  Row rows[] = {
      // ((((SELECT a FROM t)) LIMIT 1) LIMIT 1) ...: the innermost limit goes
      // into the SELECT, each one after it to a SELECT around the one before.
      {"limits after limits", Expression(), repeated("(SELECT TOP 1 * FROM ", n - 1) + "(SELECT TOP 1 a FROM t)" +
                                                repeated(" AS _l_0)", n - 1)},
      // (SELECT a FROM (SELECT a FROM ... ) LIMIT 1) LIMIT 1: each limit goes
      // into its SELECT.
      {"limits into nested SELECTs", Expression(), repeated("(SELECT TOP 1 a FROM ", n) + "t" + repeated(")", n)},
      // (SELECT a FROM ... LIMIT 5) LIMIT 1: each limit goes around its
      // limited SELECT.
      {"limits around limited SELECTs", Expression(),
       repeated("(SELECT TOP 1 * FROM (SELECT TOP 5 a FROM ", n) + "t" + repeated(") AS _l_0)", n)},
  };
  ast::Subquery bare;
  bare.this_ = select_a_from(table_t());
  rows[0].tree = Expression::make(ExpressionKind::Subquery, std::move(bare));
  for (std::size_t i = 0; i < n; ++i) rows[0].tree = limited(std::move(rows[0].tree));
  rows[1].tree = table_t();
  for (std::size_t i = 0; i < n; ++i) rows[1].tree = limited(select_a_from(std::move(rows[1].tree)));
  rows[2].tree = table_t();
  for (std::size_t i = 0; i < n; ++i) rows[2].tree = limited(select_a_from(std::move(rows[2].tree), "5"));
  for (const auto& r : rows) {
    auto config = std::make_shared<GeneratorConfig>();
    config->guard_limits = ComplexityGuardOptions::unlimited();
    config->dialect = DialectType::TSQL;
    Generator g(config);
    auto text = generate(g, r.tree);
    ASSERT_TRUE(text.ok()) << r.shape << ": " << to_string(text.error());
    EXPECT_TRUE(same_text(*text, r.expected)) << r.shape;
  }
}

TEST(GeneratorDeepInput, DistinctOnRebuildsOfDeepNesting) {
  // SELECT DISTINCT ON (a) a FROM (SELECT DISTINCT ON (a) a FROM ...) AS s:
  // each level numbers its rows in a derived table that reads the level
  // below through the query's own FROM, not through a copy of it (a copy
  // per level took memory growing with the square of the depth).
  constexpr std::size_t n = 10000;
  Expression tree = table_t();
  for (std::size_t i = 0; i < n; ++i) {
    if (i > 0) {
      ast::Subquery derived;
      derived.this_ = std::move(tree);
      derived.alias = ast::Identifier{"s", false, {}, std::nullopt};
      derived.alias_explicit_as = true;
      tree = Expression::make(ExpressionKind::Subquery, std::move(derived));
    }
    tree = select_a_from(std::move(tree));
    ast::Column key;
    key.name = ast::Identifier{"a", false, {}, std::nullopt};
    tree.as<ast::Select>().distinct_on.emplace().push_back(Expression::make(ExpressionKind::Column, std::move(key)));
  }
  const std::string head =
      "SELECT a FROM (SELECT a, ROW_NUMBER() OVER (PARTITION BY a ORDER BY a) AS _varilex_row_0 FROM ";
  const std::string tail = ") AS _varilex_distinct_on WHERE _varilex_row_0 = 1";
  const std::string expected = repeated(head + "(", n - 1) + head + "t" + tail + repeated(") AS s" + tail, n - 1);
  auto config = std::make_shared<GeneratorConfig>();
  config->guard_limits = ComplexityGuardOptions::unlimited();
  config->dialect = DialectType::MySQL;
  config->distinct_on_supported = false;
  Generator g(config);
  auto text = generate(g, tree);
  ASSERT_TRUE(text.ok()) << to_string(text.error());
  EXPECT_TRUE(same_text(*text, expected));
}

TEST(GeneratorDeepInput, GuardLimitsComeFirst) {
  // Depth over the default limit fails before anything is written.
  Expression e;
  for (int i = 0; i < 600; ++i) {
    ast::Paren p;
    p.this_ = std::move(e);
    e = Expression::make(ExpressionKind::Paren, std::move(p));
  }
  Generator g = new_generator();
  auto text = generate(g, e);
  ASSERT_FALSE(text.ok());
  EXPECT_NE(text.error().message.find("E_GUARD_AST_DEPTH_EXCEEDED"), std::string::npos) << text.error().message;
  EXPECT_TRUE(g.output.empty());
}

TEST(GeneratorDeepInput, LateralViewCallWithManyArgumentComments) {
  // The call's own comment is told from its arguments' by where each was
  // read, once for the whole call: tens of thousands of argument comments
  // stay quick and each is written once, in its place.
  constexpr std::size_t kItems = 20000;
  std::string sql = "SELECT * FROM t LATERAL VIEW POSEXPLODE /* own */ (ARRAY(";
  for (std::size_t i = 0; i < kItems; ++i) {
    if (i) sql += ", ";
    sql += std::to_string(i) + " /* c */";
  }
  sql += ")) x AS p, c";
  const Dialect hive = dialect_from_type(DialectType::Hive);
  auto parsed = parse_sql_with_options(hive, sql, ComplexityGuardOptions::unlimited());
  ASSERT_TRUE(parsed.ok()) << parsed.error().message;
  ASSERT_EQ(parsed->size(), 1u);
  TranspileOptions options;
  options.guard = ComplexityGuardOptions::unlimited();
  auto text = transpile_tree(hive, dialect_from_type(DialectType::DuckDB), (*parsed)[0], options);
  ASSERT_TRUE(text.ok()) << text.error().message;
  std::size_t argument_comments = 0;
  for (std::size_t at = text->find("/* c */"); at != std::string::npos; at = text->find("/* c */", at + 1))
    ++argument_comments;
  EXPECT_EQ(argument_comments, kItems);
  EXPECT_NE(text->find("[0 /* c */, 1 /* c */, "), std::string::npos);
  EXPECT_TRUE(text->ends_with(") /* own */")) << text->substr(text->size() - std::min<std::size_t>(text->size(), 60));
}

}  // namespace
}  // namespace varilex
