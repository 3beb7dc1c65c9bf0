// The primary entry's IF forms with their memo, and the prefix operators.
#include <gtest/gtest.h>

#include "sql/parser/grammar.h"
#include "sql/parser/core/tests/sql_fixture.h"
#include "sql/parser/primary/tests/primary_fixture.h"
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

// parse_primary reads the most common primaries (names and calls, numbers,
// strings, stars, parentheses) without the full dispatch of
// parse_primary_inner: for each of them and for the look-alikes that the
// dispatch must still see (entry forms, TIMESTAMPTZ, name-led forms, dialect
// forms), both entries give the same tree and stop at the same token.
TEST(PrimaryEntry, ShortPathReadsAsTheFullDispatch) {
  struct Row {
    const char* sql;
    const char* dialect;
  };
  const Row rows[] = {
      {"a", ""},          {"\"Q\"", ""},        {"a.b", ""},           {"a.b.c", ""},
      {"f(1, 2)", ""},    {"s.f(1)", ""},       {"a(+)", "oracle"},    {"1", ""},
      {"1.5e3", ""},      {"0x1G", "mysql"},    {"1_000", "clickhouse"}, {"'s'", ""},
      {"E'x'", "postgres"}, {"$$d$$", "postgres"}, {"X'FF'", ""},      {"*", ""},
      {"(1)", ""},        {"(SELECT 1)", ""},   {"(1, 2)", ""},        {"ARRAY<INT>[1]", "bigquery"},
      {"ARRAY[1]", "postgres"}, {"MAP {'a': 1}", "duckdb"}, {"BINARY x", "mysql"}, {"NUMERIC '1.5'", "bigquery"},
      {"INET '1.2.3.4'", "postgres"}, {"TIMESTAMPTZ '2020-01-01'", "postgres"}, {"timestamptz", "postgres"},
      {"APPROXIMATE COUNT(DISTINCT a)", "redshift"}, {"_utf8'x'", "mysql"}, {"VARIADIC a", "postgres"},
      {"connect_by_root a", "oracle"}, {"current_date", ""}, {"user", "postgres"}, {"rownum", "oracle"},
      {"x -> 1", "duckdb"}, {"t.*", ""},       {"1abc", "mysql"},     {"a::INT", "postgres"},
  };
  for (const Row& row : rows) {
    Parser short_path = testing::parser_for(row.sql, row.dialect);
    Parser full = testing::parser_for(row.sql, row.dialect);
    const std::string via_short = testing::describe_outcome(parse_primary(short_path), short_path);
    const std::string via_full = testing::describe_outcome(parse_primary_inner(full), full);
    EXPECT_EQ(via_short, via_full) << "case: " << row.sql << " [" << row.dialect << "]";
  }
}

// table.column read in place: both names with their own spans and quoting,
// and the comments after the column name on the column.
TEST(PrimaryEntry, QualifiedColumnKeepsBothNames) {
  Parser p = testing::parser_for("t.abc /* c */ + 1");
  auto r = parse_primary(p);
  ASSERT_TRUE(r.ok()) << testing::error_of(r);
  ASSERT_TRUE(r->is(ExpressionKind::Column));
  const auto& c = r->as<ast::Column>();
  EXPECT_EQ(c.name.name, "abc");
  EXPECT_FALSE(c.name.quoted);
  ASSERT_TRUE(c.name.span.has_value());
  EXPECT_EQ(c.name.span->start(), 2u);
  EXPECT_EQ(c.name.span->end(), 5u);
  ASSERT_TRUE(c.table);
  EXPECT_EQ(c.table->name, "t");
  ASSERT_TRUE(c.table->span.has_value());
  EXPECT_EQ(c.table->span->start(), 0u);
  EXPECT_EQ(c.table->span->end(), 1u);
  ASSERT_EQ(c.trailing_comments.size(), 1u);
  EXPECT_EQ(c.trailing_comments.vec()[0], "/* c */");
  EXPECT_TRUE(p.check(TokenType::Plus));

  Parser quoted = testing::parser_for("\"S\".\"Col\"");
  auto q = parse_primary(quoted);
  ASSERT_TRUE(q.ok()) << testing::error_of(q);
  const auto& qc = q->as<ast::Column>();
  EXPECT_EQ(qc.name.name, "Col");
  EXPECT_TRUE(qc.name.quoted);
  EXPECT_EQ(qc.table->name, "S");
  EXPECT_TRUE(qc.table->quoted);
  EXPECT_TRUE(qc.trailing_comments.empty());
  EXPECT_TRUE(quoted.at_end());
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
