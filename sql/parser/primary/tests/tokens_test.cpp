// Primary forms that depend on token shapes the tokenizer of a given dialect
// may not produce (no dialect at all, typed number suffixes, hex words,
// CURRENT_* keyword tokens), read from hand-made token lists; and the depth
// guard on deeply nested input.
#include <gtest/gtest.h>

#include "sql/parser/primary/tests/primary_fixture.h"
#include "sql/parser/core/tests/token_fixture.h"

namespace varilex::testing {
namespace {

using T = TokenType;

struct TokenCase {
  std::vector<TokSpec> tokens;
  DialectType dialect;
  std::string expected;
};

TEST(PrimaryTokens, Table) {
  const TokenCase cases[] = {
      // Without a dialect the typed literals are casts; TIME stays a literal.
      {{{T::Timestamp, "TIMESTAMP"}, {T::String, "2020-01-01"}}, kNoDialect,
       R"x({"cast":{"this":{"literal":{"literal_type":"string","value":"2020-01-01"}},"to":{"data_type":"timestamp"}}})x"},
      {{{T::Date, "DATE"}, {T::String, "2020-01-01"}}, kNoDialect,
       R"x({"cast":{"this":{"literal":{"literal_type":"string","value":"2020-01-01"}},"to":{"data_type":"date"}}})x"},
      {{{T::Time, "TIME"}, {T::String, "10:00"}}, kNoDialect,
       R"x({"literal":{"literal_type":"time","value":"10:00"}})x"},
      // Number texts carrying a type after "::".
      {{{T::Number, "10::BIGINT"}}, DialectType::Hive,
       R"x({"cast":{"this":{"literal":{"literal_type":"number","value":"10"}},"to":{"data_type":"big_int"}}})x"},
      {{{T::Number, "10::INT8"}}, DialectType::Hive,
       R"x({"cast":{"this":{"literal":{"literal_type":"number","value":"10"}},"to":{"data_type":"custom","name":"INT8"}}})x"},
      // MySQL: a 0x word that is not hexadecimal is a quoted name.
      {{{T::HexNumber, "0x1G"}}, DialectType::MySQL,
       R"x({"identifier":{"name":"0x1G","quoted":true,"span":{"start":0,"end":4,"line":1,"column":4}}})x"},
      {{{T::HexNumber, "0x1F"}}, DialectType::MySQL, R"x({"literal":{"literal_type":"hex_number","value":"0x1F"}})x"},
      {{{T::HexNumber, "0x1G"}}, DialectType::PostgreSQL,
       R"x({"literal":{"literal_type":"hex_number","value":"0x1G"}})x"},
      {{{T::Number, "0x1G"}}, DialectType::MySQL,
       R"x({"identifier":{"name":"0x1G","quoted":true,"span":{"start":0,"end":4,"line":1,"column":4}}})x"},
      // Teradata: 0 written directly before x1F.
      {{{T::Number, "0"}, {T::Var, "x1F", 0}}, DialectType::Teradata,
       R"x({"literal":{"literal_type":"hex_string","value":"1F"}})x"},
      {{{T::Number, "0"}, {T::Var, "x1F", 1}}, DialectType::Teradata,
       R"x({"literal":{"literal_type":"number","value":"0"}} REST x1F)x"},
      // CURRENT_* keyword tokens.
      {{{T::CurrentDate, "CURRENT_DATE"}}, DialectType::Generic,
       R"x({"function":{"name":"CURRENT_DATE","no_parens":true}})x"},
      {{{T::CurrentDate, "CURRENT_DATE"}, {T::LParen, "(", 0}, {T::RParen, ")", 0}}, DialectType::Generic,
       R"x({"function":{"name":"CURRENT_DATE"}})x"},
      {{{T::CurrentTime, "CURRENT_TIME"}, {T::LParen, "(", 0}, {T::Number, "3", 0}, {T::RParen, ")", 0}},
       DialectType::Snowflake, R"x({"localtime":{"this":{"literal":{"literal_type":"number","value":"3"}}}})x"},
      {{{T::CurrentTime, "CURRENT_TIME"}}, DialectType::Snowflake, R"x({"localtime":{}})x"},
      {{{T::CurrentTime, "CURRENT_TIME"},
        {T::LParen, "(", 0},
        {T::Number, "3", 0},
        {T::Comma, ",", 0},
        {T::Number, "4"},
        {T::RParen, ")", 0}},
       DialectType::Snowflake, "ERR 1:18 [17,18) Expected at most one argument in CURRENT_TIME"},
  };
  for (const auto& c : cases) {
    Parser p = make_parser(c.tokens, c.dialect);
    auto r = parse_expression(p);
    EXPECT_EQ(describe_outcome(r, p), c.expected) << c.tokens.front().text;
  }
}

TEST(PrimaryTokens, EmptyTokenListFailsWithoutTouchingTokens) {
  Parser p = make_parser({});
  EXPECT_EQ(describe(parse_primary_inner(p).error()), parse_error(0, 0, 0, 0, "Unexpected end of input"));
}

std::string repeated(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

ComplexityGuardOptions depth_only(std::uint64_t depth) {
  ComplexityGuardOptions o = ComplexityGuardOptions::unlimited();
  o.max_parser_depth = depth;
  return o;
}

TEST(PrimaryDepth, DeepParenthesesFailWithTheDepthError) {
  std::string sql = "SELECT " + repeated("(", 100000) + "1" + repeated(")", 100000);
  std::string got = parse_outcome(sql, "", depth_only(1024));
  EXPECT_NE(got.find("E_GUARD_PARSER_DEPTH_EXCEEDED: value 1025 exceeds configured limit 1024"), std::string::npos)
      << got.substr(0, 200);
}

TEST(PrimaryDepth, DeepParenthesesWithoutLimitDoNotOverflowTheStack) {
  std::string sql = repeated("(", 20000) + "1" + repeated(")", 20000);
  Parser p = parser_for(sql, "", ComplexityGuardOptions::unlimited());
  auto r = parse_expression(p);
  ASSERT_TRUE(r.ok()) << error_of(r);
  EXPECT_EQ(p.cursor, p.tokens.size());
}

// Nested brackets are read with an explicit stack: no depth units, no recursion.
TEST(PrimaryDepth, DeepBracketsTakeNoDepthUnits) {
  std::string sql = repeated("[", 50000) + "1" + repeated("]", 50000);
  Parser p = parser_for(sql, "duckdb", depth_only(64));
  auto r = parse_expression(p);
  ASSERT_TRUE(r.ok()) << error_of(r);
  EXPECT_EQ(p.cursor, p.tokens.size());
}

TEST(PrimaryDepth, GuardedPrimaryDescentsReportTheDepthError) {
  // Each charset introducer and each APPROXIMATE operand descends with a unit.
  std::string sql = repeated("approximate ", 200) + "x";
  Parser p = parser_for(sql, "redshift", depth_only(50));
  EXPECT_NE(error_of(parse_expression(p)).find("E_GUARD_PARSER_DEPTH_EXCEEDED"), std::string::npos);
}

// Every recursive primary form nests through depth-counted descents: past
// the limit the depth error comes back, and without a limit deep input is
// read on grown stack segments instead of overflowing.
TEST(PrimaryDepth, EveryNestingFormIsGuarded) {
  struct Shape {
    std::string_view open, middle, close, dialect;
  };
  const Shape shapes[] = {
      {"CAST(", "1", " AS INT)", ""},
      {"CASE WHEN ", "1", " THEN 1 END", ""},
      {"{'k': ", "1", "}", "duckdb"},
      {"[x FOR x IN ", "t", "]", "duckdb"},
      {"EXISTS(", "x", ", b)", ""},
      {"ROW(", "1", ")", ""},
      {"(a, ", "1", ")", ""},
      {"MAP {1: ", "1", "}", "duckdb"},
      {"f(", "1", ")", ""},
  };
  for (const auto& s : shapes) {
    std::string sql = repeated(s.open, 100000) + std::string(s.middle) + repeated(s.close, 100000);
    Parser p = parser_for(sql, s.dialect, depth_only(1024));
    EXPECT_NE(error_of(parse_expression(p)).find("E_GUARD_PARSER_DEPTH_EXCEEDED"), std::string::npos) << s.open;

    std::string deep = repeated(s.open, 3000) + std::string(s.middle) + repeated(s.close, 3000);
    Parser q = parser_for(deep, s.dialect, ComplexityGuardOptions::unlimited());
    auto r = parse_expression(q);
    EXPECT_TRUE(r.ok()) << s.open << " " << error_of(r);
  }
}

}  // namespace
}  // namespace varilex::testing
