// What the per-dialect tokenizer records change, seen through the public
// tokenize entry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sql/core/tokenize.h"
#include "sql/dialects/dialect.h"

namespace varilex {
namespace {

// The text is what the token must hold after tokenizing, not the source spelling: "a" in quotes is
// expected as a, and 10L as 10::BIGINT.
struct Expected {
  TokenType type;
  const char* text;
};

struct TokenizeCase {
  DialectType dialect;
  const char* sql;
  std::vector<Expected> tokens;
};

// Several inputs appear under two dialects, so that a setting is shown to matter: BASE_BACKUP is a
// Command for PostgreSQL but a plain Var for Generic, and DIV is an operator only where the
// dialect's keywords hold it.
TEST(DialectTokenizing, SettingsSteerTheTokenizer) {
  const TokenizeCase cases[] = {
      {DialectType::Generic, "\"a\"", {{TokenType::QuotedIdentifier, "a"}}},
      {DialectType::Databricks, "\"a\" `b`", {{TokenType::String, "a"}, {TokenType::QuotedIdentifier, "b"}}},
      {DialectType::Databricks, "10L 1.5BD", {{TokenType::Number, "10::BIGINT"}, {TokenType::Number, "1.5::DECIMAL"}}},
      {DialectType::Databricks, "MSCK REPAIR a DIV b",
       {{TokenType::Command, "MSCK"}, {TokenType::Command, "REPAIR"}, {TokenType::Var, "a"},
        {TokenType::Div, "DIV"}, {TokenType::Var, "b"}}},
      {DialectType::Generic, "a DIV b", {{TokenType::Var, "a"}, {TokenType::Var, "DIV"}, {TokenType::Var, "b"}}},
      {DialectType::BigQuery, "x # c\ny // d\nz",
       {{TokenType::Var, "x"}, {TokenType::Var, "y"}, {TokenType::Var, "z"}}},
      {DialectType::BigQuery, "'''a'b''' \"c\"", {{TokenType::TripleSingleQuotedString, "a'b"}, {TokenType::String, "c"}}},
      {DialectType::Snowflake, "a // c\nb", {{TokenType::Var, "a"}, {TokenType::Var, "b"}}},
      {DialectType::Snowflake, "/* /* */ x", {{TokenType::Var, "x"}}},
      {DialectType::Generic, "/* /* */ */ x", {{TokenType::Var, "x"}}},
      {DialectType::PostgreSQL, "BASE_BACKUP TIMELINE_HISTORY",
       {{TokenType::Command, "BASE_BACKUP"}, {TokenType::Command, "TIMELINE_HISTORY"}}},
      {DialectType::Generic, "BASE_BACKUP", {{TokenType::Var, "BASE_BACKUP"}}},
      {DialectType::TSQL, "[a b]", {{TokenType::QuotedIdentifier, "a b"}}},
      {DialectType::TSQL, "0x", {{TokenType::HexString, ""}}},
      {DialectType::DuckDB, "1_000", {{TokenType::Number, "1000"}}},
  };
  for (const auto& c : cases) {
    auto r = tokenize_sql(dialect_from_type(c.dialect), c.sql);
    // An ASSERT leaves the whole test function, so the first input that fails to tokenize ends the
    // run and later cases are not tried. The error is read only when the assertion fails, as the
    // streamed message is not evaluated otherwise.
    ASSERT_TRUE(r.ok()) << c.sql << ": " << to_string(r.error());
    // The sizes must agree before the loop below, which indexes the result by the positions of the
    // expected list.
    ASSERT_EQ(r->size(), c.tokens.size()) << dialect_type_name(c.dialect) << ": " << c.sql;
    for (std::size_t i = 0; i < c.tokens.size(); ++i) {
      EXPECT_EQ((*r)[i].token_type, c.tokens[i].type)
          << c.sql << " #" << i << " " << token_type_name((*r)[i].token_type);
      EXPECT_EQ((*r)[i].text, c.tokens[i].text) << c.sql << " #" << i;
    }
  }
}

TEST(DialectTokenizing, CommentsStayAttached) {
  // BigQuery's "#" and "//" comments trail the token before them, trimmed.
  auto bq = tokenize_sql(dialect_from_type(DialectType::BigQuery), "x # c\ny");
  ASSERT_TRUE(bq.ok());
  // Two tokens, x and y: the comment adds no token of its own and is found on x.
  ASSERT_EQ(bq->size(), 2u);
  EXPECT_EQ((*bq)[0].trailing_comments, std::vector<std::string>{"c"});
  // Snowflake's "//" is a dash-style comment: kept as written.
  auto sf = tokenize_sql(dialect_from_type(DialectType::Snowflake), "a // c");
  ASSERT_TRUE(sf.ok());
  ASSERT_EQ(sf->size(), 1u);
  EXPECT_EQ((*sf)[0].trailing_comments, std::vector<std::string>{" c"});
  // Without the Snowflake record "//" is two slashes.
  auto generic = tokenize_sql(dialect_from_type(DialectType::Generic), "a // c");
  ASSERT_TRUE(generic.ok());
  // The four tokens are a, one for each slash, and c, so nothing was taken as a comment.
  EXPECT_EQ(generic->size(), 4u);
}

TEST(DialectTokenizing, DuckDbHasNoTripleDoubleQuotes) {
  auto duck = tokenize_sql(dialect_from_type(DialectType::DuckDB), "\"\"\"a\"\"\"");
  auto generic = tokenize_sql(dialect_from_type(DialectType::Generic), "\"\"\"a\"\"\"");
  ASSERT_TRUE(generic.ok());
  ASSERT_EQ(generic->size(), 1u);
  EXPECT_EQ((*generic)[0].token_type, TokenType::TripleDoubleQuotedString);
  // DuckDB may either refuse this input or split it some other way; both pass. The test only
  // demands that no resulting token is a triple-quoted string.
  if (duck.ok()) {
    for (const auto& t : *duck) EXPECT_NE(t.token_type, TokenType::TripleDoubleQuotedString);
  }
}

}  // namespace
}  // namespace varilex
