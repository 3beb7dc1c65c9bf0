// The per-node step on records built directly: the kinds whose names no SQL
// reaches yet without the rebuilds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sql/ast/records.h"
#include "sql/dialects/dialect_type.h"
#include "sql/rewrite/identifier_rewrite.h"

namespace varilex::rewrite {
namespace {

ast::Identifier ident(std::string name, bool quoted = false) {
  ast::Identifier id;
  id.name = std::move(name);
  id.quoted = quoted;
  return id;
}

// A fresh context with an empty rename list, so the counts and orders checked below come from one
// test alone.
IdentifierNormalizationContext under(DialectType d) {
  IdentifierNormalizationContext ctx;
  ctx.normalization_dialect = static_cast<std::uint8_t>(d);
  return ctx;
}

// An empty name still becomes a placeholder, the bare prefix with no hex digits, and is recorded
// as a rename. The span is carried over and the quotes are dropped.
TEST(NormalizeIdentifier, EmptyNameAndSpan) {
  auto ctx = under(DialectType::PostgreSQL);
  ast::Identifier id = ident("", true);
  id.span = Span();
  ast::Identifier out = normalize_identifier(id, ctx);
  EXPECT_EQ(out.name, "__VNT_ID_");
  EXPECT_FALSE(out.quoted);
  EXPECT_EQ(out.span, id.span);
  ASSERT_EQ(ctx.renames.size(), 1u);
  EXPECT_EQ(ctx.renames[0], (IdentifierRename{"__VNT_ID_", "", id.span}));
}

TEST(NormalizeIdentifier, QuotedKeptByLowerUnquoted) {
  auto ctx = under(DialectType::PostgreSQL);
  EXPECT_EQ(normalize_identifier(ident("ID", true), ctx).name, "__VNT_ID_4944");
  EXPECT_EQ(normalize_identifier(ident("ID"), ctx).name, "__VNT_ID_6964");
}

TEST(NormalizeNode, StarExceptThenRenamePairs) {
  auto ctx = under(DialectType::PostgreSQL);
  ast::Star star;
  star.except = std::vector<ast::Identifier>{ident("a"), ident("b")};
  star.rename = std::vector<std::pair<ast::Identifier, ast::Identifier>>{{ident("x"), ident("y")}};
  auto out = normalize_node_identifiers(Expression::make(ExpressionKind::Star, std::move(star)), ctx);
  ASSERT_TRUE(out.ok());
  EXPECT_EQ(out->kind(), ExpressionKind::Star);
  std::vector<std::string> written;
  for (const auto& r : ctx.renames) written.push_back(r.as_written);
  // The order of the renames is checked, not just their presence: the EXCEPT names first, then
  // both names of the RENAME pair.
  EXPECT_EQ(written, (std::vector<std::string>{"a", "b", "x", "y"}));
  EXPECT_EQ(out->as<ast::Star>().rename->at(0).second.name, "__VNT_ID_79");
}

// A lateral alias gets no placeholder: a quoted one is upper-cased and stays quoted, with or
// without a dialect set.
TEST(NormalizeNode, LateralAliasUpperCasedUnderEveryDialect) {
  for (std::uint8_t d : {kNoNormalizationDialect, static_cast<std::uint8_t>(DialectType::Snowflake)}) {
    IdentifierNormalizationContext ctx;
    ctx.normalization_dialect = d;
    ast::Lateral quoted;
    quoted.alias = "My t";
    quoted.alias_quoted = true;
    quoted.column_aliases = {"a", "b"};
    auto out = normalize_node_identifiers(Expression::make(ExpressionKind::Lateral, std::move(quoted)), ctx);
    ASSERT_TRUE(out.ok());
    const auto& r = out->as<ast::Lateral>();
    EXPECT_EQ(*r.alias, "MY T");
    EXPECT_TRUE(r.alias_quoted);
    EXPECT_EQ(r.column_aliases, (std::vector<std::string>{"A", "B"}));
    // Only the alias is recorded. The column aliases were upper-cased too but add no rename.
    ASSERT_EQ(ctx.renames.size(), 1u);
    EXPECT_EQ(ctx.renames[0], (IdentifierRename{"MY T", "My t", std::nullopt}));

    ast::Lateral plain;
    plain.alias = "t";
    plain.column_aliases = {"c"};
    // The same context is used again, so the count below must still be 1: an unquoted alias keeps
    // its case and records nothing.
    auto out2 = normalize_node_identifiers(Expression::make(ExpressionKind::Lateral, std::move(plain)), ctx);
    EXPECT_EQ(*out2->as<ast::Lateral>().alias, "t");
    EXPECT_EQ(out2->as<ast::Lateral>().column_aliases, (std::vector<std::string>{"C"}));
    EXPECT_EQ(ctx.renames.size(), 1u);
  }
}

TEST(NormalizeNode, KindWithoutBranchIsUntouched) {
  auto ctx = under(DialectType::PostgreSQL);
  // A default-made Expression is of kind Null, which has no names to normalise.
  auto out = normalize_node_identifiers(Expression(), ctx);
  ASSERT_TRUE(out.ok());
  EXPECT_EQ(out->kind(), ExpressionKind::Null);
  EXPECT_TRUE(ctx.renames.empty());
}

}  // namespace
}  // namespace varilex::rewrite
