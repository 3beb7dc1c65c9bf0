// The lint engine's one view of a text (character offsets, bracket closers,
// statements, SELECT scopes) and its fix check, run where the module's tests
// cannot reach: under the sanitizers, and on shapes where an index slip would
// read past a list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "native/services/lint/engine.h"
#include "native/services/lint/lint_tokens.h"
#include "sql/core/tokenize.h"
#include "sql/dialects/dialect.h"

namespace vantrel::lint {
namespace {

// The byte offset of character n, read off the UTF-8 encoding one byte at a
// time: the reference the precomputed offsets must agree with.
std::optional<std::size_t> reference_offset(std::string_view text, std::uint64_t n) {
  std::uint64_t chars = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    if (chars == n) return i;
    ++chars;
  }
  if (chars == n) return text.size();
  return std::nullopt;
}

TEST(CharOffsets, AgreeWithTheEncodingAtEveryPosition) {
  std::string mixed = "a";
  for (int i = 0; i < 70; ++i) mixed += "é";
  mixed += "b\xE2\x82\xAC";  // a three-byte character
  for (int i = 0; i < 130; ++i) mixed += "x";
  mixed += "\xF0\x9F\x98\x80";  // a four-byte character, last
  for (std::string_view text : {std::string_view(mixed), std::string_view("plain ascii"), std::string_view("")}) {
    CharOffsets offsets(text);
    std::uint64_t chars = char_count(text);
    for (std::uint64_t n = 0; n <= chars + 2; ++n) EXPECT_EQ(offsets.byte_offset(n), reference_offset(text, n)) << n;
    EXPECT_EQ(offsets.slice(3, 2), std::nullopt);
    if (chars >= 2) {
      std::size_t a = *reference_offset(text, 1), b = *reference_offset(text, 2);
      EXPECT_EQ(offsets.slice(1, 2), text.substr(a, b - a));
    }
  }
}

std::vector<varilex::OwnedToken> tokens_of(std::string_view sql) {
  auto tokens = varilex::tokenize_sql(varilex::dialect_from_type(varilex::DialectType::Generic), sql);
  EXPECT_TRUE(tokens.ok());
  return tokens.ok() ? std::move(tokens.value()) : std::vector<varilex::OwnedToken>{};
}

std::vector<std::string> texts(Tokens tokens, const std::vector<std::size_t>& indexes) {
  std::vector<std::string> out;
  for (std::size_t i : indexes) out.push_back(tokens[i].text);
  return out;
}

TEST(LintText, ClosersStatementsAndSteps) {
  // f(a[1]) ; a group never closed ; a closer with nothing open.
  std::string sql = "SELECT f(a[1]), (b;;SELECT c) ; SELECT ) d";
  auto tokens = tokens_of(sql);
  LintText text(sql, tokens);
  std::vector<std::string> seen;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::string& t = tokens[i].text;
    if (t == "(" || t == "[") {
      std::size_t c = text.closer(i);
      seen.push_back(t + (c < text.size() ? tokens[c].text : std::string("none")));
      EXPECT_EQ(text.step_over(i), c < text.size() ? c + 1 : text.size());
    } else {
      EXPECT_EQ(text.closer(i), i);
      EXPECT_EQ(text.step_over(i), i + 1);
    }
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"()", "[]", "()"}));
  // The semicolons inside the parentheses split nothing; the one at depth 0
  // ends the first statement, and the rest is the second.
  ASSERT_EQ(text.statements().size(), 2u);
  EXPECT_EQ(tokens[text.statements()[0].end - 1].text, ";");
  EXPECT_EQ(text.statements()[1].end, text.size());
  EXPECT_EQ(&text.statement_of(text.size() - 1), &text.statements()[1]);
}

TEST(LintText, SelectScopeLeavesNestedQueriesOut) {
  std::string sql = "SELECT a, (SELECT b FROM u) FROM t WHERE x IN (SELECT c FROM v) UNION SELECT d";
  auto tokens = tokens_of(sql);
  LintText text(sql, tokens);
  SelectScope outer = select_scope(text, 0, true);
  EXPECT_EQ(tokens[outer.end].text, "UNION");
  EXPECT_EQ(texts(tokens, outer.list),
            (std::vector<std::string>{"a", ",", "(", "FROM", "t", "WHERE", "x", "IN", "("}));
  std::size_t inner = 4;  // the SELECT after the first parenthesis
  ASSERT_EQ(tokens[inner].text, "SELECT");
  SelectScope nested = select_scope(text, inner, true);
  EXPECT_EQ(tokens[nested.end].text, ")");
  EXPECT_EQ(texts(tokens, nested.list), (std::vector<std::string>{"b", "FROM", "u"}));
  EXPECT_EQ(select_scope_end(text, inner), nested.end);
}

struct FixCase {
  const char* sql;
  const char* code;
  bool fixed;
};

// Whether the engine offers a fix for the first finding of `code`.
std::optional<bool> offers_fix(const std::string& sql, const char* code) {
  LintRequest request;
  request.version = 1;
  request.sql = sql;
  request.dialect = "duckdb";
  request.enabled_rules = std::vector<std::string>{"VNTRSQL"};
  auto response = lint_engine(std::move(request));
  EXPECT_TRUE(response.ok()) << sql;
  if (!response.ok()) return std::nullopt;
  for (const LintDiagnostic& d : response.value().diagnostics)
    if (d.code == code) return d.fix.has_value();
  return std::nullopt;
}

TEST(FixCheck, KeepsOnlyFixesThatChangeNothingButTheRule) {
  const FixCase cases[] = {
      {"SELECT a.k FROM a, b", "VNTRSQL002", true},
      {"SELECT a.k FROM a, b FULL JOIN c ON c.k = b.k", "VNTRSQL002", false},
      {"SELECT DISTINCT(x) FROM t", "VNTRSQL013", true},
      {"SELECT DISTINCT(x + 1) * 2 FROM t", "VNTRSQL013", false},
      {"SELECT DISTINCT grp FROM t GROUP BY grp", "VNTRSQL006", true},
      {"SELECT k, (SELECT count(*) FROM b AS x WHERE b.k > 2) AS m FROM b", "VNTRSQL023", false},
      {"SELECT id FROM t tt", "VNTRSQL023", true},
      {"SELECT CASE WHEN x > 1 THEN TRUE ELSE FALSE END FROM t", "VNTRSQL030", true},
      {"SELECT CASE WHEN x THEN TRUE ELSE FALSE END FROM t", "VNTRSQL030", false},
      {"WITH x AS (SELECT 1), y AS (SELECT 2) SELECT * FROM y", "VNTRSQL005", true},
      {"SELECT 1;;", "VNTRSQL015", true},
  };
  for (const FixCase& c : cases) EXPECT_EQ(offers_fix(c.sql, c.code), c.fixed) << c.sql;
}

TEST(FixCheck, DeepAndLongStatements) {
  // A comma join under 150 derived tables, and 20,000 fixable comparisons
  // in one statement: both checked without exhausting the stack, each fix
  // kept.
  std::string deep = "SELECT k FROM ";
  for (int i = 0; i < 150; ++i) deep += "(SELECT k FROM ";
  deep += "a, b";
  for (int i = 0; i < 150; ++i) deep += ") s" + std::to_string(i);
  EXPECT_EQ(offers_fix(deep, "VNTRSQL002"), true);
  std::string wide = "SELECT CASE";
  for (int i = 0; i < 20000; ++i) wide += " WHEN x = " + std::to_string(i) + " THEN 1";
  wide += " ELSE NULL END FROM t";
  EXPECT_EQ(offers_fix(wide, "VNTRSQL012"), true);
}

}  // namespace
}  // namespace vantrel::lint
