// Parser state, cursor, errors, depth guard and keyword tests over
// hand-made token lists.
#include <gtest/gtest.h>

#include "sql/ast/builders.h"
#include "sql/parser/core/parser.h"
#include "sql/parser/core/tests/token_fixture.h"
#include "sql/parser/grammar.h"

namespace varilex {
namespace {

using testing::make_parser;
using T = TokenType;

// The list keeps what stands before the first Eof, and one token after that Eof is remembered by
// type and span. By default the fixture puts one blank between tokens, so SELECT covers 0 to 6,
// the number 7 to 8, the empty Eof sits at 9 and x starts at 10. An Eof with nothing behind it
// leaves after_eof_type unset, the same as no Eof at all.
TEST(ParserState, CutsAtFirstEofAndRemembersTheNextToken) {
  Parser whole = make_parser({{T::Select, "SELECT"}, {T::Number, "1"}});
  EXPECT_EQ(whole.tokens.size(), 2u);
  EXPECT_FALSE(whole.after_eof_type);

  Parser cut = make_parser({{T::Select, "SELECT"}, {T::Number, "1"}, {T::Eof, ""}});
  EXPECT_EQ(cut.tokens.size(), 2u);
  EXPECT_FALSE(cut.after_eof_type);

  Parser tail = make_parser({{T::Select, "SELECT"}, {T::Number, "1"}, {T::Eof, ""}, {T::Var, "x"}});
  EXPECT_EQ(tail.tokens.size(), 2u);
  ASSERT_TRUE(tail.after_eof_type);
  EXPECT_EQ(*tail.after_eof_type, T::Var);
  EXPECT_EQ(tail.after_eof_span.start(), 10u);
}

// The search for the first Eof reads tokens in blocks: an Eof at every place
// of a longer list, and a second one after it, cut at the first.
TEST(ParserState, CutsAtFirstEofWhereverItStands) {
  // The list has 11 tokens and a Number is written at place at + 1, so at may go no higher than 9.
  for (std::size_t at = 0; at < 10; ++at) {
    std::vector<std::pair<T, std::string>> tokens(11, {T::Var, "x"});
    tokens[at] = {T::Eof, ""};
    tokens[at + 1] = {T::Number, "1"};
    // For at = 8 and 9 there is no room for the second Eof, so those two rounds run with one Eof.
    if (at + 3 < tokens.size()) tokens[at + 3] = {T::Eof, ""};
    std::vector<OwnedToken> owned;
    // Token i starts at offset 2 * i, so a start offset tells which token was remembered. With at
    // = 4 the expected start is 10, which is token 5.
    for (std::size_t i = 0; i < tokens.size(); ++i)
      owned.emplace_back(tokens[i].first, Span(2 * i, 2 * i + 1, 1, 2 * i + 2), tokens[i].second);
    Parser p = new_parser(std::move(owned), ParserOptions{});
    EXPECT_EQ(p.tokens.size(), at) << at;
    ASSERT_TRUE(p.after_eof_type) << at;
    EXPECT_EQ(*p.after_eof_type, T::Number) << at;
    EXPECT_EQ(p.after_eof_span.start(), 2 * (at + 1)) << at;
  }
}

// With no token to point at, the error carries zeros throughout. Otherwise it marks the empty
// range at the end of the last token: a covers 7 to 8, so the range is 8 to 8.
TEST(ParserState, EndOfInputErrorsArePositionedAtTheLastTokenEnd) {
  Parser empty = make_parser({});
  auto r = advance_token_text(empty);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(testing::describe(r.error()), testing::parse_error(0, 0, 0, 0, "Unexpected end of input"));

  Parser one = make_parser({{T::Select, "SELECT"}, {T::Var, "a"}});
  one.cursor = 2;
  auto e = advance_token(one);
  ASSERT_FALSE(e.ok());
  EXPECT_EQ(testing::describe(e.error()), testing::parse_error(1, 8, 8, 8, "Unexpected end of input"));
  // A failed advance must not move the cursor, so a caller can still report from the same place or
  // try another reading.
  EXPECT_EQ(one.cursor, 2u);
}

// Offsets count bytes or characters as the unit says. A range that is reversed or runs past the
// end gives an empty text, not a shortened one: 7 to 80 over the 8 bytes of "SELECT 1" yields
// nothing.
TEST(ParserState, SourceTextSliceCountsCharactersOffTheAsciiRoad) {
  SharedSource ascii = SharedSource::copy_of("SELECT 1");
  EXPECT_EQ(source_text_slice(ascii, 7, 8, OffsetUnit::Byte), "1");
  EXPECT_EQ(source_text_slice(ascii, 8, 7, OffsetUnit::Byte), "");
  EXPECT_EQ(source_text_slice(ascii, 7, 80, OffsetUnit::Byte), "");
  SharedSource wide = SharedSource::copy_of("SELECT 'é', x");
  // Characters 12..13 are "x"; in bytes that is 13..14.
  EXPECT_EQ(source_text_slice(wide, 12, 13, OffsetUnit::Char), "x");
  // Three characters but four bytes, because the accented letter takes two bytes in UTF-8. A byte
  // slice with the same numbers would lose the closing quote.
  EXPECT_EQ(source_text_slice(wide, 7, 10, OffsetUnit::Char), "'é'");
  EXPECT_EQ(source_text_slice(SharedSource{}, 0, 1, OffsetUnit::Byte), "");
}

// The message is built from the wanted kind, the kind and text at the cursor, and a window of
// tokens around it. At the end of input the quoted text is empty and the window holds just the
// tokens before the cursor.
TEST(ParseErrors, ExpectTokenNamesKindsAndQuotesTheContext) {
  Parser p = make_parser({{T::Select, "SELECT"}, {T::LParen, "("}, {T::Number, "1", 0}});
  p.cursor = 3;
  auto r = expect_token(p, T::RParen);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message, "Expected RParen, got end of input ('') near [SELECT (1]");

  // In ClickHouse a closing parenthesis missing at the end of input is supplied. The returned
  // token has a default span, since it stands nowhere in the source, and the cursor stays at 3
  // because nothing was read.
  Parser ch = make_parser({{T::Select, "SELECT"}, {T::LParen, "("}, {T::Number, "1"}}, DialectType::ClickHouse);
  ch.cursor = 3;
  auto supplied = expect_token(ch, T::RParen);
  ASSERT_TRUE(supplied.ok());
  EXPECT_EQ(supplied->text, ")");
  EXPECT_EQ(supplied->span, Span{});
  EXPECT_EQ(ch.cursor, 3u);

  // Nine tokens with the cursor on the comma at index 4. The window runs from index 1 to 7, so a
  // and g fall outside it. The comma is glued to d, which ends at 7, and that is where the error
  // starts.
  Parser c = make_parser({{T::Var, "a"}, {T::Var, "b"}, {T::Var, "c"}, {T::Var, "d"}, {T::Comma, ",", 0},
                          {T::String, "it's"}, {T::Var, "e", 1, 2}, {T::Var, "f"}, {T::Var, "g"}});
  c.cursor = 4;
  auto m = expect_token(c, T::RParen);
  ASSERT_FALSE(m.ok());
  // Three tokens before the cursor, four from it; the line break shows as a blank.
  EXPECT_EQ(m.error().message, "Expected RParen, got Comma (',') near [b c d, 'it''s' e f]");
  EXPECT_EQ(m.error().start, 7u);
}

// The end index is exclusive, so 0 to 5 prints five tokens. Tokens that touch stay glued, a gap of
// five before the equals sign shrinks to one blank, and a string token gets its quotes back with
// the inner quote doubled.
TEST(ParseErrors, FormatTokenContextKeepsGapsAndDoublesQuotes) {
  Parser p = make_parser({{T::Var, "a"}, {T::Dot, ".", 0}, {T::Var, "b", 0}, {T::Eq, "=", 5},
                          {T::String, "it's"}, {T::Var, "c", 1, 2}});
  EXPECT_EQ(format_token_context(p.tokens, 0, 5), "a.b = 'it''s'");
  EXPECT_EQ(format_token_context(p.tokens, 2, 2), "");
  // Here the line break is kept as a newline. The error message of expect_token shows it as a
  // blank instead, so the two outputs must not be expected to match across lines.
  EXPECT_EQ(format_token_context(p.tokens, 4, 6), "'it''s'\nc");
}

// Two units fit under a limit of 2 and the third is refused, with the value it would have reached.
// The results g1 and g2 hold their units until the block ends, so they must stay named variables:
// a discarded result would give its unit back at once.
TEST(DepthGuard, LimitIsInclusiveAndTheFirstFailureWins) {
  ComplexityGuardOptions limits;
  limits.max_parser_depth = 2;
  Parser p = make_parser({{T::Var, "a"}, {T::Var, "b"}}, DialectType::Generic, limits);
  {
    auto g1 = enter_depth_guard(p, 1);
    ASSERT_TRUE(g1.ok());
    auto g2 = enter_depth_guard(p, 1);
    ASSERT_TRUE(g2.ok());
    EXPECT_EQ(p.guard->depth, 2u);
    // Moving to b, which starts at 2, gives the failure a place that differs from the cursor used
    // later. That shows the stored place is reported and not the current one.
    p.cursor = 1;
    auto g3 = enter_depth_guard(p, 1);
    ASSERT_FALSE(g3.ok());
    EXPECT_EQ(g3.error().message, "E_GUARD_PARSER_DEPTH_EXCEEDED: value 3 exceeds configured limit 2");
    EXPECT_EQ(g3.error().start, 2u);
  }
  // The depth is back at zero after the block, so the refused entry left no unit behind.
  EXPECT_EQ(p.guard->depth, 0u);
  // Every later error of the parse becomes the depth error at the first place.
  p.cursor = 0;
  SqlError later = make_parse_error(p, "Expected something");
  EXPECT_EQ(later.message, "E_GUARD_PARSER_DEPTH_EXCEEDED: value 3 exceeds configured limit 2");
  EXPECT_EQ(later.start, 2u);
  // There is room again at depth 0, yet entry is still refused, because the parser remembers that
  // the guard has failed once.
  EXPECT_FALSE(enter_depth_guard(p, 1).ok());
  // End-of-input errors are built directly and keep their own text.
  p.cursor = 2;
  EXPECT_EQ(advance_token(p).error().message, "Unexpected end of input");
}

// The limit is compared after the units are added, so a limit of 0 refuses the first unit with
// value 1. An empty token list puts the error at zero offsets.
TEST(DepthGuard, ZeroLimitFailsAtTheFirstUnitAndAbsentLimitNever) {
  ComplexityGuardOptions zero;
  zero.max_parser_depth = 0;
  Parser p = make_parser({}, DialectType::Generic, zero);
  auto g = enter_depth_guard(p, 1);
  ASSERT_FALSE(g.ok());
  EXPECT_EQ(testing::describe(g.error()),
            testing::parse_error(0, 0, 0, 0, "E_GUARD_PARSER_DEPTH_EXCEEDED: value 1 exceeds configured limit 0"));

  Parser free = make_parser({}, DialectType::Generic, ComplexityGuardOptions::unlimited());
  // One entry of the largest 64-bit count passes, so an absent limit must mean that no comparison
  // is made, not a comparison with some high default.
  auto big = enter_depth_guard(free, UINT64_MAX);
  EXPECT_TRUE(big.ok());
}

// The token reads test the cursor against the list's end: a cursor on the
// last token reads it, one on the end or past it (a step too far, or a step
// back from the first token) reads nothing, whatever the list's length.
TEST(Cursor, ReadsStopAtTheListsEndFromEitherSide) {
  // Unsigned subtraction wraps, so this is the largest std::size_t, the value a cursor gets when
  // it steps back from 0.
  constexpr std::size_t kBelowZero = static_cast<std::size_t>(0) - 1;
  for (std::size_t n = 0; n < 5; ++n) {
    std::vector<testing::TokSpec> tokens;
    for (std::size_t i = 0; i < n; ++i) tokens.push_back({i % 2 == 0 ? T::Var : T::Comma, i % 2 == 0 ? "x" : ","});
    Parser p = make_parser(tokens);
    // For n = 0 the choice picks 0, since n - 1 would wrap around and merely repeat a later entry
    // of the list.
    for (std::size_t at : {std::size_t{0}, n > 0 ? n - 1 : 0, n, n + 1, n + 7, kBelowZero, kBelowZero - 1}) {
      p.cursor = at;
      const bool inside = at < n;
      // Outside the list kind_at answers Eof, but check(Eof) must still be false there, because no
      // token exists to match. End of input is therefore tested with at_end, not with check.
      const T kind = inside ? tokens[at].type : T::Eof;
      EXPECT_EQ(p.current() != nullptr, inside) << n << " " << at;
      EXPECT_EQ(p.check(kind), inside) << n << " " << at;
      EXPECT_EQ(p.at_end(), !inside) << n << " " << at;
      EXPECT_EQ(kind_at(p), kind) << n << " " << at;
      // The sum wraps as well. At kBelowZero, at + 1 is 0, so the cursor itself reads nothing
      // while peek(1) reads the first token of a non-empty list. At kBelowZero - 1 both are
      // outside.
      const bool next_inside = at + 1 < n;
      EXPECT_EQ(p.peek(1) != nullptr, next_inside) << n << " " << at;
      EXPECT_EQ(p.check_next(next_inside ? tokens[at + 1].type : T::Eof), next_inside) << n << " " << at;
      if (inside) {
        // The address is compared, so current must point into the parser's own list and not at a
        // copy.
        EXPECT_EQ(p.current(), &p.tokens[at]) << n << " " << at;
      }
    }
  }
}

// Nested type arguments can end in one >> token that two levels have to share. The first call
// returns a Gt for 9 to 10 and turns the token in the list into a Gt starting at 10, leaving the
// cursor on it. The second call takes that remainder and moves on.
TEST(Cursor, ExpectGtSplitsADoubleCloser) {
  Parser p = make_parser({{T::Var, "ARRAY"}, {T::Lt, "<", 0}, {T::Var, "INT", 0}, {T::GtGt, ">>", 0}});
  p.cursor = 3;
  // Position 1 lies before the split token, yet it is dropped too: the split empties the whole
  // set, not just the entries behind it.
  p.failed_if_positions.insert(1);
  auto first = expect_gt(p);
  ASSERT_TRUE(first.ok());
  EXPECT_EQ(first->span.start(), 9u);
  EXPECT_EQ(first->span.end(), 10u);
  EXPECT_TRUE(p.failed_if_positions.empty());
  EXPECT_EQ(p.cursor, 3u);
  EXPECT_EQ(p.tokens[3].token_type, T::Gt);
  EXPECT_EQ(p.tokens[3].span.start(), 10u);
  EXPECT_TRUE(expect_gt(p).ok());
  EXPECT_EQ(p.cursor, 4u);
  auto miss = expect_gt(p);
  ASSERT_FALSE(miss.ok());
  EXPECT_EQ(miss.error().message, "Expected Gt, got end of input");
}

// Letter case does not matter, and a run of words matches as a whole or not at all. On a mismatch,
// or when the run is longer than the tokens left, the cursor stays where it was.
TEST(Keywords, MatchByWordAndNeverOnQuotedTokens) {
  Parser p = make_parser({{T::Order, "order"}, {T::By, "by"}, {T::Var, "x"}});
  EXPECT_TRUE(match_words(p, {Word::Order, Word::By}));
  EXPECT_EQ(p.cursor, 2u);
  p.cursor = 0;
  // "x" is no word, and the run stops at the end of the tokens.
  EXPECT_FALSE(match_words(p, {Word::Order, Word::By, Word::Select}));
  EXPECT_FALSE(match_words(p, {Word::Order, Word::By, Word::Select, Word::From}));
  EXPECT_EQ(p.cursor, 0u);

  // The same letters come as a string, a quoted identifier and a plain identifier, and just the
  // last one counts as the word.
  Parser q = make_parser({{T::String, "select"}, {T::QuotedIdentifier, "select"}, {T::Identifier, "Select"},
                          {T::From, "FROM"}});
  EXPECT_FALSE(match_word(q, Word::Select));
  q.cursor = 1;
  EXPECT_FALSE(match_word(q, Word::Select));
  q.cursor = 2;
  EXPECT_TRUE(match_word(q, Word::Select));
  EXPECT_EQ(q.cursor, 3u);
  // The FROM token has a keyword type of its own, which check_plain_word refuses and check_word
  // accepts.
  EXPECT_FALSE(check_plain_word(q, Word::From));
  EXPECT_TRUE(check_word(q, Word::From));
  EXPECT_TRUE(token_can_be_identifier(q));
  EXPECT_FALSE(token_can_be_alias(q));
  // An empty set of words matches nothing and leaves the cursor alone, so the next call still
  // finds FROM.
  EXPECT_FALSE(match_any_word(q, {}));
  EXPECT_TRUE(match_any_word(q, {Word::Where, Word::From}));
  EXPECT_EQ(q.cursor, 4u);
  EXPECT_EQ(word_at(q), Word::NoWord);
}

// Each case uses the same text "w", so the answer comes from the token type and the dialect. Join
// may be an alias in ClickHouse but not in PostgreSQL. An Identifier token gives false for both
// questions, so these two checks alone do not tell whether a token is a name.
TEST(Keywords, TokenClassesFollowTheDialect) {
  struct Case {
    T type;
    DialectType dialect;
    bool identifier, alias;
  } cases[] = {
      {T::From, DialectType::PostgreSQL, true, false},   {T::Join, DialectType::PostgreSQL, true, false},
      {T::Join, DialectType::ClickHouse, true, true},     {T::Set, DialectType::ClickHouse, true, true},
      {T::Where, DialectType::ClickHouse, true, false},   {T::Date, DialectType::Generic, true, true},
      {T::Using, DialectType::Generic, false, false},     {T::Identifier, DialectType::Generic, false, false},
      {T::Number, DialectType::Generic, false, false},
  };
  for (const auto& c : cases) {
    Parser p = make_parser({{c.type, "w"}}, c.dialect);
    EXPECT_EQ(token_can_be_identifier(p), c.identifier) << token_type_name(c.type);
    EXPECT_EQ(token_can_be_alias(p), c.alias) << token_type_name(c.type);
  }
  // In Spark the token after LIMIT decides: before a comma it may be an alias, before the number 5
  // it opens a limit clause.
  Parser spark = make_parser({{T::Limit, "limit"}, {T::Comma, ","}}, DialectType::Spark);
  EXPECT_TRUE(keyword_may_be_alias(spark));
  Parser spark5 = make_parser({{T::Limit, "LIMIT"}, {T::Number, "5"}}, DialectType::Spark);
  EXPECT_FALSE(keyword_may_be_alias(spark5));
  Parser pg = make_parser({{T::Limit, "limit"}}, DialectType::PostgreSQL);
  EXPECT_FALSE(keyword_may_be_alias(pg));

  // A name may start with a digit in MySQL when the word touches the number, as in 1abc. The
  // lexer's two tokens are told apart from "1 abc" by their spans alone.
  Parser glued = make_parser({{T::Number, "1"}, {T::Var, "abc", 0}}, DialectType::MySQL);
  EXPECT_TRUE(token_starts_digit_name(glued));
  Parser apart = make_parser({{T::Number, "1"}, {T::Var, "abc"}}, DialectType::MySQL);
  EXPECT_FALSE(token_starts_digit_name(apart));
}

// The digits are converted without their sign, as the messages show by leaving out the minus. So
// 9223372036854775808 fails even behind a dash, although its negative would fit in 64 bits. A
// string holding digits is not converted.
TEST(Readers, ExpectNumber) {
  struct Case {
    std::vector<testing::TokSpec> tokens;
    bool ok;
    std::int64_t value;
    std::string message;
  } cases[] = {
      {{{T::Dash, "-"}, {T::Number, "42"}}, true, -42, ""},
      {{{T::Number, "9223372036854775807"}}, true, INT64_MAX, ""},
      {{{T::Dash, "-"}}, false, 0, "Expected number"},
      {{{T::Number, "1.5"}}, false, 0, "Invalid number: 1.5"},
      {{{T::Number, "9223372036854775808"}}, false, 0, "Invalid number: 9223372036854775808"},
      {{{T::Dash, "-"}, {T::Number, "9223372036854775808"}}, false, 0, "Invalid number: 9223372036854775808"},
      {{{T::String, "1"}}, false, 0, "Expected number"},
  };
  for (const auto& c : cases) {
    Parser p = make_parser(c.tokens);
    auto r = expect_number(p);
    ASSERT_EQ(r.ok(), c.ok) << c.message;
    if (c.ok)
      EXPECT_EQ(*r, c.value);
    else
      EXPECT_EQ(r.error().message, c.message);
  }
}

// A bounded number has two messages: a negative value is reported as such before the range is
// considered, while 0 and values above the upper bound name the range.
TEST(Readers, ExpectStringAndBoundedNumbers) {
  Parser n = make_parser({{T::Number, "5"}});
  EXPECT_EQ(expect_string(n).error().message, "Expected string, got Number");
  Parser e = make_parser({});
  EXPECT_EQ(expect_string(e).error().message, "Expected string, got end of input");

  Parser zero = make_parser({{T::Number, "0"}, {T::RParen, ")"}});
  EXPECT_EQ(expect_bounded_number(zero, "Oracle RAW length", 1, 4294967295u).error().message,
            "Oracle RAW length must be between 1 and 4294967295");
  Parser neg = make_parser({{T::Dash, "-"}, {T::Number, "1"}});
  EXPECT_EQ(expect_bounded_number(neg, "Oracle NUMBER precision", 1, 38).error().message,
            "Oracle NUMBER precision must be non-negative");
  Parser big = make_parser({{T::Number, "99999999999"}});
  EXPECT_EQ(expect_bounded_number(big, "Oracle character length", 1, 4294967295u).error().message,
            "Oracle character length must be between 1 and 4294967295");
}

// Spacing is rebuilt by rule, not copied from the source. The outer parentheses are tight, commas
// have no blank before them, and nested parentheses get blanks before both the opening and the
// closing one. In the last row the missing final parenthesis is added to the text.
TEST(TextRoutines, OptionHintText) {
  struct Case {
    std::vector<testing::TokSpec> tokens;
    std::string text;
  } cases[] = {
      {{{T::Var, "OPTION"}, {T::LParen, "("}, {T::Var, "MAXDOP"}, {T::Number, "1"}, {T::Comma, ","},
        {T::Var, "RECOMPILE"}, {T::RParen, ")"}},
       "OPTION(MAXDOP 1, RECOMPILE)"},
      {{{T::Var, "OPTION"}, {T::LParen, "("}, {T::Var, "LABEL"}, {T::Eq, "="}, {T::String, "a'b"}, {T::RParen, ")"}},
       "OPTION(LABEL = 'a''b')"},
      {{{T::Var, "OPTION"}, {T::LParen, "("}, {T::Table, "TABLE"}, {T::Var, "HINT"}, {T::LParen, "("},
        {T::Var, "t"}, {T::Comma, ","}, {T::Index, "INDEX"}, {T::LParen, "("}, {T::Var, "i"}, {T::RParen, ")"},
        {T::RParen, ")"}, {T::RParen, ")"}},
       "OPTION(TABLE HINT (t, INDEX (i ) ))"},
      {{{T::Var, "OPTION"}, {T::LParen, "("}, {T::Var, "MAXDOP"}, {T::Number, "1"}}, "OPTION(MAXDOP 1)"},
  };
  for (const auto& c : cases) {
    Parser p = make_parser(c.tokens);
    auto t = parse_option_hint_text(p);
    ASSERT_TRUE(t);
    EXPECT_EQ(*t, c.text);
    EXPECT_EQ(p.cursor, p.tokens.size());
  }
  // OPTION without a parenthesis is no hint: no text comes back and the cursor has not moved, so
  // the word can be read as something else.
  Parser none = make_parser({{T::Var, "OPTION"}, {T::Var, "x"}});
  EXPECT_FALSE(parse_option_hint_text(none));
  EXPECT_EQ(none.cursor, 0u);
}

// The spelled word is a marker even before a number. The sign is one only when no operand follows,
// as at the end or before FROM; before the 3 it is the modulo operator.
TEST(TextRoutines, PercentMarker) {
  Parser word = make_parser({{T::Percent, "PERCENT"}, {T::Number, "3"}});
  EXPECT_TRUE(check_percent_marker(word));
  Parser end = make_parser({{T::Percent, "%"}});
  EXPECT_TRUE(check_percent_marker(end));
  Parser mod = make_parser({{T::Percent, "%"}, {T::Number, "3"}});
  EXPECT_FALSE(check_percent_marker(mod));
  Parser before_from = make_parser({{T::Percent, "%"}, {T::From, "FROM"}});
  EXPECT_TRUE(check_percent_marker(before_from));
}

// After the keyword the text must end or go on with a character that closes the word, such as a
// parenthesis or an equals sign. Leading blanks are skipped, and a vertical tab does not count as
// a closing character.
TEST(TextRoutines, KeywordPrefixesAndJsonSkip) {
  EXPECT_TRUE(text_starts_with_keyword("AUTO_RANDOM(5)", "AUTO_RANDOM"));
  EXPECT_FALSE(text_starts_with_keyword("AUTO_RANDOMX", "AUTO_RANDOM"));
  EXPECT_TRUE(text_starts_with_keyword("  auto_random=3", "AUTO_RANDOM"));
  EXPECT_TRUE(text_starts_with_keyword("auto_random", "AUTO_RANDOM"));
  EXPECT_FALSE(text_starts_with_keyword("auto_random\v", "AUTO_RANDOM"));
  EXPECT_FALSE(text_starts_with_keyword("   ", "A"));

  EXPECT_EQ(uppercase_json_skip_keywords("max_dynamic_paths=2, skip a.b, skip regexp 'x'"),
            "max_dynamic_paths=2, SKIP a.b, SKIP regexp 'x'");
  // The word is raised at the start of the text or after a comma and a blank, and something must
  // follow it. So "a,skip b" and a lone "skip" stay as they are, and in "skip skip a" the second
  // word is taken as a name.
  EXPECT_EQ(uppercase_json_skip_keywords("skip a, skip b"), "SKIP a, SKIP b");
  EXPECT_EQ(uppercase_json_skip_keywords("a,skip b"), "a,skip b");
  EXPECT_EQ(uppercase_json_skip_keywords("skip"), "skip");
  EXPECT_EQ(uppercase_json_skip_keywords("skip skip a"), "SKIP skip a");
  EXPECT_EQ(uppercase_json_skip_keywords("é, skip x"), "é, SKIP x");
  // Both blanks, U+00A0 and U+3000, take several bytes in UTF-8, so trimming has to go by whole
  // characters.
  EXPECT_EQ(trim_unicode_whitespace("\u00a0 days \u3000"), "days");
}

// expect_kind takes the token it names and nothing else: another token, or
// the end, is an error that leaves the cursor in place; only ClickHouse
// forgives a ")" missing at the very end, taking nothing.
TEST(ParserCursor, ExpectKindTakesOnlyTheTokenItNames) {
  struct Case {
    DialectType dialect;
    std::vector<testing::TokSpec> tokens;
    T expected;
    bool ok;
    // A value of 3 means the token at index 2 was taken. The ClickHouse row that succeeds with 2
    // is the supplied parenthesis, which takes nothing.
    std::size_t cursor_after;
  };
  const std::vector<testing::TokSpec> closed = {{T::LParen, "("}, {T::Number, "1"}, {T::RParen, ")"}};
  const std::vector<testing::TokSpec> open = {{T::LParen, "("}, {T::Number, "1"}};
  const std::vector<testing::TokSpec> comma = {{T::LParen, "("}, {T::Number, "1"}, {T::Comma, ","}};
  const std::vector<Case> cases = {
      {DialectType::Generic, closed, T::RParen, true, 3},    {DialectType::Generic, open, T::RParen, false, 2},
      {DialectType::Generic, comma, T::RParen, false, 2},    {DialectType::Generic, closed, T::Comma, false, 2},
      {DialectType::ClickHouse, closed, T::RParen, true, 3}, {DialectType::ClickHouse, open, T::RParen, true, 2},
      {DialectType::ClickHouse, comma, T::RParen, false, 2}, {DialectType::ClickHouse, open, T::Comma, false, 2},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    Parser p = testing::make_parser(c.tokens, c.dialect);
    // Index 2 is the closing parenthesis, the comma or the end of the list, depending on which of
    // the three token lists the case uses.
    p.cursor = 2;
    ParseStatus r = expect_kind(p, c.expected);
    EXPECT_EQ(r.ok(), c.ok) << i;
    if (!r.ok()) {
      // Searching backwards from position 0 can match at the start alone, so this tests for a
      // prefix and leaves the rest of the message open.
      EXPECT_EQ(r.error().message.rfind("Expected ", 0), 0u) << i << " " << r.error().message;
    }
    EXPECT_EQ(p.cursor, c.cursor_after) << i;
  }
}

// place_operand moves a node into a slot, empty or holding a node (which it
// releases), and leaves the node it moved from empty.
TEST(ParserNodes, PlaceOperandMovesTheNodeAndEmptiesTheSource) {
  Expression slot;
  Expression number = number_literal_of("1");
  place_operand(slot, std::move(number));
  EXPECT_TRUE(number.is_null());
  EXPECT_EQ(slot, number_literal_of("1"));
  // The text is too long for the small buffer inside common std::string implementations, so this
  // move hands over allocated memory, unlike the short number before it.
  Expression text = string_literal_of("a longer text than a short string holds");
  place_operand(slot, std::move(text));
  EXPECT_TRUE(text.is_null());
  EXPECT_EQ(slot, string_literal_of("a longer text than a short string holds"));
}

}  // namespace
}  // namespace varilex
