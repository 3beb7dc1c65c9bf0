// Runs the identifier rewrite cases of rewrite_cases.txt, and the deep
// inputs that must not overflow the stack.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "sql/core/varilex.h"
#include "sql/dialects/dialect.h"
#include "sql/generator/entries.h"
#include "sql/ast/records.h"
#include "sql/rewrite/identifier_rewrite.h"
#include "sql/rewrite/rewrite_kinds.h"
#include "sql/traversal/walk.h"

namespace varilex::rewrite {
namespace {

std::vector<std::string> split(const std::string& line, const std::string& sep) {
  std::vector<std::string> out;
  std::size_t from = 0;
  while (true) {
    std::size_t at = line.find(sep, from);
    out.push_back(line.substr(from, at == std::string::npos ? std::string::npos : at - from));
    if (at == std::string::npos) return out;
    from = at + sep.size();
  }
}

std::string renames_text(const std::vector<IdentifierRename>& renames) {
  if (renames.empty()) return "-";
  std::string out;
  for (const auto& r : renames) out += (out.empty() ? "" : ", ") + r.normalized + " <- " + r.as_written;
  return out;
}

struct Outcome {
  std::string sql;
  std::string renames;
};

// Parses with `dialect_name` ("generic-none": the generic dialect and no
// normalisation dialect), rewrites and writes back with the same dialect.
Outcome rewrite_text(const std::string& dialect_name, const std::string& sql) {
  bool none = dialect_name == "generic-none";
  auto type = parse_dialect_type(none ? "generic" : dialect_name);
  if (!type.ok()) return {"no dialect " + dialect_name, ""};
  Dialect dialect = dialect_from_type(*type);
  auto parsed = parse_one_statement(sql, *type, std::nullopt);
  if (!parsed.ok()) return {"parse failed: " + to_string(parsed.error()), ""};
  IdentifierNormalizationContext ctx;
  ctx.normalization_dialect = none ? kNoNormalizationDialect : static_cast<std::uint8_t>(*type);
  auto rewritten = grow_stack_for_rewrite(std::move(*parsed), ctx);
  if (!rewritten.ok()) return {"ERROR " + to_string(rewritten.error()), renames_text(ctx.renames)};
  auto text = generate_sql(dialect, *rewritten);
  if (!text.ok()) return {"generate failed: " + to_string(text.error()), ""};
  return {*text, renames_text(ctx.renames)};
}

TEST(IdentifierRewrite, Cases) {
  std::ifstream in(REWRITE_CASES);
  ASSERT_TRUE(in) << REWRITE_CASES;
  std::string line;
  int n = 0;
  for (int number = 1; std::getline(in, line); ++number) {
    if (line.empty() || line[0] == '#') continue;
    auto fields = split(line, " | ");
    ASSERT_EQ(fields.size(), 4u) << "line " << number << ": " << line;
    Outcome got = rewrite_text(fields[0], fields[1]);
    EXPECT_EQ(got.sql, fields[2]) << "line " << number;
    if (got.sql.rfind("ERROR ", 0) != 0 || fields[3] != "-") {
      EXPECT_EQ(got.renames, fields[3]) << "line " << number;
    }
    ++n;
  }
  EXPECT_GT(n, 0);
}

// Parsed without the parser's depth guard (the deep inputs go past it) and
// rewritten under PostgreSQL.
vantrel::Result<Expression, SqlError> rewrite_postgres(const std::string& sql, IdentifierNormalizationContext& ctx) {
  auto parsed = parse_one_statement(sql, DialectType::PostgreSQL, ComplexityGuardOptions::unlimited());
  if (!parsed.ok()) return std::move(parsed).take_error();
  ctx.normalization_dialect = static_cast<std::uint8_t>(DialectType::PostgreSQL);
  return grow_stack_for_rewrite(std::move(*parsed), ctx);
}

TEST(IdentifierRewrite, LongChainIsRewrittenWithoutRecursion) {
  std::string sql = "SELECT 1 WHERE c0 = 0";
  for (int i = 1; i < 10000; ++i) sql += (i % 2 ? " AND c" : " OR c") + std::to_string(i) + " = 0";
  IdentifierNormalizationContext ctx;
  auto rewritten = rewrite_postgres(sql, ctx);
  ASSERT_TRUE(rewritten.ok()) << to_string(rewritten.error());
  ASSERT_EQ(ctx.renames.size(), 10000u);
  // Left to right: c0 first, c9999 last ("c9999" is 63 39 39 39 39).
  EXPECT_EQ(ctx.renames.front().as_written, "c0");
  EXPECT_EQ(ctx.renames.front().normalized, "__VNT_ID_6330");
  EXPECT_EQ(ctx.renames.back().normalized, "__VNT_ID_6339393939");
}

TEST(IdentifierRewrite, DeepSubqueriesDoNotOverflow) {
  constexpr int kDepth = 1000;
  std::string sql;
  for (int i = 0; i < kDepth; ++i) sql += "SELECT (";
  sql += "SELECT a";
  for (int i = 0; i < kDepth; ++i) sql += ")";
  IdentifierNormalizationContext ctx;
  auto rewritten = rewrite_postgres(sql, ctx);
  ASSERT_TRUE(rewritten.ok()) << to_string(rewritten.error());
  ASSERT_EQ(ctx.renames.size(), 1u);
  // The tree keeps its shape: every subquery, and the one column renamed.
  int subqueries = 0;
  std::vector<std::string> columns;
  DfsIter it(*rewritten);
  for (const Expression* e = it.next(); e != nullptr; e = it.next()) {
    if (e->kind() == ExpressionKind::Subquery) ++subqueries;
    if (e->kind() == ExpressionKind::Column) columns.push_back(e->as<ast::Column>().name.name);
  }
  EXPECT_EQ(subqueries, kDepth);
  EXPECT_EQ(columns, std::vector<std::string>{"__VNT_ID_61"});
}

// Every kind the driver hands to a rebuild has one: none is refused.
TEST(IdentifierRewrite, EveryHandedOverKindHasItsRebuild) {
  int handed_over = 0;
  for (std::size_t i = 0; i < kExpressionKindCount; ++i) {
    auto kind = static_cast<ExpressionKind>(i);
    RewriteRoute route = rewrite_route(kind);
    if (route != RewriteRoute::Rebuild && route != RewriteRoute::OpenIfPlain) continue;
    ++handed_over;
    EXPECT_NE(rebuild_of(kind), nullptr) << kind_key(kind);
  }
  EXPECT_EQ(handed_over, 126);
}

// Nesting through the kinds that have rebuilds of their own: each level is a
// nested rewrite, which must run on grown stack rather than overflow.
struct DeepShape {
  const char* head;   // once, in front
  const char* open;   // repeated before the leaf
  const char* leaf;
  const char* close;  // repeated after it
  std::size_t renames;
};

TEST(IdentifierRewrite, DeepRebuiltKindsDoNotOverflow) {
  constexpr int kDepth = 1000;
  const DeepShape shapes[] = {
      // One name at the bottom of casts and calls.
      {"SELECT ", "CAST(", "a", " AS INT)", 1},
      {"SELECT ", "UPPER(", "a", ")", 1},
      // One condition a level, and the name at the bottom.
      {"SELECT ", "CASE WHEN b THEN ", "a", " END", 1001},
      {"SELECT 1 WHERE ", "a IN (", "b", ")", 1001},
      // Derived tables with an ORDER BY: its name and the alias a level.
      {"SELECT * FROM ", "(SELECT * FROM ", "t", " ORDER BY a) AS s", 2001},
  };
  for (const DeepShape& shape : shapes) {
    std::string sql = shape.head;
    for (int i = 0; i < kDepth; ++i) sql += shape.open;
    sql += shape.leaf;
    for (int i = 0; i < kDepth; ++i) sql += shape.close;
    IdentifierNormalizationContext ctx;
    auto rewritten = rewrite_postgres(sql, ctx);
    ASSERT_TRUE(rewritten.ok()) << shape.open << ": " << to_string(rewritten.error());
    EXPECT_EQ(ctx.renames.size(), shape.renames) << shape.open;
  }
}

}  // namespace
}  // namespace varilex::rewrite
