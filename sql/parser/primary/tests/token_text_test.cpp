// Token look-ahead tests and the routines that keep SQL as text.
#include <gtest/gtest.h>

#include "sql/parser/primary/tests/primary_fixture.h"

namespace varilex::testing {
namespace {

// Runs short SQL through the tokenizer of a chosen dialect, hands the parser to one of the
// text-keeping or look-ahead helpers, and compares the text or answer that comes back. The helpers
// differ in how they use the cursor: range rendering takes explicit token indexes, joining and
// capturing consume tokens up to the statement's end, and the look-ahead checks must leave the
// cursor where it was. Several tests therefore check the final cursor as well as the text.
std::string rendered(std::string_view sql, std::string_view dialect = "") {
  Parser p = parser_for(sql, dialect);
  return render_token_range(p.tokens, 0, p.tokens.size());
}

// A blank comes either from the keyword layout rules or from a gap in the source. WITH is not
// among the keywords that force a blank before "(", so its two rows differ only by the gap. In "a
// .b" the dot asks for no blank, yet the source gap keeps one.
TEST(TokenText, RenderTokenRange) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"f(x, y)", "f(x, y)"},
      {"NOT (a)", "NOT (a)"},
      {"USING HASH (a)", "USING HASH (a)"},
      {"WITH (FILLFACTOR = 80)", "WITH (FILLFACTOR = 80)"},
      {"WITH(FILLFACTOR = 80)", "WITH(FILLFACTOR = 80)"},
      {"'O''Brien'", "'O''Brien'"},
      {"\"my \"\"col\"\"\" + 1", "\"my \"\"col\"\"\" + 1"},
      {"select a.b from t", "SELECT a.b FROM t"},
      {"a .b", "a .b"},
  };
  for (const auto& [sql, want] : cases) EXPECT_EQ(rendered(sql), want) << sql;
  Parser p = parser_for("a b");
  // With first equal to end the loop never runs, so an empty range gives empty text even though
  // tokens exist.
  EXPECT_EQ(render_token_range(p.tokens, 1, 1), "");
}

TEST(TokenText, JoinTokenTexts) {
  Parser p = parser_for("VACUUM a.b::int 'x''y'");
  // join_token_texts takes the command word from the token before the cursor, so the cursor has to
  // be past VACUUM first.
  ++p.cursor;
  EXPECT_EQ(compact_json(join_token_texts(p)), R"({"command":{"this":"VACUUM a.b::int 'x''y'"}})");
  EXPECT_EQ(p.cursor, p.tokens.size());
  // Dots and colons suppress the blank only between touching tokens; here the source gaps bring
  // the blanks back.
  Parser q = parser_for("VACUUM a . b :: int");
  ++q.cursor;
  EXPECT_EQ(compact_json(join_token_texts(q)), R"({"command":{"this":"VACUUM a . b :: int"}})");
  // With nothing after the first word, the command is that word alone, without a trailing blank.
  Parser r = parser_for("VACUUM");
  ++r.cursor;
  EXPECT_EQ(compact_json(join_token_texts(r)), R"({"command":{"this":"VACUUM"}})");
}

// Strings of every kind keep their prefix, delimiters and escapes as written.
TEST(TokenText, JoinTokenTextsKeepsStringDelimiters) {
  const std::tuple<std::string_view, std::string_view, std::string_view> cases[] = {
      {"RESTORE DATABASE d FROM DISK = N'a''b'", "tsql", "RESTORE DATABASE d FROM DISK = N'a''b'"},
      {"LIST @s PATTERN = $$.*;x$$", "snowflake", "LIST @s PATTERN = $$.*;x$$"},
      {R"(VACUUM $t$a;b$t$ E'c\'d' U&'e' X'ff' B'01')", "postgres", R"(VACUUM $t$a;b$t$ E'c\'d' U&'e' X'ff' B'01')"},
      {R"(VACUUM r'a\b' b'x' '''q''')", "bigquery", R"(VACUUM r'a\b' b'x' '''q''')"},
  };
  for (const auto& [sql, dialect, text] : cases) {
    Parser p = parser_for(sql, dialect);
    ++p.cursor;
    const Expression e = join_token_texts(p);
    ASSERT_TRUE(e.is(ExpressionKind::Command)) << sql;
    // The field is compared directly, since JSON output would escape the backslashes in E'c\'d'.
    EXPECT_EQ(e.as<ast::Command>().this_, text) << sql;
    EXPECT_EQ(p.cursor, p.tokens.size()) << sql;
  }
}

TEST(TokenText, RenderTokenRangeKeepsStringDelimiters) {
  EXPECT_EQ(rendered("AS OF N'a''b'", "tsql"), "AS OF N'a''b'");
  EXPECT_EQ(rendered("AT $$x;y$$", "snowflake"), "AT $$x;y$$");
}

// The text ends with its statement: at the ";" outside parentheses (left for
// the statement list), or in T-SQL at the END of the block around it.
TEST(TokenText, JoinTokenTextsStopsAtItsStatementEnd) {
  // Touching tokens are still separated, which is why "(a; b)" becomes "( a ; b )". An unmatched
  // ")" neither ends the text nor hides the ";" after it.
  const std::tuple<std::string_view, std::string_view, std::string_view, std::string_view> cases[] = {
      {"VACUUM t; SELECT 2", "", "VACUUM t", ";"},
      {"RESET ALL;", "postgres", "RESET ALL", ";"},
      {"VACUUM (a; b) c; d", "", "VACUUM ( a ; b ) c", ";"},
      {"VACUUM a) b; c", "", "VACUUM a ) b", ";"},
      {"RESTORE DATABASE d END SELECT 1", "tsql", "RESTORE DATABASE d", "END"},
      {"RESTORE DATABASE d; SELECT 1", "tsql", "RESTORE DATABASE d", ";"},
  };
  for (const auto& [sql, dialect, text, next] : cases) {
    Parser p = parser_for(sql, dialect);
    if (dialect == "tsql") ++p.open_statement_blocks;  // read inside BEGIN ... END
    ++p.cursor;
    EXPECT_EQ(compact_json(join_token_texts(p)), std::string(R"({"command":{"this":")") + std::string(text) + "\"}}")
        << sql;
    // Stops here if the whole input was consumed, because the next line indexes the token at the
    // cursor.
    ASSERT_LT(p.cursor, p.tokens.size()) << sql;
    EXPECT_EQ(token_text(p, p.tokens[p.cursor]), next) << sql;
  }
}

// The capture steps past the first word itself, so the cursor starts on it here. Only that word
// changes case: "lock" becomes LOCK, "tables" stays as written.
TEST(TokenText, CaptureCommandUntilSemicolon) {
  Parser p = parser_for("lock tables t; select 1");
  auto cmd = capture_command_until_semicolon(p);
  ASSERT_TRUE(cmd.ok()) << error_of(cmd);
  EXPECT_EQ(compact_json(*cmd), R"({"command":{"this":"LOCK tables t"}})");
  EXPECT_EQ(token_text(p, p.tokens[p.cursor]), ";");
  Parser quoted = parser_for("lock tables \"it\"\"s\" 'a''b'", "postgres");
  auto kept = capture_command_until_semicolon(quoted);
  ASSERT_TRUE(kept.ok()) << error_of(kept);
  EXPECT_EQ(compact_json(*kept), R"({"command":{"this":"LOCK tables \"it\"\"s\" 'a''b'"}})");
}

// Expression kinds without a short text give "?" as a whole: "a + 1" is not rendered in part.
// Function arguments go through the same routine recursively.
TEST(TokenText, RenderExpressionText) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"'x'", "'x'"},   {"'it''s'", "'it''s'"}, {"42", "42"},          {"DATE '2024-01-01'", "?"},
      {"t.c", "t.c"},   {"\"C\"", "\"C\""},     {"f(a, 'b')", "f(a, 'b')"}, {"a + 1", "?"},
      {"TRUE", "TRUE"}, {"NULL", "NULL"},
  };
  for (const auto& [sql, want] : cases) {
    Parser p = parser_for(sql, "postgres");
    auto e = parse_expression(p);
    ASSERT_TRUE(e.ok()) << error_of(e);
    EXPECT_EQ(render_expression_text(*e), want) << sql;
  }
}

TEST(TokenText, LookAheadTests) {
  Parser p = parser_for("if EXISTS 'IF'");
  // The quoted 'IF' is a string token and does not count as the word IF, so the three-word check
  // fails.
  EXPECT_TRUE(check_words(p, {Word::If, Word::Exists}));
  EXPECT_FALSE(check_words(p, {Word::If, Word::Exists, Word::If}));
  EXPECT_FALSE(check_words(p, {Word::If, Word::Exists, Word::If, Word::Not}));
  EXPECT_EQ(p.cursor, 0u);

  // At most one offset may separate the dash from the next token. In "a-  b" the dash ends at 2
  // and b starts at 4, so it is refused; 'x' touches the dash but is a string, not a name or
  // number.
  const std::pair<std::string_view, bool> hyphen[] = {{"a-b", true}, {"a- b", true}, {"a-  b", false}, {"a-'x'", false}};
  for (const auto& [sql, want] : hyphen) {
    Parser h = parser_for(sql, "bigquery");
    // The check expects the cursor on the dash, not on the name before it.
    ++h.cursor;
    EXPECT_EQ(check_hyphenated_name_part(h), want) << sql;
  }

  // CAST is accepted by its token type alone, while an ordinary name such as my_udf needs "(" as
  // the next token.
  const std::tuple<std::string_view, std::string_view, bool> calls[] = {
      {"CAST(x AS INT)", "", true}, {"my_udf(1)", "", true}, {"my_udf", "", false}, {"1", "", false},
  };
  for (const auto& [sql, dialect, want] : calls) {
    Parser c = parser_for(sql, dialect);
    EXPECT_EQ(check_function_call_start(c), want) << sql;
  }
}

}  // namespace
}  // namespace varilex::testing
