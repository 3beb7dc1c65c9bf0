/*
 * Tests the two ways of turning SQL text into tokens: a plain one without limits, and a guarded
 * one that refuses oversized input and returns nesting counts along with the tokens. The guarded
 * one does not fail on a passed token or nesting limit; the verdict comes from handing its tokens
 * and counts to check_token_limits_from_stats. The tests hold those counts equal to the ones made
 * by tracking the finished tokens, and check that a lent text is shared and that tokens past the
 * budget are counted but not stored.
 */
#include "sql/core/tokenize.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "sql/core/guard.h"

namespace varilex {
namespace {

TEST(TokenizeSql, NoGuardApplies) {
  // Far more tokens and nesting than any default limit would allow.
  std::string sql;
  // Each round adds two tokens, giving 4000, and one call level, giving 2000 against the default
  // limits of 512 parentheses and 64 calls.
  for (int i = 0; i < 2000; ++i) sql += "f(";
  auto r = tokenize_sql(dialect_from_type(DialectType::Generic), sql);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->size(), 4000u);
  auto empty = tokenize_sql(dialect_from_type(DialectType::Generic), "");
  ASSERT_TRUE(empty.ok());
  EXPECT_TRUE(empty->empty());
}

TEST(TokenizeSql, TokenizerErrorsComeBackUnchanged) {
  auto r = tokenize_sql(dialect_from_type(DialectType::Generic), "SELECT 'abc");
  ASSERT_FALSE(r.ok());
  // The kind stays Tokenize, where a guard failure would be Parse.
  EXPECT_EQ(r.error().kind, SqlErrorKind::Tokenize);
}

TEST(TokenizeSql, DefaultConstructedHandleTokenizesAsItsType) {
  // Only the type is set, without dialect_from_type; the brackets must still read as one quoted
  // name.
  Dialect bare;
  bare.dialect_type = DialectType::TSQL;
  auto r = tokenize_sql(bare, "[a b]");
  ASSERT_TRUE(r.ok());
  ASSERT_EQ(r->size(), 1u);
  EXPECT_EQ((*r)[0].token_type, TokenType::QuotedIdentifier);
}

TEST(TokenizeGuarded, InputSizeCheckedBeforeTokenizing) {
  ComplexityGuardOptions o;
  // "SELECT 'ab" has 10 bytes and fails, while "SELECT 1" has exactly 8 and passes, as the limit
  // is inclusive.
  o.max_input_bytes = 8;
  // An unterminated string: the size failure must win over the tokenizer's.
  auto big = tokenize_guarded(dialect_from_type(DialectType::Generic), "SELECT 'ab", o);
  ASSERT_FALSE(big.ok());
  EXPECT_EQ(to_string(big.error()),
            "Parse error at line 0, column 0: E_GUARD_INPUT_TOO_LARGE: value 10 exceeds configured limit 8");
  auto exact = tokenize_guarded(dialect_from_type(DialectType::Generic), "SELECT 1", o);
  ASSERT_TRUE(exact.ok());
  EXPECT_EQ(exact->output.tokens.size(), 2u);
}

TEST(TokenizeGuarded, TokensShareOneCopyOfTheText) {
  auto r = tokenize_guarded(dialect_from_type(DialectType::Generic), "SELECT a FROM t",
                            ComplexityGuardOptions::unlimited());
  ASSERT_TRUE(r.ok());
  ASSERT_EQ(r->output.tokens.size(), 4u);
  const TokenList& tokens = r->output.tokens;
  EXPECT_TRUE(tokens.source().same_text(r->source));
  for (const auto& t : tokens) {
    // text_start is an offset into the source only when it is not the owned-text marker, so that
    // is ruled out before it is used.
    ASSERT_NE(t.text_start, Token::kOwnedText);
    // Compares addresses, not contents: equal text in another buffer would fail.
    EXPECT_EQ(tokens.text(t).data(), r->source.view().data() + t.text_start);
  }
}

TEST(TokenizeGuarded, ASharedTextIsSlicedNotCopied) {
  const SharedSource lent = SharedSource::copy_of("SELECT \"a b\" FROM t");
  const Dialect generic = dialect_from_type(DialectType::Generic);
  // A plain view gives no share in the text, so the result must hold its own copy; passing the
  // SharedSource itself, below, must keep the lent one.
  auto copied = tokenize_guarded(generic, lent.view(), ComplexityGuardOptions::unlimited());
  ASSERT_TRUE(copied.ok());
  EXPECT_FALSE(copied->source.same_text(lent));
  auto shared = tokenize_guarded(generic, lent, ComplexityGuardOptions::unlimited());
  ASSERT_TRUE(shared.ok());
  EXPECT_TRUE(shared->source.same_text(lent));
  EXPECT_TRUE(shared->output.tokens.source().same_text(lent));
  // The same tokens either way: kinds, texts (the quoted name without its
  // quotes) and positions.
  const std::pair<TokenType, std::string_view> expected[] = {
      {TokenType::Select, "SELECT"}, {TokenType::QuotedIdentifier, "a b"}, {TokenType::From, "FROM"},
      {TokenType::Var, "t"}};
  const TokenList& a = copied->output.tokens;
  const TokenList& b = shared->output.tokens;
  ASSERT_EQ(a.size(), 4u);
  ASSERT_EQ(b.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(b[i].token_type, expected[i].first);
    EXPECT_EQ(b.text(b[i]), expected[i].second);
    // Texts and spans must match even though the two lists point into different buffers.
    EXPECT_EQ(a.text(a[i]), b.text(b[i]));
    EXPECT_EQ(a[i].span, b[i].span);
  }
}

TEST(TokenizeGuarded, TokenizerCountsGiveTheSameVerdictAsThePass) {
  struct Case {
    const char* sql;
    std::uint64_t parens;
    std::uint64_t calls;
  };
  // The rows mix both kinds of limit. "SELECT f(g(1))" reaches call depth 2 against a limit of 1,
  // and "SELECT x IN (SELECT (1))" reaches parenthesis depth 2 against 1. Others put comments
  // between a name and its parenthesis, close more than was opened, or hide a parenthesis in a
  // comment.
  const Case cases[] = {
      {"SELECT f(g(1))", 5, 1},
      {"SELECT f (g /* c */ (1))", 5, 1},
      {"SELECT (f(1))", 5, 1},
      {"SELECT x IN (SELECT (1))", 1, 5},
      {"SELECT ((1)), f(g(h(2)))", 2, 2},
      {"SELECT CURRENT_DATE(), LEFT(a, 1), IF(a, b, c), REPLACE(x, y, z)", 5, 0},
      {"SELECT a)) + ((b", 1, 1},
      {"SELECT \"q\"(1), `r`(2)", 5, 0},
      {"SELECT 1 -- (\n, (2)", 0, 5},
  };
  for (const auto& c : cases) {
    ComplexityGuardOptions o = ComplexityGuardOptions::unlimited();
    o.max_parenthesis_depth = c.parens;
    o.max_function_call_depth = c.calls;
    auto r = tokenize_guarded(dialect_from_type(DialectType::Generic), c.sql, o);
    // Holds for the rows that pass a nesting limit too, since tokenizing reports only counts.
    ASSERT_TRUE(r.ok()) << c.sql;
    const auto& tokens = r->output.tokens;
    auto pass = check_token_limits(std::span<const Token>(tokens), o);
    auto stats = check_token_limits_from_stats(tokens, r->output.nesting, o);
    ASSERT_EQ(pass.ok(), stats.ok()) << c.sql;
    if (!pass.ok()) {
      EXPECT_EQ(pass.error(), stats.error()) << c.sql;
    }
    EXPECT_EQ(r->output.nesting.token_count, tokens.size()) << c.sql;
  }
}

// The tokenizer keeps the guard's counts in its own form and writes them
// once at the end: they must equal track_token_nesting's over the same
// tokens, also past 64 open parentheses (where the open flags leave the
// word of bits) and with parentheses left open or closed too often.
TEST(TokenizeGuarded, TokenizerCountsEqualTheTrackerOverItsTokens) {
  // The expected counts, made by running the tracker over the finished tokens.
  auto reference = [](const TokenList& tokens) {
    TokenNestingStats s;
    for (const auto& t : tokens) track_token_nesting(s, t.token_type, t.span);
    return s;
  };
  std::vector<std::string> texts = {
      "",
      "SELECT 1",
      "SELECT f(g(1)), (2), IN (3)",
      "SELECT a)) + ((b",
      "SELECT ((( x",
  };
  std::string calls_open, mixed_deep, closed_deep;
  // 70 open calls go past 64 with every level a call. In the 130 mixed levels each third one, from
  // the first on, is a plain parenthesis, so a flag stored at the wrong level would show.
  for (int i = 0; i < 70; ++i) calls_open += "f(";
  for (int i = 0; i < 130; ++i) mixed_deep += i % 3 == 0 ? "(" : "f(";
  closed_deep = mixed_deep + "1";
  // Closing 100 of the 130 leaves 30 open, which crosses the 64 mark on the way down as well.
  for (int i = 0; i < 100; ++i) closed_deep += ")";
  texts.push_back(calls_open);
  texts.push_back(mixed_deep);
  texts.push_back(closed_deep);
  std::mt19937 rng(4242);
  // The eleven pieces hold four openings and three closings, so long streams tend to grow deeper
  // yet still close often.
  const char* pieces[] = {"(", "(", ")", "f", "IN", ",", "1", "IF", "f(", "f(", "))"};
  for (int round = 0; round < 300; ++round) {
    std::string text;
    const int n = static_cast<int>(rng() % 400);
    for (int i = 0; i < n; ++i) {
      text += pieces[rng() % std::size(pieces)];
      text += ' ';
    }
    texts.push_back(std::move(text));
  }
  for (const auto& sql : texts) {
    auto r = tokenize_guarded(dialect_from_type(DialectType::Generic), sql, ComplexityGuardOptions::unlimited());
    ASSERT_TRUE(r.ok()) << sql;
    EXPECT_EQ(r->output.nesting, reference(r->output.tokens)) << sql;
    // Past a token budget the tokens are only counted; the counts stay those
    // of the whole text.
    ComplexityGuardOptions o = ComplexityGuardOptions::unlimited();
    // Small enough that most of the longer texts pass it.
    o.max_tokens = 5;
    auto cut = tokenize_guarded(dialect_from_type(DialectType::Generic), sql, o);
    ASSERT_TRUE(cut.ok()) << sql;
    EXPECT_EQ(cut->output.nesting, r->output.nesting) << sql;
  }
}

// Over the budget only the tokens up to the first one past it are stored;
// the rest are counted, so the verdict, its value and its position are
// those of the whole text.
TEST(TokenizeGuarded, TokensPastTheBudgetAreCountedNotStored) {
  struct Case {
    DialectType dialect;
    std::string sql;
    std::uint64_t budget;
  };
  std::string many = "SELECT a";
  for (int i = 0; i < 50000; ++i) many += ",a";
  // Budgets 3 and 4 on the same four tokens sit on either side of the limit. The row with accented
  // letters is not ASCII, so its spans count characters instead of bytes.
  const Case cases[] = {
      {DialectType::Generic, many, 1000},
      {DialectType::Generic, "SELECT a, b", 3},
      {DialectType::Generic, "SELECT a, b", 4},
      {DialectType::Generic, "SELECT 1 /* one */, 2 -- two\n, 3 /* end */", 2},
      {DialectType::Generic, "SELECT 'é', 'ü', x, (y)", 2},
      {DialectType::ClickHouse, "SELECT f(g(1)), ((2))", 4},
  };
  for (const auto& c : cases) {
    const Dialect dialect = dialect_from_type(c.dialect);
    auto full = tokenize_guarded(dialect, c.sql, ComplexityGuardOptions::unlimited());
    ComplexityGuardOptions o = ComplexityGuardOptions::unlimited();
    o.max_tokens = c.budget;
    auto cut = tokenize_guarded(dialect, c.sql, o);
    ASSERT_TRUE(full.ok() && cut.ok()) << c.sql;
    const auto& all = full->output.tokens;
    const auto& kept = cut->output.tokens;
    // One token past the budget is kept because the error has to point at it: a budget of 1000
    // keeps 1001.
    EXPECT_EQ(kept.size(), std::min<std::size_t>(all.size(), c.budget + 1)) << c.sql;
    for (std::size_t i = 0; i < kept.size(); ++i) {
      EXPECT_EQ(kept[i].token_type, all[i].token_type) << c.sql << " #" << i;
      EXPECT_EQ(kept.text(kept[i]), all.text(all[i])) << c.sql << " #" << i;
      EXPECT_EQ(kept[i].span, all[i].span) << c.sql << " #" << i;
    }
    EXPECT_EQ(cut->output.nesting, full->output.nesting) << c.sql;
    // The pass over the full list gives the reference verdict; the cut list and its counts must
    // lead to the same error.
    auto from_pass = check_token_limits(std::span<const Token>(all), o);
    auto from_cut = check_token_limits_from_stats(kept, cut->output.nesting, o);
    ASSERT_EQ(from_pass.ok(), from_cut.ok()) << c.sql;
    if (!from_pass.ok()) {
      EXPECT_EQ(from_cut.error(), from_pass.error()) << c.sql;
    }
  }
  // The verdict names the whole count: 2 + 2 * 50000 tokens.
  ComplexityGuardOptions o;
  o.max_tokens = 1000;
  auto r = tokenize_guarded(dialect_from_type(DialectType::Generic), many, o);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->output.tokens.size(), 1001u);
  auto verdict = check_token_limits_from_stats(r->output.tokens, r->output.nesting, o);
  ASSERT_FALSE(verdict.ok());
  EXPECT_EQ(verdict.error().message, "E_GUARD_TOKEN_BUDGET_EXCEEDED: value 100002 exceeds configured limit 1000");
}

TEST(TokenizeGuarded, NestingErrorsPointAtTheOpeningParenthesis) {
  ComplexityGuardOptions o;
  // The second "(" is at offset 10. Its column is 12 because a span holds the position just after
  // the token, counted from 1.
  o.max_function_call_depth = 1;
  auto r = tokenize_guarded(dialect_from_type(DialectType::Generic), "SELECT f(g(1))", o);
  ASSERT_TRUE(r.ok());
  auto e = check_token_limits_from_stats(r->output.tokens, r->output.nesting, o);
  ASSERT_FALSE(e.ok());
  EXPECT_EQ(to_string(e.error()),
            "Parse error at line 1, column 12: E_GUARD_FUNCTION_NESTING_DEPTH_EXCEEDED: value 2 exceeds configured "
            "limit 1");
  EXPECT_EQ(e.error().start, 10u);
  EXPECT_EQ(e.error().end, 11u);

  ComplexityGuardOptions budget;
  // The fourth token, "b" at offset 10, is the first past a budget of 3.
  budget.max_tokens = 3;
  auto t = tokenize_guarded(dialect_from_type(DialectType::Generic), "SELECT a, b", budget);
  ASSERT_TRUE(t.ok());
  auto b = check_token_limits_from_stats(t->output.tokens, t->output.nesting, budget);
  ASSERT_FALSE(b.ok());
  EXPECT_EQ(b.error().message, "E_GUARD_TOKEN_BUDGET_EXCEEDED: value 4 exceeds configured limit 3");
  EXPECT_EQ(b.error().start, 10u);
}

}  // namespace
}  // namespace varilex
