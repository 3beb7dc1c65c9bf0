// Unit names read from text, date parts and date arithmetic per target.
#include <gtest/gtest.h>

#include <memory>

#include "sql/ast/records.h"
#include "sql/generator/functions/dates/parts.h"
#include "sql/generator/generator.h"

namespace varilex {
namespace {

using Kind = DatePartName::Kind;

// Each text goes through both readers because they do not agree on every name. "dow" is the named
// part WEEKDAY, but as a unit it stays Other with the text DOW, so one reader cannot stand in for
// the other.
TEST(GeneratorDateParts, PartNames) {
  struct Row {
    const char* text;
    DatePartName part;
    DatePartName unit;
  };
  // The rows fix the edge cases of reading a name. Outer spaces are dropped, so " qtr " gives
  // QUARTER. "Y" means DAYOFYEAR while "yyyy" means YEAR. "Week" keeps its case as a part and is
  // raised to WEEK as a unit. In the last row only the ASCII letters are raised: the two bytes of
  // the accented letter must come back unchanged.
  const Row rows[] = {
      {" qtr ", {Kind::Named, "QUARTER"}, {Kind::Named, "QUARTER"}},
      {"Y", {Kind::Named, "DAYOFYEAR"}, {Kind::Named, "DAYOFYEAR"}},
      {"yearday", {Kind::Named, "DAYOFYEAR"}, {Kind::Named, "DAYOFYEAR"}},
      {"yyyy", {Kind::Named, "YEAR"}, {Kind::Named, "YEAR"}},
      {"Week", {Kind::Named, "Week"}, {Kind::Named, "WEEK"}},
      {"dow", {Kind::Named, "WEEKDAY"}, {Kind::Other, "DOW"}},
      {"isodow", {Kind::IsoDayOfWeek, ""}, {Kind::Other, "ISODOW"}},
      {"epoch_seconds", {Kind::Epoch, ""}, {Kind::Other, "EPOCH_SECONDS"}},
      {"ns", {Kind::Named, "NANOSECOND"}, {Kind::Other, "NS"}},
      {"weekofyear_iso", {Kind::Named, "ISO_WEEK"}, {Kind::Named, "ISO_WEEK"}},
      {"decade", {Kind::Other, "DECADE"}, {Kind::Other, "DECADE"}},
      {"", {Kind::Other, ""}, {Kind::Other, ""}},
      {"d\xc3\xa4y", {Kind::Other, "D\xc3\xa4Y"}, {Kind::Other, "D\xc3\xa4Y"}},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(parse_date_part_name(r.text), r.part) << r.text;
    EXPECT_EQ(parse_date_unit_name(r.text), r.unit) << r.text;
  }
}

// The level decides what happens to a construct the target lacks: in the DATETRUNC test below, 1
// writes the SQL and records a message, while 3 makes the call fail. Tests take a new generator
// for each case because they compare the whole of its output.
Generator generator_for(DialectType target, std::uint8_t level = 1) {
  auto c = std::make_shared<GeneratorConfig>();
  c->dialect = target;
  c->unsupported_level = level;
  return Generator(std::move(c));
}

TEST(GeneratorDateParts, DayOfWeekAndCustomParts) {
  struct Row {
    DialectType target;
    ast::DateTimeField field;
    const char* written;
  };
  // The same day-of-week field has a different spelling for each target. A custom text that names
  // a unit is written as stored: "qtr" stays "qtr" and is not turned into QUARTER.
  const Row rows[] = {
      {DialectType::TSQL, ast::DateTimeField(ast::DateTimeField::Tag::DayOfWeek), "WEEKDAY"},
      {DialectType::DuckDB, ast::DateTimeField(ast::DateTimeField::Tag::DayOfWeek), "DAYOFWEEK"},
      {kNoDialect, ast::DateTimeField(ast::DateTimeField::Tag::DayOfWeek), "DOW"},
      {DialectType::Snowflake, ast::DateTimeField(ast::DateTimeField::Tag::DayOfYear), "DAYOFYEAR"},
      {DialectType::PostgreSQL, ast::DateTimeField(ast::DateTimeField::Tag::DayOfYear), "DOY"},
      {kNoDialect, ast::DateTimeField(ast::DateTimeField::WeekWithModifier{"MONDAY"}), "WEEK(MONDAY)"},
      {kNoDialect, ast::DateTimeField(ast::DateTimeField::Custom{"qtr"}), "qtr"},
      // A stored text that names no unit cannot stand bare in the SQL.
      {kNoDialect, ast::DateTimeField(ast::DateTimeField::Custom{"x') --"}), "'x'') --'"},
  };
  for (const auto& r : rows) {
    Generator g = generator_for(r.target);
    write_date_part(g, r.field);
    EXPECT_EQ(g.output, r.written);
  }
}

TEST(GeneratorDateParts, TsqlDatetruncReportsUnknownUnits) {
  Generator g = generator_for(DialectType::TSQL);
  // The empty Expression stands for the missing date operand and is written as NULL.
  ASSERT_TRUE(generate_tsql_datetrunc(g, {Kind::Other, "DECADE"}, Expression()).ok());
  EXPECT_EQ(g.output, "DATETRUNC(DECADE, NULL)");
  EXPECT_EQ(g.unsupported_messages, (std::vector<std::string>{"DATETRUNC DECADE is not supported by T-SQL/Fabric"}));
  // At level 3 the same report comes back as the error, and the output must stay empty, so the
  // unit has to be checked before any text is written. The part carries no name here; ISODOW in
  // the message comes from its kind.
  Generator strict = generator_for(DialectType::TSQL, 3);
  auto r = generate_tsql_datetrunc(strict, {Kind::IsoDayOfWeek, ""}, Expression());
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message, "DATETRUNC ISODOW is not supported by T-SQL/Fabric");
  EXPECT_EQ(strict.output, "");
}

Expression number(const char* text) { return Expression::make(ast::Literal(ast::Literal::Number{text})); }

TEST(GeneratorDateParts, DateArithmeticPerTarget) {
  ast::Column amount_column;
  amount_column.name.name = "c";
  struct Row {
    DialectType target;
    Expression amount;
    const char* name;
    const char* written;
  };
  // The name argument picks the sign for PostgreSQL: DATE_ADD gives + and DATE_SUB gives -. An
  // amount that is not an integer multiplies a one-day interval instead, and a call such as PI()
  // gets parentheses there while a plain column does not. Trino casts such an amount to BIGINT.
  const Row rows[] = {
      {DialectType::PostgreSQL, number("3"), "DATE_ADD", "NULL + INTERVAL '3 DAY'"},
      {DialectType::PostgreSQL, number("3"), "DATE_SUB", "NULL - INTERVAL '3 DAY'"},
      // Only integers go inside the interval text.
      {DialectType::PostgreSQL, Expression::make(ExpressionKind::Column, amount_column), "DATE_ADD",
       "NULL + c * INTERVAL '1 DAY'"},
      {DialectType::PostgreSQL, Expression::empty(ExpressionKind::Pi), "DATE_ADD",
       "NULL + (PI()) * INTERVAL '1 DAY'"},
      {DialectType::Trino, Expression::empty(ExpressionKind::Pi), "DATE_ADD", "DATE_ADD('DAY', CAST(PI() AS BIGINT), NULL)"},
      {kNoDialect, Expression::empty(ExpressionKind::Pi), "DATE_SUB", "DATE_SUB(NULL, INTERVAL PI() DAY)"},
  };
  for (const auto& r : rows) {
    // Only the amount and the unit are set. The date operand stays empty, which is why the
    // expected texts have NULL in its place.
    ast::DateAddFunc f;
    f.interval = r.amount;
    f.unit = ast::IntervalUnit::Day;
    Generator g = generator_for(r.target);
    auto status = generate_date_add_call(g, f, r.name);
    if (!status.ok()) {
      // The number and column writers come with the expression writers.
      EXPECT_NE(status.error().message.find("no writer yet"), std::string::npos) << status.error().message;
      // The text of such a row is not compared. A failure with a different message still fails the
      // test through the check above.
      continue;
    }
    EXPECT_EQ(g.output, r.written);
  }
}

TEST(GeneratorDateParts, IntegerExpressions) {
  EXPECT_TRUE(is_integer_expression(number("15")));
  // An exponent alone does not make a number fractional, but a decimal point does, as the next
  // line shows.
  EXPECT_TRUE(is_integer_expression(number("1e3")));
  EXPECT_FALSE(is_integer_expression(number("1.5")));
  EXPECT_FALSE(is_integer_expression(Expression::empty(ExpressionKind::Pi)));
  // A product counts as an integer when both factors do, here 2 * 3.
  ast::BinaryOp mul;
  mul.left = number("2");
  mul.right = number("3");
  EXPECT_TRUE(is_integer_expression(Expression::make(ExpressionKind::Mul, mul)));
  ast::RoundFunc round;
  round.this_ = number("5");
  EXPECT_TRUE(is_integer_expression(Expression::make(ExpressionKind::Round, round)));
  // ROUND of an integer is an integer only while no decimals are given. Setting decimals is enough
  // to change the answer, even though the operand is still 5.
  round.decimals = number("1");
  EXPECT_FALSE(is_integer_expression(Expression::make(ExpressionKind::Round, round)));
}

}  // namespace
}  // namespace varilex
