#include "native/services/text_scan/token_texts.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "sql/core/tokenize.h"
#include "sql/support/ascii.h"
#include "sql/dialects/dialect.h"
#include "sql/dialects/dialect_type.h"

namespace vantrel::text_scan {
namespace {

using varilex::DialectType;

std::vector<varilex::OwnedToken> tokens_of(std::string_view sql, DialectType d = DialectType::Generic) {
  auto t = varilex::tokenize_sql(varilex::dialect_from_type(d), sql);
  EXPECT_TRUE(t.ok()) << sql;
  return t.ok() ? t.value() : std::vector<varilex::OwnedToken>{};
}

TEST(IsPlainIdentifier, Cases) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"_a1$", true}, {"A", true},       {"select", true}, {"1a", false},
      {"a-b", false}, {"", false},       {"caf\xC3\xA9", false}, {"$a", false},
  };
  for (const auto& [text, plain] : cases) EXPECT_EQ(is_plain_identifier(text), plain) << text;
}

TEST(TokenSourceTexts, CutsByCharacterSpans) {
  // The string's characters before it are two bytes each: spans count
  // characters, so the texts after it still come out whole.
  std::string sql = "SELECT 'h\xC3\xA9\xC3\xA9' AS \"n\xC3\xA9\", x";
  auto texts = token_source_texts(sql, tokens_of(sql));
  ASSERT_TRUE(texts.ok());
  EXPECT_EQ(texts.value(),
            (std::vector<std::string>{"SELECT", "'h\xC3\xA9\xC3\xA9'", "AS", "\"n\xC3\xA9\"", ",", "x"}));
}

TEST(TokenSourceTexts, SpanPastTheTextFails) {
  std::vector<varilex::OwnedToken> tokens = tokens_of("SELECT abc");
  auto texts = token_source_texts(std::string_view("SELECT a"), tokens);
  ASSERT_FALSE(texts.ok());
  EXPECT_EQ(texts.error(), "SQL tokenizer returned an invalid token span");
}

TEST(FollowsQualifierFlags, Cases) {
  const std::vector<std::string> upper = {"T", ".", "SELECT", "AS", "END", ":", "A", "@", "B", "$", "C", "X", "Y"};
  const std::vector<bool> want = {false, false, true, false, true, false, true, false, true, false, true, false, false};
  EXPECT_EQ(follows_qualifier_flags(upper), want);
  EXPECT_TRUE(follows_qualifier_flags({}).empty());
  // The comparison is exact: a lower-case "as" is no qualifier (callers
  // that want it to be pass upper-cased texts).
  EXPECT_EQ(follows_qualifier_flags({"as", "END"}), (std::vector<bool>{false, false}));
}

struct KeywordCase {
  std::string sql;
  std::vector<bool> want;  // one per token
};

TEST(KeywordTokenFlags, ReservedWordsAndCallKeywords) {
  // Call keyword list of the test: COUNT only.
  auto count_only = [](std::size_t, std::string_view text) { return ascii::iequals(text, "COUNT"); };
  const std::vector<KeywordCase> cases = {
      // select and from are reserved; the one after "." and the one after AS are names.
      {"select t.select, x AS from from t", {true, false, false, false, false, false, true, false, true, false}},
      // A quoted word is never a keyword.
      {"select \"from\"", {true, false}},
      // Written texts: a lower-case as qualifies nothing, so the from after it is a keyword.
      {"select x as from", {true, false, true, true}},
      // Written like a call: only the test's word counts; without "(" it does not.
      {"count(x), my_fn(x), count", {true, false, false, false, false, false, false, false, false, false, false}},
  };
  for (const KeywordCase& c : cases) {
    auto tokens = tokens_of(c.sql);
    auto texts = token_source_texts(c.sql, tokens);
    ASSERT_TRUE(texts.ok());
    EXPECT_EQ(keyword_token_flags(texts.value(), follows_qualifier_flags(texts.value()), DialectType::Generic,
                                  count_only),
              c.want)
        << c.sql;
  }
}

TEST(LowercaseTokenText, LowersAsciiLettersOnly) {
  auto tokens = tokens_of("SELECT \"\xC3\x89T\xC3\xA9\", Abc");
  EXPECT_EQ(lowercase_token_text(tokens, 0), "select");
  EXPECT_EQ(lowercase_token_text(tokens, 1), "\xC3\x89t\xC3\xA9");
  EXPECT_EQ(lowercase_token_text(tokens, 3), "abc");
}

TEST(FinalKeywordTokenSpan, PicksByTheWordFinal) {
  // Tokens: WITH(0) Final(1) AS(2) ((3) SELECT(4) 1(5) )(6) ,(7) x(8)
  auto tokens = tokens_of("WITH Final AS (SELECT 1), x");
  ASSERT_GE(tokens.size(), 9u);
  struct Case {
    std::size_t index;
    bool want_non_final;
    std::optional<std::pair<std::uint64_t, std::uint64_t>> span;  // [start, end)
  };
  const std::vector<Case> cases = {
      {1, false, std::pair<std::uint64_t, std::uint64_t>{5, 10}},   // FINAL, in any case
      {1, true, std::nullopt},
      {8, false, std::nullopt},
      {8, true, std::pair<std::uint64_t, std::uint64_t>{26, 27}},  // any other token
      {2, true, std::pair<std::uint64_t, std::uint64_t>{11, 13}},
  };
  for (const Case& c : cases) {
    const auto got = final_keyword_token_span(tokens, c.index, c.want_non_final);
    ASSERT_EQ(got.has_value(), c.span.has_value()) << c.index << " " << c.want_non_final;
    if (got) {
      EXPECT_EQ(got->start(), c.span->first) << c.index;
      EXPECT_EQ(got->end(), c.span->second) << c.index;
    }
  }
  // A word only starting like it is not FINAL.
  auto longer = tokens_of("finally");
  EXPECT_FALSE(final_keyword_token_span(longer, 0, false).has_value());
  EXPECT_TRUE(final_keyword_token_span(longer, 0, true).has_value());
}

TEST(AuthoredValueText, TheSpannedSliceWhenItCanSpellTheValue) {
  // Characters before the values are two bytes each: the table turns the
  // character span into bytes.
  const std::string text = "SELECT \xC3\xA9, \"My Col\", abc";
  const std::vector<std::size_t> offsets = char_byte_offsets(text);
  ASSERT_EQ(offsets.size(), 24u);  // 23 characters and the end
  using Span = std::pair<std::uint64_t, std::uint64_t>;
  struct Case {
    SpannedValue value;
    std::optional<std::string> want;
  };
  const std::vector<Case> cases = {
      {{"My Col", Span{10, 18}, true}, "\"My Col\""},
      {{"abc", Span{19, 22}, false}, std::nullopt},   // the span covers " ab": not the value
      {{"abc", Span{20, 23}, false}, "abc"},
      {{"My Col", Span{11, 17}, true}, std::nullopt},  // no room for the quotes
      {{"abc", Span{20, 24}, false}, std::nullopt},    // past the table
      {{"abc", Span{22, 21}, false}, std::nullopt},    // ends before it starts
      {{"abc", std::nullopt, false}, "abc"},
      {{"abc", std::nullopt, true}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(authored_value_text(text, offsets, c.value), c.want) << c.value.value;
}

TEST(TokenBracketDepths, OpenersBeforeClosersOfWhatTheyClose) {
  auto tokens = tokens_of("( a [ b ] ) ) c", DialectType::DuckDB);
  EXPECT_EQ(token_bracket_depths(tokens), (std::vector<std::uint32_t>{0, 1, 1, 2, 2, 1, 0, 0}));
  EXPECT_EQ(token_bracket_depths(tokens_of("{ d }", DialectType::DuckDB)), (std::vector<std::uint32_t>{0, 1, 1}));
}

}  // namespace
}  // namespace vantrel::text_scan
