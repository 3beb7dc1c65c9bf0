// Statement text kept as text: the spacing of joined token items, the raw
// command collector, the next-word test and dotted name parts.
#include <gtest/gtest.h>

#include "sql/parser/grammar.h"
#include "sql/parser/core/statements.h"
#include "sql/parser/core/tests/sql_fixture.h"
#include "sql/parser/core/tests/token_fixture.h"

#include "sql/ast/generated/records_other_statements.h"

namespace varilex {
namespace {

using T = TokenType;
using Items = std::vector<std::pair<std::string, TokenType>>;

// Spacing is chosen by token kind, not by text: "MOD" given as T::Mod glues to its neighbours just
// as "%" does and yields "aMODb", while T::Plus gets a blank on both sides. A change to one kind's
// spacing shows up here without the tokenizer being involved.
TEST(JoinIdentifierTexts, SpacingFollowsTheTokenKinds) {
  const struct {
    // String items carry their quotes in the text, because the join copies the text and adds none.
    // An item with empty text leaves no blank behind, so "", x, y gives "x y".
    Items items;
    const char* expected;
  } cases[] = {
      {{}, ""},
      {{{"a", T::Var}, {".", T::Dot}, {"b", T::Var}}, "a.b"},
      {{{"f", T::Var}, {"(", T::LParen}, {"x", T::Var}, {",", T::Comma}, {"y", T::Var}, {")", T::RParen}}, "f(x, y)"},
      {{{"x", T::Var}, {"::", T::DColon}, {"INT", T::Int}}, "x::INT"},
      {{{"(", T::LParen}, {"a", T::Var}, {")", T::RParen}}, "(a)"},
      {{{"a", T::Var}, {"%", T::Percent}, {"b", T::Var}}, "a%b"},
      {{{"a", T::Var}, {"/", T::Slash}, {"b", T::Var}}, "a/b"},
      {{{"a", T::Var}, {"MOD", T::Mod}, {"b", T::Var}}, "aMODb"},
      {{{"a", T::Var}, {":", T::Colon}, {"b", T::Var}}, "a:b"},
      {{{"@", T::DAt}, {"x", T::Var}}, "@x"},
      {{{"a", T::Var}, {"[", T::LBracket}, {"1", T::Number}, {"]", T::RBracket}}, "a[1]"},
      {{{"", T::Var}, {"x", T::Var}, {"y", T::Var}}, "x y"},
      {{{"a", T::Var}, {"+", T::Plus}, {"b", T::Var}}, "a + b"},
      // key=literal pairs glue only when the literal ends the list or a key follows
      {{{"k", T::Var}, {"=", T::Eq}, {"'v'", T::String}}, "k='v'"},
      {{{"k", T::Var}, {"=", T::Eq}, {"'v'", T::String}, {"m", T::Var}, {"=", T::Eq}, {"1", T::Number}},
       "k='v' m=1"},
      {{{"k", T::Var}, {"=", T::Eq}, {"'v'", T::String}, {",", T::Comma}}, "k = 'v',"},
      {{{"k", T::Var}, {"=", T::Eq}, {"TRUE", T::True}}, "k=TRUE"},
      {{{"@k", T::Var}, {"=", T::Eq}, {"1", T::Number}}, "@k = 1"},
      {{{"k", T::Identifier}, {"=", T::Eq}, {"1", T::Number}}, "k = 1"},
      {{{"k", T::Var}, {"=", T::Eq}, {"v", T::Var}}, "k = v"},
      {{{"=", T::Eq}, {"1", T::Number}}, "= 1"},
      {{{"a", T::Var}, {";", T::Semicolon}, {"b", T::Var}}, "a; b"},
  };
  for (const auto& c : cases) {
    std::string label;
    // The label lists the texts only, so f(x, y) is reported as "f|(|x|,|y|)|". An empty item
    // shows as a bare "|".
    for (const auto& [text, kind] : c.items) label += text + "|";
    EXPECT_EQ(join_identifier_texts(c.items), c.expected) << label;
  }
}

// The cases fix four rules: the word matches in either case, a quoted identifier is not the word,
// a longer word such as USERS does not match, and an offset past the last token gives false.
TEST(CheckPlainWordAt, LooksOneWordAheadWithoutConsuming) {
  const struct {
    const char* sql;
    bool expected;
  } cases[] = {
      {"ALTER user x", true},
      {"ALTER USER x", true},
      {"ALTER \"USER\" x", false},
      {"ALTER", false},
      {"ALTER USERS x", false},
      {"ALTER TABLE x", false},
  };
  for (const auto& c : cases) {
    Parser p = testing::parser_for(c.sql, "postgres");
    // Offset 1 counts from the cursor, which stands on ALTER, so the word tested is the one after
    // it.
    EXPECT_EQ(check_plain_word_at(p, 1, Word::User), c.expected) << c.sql;
    // A lookahead that moved the cursor would make the next parsing step start one token too late.
    EXPECT_EQ(p.cursor, 0u) << c.sql;
  }
}

TEST(ParseDottedNameParts, ReadsPartsUpToTheFirstNonDot) {
  Parser p = testing::parser_for("a.\"B\".c d");
  auto parts = parse_dotted_name_parts(p);
  ASSERT_TRUE(parts.ok()) << testing::error_of(parts);
  ASSERT_EQ(parts->size(), 3u);
  EXPECT_EQ((*parts)[0].name, "a");
  EXPECT_EQ((*parts)[1].name, "B");
  // The quotes are stripped from the name and survive only in this flag, with the case of B kept.
  EXPECT_TRUE((*parts)[1].quoted);
  EXPECT_EQ((*parts)[2].name, "c");
  // No dot stands before d, so the loop ends there and leaves it for the caller.
  EXPECT_EQ(token_text(p, p.tokens[p.cursor]), "d");

  // Once a dot is consumed a part is required. The comma covers offset 3 only, hence [3,4), and
  // the reported column is the one just past it: 4 + 1 = 5.
  Parser broken = testing::parser_for("a. ,");
  EXPECT_EQ(testing::error_of(parse_dotted_name_parts(broken)), "ERR 1:5 [3,4) Expected identifier, got Comma");
  // The first part is required too, so the result of a successful call has at least one part.
  Parser none = testing::parser_for(",");
  EXPECT_EQ(testing::error_of(parse_dotted_name_parts(none)), "ERR 1:2 [0,1) Expected identifier, got Comma");
}

// The text is rebuilt from tokens: "db . t" loses its blanks, and strings and quoted names get
// their quotes back. Only the first word is uppercased, and only in its ASCII letters, so élan
// becomes éLAN. In "x = 1" the literal ends the list and glues, whereas the comma in "x = 1, y"
// keeps the blanks.
TEST(ParseCommandStatement, KeepsTheStatementAsRespacedText) {
  const struct {
    const char* sql;
    const char* dialect;
    const char* expected;
  } cases[] = {
      {"print 'done'; x", "tsql", "PRINT 'done'"},
      {"print 'it''s'", "tsql", "PRINT 'it''s'"},
      {"print x = 1", "tsql", "PRINT x=1"},
      {"print x = 1, y", "tsql", "PRINT x = 1, y"},
      {"optimize TABLE db . t FINAL", "mysql", "OPTIMIZE TABLE db.t FINAL"},
      {"optimize `a b`", "mysql", "OPTIMIZE `a b`"},
      {"optimize \"a b\"", "postgres", "OPTIMIZE \"a b\""},
      {"open", "tsql", "OPEN"},
      {"open;", "tsql", "OPEN"},
      {"élan x", "", "éLAN x"},
  };
  for (const auto& c : cases) {
    Parser p = testing::parser_for(c.sql, c.dialect);
    ASSERT_FALSE(p.tokens.empty()) << c.sql;
    // The collector expects its first word to be consumed already, yet the expected text begins
    // with that word, so it has to look back one token. Without this step the cursor would stand
    // on the first word with nothing before it.
    ++p.cursor;
    auto cmd = parse_command_statement(p);
    ASSERT_TRUE(cmd.ok()) << testing::error_of(cmd);
    EXPECT_EQ(cmd->as<ast::Command>().this_, c.expected) << c.sql;
    // The semicolon is neither part of the text nor consumed; "open;" yields OPEN with the cursor
    // still on ";".
    EXPECT_TRUE(p.at_end() || p.check(T::Semicolon)) << c.sql;
  }
}

// In T-SQL a statement kept as text holds the blocks it governs, and inside
// a block of statements it ends at the END closing that block.
TEST(ParseCommandStatement, TsqlTextEndsAtTheBlocksEnd) {
  const struct {
    const char* sql;
    const char* dialect;
    // Number of statement blocks taken to surround the input. With 1, an END that matches nothing
    // inside the text closes the outer block and stops the collector; with 0 it is collected as a
    // word.
    std::uint32_t open_blocks;
    // In the first case the ";" after "@i + 1" lies inside the BEGIN and is kept, while the one
    // after END is outside and ends the text. In "print CASE WHEN a THEN 1 END END" the first END
    // closes the CASE and the second is left for the enclosing block.
    const char* expected;
    T stops_on;  // Eof: at the end
  } cases[] = {
      {"while @i < 3 BEGIN SET @i = @i + 1; PRINT @i; END; SELECT 1", "tsql", 0,
       "WHILE @i < 3 BEGIN SET @i = @i + 1; PRINT @i; END", T::Semicolon},
      {"while @i < 3 BEGIN TRY SET @i = 1; END TRY; SELECT 1", "tsql", 0, "WHILE @i < 3 BEGIN TRY SET @i = 1; END TRY",
       T::Semicolon},
      // BEGIN TRAN opens no block: its ";" ends the text.
      {"while 1 = 1 BEGIN TRAN; END", "tsql", 0, "WHILE 1 = 1 BEGIN TRAN", T::Semicolon},
      // Nor do BEGIN DIALOG and BEGIN CONVERSATION TIMER; END CONVERSATION
      // closes none.
      {"while 1 = 1 BEGIN DIALOG @h; END", "tsql", 0, "WHILE 1 = 1 BEGIN DIALOG @h", T::Semicolon},
      {"while 1 = 1 BEGIN CONVERSATION TIMER (@h) TIMEOUT = 1; END", "tsql", 0,
       "WHILE 1 = 1 BEGIN CONVERSATION TIMER(@h) TIMEOUT=1", T::Semicolon},
      {"while 1 = 1 BEGIN END CONVERSATION @h END SELECT 1", "tsql", 0, "WHILE 1 = 1 BEGIN END CONVERSATION @h END",
       T::Select},
      {"end CONVERSATION @h END", "tsql", 1, "END CONVERSATION @h", T::End},
      {"print 'x' END", "tsql", 1, "PRINT 'x'", T::End},
      {"print CASE WHEN a THEN 1 END END", "tsql", 1, "PRINT CASE WHEN a THEN 1 END", T::End},
      {"while 1 = 1 BEGIN PRINT 'x' END END", "tsql", 1, "WHILE 1 = 1 BEGIN PRINT 'x' END", T::End},
      // The governed block ends the text: the next statement needs no ";".
      {"while 1 = 1 BEGIN PRINT 'x' END SELECT 1", "tsql", 0, "WHILE 1 = 1 BEGIN PRINT 'x' END", T::Select},
      {"while 1 = 1 BEGIN TRY SELECT 1 END TRY BEGIN CATCH SELECT 2 END CATCH SELECT 3", "tsql", 0,
       "WHILE 1 = 1 BEGIN TRY SELECT 1 END TRY BEGIN CATCH SELECT 2 END CATCH", T::Select},
      // A CASE expression ends no statement.
      {"print CASE WHEN a THEN 1 END + 1", "tsql", 0, "PRINT CASE WHEN a THEN 1 END + 1", T::Eof},
      // Outside a block END is one more word; other dialects end at ";" only.
      {"print 'x' END", "tsql", 0, "PRINT 'x' END", T::Eof},
      {"print 'x' END", "postgres", 1, "PRINT 'x' END", T::Eof},
  };
  for (const auto& c : cases) {
    Parser p = testing::parser_for(c.sql, c.dialect);
    // Set by hand in place of parsing an outer BEGIN, and before the call, since the collector
    // decides by it which END to stop at.
    p.open_statement_blocks = c.open_blocks;
    ++p.cursor;
    auto cmd = parse_command_statement(p);
    ASSERT_TRUE(cmd.ok()) << testing::error_of(cmd);
    EXPECT_EQ(cmd->as<ast::Command>().this_, c.expected) << c.sql;
    // Eof is a marker in the table for "no tokens left" and goes through at_end(); other values
    // name the token that must remain unconsumed.
    if (c.stops_on == T::Eof)
      EXPECT_TRUE(p.at_end()) << c.sql;
    else
      EXPECT_TRUE(p.check(c.stops_on)) << c.sql;
  }
}

// The prefix and the quotes both have to return in the text: in Postgres, E changes how
// backslashes in the string are read, so losing it could change the command's meaning.
TEST(ParseCommandStatement, PrefixedStringsKeepTheirWrittenForm) {
  Parser p = testing::parser_for("print N'x', E'y'", "postgres");
  ++p.cursor;
  auto cmd = parse_command_statement(p);
  ASSERT_TRUE(cmd.ok()) << testing::error_of(cmd);
  EXPECT_EQ(cmd->as<ast::Command>().this_, "PRINT N'x', E'y'");
}

TEST(CommaSeparatedExpressions, ReadsItemsWhileCommasFollow) {
  Parser p = testing::parser_for("a, b + 1 ORDER BY c", "hive");
  auto items = parse_comma_separated_expressions(p);
  ASSERT_TRUE(items.ok()) << testing::error_of(items);
  ASSERT_EQ(items->size(), 2u);
  // Each item is a full expression, so "+ 1" belongs to the second item and does not end the list.
  EXPECT_TRUE((*items)[1].is(ExpressionKind::Add));
  // ORDER follows without a comma, so the list stops before it and the clause is left to the
  // caller.
  EXPECT_EQ(token_text(p, p.tokens[p.cursor]), "ORDER");
  // after a comma another item must follow
  Parser trailing = testing::parser_for("a,", "hive");
  EXPECT_FALSE(parse_comma_separated_expressions(trailing).ok());
}

}  // namespace
}  // namespace varilex
