/*
 * Tests the complexity guard: its defaults, message texts, the input size check and the token
 * limits. The token limits can be checked in two ways, by a pass over the token list or from
 * nesting statistics gathered token by token, and the tests hold the two to the same verdict. Most
 * cases build tokens with a small local tokenizer, so the offsets in the expected errors can be
 * counted off the text. A table covers chosen cases, and random streams search for a disagreement
 * between the two checks.
 */
#include "sql/core/guard.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace varilex {
namespace {

// A tiny stand-in tokenizer for the guard: words separated by blanks on one
// line; "(" and ")" are parentheses, "~" stands for a white-space token,
// upper-case words listed below are keywords, anything else is a Var.
TokenList toks(std::string_view text) {
  TokenList out;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == ' ') {
      ++i;
      continue;
    }
    // The word ends at the next blank, so parentheses must stand alone: "f(" would become one Var.
    std::size_t j = i;
    while (j < text.size() && text[j] != ' ') ++j;
    const std::string_view w = text.substr(i, j - i);
    Token& t = out.emplace_back(TokenType::Var);
    // The column is that of the position just after the word, counted from 1: "SELECT" at the
    // start gets offsets 0 to 6 and column 7.
    t.span = Span{i, j, 1, j + 1, OffsetUnit::Byte};
    out.set_owned_text(t, w);
    if (w == "(") t.token_type = TokenType::LParen;
    else if (w == ")") t.token_type = TokenType::RParen;
    else if (w == ",") t.token_type = TokenType::Comma;
    else if (w == "~") t.token_type = TokenType::Space;
    else if (w == "--") t.token_type = TokenType::LineComment;
    else if (w == "SELECT") t.token_type = TokenType::Select;
    else if (w == "IN") t.token_type = TokenType::In;
    else if (w == "CURRENT_SCHEMA") t.token_type = TokenType::CurrentSchema;
    else if (w == "CURRENT_DATE") t.token_type = TokenType::CurrentDate;
    else if (w == "LEFT") t.token_type = TokenType::Left;
    else if (w == "IF") t.token_type = TokenType::If;
    else if (w == "\"q\"") t.token_type = TokenType::QuotedIdentifier;
    else if (w[0] >= '0' && w[0] <= '9') t.token_type = TokenType::Number;
    else t.token_type = TokenType::Var;
    i = j;
  }
  return out;
}

// Feeds the tokens to the tracker in text order, which it needs because a "(" is judged by what
// came before it.
TokenNestingStats stats_of(const TokenList& tokens) {
  TokenNestingStats s;
  for (const auto& t : tokens) track_token_nesting(s, t.token_type, t.span);
  return s;
}

// Starts from no limits at all, so a case is decided only by the three given here; {} leaves one
// of them off.
ComplexityGuardOptions limits(std::optional<std::uint64_t> tokens, std::optional<std::uint64_t> parens,
                              std::optional<std::uint64_t> calls) {
  ComplexityGuardOptions o = ComplexityGuardOptions::unlimited();
  o.max_tokens = tokens;
  o.max_parenthesis_depth = parens;
  o.max_function_call_depth = calls;
  return o;
}

// Runs both checks and requires the same verdict; returns it.
vantrel::Status<SqlError> both(const TokenList& tokens, const ComplexityGuardOptions& o) {
  // EXPECT is used in this helper because ASSERT works only in functions that return void. The
  // errors are compared only when both checks failed, as otherwise one side has no error to read.
  auto pass = check_token_limits(std::span<const Token>(tokens), o);
  auto from_stats = check_token_limits_from_stats(tokens, stats_of(tokens), o);
  EXPECT_EQ(pass.ok(), from_stats.ok());
  if (!pass.ok() && !from_stats.ok()) {
    EXPECT_EQ(pass.error(), from_stats.error());
  }
  return pass;
}

TEST(GuardOptions, DefaultsPerDialect) {
  // The defaults are spelled out as numbers, so changing one in the struct has to be confirmed
  // here.
  const ComplexityGuardOptions d;
  EXPECT_EQ(d.max_parser_depth, 1024u);
  EXPECT_EQ(d.max_input_bytes, 16777216u);
  EXPECT_EQ(d.max_tokens, 1000000u);
  EXPECT_EQ(d.max_ast_nodes, 1000000u);
  EXPECT_EQ(d.max_ast_depth, 512u);
  EXPECT_EQ(d.max_parenthesis_depth, 512u);
  EXPECT_EQ(d.max_function_call_depth, 64u);
  EXPECT_EQ(ComplexityGuardOptions::defaults_for(DialectType::MySQL), d);

  // Built from the generic record, so the comparison also shows that the other five limits stay as
  // they are for ClickHouse.
  ComplexityGuardOptions ch = d;
  ch.max_ast_depth = 4096;
  ch.max_function_call_depth = 512;
  EXPECT_EQ(ComplexityGuardOptions::defaults_for(DialectType::ClickHouse), ch);
  EXPECT_EQ(effective_guard_options(std::nullopt, DialectType::ClickHouse), ch);
  // A given record is used unchanged, absent limits included.
  const auto none = ComplexityGuardOptions::unlimited();
  EXPECT_EQ(effective_guard_options(none, DialectType::ClickHouse), none);
  EXPECT_EQ(effective_guard_options(d, DialectType::ClickHouse), d);
  EXPECT_FALSE(none.max_parser_depth || none.max_input_bytes || none.max_tokens || none.max_ast_nodes ||
               none.max_ast_depth || none.max_parenthesis_depth || none.max_function_call_depth);
}

TEST(Guard, MessageText) {
  EXPECT_EQ(guard_message(GuardCode::InputTooLarge, 17, 16), "E_GUARD_INPUT_TOO_LARGE: value 17 exceeds configured limit 16");
  // The largest 64-bit value must print in full, without turning negative.
  EXPECT_EQ(guard_message(GuardCode::ParserDepthExceeded, 18446744073709551615ull, 0),
            "E_GUARD_PARSER_DEPTH_EXCEEDED: value 18446744073709551615 exceeds configured limit 0");
}

TEST(Guard, InputSizeIsInclusive) {
  ComplexityGuardOptions o;
  o.max_input_bytes = 16;
  EXPECT_TRUE(check_input_size(std::string(16, 'x'), o).ok());
  auto r = check_input_size(std::string(17, 'x'), o);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(to_string(r.error()),
            "Parse error at line 0, column 0: E_GUARD_INPUT_TOO_LARGE: value 17 exceeds configured limit 16");
  // The size check knows no token to point at, so its error carries zero offsets.
  EXPECT_EQ(r.error().start, 0u);
  EXPECT_EQ(r.error().end, 0u);
  // Bytes, not characters.
  EXPECT_FALSE(check_input_size("\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9", o).ok());
  // With the limit absent, no size is refused.
  EXPECT_TRUE(check_input_size(std::string(100, 'x'), ComplexityGuardOptions::unlimited()).ok());
}

struct LimitCase {
  const char* text;
  ComplexityGuardOptions options;
  const char* message;  // nullptr: passes
  std::uint64_t start;  // of the reported token
};

TEST(Guard, TokenLimits) {
  // Offsets can be traced by hand. In "SELECT a , b" the tokens start at 0, 7, 9 and 11, so with a
  // budget of 3 the fourth token, at 11, is reported, while the value is the full count of 4. In
  // "SELECT f ( g ( 1 ) )" the parentheses open at 9 and 13, and the second takes the call depth
  // to 2. The "~" and "--" tokens between a name and its "(" do not stop it from being a call; IN
  // and CURRENT_SCHEMA before a "(" do not make one.
  const LimitCase cases[] = {
      // Budget: value = token count, at the first token past the budget.
      {"SELECT a , b", limits(3, {}, {}), "E_GUARD_TOKEN_BUDGET_EXCEEDED: value 4 exceeds configured limit 3", 11},
      {"SELECT a , b", limits(4, {}, {}), nullptr, 0},
      {"SELECT a", limits(0, {}, {}), "E_GUARD_TOKEN_BUDGET_EXCEEDED: value 2 exceeds configured limit 0", 0},
      // Parenthesis depth, inclusive.
      {"SELECT ( ( 1 ) )", limits({}, 1, {}), "E_GUARD_NESTING_DEPTH_EXCEEDED: value 2 exceeds configured limit 1", 9},
      {"SELECT ( ( 1 ) )", limits({}, 2, {}), nullptr, 0},
      {"( ) ( ) ( )", limits({}, 1, {}), nullptr, 0},
      // Function-call depth: only a "(" after an opener counts.
      {"SELECT f ( g ( 1 ) )", limits({}, {}, 1),
       "E_GUARD_FUNCTION_NESTING_DEPTH_EXCEEDED: value 2 exceeds configured limit 1", 13},
      {"SELECT ( f ( 1 ) )", limits({}, {}, 1), nullptr, 0},
      {"SELECT f ~ ( g -- ( 1 ) )", limits({}, {}, 1),
       "E_GUARD_FUNCTION_NESTING_DEPTH_EXCEEDED: value 2 exceeds configured limit 1", 18},
      {"SELECT x IN ( f ( 1 ) )", limits({}, {}, 1), nullptr, 0},
      {"SELECT CURRENT_SCHEMA ( f ( 1 ) )", limits({}, {}, 1), nullptr, 0},
      {"SELECT CURRENT_DATE ( f ( 1 ) )", limits({}, {}, 1),
       "E_GUARD_FUNCTION_NESTING_DEPTH_EXCEEDED: value 2 exceeds configured limit 1", 24},
      {"SELECT LEFT ( \"q\" ( 1 ) )", limits({}, {}, 1),
       "E_GUARD_FUNCTION_NESTING_DEPTH_EXCEEDED: value 2 exceeds configured limit 1", 18},
      {"SELECT f ( 1 ) ( 2 ( 3 ) )", limits({}, {}, 1), nullptr, 0},  // ")" and "(" are no openers
      {"( f ( 1 )", limits({}, {}, 0), "E_GUARD_FUNCTION_NESTING_DEPTH_EXCEEDED: value 1 exceeds configured limit 0", 4},
      // A call closed by ")" lowers the call depth again.
      {"SELECT f ( 1 ) , g ( h ( 2 ) )", limits({}, {}, 2), nullptr, 0},
      // One "(" passing both limits reports the parenthesis limit.
      {"SELECT f ( 1 )", limits({}, 0, 0), "E_GUARD_NESTING_DEPTH_EXCEEDED: value 1 exceeds configured limit 0", 9},
      // The first "(" in text order wins.
      {"SELECT f ( g ( ( ( 1 ) ) ) )", limits({}, 3, 1),
       "E_GUARD_FUNCTION_NESTING_DEPTH_EXCEEDED: value 2 exceeds configured limit 1", 13},
      {"SELECT ( ( ( f ( g ( 1 ) ) ) ) )", limits({}, 2, 1),
       "E_GUARD_NESTING_DEPTH_EXCEEDED: value 3 exceeds configured limit 2", 11},
      // Unbalanced ")" never fail and never make a depth negative.
      {") ) ) ( (", limits({}, 2, 0), nullptr, 0},
      {") ) ) ( ( (", limits({}, 2, {}), "E_GUARD_NESTING_DEPTH_EXCEEDED: value 3 exceeds configured limit 2", 10},
      {"f ( ) ) ) g ( h (", limits({}, {}, 1), "E_GUARD_FUNCTION_NESTING_DEPTH_EXCEEDED: value 2 exceeds configured limit 1", 16},
      // "(" left open are no error.
      {"( ( (", limits({}, 3, 3), nullptr, 0},
      {"", limits(0, 0, 0), nullptr, 0},
  };
  for (const auto& c : cases) {
    const auto tokens = toks(c.text);
    auto r = both(tokens, c.options);
    if (!c.message) {
      EXPECT_TRUE(r.ok()) << c.text << ": " << to_string(r.error());
      continue;
    }
    // The fields below can be read only from a failed result, so the test stops here if the check
    // passed.
    ASSERT_FALSE(r.ok()) << c.text;
    EXPECT_EQ(r.error().kind, SqlErrorKind::Parse) << c.text;
    EXPECT_EQ(r.error().message, c.message) << c.text;
    EXPECT_EQ(r.error().start, c.start) << c.text;
    EXPECT_EQ(r.error().line, 1u) << c.text;
  }
}

TEST(Guard, OwnedTokensGiveTheSameVerdict) {
  const auto tokens = toks("SELECT f ( g ( 1 ) )");
  // The same tokens in a second form, each holding its own string. Type and span are carried over,
  // so the check must give an equal error, position included.
  std::vector<OwnedToken> owned;
  for (const auto& t : tokens) {
    OwnedToken o;
    o.text = std::string(tokens.text(t));
    o.span = t.span;
    o.token_type = t.token_type;
    owned.push_back(std::move(o));
  }
  const auto o = limits({}, {}, 1);
  auto a = check_token_limits(std::span<const Token>(tokens), o);
  auto b = check_token_limits(std::span<const OwnedToken>(owned), o);
  ASSERT_FALSE(a.ok());
  ASSERT_FALSE(b.ok());
  EXPECT_EQ(a.error(), b.error());
}

TEST(Guard, StatsTrackFirstReachAndCallFlags) {
  // The parentheses open at 2, 4, 14, 18 and 28. The one at 4 follows another "(" and is no call,
  // so it is the first to reach depth 2, while call depth 2 is first reached at 14. The one at 18
  // is third in both. The last, at 28, follows a ")" and stays open, which leaves depth 1, call
  // depth 0 and a single false flag.
  const auto tokens = toks("f ( ( 1 ) , g ( h ( 2 ) ) ) ( x");
  const TokenNestingStats s = stats_of(tokens);
  EXPECT_EQ(s.token_count, tokens.size());
  ASSERT_EQ(s.paren_first_reach.size(), 3u);
  EXPECT_EQ(s.paren_first_reach[0].start(), 2u);
  EXPECT_EQ(s.paren_first_reach[1].start(), 4u);
  EXPECT_EQ(s.paren_first_reach[2].start(), 18u);
  ASSERT_EQ(s.call_first_reach.size(), 3u);
  EXPECT_EQ(s.call_first_reach[0].start(), 2u);
  EXPECT_EQ(s.call_first_reach[1].start(), 14u);
  EXPECT_EQ(s.call_first_reach[2].start(), 18u);
  EXPECT_EQ(s.paren_depth, 1u);
  EXPECT_EQ(s.call_depth, 0u);
  EXPECT_EQ(s.call_flags, std::vector<bool>{false});
  EXPECT_EQ(s.previous_significant, static_cast<std::uint16_t>(TokenType::Var));
  // Before any token, the previous type holds 0xFFFF to mean that there was none.
  EXPECT_EQ(TokenNestingStats{}.previous_significant, 0xFFFF);
}

TEST(Guard, StatsCheckEqualsThePassOnRandomStreams) {
  // Property: whatever the stream and limits, both checks agree exactly.
  std::mt19937 rng(12345);
  const char* pieces[] = {"(", ")", "f", "IN", ",", "~", "1", "IF", "--"};
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    // From 0 to 23 pieces, so empty streams occur too.
    const int n = static_cast<int>(rng() % 24);
    for (int i = 0; i < n; ++i) {
      text += pieces[rng() % std::size(pieces)];
      text += ' ';
    }
    auto pick = [&]() -> std::optional<std::uint64_t> {
      // Gives a limit from 0 to 4, or none for 5. Such small limits are often passed by streams
      // this short, so both verdicts come up.
      const auto v = rng() % 6;
      if (v == 5) return std::nullopt;
      return v;
    };
    // The token budget is set in at most about a quarter of the rounds; in the others the nesting
    // limits alone decide.
    const auto o = limits(rng() % 4 == 0 ? pick() : std::nullopt, pick(), pick());
    (void)both(toks(text), o);
    // The helper's expectations do not stop the loop, so the first disagreement ends it here and
    // prints the stream that caused it.
    if (HasFailure()) {
      ADD_FAILURE() << "stream: " << text;
      return;
    }
  }
}

TEST(Guard, StatsCheckBudgetPositionFallsBackToTheLastToken) {
  // When the counted tokens outnumber the list, the last token carries it.
  const auto tokens = toks("SELECT a");
  TokenNestingStats s = stats_of(tokens);
  // The count is set to 10 while the list holds two tokens. With a budget of 5 the token to report
  // would have index 5, which is not there, so the error moves to "a" at offset 7.
  s.token_count = 10;
  auto r = check_token_limits_from_stats(tokens, s, limits(5, {}, {}));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message, "E_GUARD_TOKEN_BUDGET_EXCEEDED: value 10 exceeds configured limit 5");
  EXPECT_EQ(r.error().start, 7u);
  auto empty = check_token_limits_from_stats({}, s, limits(5, {}, {}));
  ASSERT_FALSE(empty.ok());
  EXPECT_EQ(empty.error().line, 0u);
  EXPECT_EQ(empty.error().column, 0u);
}

}  // namespace
}  // namespace varilex
