// The primary entry's IF forms with their memo, and the prefix operators.
#include <gtest/gtest.h>

#include "sql/parser/grammar.h"
#include "sql/parser/core/tests/sql_fixture.h"
#include "sql/support/internal_failure.h"

#include "sql/ast/generated/records_generic_functions.h"
#include "sql/ast/generated/records_literals.h"
#include "sql/ast/generated/records_operators.h"

namespace varilex {
namespace {

TEST(PrimaryEntry, IfForms) {
  Parser ifthen = testing::parser_for("IF a THEN b ELSE c");
  auto r = parse_primary(ifthen);
  ASSERT_TRUE(r.ok()) << testing::error_of(r);
  EXPECT_TRUE(r->is(ExpressionKind::IfFunc));
  EXPECT_TRUE(ifthen.at_end());

  Parser call = testing::parser_for("IF(a, b, c)", "postgres");
  auto c = parse_primary(call);
  ASSERT_TRUE(c.ok()) << testing::error_of(c);
  EXPECT_TRUE(call.failed_if_positions.empty());

  // IF with no THEN form after it: the position is remembered and the IF is
  // read by the primary body, at once on a second visit.
  Parser bare = testing::parser_for("IF");
  (void)parse_primary(bare);
  EXPECT_EQ(bare.failed_if_positions.count(0), 1u);
  bare.cursor = 0;
  (void)parse_primary(bare);
  EXPECT_EQ(bare.failed_if_positions.size(), 1u);

  Parser empty = testing::parser_for("");
  EXPECT_EQ(testing::error_of(parse_primary(empty)), "ERR 0:0 [0,0) Unexpected end of input");
}

TEST(PrimaryEntry, PrefixOperatorsApplyNearestFirst) {
  using T = TokenType;
  auto x = [] { return Expression::make(ExpressionKind::Var, ast::Var{"x"}); };
  Expression e = apply_prefix_operators(x(), {T::Dash, T::Tilde});
  ASSERT_TRUE(e.is(ExpressionKind::Neg));
  EXPECT_TRUE(e.as<ast::UnaryOp>().this_.is(ExpressionKind::BitwiseNot));
  EXPECT_TRUE(apply_prefix_operators(x(), {}).is(ExpressionKind::Var));
  EXPECT_TRUE(apply_prefix_operators(x(), {T::Plus, T::Plus}).is(ExpressionKind::Var));
  Expression sqrt = apply_prefix_operators(x(), {T::PipeSlash});
  ASSERT_TRUE(sqrt.is(ExpressionKind::Sqrt));
  EXPECT_EQ(sqrt.as<ast::UnaryFunc>().original_name, "|/");
  Expression cbrt = apply_prefix_operators(x(), {T::DPipeSlash});
  EXPECT_EQ(cbrt.as<ast::UnaryFunc>().original_name, "||/");
  EXPECT_THROW(apply_prefix_operators(x(), {T::Comma}), vantrel::InternalFailure);
}

}  // namespace
}  // namespace varilex
