// The statement entry and the statement list: separators, the optimizer
// hint, the parenthesis rules, raw ClickHouse statements, BEGIN ... END
// blocks and the guarded entries.
#include <gtest/gtest.h>

#include "sql/parser/core/entries.h"
#include "sql/parser/core/statements.h"
#include "sql/parser/core/tests/sql_fixture.h"
#include "sql/parser/core/tests/token_fixture.h"
#include "sql/parser/core/watching_entry.h"
#include "sql/traversal/walk.h"

#include "sql/ast/generated/records_other_statements.h"
#include "sql/ast/generated/records_select.h"

namespace varilex {
namespace {

using testing::parse_outcome;

// `parse_outcome` keeps spans, but a select over a literal renders without one. These two strings
// therefore fit at any offset, as the first statement, behind a separator or inside parentheses.
const std::string kSelect1 = R"({"select":{"expressions":[{"literal":{"literal_type":"number","value":"1"}}]}})";
const std::string kSelect2 = R"({"select":{"expressions":[{"literal":{"literal_type":"number","value":"2"}}]}})";

// `expected` is what `parse_outcome` returns: the trees joined by " ; ", an empty string for no
// statements, or an error with its line, column and half-open offsets.
struct Case {
  const char* sql;
  const char* dialect;
  std::string expected;
};

// Empty input and a lone comment give no statements and no error, while separators with nothing
// after them are refused. Reported columns lie one past the end of the token: the second SELECT
// covers [9,15), so its error says column 16, and identifier spans count the same way.
TEST(StatementList, SeparatorsAndStatementShapes) {
  // The out-of-range length is reported at the token after the number: in `x::bit(99999999999)`
  // the digits cover [14,25) and the error names the closing parenthesis at [25,26). The largest
  // unsigned 32-bit value is 4294967295, so eleven nines cannot fit.
  const Case cases[] = {
      {"", "", ""},
      {"-- only a comment", "", ""},
      {";; SELECT 1", "", kSelect1},
      {"SELECT 1;;; SELECT 2;", "", kSelect1 + " ; " + kSelect2},
      {";;", "", "ERR 1:3 [1,2) Unexpected end of input"},
      {"SELECT 1 SELECT 2", "postgres", "ERR 1:16 [9,15) Invalid expression / Unexpected token"},
      // A cast's type refuses a length past 32 bits, after "::" as after AS.
      {"SELECT x::bit(99999999999)", "postgres", "ERR 1:27 [25,26) Type argument out of range: 99999999999"},
      {"SELECT CAST(x AS VARCHAR(99999999999))", "", "ERR 1:38 [36,37) Type argument out of range: 99999999999"},
      {"(SELECT 1)", "", R"({"subquery":{"this":)" + kSelect1 + "}}"},
      {"(SELECT 1) ORDER BY 1 LIMIT 2", "",
       R"({"subquery":{"this":)" + kSelect1 +
           R"(,"order_by":{"expressions":[{"this":{"literal":{"literal_type":"number","value":"1"}}}]},)"
           R"("limit":{"this":{"literal":{"literal_type":"number","value":"2"}}}}})"},
      {"((SELECT 1)) AS t", "",
       R"({"alias":{"this":{"subquery":{"this":{"subquery":{"this":)" + kSelect1 +
           R"(}}}},"alias":{"name":"t","span":{"start":16,"end":17,"line":1,"column":18}}}})"},
      {"(1 + 2) AS (a, b)", "",
       R"({"alias":{"this":{"paren":{"this":{"add":{"left":{"literal":{"literal_type":"number","value":"1"}},)"
       R"("right":{"literal":{"literal_type":"number","value":"2"}}}}}},"alias":{"name":""},)"
       R"("column_aliases":[{"name":"a","span":{"start":12,"end":13,"line":1,"column":14}},)"
       R"({"name":"b","span":{"start":15,"end":16,"line":1,"column":17}}],"alias_explicit_as":true,"alias_keyword":"AS"}})"},
      {"(1) AS x", "",
       R"({"alias":{"this":{"paren":{"this":{"literal":{"literal_type":"number","value":"1"}}}},)"
       R"("alias":{"name":"x","span":{"start":7,"end":8,"line":1,"column":9}}}})"},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_outcome(c.sql, c.dialect), c.expected) << c.sql;
}

// A comment written between a statement and its semicolon hangs on the semicolon token. The list
// parser has to take it from there before it skips the separator, or the comment would be lost or
// pass to the next statement.
TEST(StatementList, CommentsBeforeTheSeparatorAnnotateTheStatement) {
  using T = TokenType;
  Parser p = testing::make_parser({{T::Select, "SELECT"}, {T::Number, "1"}, {T::Semicolon, ";"}, {T::Select, "SELECT"},
                                   {T::Number, "2"}, {T::Semicolon, ";"}});
  // Index 2 is the first semicolon, behind SELECT and 1.
  p.tokens.comments_entry(p.tokens[2]).comments = std::vector<std::string>{"/* one */"};
  auto r = parse_statements(p);
  ASSERT_TRUE(r.ok()) << testing::error_of(r);
  // The semicolon at the very end opens no third, empty statement.
  ASSERT_EQ(r->size(), 2u);
  EXPECT_EQ(testing::compact_json((*r)[0]), R"({"annotated":{"this":)" + kSelect1 + R"(,"trailing_comments":["/* one */"]}})");
  EXPECT_EQ(testing::compact_json((*r)[1]), kSelect2);
}

// The two comments come from different tokens, the hint from token 0 and the ordinary comment from
// the SELECT at token 1. Their order in the result is thus not the order of the tokens: the hint
// goes last.
TEST(StatementList, OptimizerHintBecomesTheLastLeadingComment) {
  using T = TokenType;
  Parser p = testing::make_parser({{T::Hint, "  INDEX(t i)\n"}, {T::Select, "SELECT"}, {T::Number, "1"}});
  p.tokens.comments_entry(p.tokens[1]).comments = std::vector<std::string>{"/* c */"};
  auto r = parse_statements(p);
  ASSERT_TRUE(r.ok()) << testing::error_of(r);
  EXPECT_EQ((*r)[0].as<ast::Select>().leading_comments, (std::vector<std::string>{"/* c */", "/* + INDEX(t i) */"}));
}

// The message names the whole construct, but the position is that of WITH at [17,21), the token at
// which the LIMIT clause can no longer be read.
TEST(StatementList, UnsupportedConstructsFailNamingThem) {
  const Case cases[] = {
      {"SELECT 1 LIMIT 1 WITH TIES", "", "ERR 1:22 [17,21) Unsupported syntax: LIMIT ... WITH TIES"},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_outcome(c.sql, c.dialect), c.expected) << c.sql;
}

// The fallback keeps a failed ClickHouse statement as text in chosen situations. The verdict needs
// both the error message and the tokens: `SELECT a PREWHERE (SELECT 1)` qualifies with "got
// LParen" while `SELECT a` with the same message does not, and `SELECT 1 AS MATERIALIZED` changes
// its verdict with the message alone.
TEST(StatementList, ClickHouseRawCommandFallback) {
  // `message` is handed to the check directly and need not be what parsing `sql` would report, so
  // each pairing can be tried by itself.
  struct FallbackCase {
    const char* sql;
    const char* message;
    bool applies;
  } cases[] = {
      {"SELECT 1,", "Unexpected token: Comma", true},
      {"SELECT 1, ; SELECT 2", "Unexpected token: Comma", false},  // the last token is no comma
      {"SELECT x", "Expected table name or subquery", true},
      {"WITH a", "Unexpected end of input", true},
      {"SELECT a PREWHERE (SELECT 1)", "Expected RParen, got LParen", true},
      {"SELECT a", "Expected RParen, got LParen", false},
      {"SELECT 1 */ 2", "Unexpected token: Slash", true},
      {"SELECT 1 / 2", "Unexpected token: Slash", false},
      {"SELECT a PREWHERE murmurHash3_64(x)", "Expected RParen, got Var", true},
      {"SELECT a EXCEPT ALL SELECT b)(c0)", "Expected RParen, got LParen", true},
      {"SELECT a EXCEPT ALL SELECT b", "Expected RParen, got LParen", false},
      {"SELECT accurateCastOrNull((SELECT 1), 'T')", "Expected SELECT or ( after (", true},
      {"SELECT 1 AS MATERIALIZED", "Expected RParen, got Select", true},
      {"SELECT 1 AS MATERIALIZED", "Expected RParen, got LParen", false},
      // The trailing comma of a query's list, outside every bracket, only.
      {"SELECT a FROM t ORDER BY a,", "Unexpected token: Comma", true},
      {"WITH c AS (SELECT 1 AS a) SELECT a FROM c ORDER BY a,", "Unexpected token: Comma", true},
      {",", "Unexpected token: Comma", false},
      {"SELECT 1 ,,", "Unexpected token: Comma", false},
      {"SELECT f(,", "Unexpected token: Comma", false},
      {"SELECT a FROM t WHERE a IN (1,", "Unexpected token: Comma", false},
      {"SELECT a FROM t WHERE a IN 1),", "Unexpected token: Comma", false},
      {"INSERT INTO t VALUES (1),", "Unexpected token: Comma", false},
  };
  // Each case gets a parser of its own, so whatever the check may remember about a statement
  // cannot reach the next case.
  for (const auto& c : cases) {
    Parser p = testing::parser_for(c.sql, "clickhouse");
    // The position is the same dummy in all cases; what differs between them is the message and
    // the text. The 0 passed below is the index of the statement's first token.
    SqlError e = SqlError::parse(1, 1, 0, 1, c.message);
    EXPECT_EQ(clickhouse_raw_fallback_applies(p, e, 0), c.applies) << c.sql;
    // Asked again (a later failure in the same parse): the same verdict.
    EXPECT_EQ(clickhouse_raw_fallback_applies(p, e, 0), c.applies) << c.sql;
  }
  // The raw statement runs from its first to its last token.
  Parser p = testing::parser_for("  SELECT 1,  ; x", "clickhouse");
  // The blanks around the statement are left out: the text is the source from offset 2 to the end
  // of the comma at 11. The cursor is left on the semicolon, where the statement list expects to
  // go on.
  Expression cmd = make_raw_command(p, 0).value();
  EXPECT_EQ(cmd.as<ast::Command>().this_, "SELECT 1,");
  EXPECT_TRUE(p.check(TokenType::Semicolon));
}

// The same rules seen from the entry: where the fallback does not apply, the parser's own error
// must come through unchanged. For `SELECT 1 ,,` that is the second comma, at [10,11), since the
// first one is accepted as a list separator.
TEST(StatementList, ClickHouseFallbackKeepsNoGarbage) {
  const Case cases[] = {
      {",", "clickhouse", "ERR 1:2 [0,1) Unexpected token: Comma"},
      {"SELECT 1 ,,", "clickhouse", "ERR 1:12 [10,11) Unexpected token: Comma"},
      // A comma at the end of the statement ends the ORDER BY list: read,
      // not kept as text.
      {"SELECT a FROM t ORDER BY a,", "clickhouse",
       R"({"select":{"expressions":[{"column":{"name":{"name":"a","span":{"start":7,"end":8,"line":1,"column":9}},"span":{"start":7,"end":8,"line":1,"column":9}}}],"from":{"expressions":[{"table":{"name":{"name":"t","span":{"start":14,"end":15,"line":1,"column":16}}}}]},"order_by":{"expressions":[{"this":{"column":{"name":{"name":"a","span":{"start":25,"end":26,"line":1,"column":27}},"span":{"start":25,"end":26,"line":1,"column":27}}}}]}}})"},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_outcome(c.sql, c.dialect), c.expected) << c.sql;
}

// T-SQL labels and GOTO: statements of their own, kept as text; the statement
// after a label follows it without ";".
TEST(StatementList, TsqlLabelsAndGoto) {
  // The colon belongs to the kept text, so the label reads back as a label. No semicolon stands
  // between it and the SELECT in the source; the " ; " in the expected strings is the one
  // `parse_outcome` puts between statements.
  const std::string label = R"({"command":{"this":"lbl:"}})";
  // A word followed by a colon is a label only where a statement may start. The RETURN cases guard
  // the neighbouring rule: since T-SQL statements can follow one another without a semicolon, the
  // leftover value must be refused by RETURN itself and is reported at its own span.
  const Case cases[] = {
      {"lbl: SELECT 1", "tsql", label + " ; " + kSelect1},
      {"lbl:", "tsql", label},
      {"lbl: SELECT 1; GOTO lbl", "tsql", label + " ; " + kSelect1 + R"( ; {"command":{"this":"GOTO lbl"}})"},
      // lbl is the alias of 1 here; the colon after it is refused.
      {"SELECT 1 lbl: SELECT 2", "tsql", "ERR 1:14 [12,13) Invalid expression / Unexpected token"},
      // A value after RETURN's value is no statement's start.
      {"RETURN 1 2", "tsql", "ERR 1:11 [9,10) Expected the end of RETURN after its value"},
      {"RETURN @x @y SELECT 1", "tsql", "ERR 1:13 [10,12) Expected the end of RETURN after its value"},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_outcome(c.sql, c.dialect), c.expected) << c.sql;
}

// The letter é takes two bytes in UTF-8, so counts of characters and bytes part ways here: the
// expected text is 14 characters but 15 bytes long. Cutting the source at byte 14 would drop the 1
// of x1.
TEST(StatementList, RawTextIsSlicedByCharactersOffTheAsciiRoad) {
  Parser p = testing::parser_for("SELECT 'é', x1 ; next", "clickhouse");
  // Makes sure that the offsets really count characters; with another unit the slice below would
  // not exercise this path.
  ASSERT_EQ(p.tokens[0].span.unit(), OffsetUnit::Char);
  Expression cmd = make_raw_command(p, 0).value();
  EXPECT_EQ(cmd.as<ast::Command>().this_, "SELECT 'é', x1");
}

// A nested parser reads text found inside another statement. It uses TiDB whatever the outer
// dialect is, here MySQL.
TEST(StatementList, NestedParserRunsAsTiDBAndSharesTheGuard) {
  ComplexityGuardOptions limits;
  limits.max_parser_depth = 5;
  Parser outer = testing::parser_for("SELECT 1", "mysql", limits);
  // The text puts two things to the tokenizer: a backquoted name with a blank in it, and a block
  // comment with a second opening mark but a single closing one, which must still tokenize.
  auto nested = new_nested_parser(outer, "AUTO_RANDOM(`my col`) /* a /* b */");
  ASSERT_TRUE(nested.ok()) << testing::error_of(nested);
  EXPECT_EQ(nested->dialect(), DialectType::TiDB);
  // The pointers are compared, not the limits: both parsers must count on one guard object, or
  // each nested text would start again at depth zero and the depth limit could be passed by
  // nesting.
  EXPECT_EQ(nested->guard.get(), outer.guard.get());
  EXPECT_EQ(nested->options.guard_limits.max_parser_depth, 5u);
  // The name has to arrive as one quoted token, and its text is compared without the backquotes.
  bool quoted = false;
  for (const auto& t : nested->tokens)
    if (t.token_type == TokenType::QuotedIdentifier && token_text(*nested, t) == "my col") quoted = true;
  EXPECT_TRUE(quoted);
}

// SETTINGS becomes a list of comparisons on the select itself, so `max_threads = 1` is an `eq`
// over a column and a literal. The format name is an identifier rendered without a span, unlike
// the setting's name, which covers [18,29).
TEST(StatementList, ClickHouseSettingsAndFormatAreKeptOnTheSelect) {
  EXPECT_EQ(parse_outcome("SELECT 1 SETTINGS max_threads = 1 FORMAT JSON", "clickhouse"),
            R"({"select":{"expressions":[{"literal":{"literal_type":"number","value":"1"}}],)"
            R"("settings":[{"eq":{"left":{"column":{"name":{"name":"max_threads","span":{"start":18,"end":29,"line":1,"column":30}},)"
            R"("span":{"start":18,"end":29,"line":1,"column":30}}},"right":{"literal":{"literal_type":"number","value":"1"}}}}],)"
            R"("format":{"identifier":{"name":"JSON"}}}})");
}

TEST(StatementList, ClickHouseDoesNotDropTrailingTokens) {
  // Skipping everything up to the next ";" would lose a statement.
  EXPECT_EQ(parse_outcome("SELECT 1 SELECT 2", "clickhouse"),
            "ERR 1:16 [9,15) Invalid expression / Unexpected token");
  // PARALLEL WITH separates two statements just as a semicolon does and leaves no mark of its own
  // in the result.
  EXPECT_EQ(parse_outcome("SELECT 1 PARALLEL WITH SELECT 2", "clickhouse"), kSelect1 + " ; " + kSelect2);
}

// Tokens behind an Eof are found by a check of the whole list, so the valid SELECT in front does
// not help. After the failure `input_checked` stays false: a list that was refused must not count
// as checked.
TEST(StatementList, InputCheckReportsTokensAfterTheEnd) {
  Parser p = testing::make_parser({{TokenType::Select, "SELECT"}, {TokenType::Number, "1"}, {TokenType::Eof, ""},
                                   {TokenType::Var, "x"}});
  auto r = parse_statements(p);
  EXPECT_EQ(testing::error_of(r), "ERR 1:11 [10,11) Unexpected token after end of input: Var");
  EXPECT_FALSE(p.input_checked);
}

// Settings may give a word the Eof kind: the guarded entries end the tokens
// at the first one the tokenizer made, and report a token after it.
TEST(StatementList, TokenizedEofEndsTheInput) {
  // The default settings are copied before the keyword is added, so the change reaches this test's
  // dialect and not the defaults that other parsers use.
  auto settings = std::make_shared<TokenizerSettings>(default_tokenizer_settings());
  settings->keywords.insert("STOP", TokenType::Eof);
  Dialect dialect = dialect_from_type(DialectType::Generic);
  dialect.tokenizer_settings = settings;
  ComplexityGuardOptions two_tokens;
  two_tokens.max_tokens = 2;
  // A second STOP is itself a token after the end, and is reported by its kind as Eof. In the
  // budget cases the value 4 counts the whole input, while the position differs: it is the 1 at
  // [7,8) when the kept STOP ends the list, and x at [9,10) when STOP was merely counted.
  const struct {
    const char* sql;
    ComplexityGuardOptions limits;
    std::string expected;
  } cases[] = {
      {"SELECT 1 STOP", {}, "ok 1"},
      {"SELECT 1 STOP x", {}, "ERR 1:16 [14,15) Unexpected token after end of input: Var"},
      {"SELECT 1 STOP STOP x", {}, "ERR 1:19 [14,18) Unexpected token after end of input: Eof"},
      {"SELECT (1) STOP (", {}, "ERR 1:18 [16,17) Unexpected token after end of input: LParen"},
      {"STOP SELECT 1", {}, "ERR 1:12 [5,11) Unexpected token after end of input: Select"},
      // Past the token budget the tokens after the first past it are only
      // counted. A kept Eof ends the list, and the budget error names the
      // last token left (the one past the budget is cut away); a counted
      // Eof is in no list and cuts nothing.
      {"SELECT 1 STOP x", two_tokens, "ERR 1:9 [7,8) E_GUARD_TOKEN_BUDGET_EXCEEDED: value 4 exceeds configured limit 2"},
      {"SELECT 1 x STOP", two_tokens, "ERR 1:11 [9,10) E_GUARD_TOKEN_BUDGET_EXCEEDED: value 4 exceeds configured limit 2"},
  };
  for (const auto& c : cases) {
    auto r = parse_sql_guarded(dialect, c.sql, c.limits);
    // Just the number of statements is compared on success; the trees are covered by the other
    // tests.
    const std::string got = r.ok() ? "ok " + std::to_string(r->size()) : testing::error_of(r);
    EXPECT_EQ(got, c.expected) << c.sql;
  }
}

// The text is a valid SELECT, so the error can come from nothing but its fourth token, b at
// [11,12), against a limit of 3.
TEST(StatementList, TokenLimitsRunBeforeTheFirstStatement) {
  ComplexityGuardOptions limits;
  limits.max_tokens = 3;
  EXPECT_EQ(parse_outcome("SELECT a , b", "", limits), "ERR 1:13 [11,12) E_GUARD_TOKEN_BUDGET_EXCEEDED: value 4 exceeds configured limit 3");
}

// A parser built from bare tokens has no source to slice, so the text is joined from the tokens
// with blanks. The token holds `it's` without its outer quotes; they are put back and the inner
// one doubled, which keeps the command readable as SQL.
TEST(StatementList, RawCommandWithoutSourceJoinsTokenTexts) {
  using T = TokenType;
  Parser p = testing::make_parser({{T::Var, "SHOW"}, {T::String, "it's"}, {T::Semicolon, ";"}});
  Expression cmd = make_raw_command(p, 0).value();
  EXPECT_EQ(cmd.as<ast::Command>().this_, "SHOW 'it''s'");
  // Index 2 is the semicolon: the separator is left for the caller on this path too.
  EXPECT_EQ(p.cursor, 2u);
}

// The range ends at a semicolon or at a closing parenthesis that was not opened within it. Inside
// `(a; b)` the semicolon is part of the text, while in `x) y` the parenthesis belongs to whoever
// opened it and is left out.
TEST(StatementList, TokenRangeTextStopsAtTheStatementEnd) {
  Parser p = testing::parser_for("foo (a; b) bar; next");
  Expression cmd = token_range_text(p);
  EXPECT_EQ(cmd.as<ast::Command>().this_, "foo (a; b) bar");
  Parser q = testing::parser_for("x) y");
  EXPECT_EQ(token_range_text(q).as<ast::Command>().this_, "x");
}

TEST(StatementList, EndDelimitedBlocks) {
  // The cursor stands after the opening BEGIN TRY.
  Parser p = testing::parser_for("BEGIN TRY SELECT 1; SELECT 2 END TRY x", "tsql");
  // Steps over BEGIN and TRY, which the caller is expected to have consumed.
  p.cursor = 2;
  auto r = parse_end_delimited_block(p, Word::Try);
  ASSERT_TRUE(r.ok()) << testing::error_of(r);
  EXPECT_EQ(r->size(), 2u);
  // END TRY has been consumed along with the block, so the caller can go on directly with the next
  // token.
  EXPECT_EQ(token_text(p, p.tokens[p.cursor]), "x");
  // A nested block is collected whole, up to the outer END TRY; its body
  // then goes to the statement parser: the inner block and SELECT 2.
  Parser nested = testing::parser_for("BEGIN TRY BEGIN TRY SELECT 1 END TRY; SELECT 2 END TRY x", "tsql");
  nested.cursor = 2;
  auto n = parse_end_delimited_block(nested, Word::Try);
  ASSERT_TRUE(n.ok()) << testing::error_of(n);
  ASSERT_EQ(n->size(), 2u);
  // The inner block becomes a TryCatch node even though no CATCH follows it. Had the first END TRY
  // closed the outer block, SELECT 2 would be missing from the list.
  EXPECT_EQ((*n)[0].kind(), ExpressionKind::TryCatch);
  EXPECT_EQ(token_text(nested, nested.tokens[nested.cursor]), "x");
}

// Running out of tokens is an error reported on the last one, the 1 at [7,8). A block that closes
// at once is fine and gives an empty list. Neither text has an opening, so the cursor can stay at
// 0.
TEST(StatementList, EndDelimitedBlockNeedsItsEnd) {
  Parser p = testing::parser_for("SELECT 1", "tsql");
  auto r = parse_end_delimited_block(p, Word::Try);
  EXPECT_EQ(testing::error_of(r), "ERR 1:9 [7,8) Expected END TRY");
  Parser empty = testing::parser_for("END TRY", "tsql");
  auto e = parse_end_delimited_block(empty, Word::Try);
  ASSERT_TRUE(e.ok());
  EXPECT_TRUE(e->empty());
}

// The entry notes during the parse whether certain kinds of node occur. The bits follow the order
// in which the kinds are given: Lambda first, so 1, then Dot, so 2. In `a.b.c.d.e` the first four
// parts are catalog, database, table and column, and e makes the Dot; with a lambda around it the
// result is 1 + 2 = 3.
TEST(Entries, OneStatementWatchingTellsWhatTheTreeHolds) {
  using K = ExpressionKind;
  struct Case {
    DialectType dialect;
    const char* sql;
    unsigned expected;  // bit 1: a lambda, bit 2: a field access
  } cases[] = {
      {DialectType::Generic, "SELECT a, b + 1 FROM t WHERE c > 2", 0},
      {DialectType::Spark, "SELECT TRANSFORM(xs, x -> x + 1) FROM t", 1},
      {DialectType::Spark, "SELECT a FROM t WHERE EXISTS(ARRAY(a, b), x -> x > c)", 1},
      // Past catalog, database, table and column, a part names a field.
      {DialectType::Generic, "SELECT a.b.c.d.e FROM t", 2},
      {DialectType::Spark, "SELECT TRANSFORM(a.b.c.d.e, x -> x + 1) FROM t", 3},
  };
  for (const Case& c : cases) {
    WatchedKinds watched{K::Lambda, K::Dot};
    auto parsed = parse_one_statement_watching(c.sql, c.dialect, std::nullopt, watched);
    ASSERT_TRUE(parsed.ok()) << c.sql;
    EXPECT_EQ(watched.found, c.expected) << c.sql;
    // The finished tree is searched for the same kinds as a cross-check, so a node that the parser
    // builds and later discards must not leave its bit set.
    EXPECT_EQ(watched.found, contains_kinds(*parsed, K::Lambda, K::Dot)) << c.sql;
    // The same tree as the plain entry's.
    auto plain = parse_one_statement(c.sql, c.dialect, std::nullopt);
    ASSERT_TRUE(plain.ok()) << c.sql;
    // Watching may only observe: the tree must come out the same as from the plain entry.
    EXPECT_EQ(testing::compact_json(*parsed), testing::compact_json(*plain)) << c.sql;
  }
  // A failed parse tells nothing, with the plain entry's error.
  WatchedKinds watched{K::Lambda, K::Dot, 0};
  auto two = parse_one_statement_watching("SELECT 1; SELECT 2", DialectType::Generic, std::nullopt, watched);
  EXPECT_EQ(testing::error_of(two), "ERR 0:0 [0,0) Expected 1 statement, found 2");
  // The record starts at 0 and holds both bits after the failure. A caller who looks at it anyway
  // must assume that either kind may be present, since a 0 would wrongly claim that neither is.
  EXPECT_EQ(watched.found, 3u);
}

// A wrong number of statements is a fault of the whole text and not of one token, so its position
// is all zeros.
TEST(Entries, OneStatementAndDataTypes) {
  auto none = parse_one_statement("", DialectType::Generic, std::nullopt);
  EXPECT_EQ(testing::error_of(none), "ERR 0:0 [0,0) Expected 1 statement, found 0");
  auto two = parse_one_statement("SELECT 1; SELECT 2", DialectType::Generic, std::nullopt);
  EXPECT_EQ(testing::error_of(two), "ERR 0:0 [0,0) Expected 1 statement, found 2");
  auto one = parse_one_statement("SELECT 1", DialectType::Generic, std::nullopt);
  ASSERT_TRUE(one.ok());
  EXPECT_EQ(testing::compact_json(*one), kSelect1);

  Dialect d = dialect_from_type(DialectType::Generic);
  // A single separator after the type is accepted, as after a statement, but any other token left
  // over is an error.
  EXPECT_TRUE(parse_data_type_guarded(d, "DECIMAL(10, 2)", std::nullopt).ok());
  EXPECT_TRUE(parse_data_type_guarded(d, "DECIMAL(10, 2);", std::nullopt).ok());
  EXPECT_EQ(testing::error_of(parse_data_type_guarded(d, "DECIMAL(10, 2) x", std::nullopt)),
            "ERR 1:17 [15,16) Unexpected token after data type: x");
  EXPECT_EQ(testing::error_of(parse_data_type_guarded(d, "", std::nullopt)), "ERR 0:0 [0,0) Unexpected end of input");
}

// The limit is inclusive and is checked before any token exists: `SELECT 1` has exactly 8 bytes
// and passes, `SELECT 12` has 9 and is refused with a position of zeros.
TEST(Entries, InputSizeAndUnlimitedOptions) {
  ComplexityGuardOptions limits;
  limits.max_input_bytes = 8;
  EXPECT_TRUE(parse_sql_for_dialect_type("SELECT 1", DialectType::Generic, limits).ok());
  EXPECT_EQ(parse_outcome("SELECT 12", "", limits), "ERR 0:0 [0,0) E_GUARD_INPUT_TOO_LARGE: value 9 exceeds configured limit 8");
  EXPECT_EQ(parse_outcome("SELECT 1", "", ComplexityGuardOptions::unlimited()), kSelect1);
}

// The strict entry returns either the statements or a diagnostic with a code. E005 is the trailing
// comma that `strict_syntax` forbids, and E003 is given for ordinary parse failures, guard
// refusals included.
TEST(Entries, StrictParse) {
  Dialect d = dialect_from_type(DialectType::Generic);
  StrictParseOptions strict;
  strict.strict_syntax = true;
  auto trailing = parse_sql_strict("SELECT 1,", d, strict);
  if (auto* diag = std::get_if<StrictParseDiagnostic>(&trailing)) {
    // The projection parser itself may refuse the comma first (E003).
    EXPECT_TRUE(diag->code == "E005" || diag->code == "E003") << diag->code << " " << diag->message;
    // The wording is fixed only for the strict check; with E003 the message is the parser's own.
    if (diag->code == "E005") {
      EXPECT_EQ(diag->message, "Trailing comma before end of statement is not allowed in strict syntax mode");
    }
  } else {
    ADD_FAILURE() << "a trailing comma passed strict mode";
  }
  auto ok = parse_sql_strict("SELECT 1", d, strict);
  EXPECT_TRUE(std::holds_alternative<Statements>(ok));
  StrictParseOptions tiny;
  tiny.complexity_guard = ComplexityGuardOptions::unlimited();
  tiny.complexity_guard->max_input_bytes = 2;
  auto big = parse_sql_strict("SELECT 1", d, tiny);
  ASSERT_TRUE(std::holds_alternative<StrictParseDiagnostic>(big));
  const auto& diag = std::get<StrictParseDiagnostic>(big);
  EXPECT_EQ(diag.code, "E003");
  EXPECT_EQ(diag.message, "E_GUARD_INPUT_TOO_LARGE: value 8 exceeds configured limit 2");
  // The size check runs before the text is split into tokens, so there is no line to report.
  EXPECT_EQ(diag.line, 0u);
  // Default options are enough here: unsupported syntax is refused as a parse failure and does not
  // depend on `strict_syntax`.
  auto unsupported = parse_sql_strict("SELECT 1 LIMIT 1 WITH TIES", d, StrictParseOptions{});
  ASSERT_TRUE(std::holds_alternative<StrictParseDiagnostic>(unsupported));
  EXPECT_EQ(std::get<StrictParseDiagnostic>(unsupported).code, "E003");
}

}  // namespace
}  // namespace varilex
