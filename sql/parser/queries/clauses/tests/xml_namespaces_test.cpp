// The XMLNAMESPACES declarations of XMLTABLE, read with the cursor on the
// first declaration.
#include <gtest/gtest.h>

#include "sql/parser/grammar.h"
#include "sql/parser/core/tests/statement_fixture.h"

namespace varilex {
namespace {

// Gives the error, `none` or the JSON of the list without its spans, so that the expected texts
// need no offsets. The token at the cursor is stored before the result is checked, and is
// therefore known after a failure too; it is empty at the end of input.
std::string declarations(std::string_view sql, std::string* rest = nullptr) {
  Parser p = testing::parser_for(sql, "postgres");
  auto r = parse_xml_namespace_list(p);
  if (rest) *rest = p.at_end() ? "" : std::string(token_text(p, p.tokens[p.cursor]));
  if (!r.ok()) return testing::error_of(r);
  if (!*r) return "none";
  std::string s = testing::compact_json(**r);
  // The pattern takes the comma before the field along with it. It relies on a span holding no
  // nested braces.
  static const std::regex span(R"(,?"span":\{[^{}]*\})");
  return std::regex_replace(s, span, "");
}

// A declaration with a prefix becomes an alias node, while one without a prefix, or after DEFAULT,
// is the bare literal. The alias records whether AS was written and in which letter case. A list
// after AS gives column aliases and an empty alias name. The closing parenthesis is left to the
// caller, so it is the expected rest after each list that was read.
TEST(XmlNamespaces, DeclarationsWithPrefixesAndTheDefault) {
  const std::string a = R"({"literal":{"literal_type":"string","value":"urn:a"}})";
  const std::string b = R"({"literal":{"literal_type":"string","value":"urn:b"}})";
  const struct {
    const char* sql;
    std::string expected;
    const char* rest;
  } cases[] = {
      {"'urn:a' AS a, DEFAULT 'urn:b')", R"({"tuple":{"expressions":[{"alias":{"this":)" + a +
                                             R"(,"alias":{"name":"a"},"alias_explicit_as":true,"alias_keyword":"AS"}},)" +
                                             b + "]}}",
       ")"},
      {"'urn:a' a)", R"({"tuple":{"expressions":[{"alias":{"this":)" + a + R"(,"alias":{"name":"a"}}}]}})", ")"},
      {"'urn:a' as \"A\")",
       R"({"tuple":{"expressions":[{"alias":{"this":)" + a +
           R"(,"alias":{"name":"A","quoted":true},"alias_explicit_as":true,"alias_keyword":"as"}}]}})",
       ")"},
      {"'urn:a' AS (x, y))",
       R"({"tuple":{"expressions":[{"alias":{"this":)" + a +
           R"(,"alias":{"name":""},"column_aliases":[{"name":"x"},{"name":"y"}],"alias_explicit_as":true,"alias_keyword":"AS"}}]}})",
       ")"},
      {"'urn:a')", R"({"tuple":{"expressions":[)" + a + "]}}", ")"},
      {")", "none", ")"},
      // no URI: nothing is read as a declaration and the caller meets the word
      {"DEFAULT x)", "none", "x"},
      // after AS a name or a complete list must follow; a string is no name
      {"'urn:a' AS 'x')", "ERR 1:15 [11,14) Expected identifier, got String", "x"},
      {"'urn:a' AS)", "ERR 1:12 [10,11) Expected identifier, got RParen", ")"},
      {"'urn:a' AS (x, y", "ERR 1:17 [15,16) Expected RParen, got end of input ('') near [x, y]", ""},
      {"'urn:a' AS ())", "ERR 1:14 [12,13) Expected identifier, got RParen", ")"},
  };
  for (const auto& c : cases) {
    std::string rest;
    EXPECT_EQ(declarations(c.sql, &rest), c.expected) << c.sql;
    EXPECT_EQ(rest, c.rest) << c.sql;
  }
}

TEST(TakeStringLiteral, StringLikeTokensOnly) {
  Parser p = testing::parser_for("'x' 1", "postgres");
  // A match consumes the token, which is why the second call meets the number.
  auto lit = take_string_literal(p);
  ASSERT_TRUE(lit.has_value());
  EXPECT_EQ(testing::compact_json(*lit), R"({"literal":{"literal_type":"string","value":"x"}})");
  // A refused token must stay at the cursor, as the next check shows.
  EXPECT_FALSE(take_string_literal(p).has_value());
  EXPECT_EQ(token_text(p, p.tokens[p.cursor]), "1");
}

}  // namespace
}  // namespace varilex
