// Words: the lookup of a text's Word, and the Word the tokenizer gives each
// token on both roads, whatever the keyword map makes of it.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "sql/tokens/tests/test_util.h"
#include "sql/tokens/word.h"

namespace varilex {
namespace {

using namespace testing_util;

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return out;
}

TEST(WordTest, EverySpellingFindsItsOwnWordInAnyCase) {
  for (std::size_t i = 1; i < kWordCount; ++i) {
    const auto w = static_cast<Word>(i);
    const std::string_view spelling = word_spelling(w);
    ASSERT_FALSE(spelling.empty()) << i;
    EXPECT_EQ(word_of_text(spelling), w) << spelling;
    std::string mixed = lower(spelling);
    mixed[0] = spelling[0];  // first letter kept upper: "Zone"
    EXPECT_EQ(word_of_text(lower(spelling)), w) << spelling;
    EXPECT_EQ(word_of_text(mixed), w) << spelling;
  }
}

TEST(WordTest, SpellingsOfKnownWords) {
  EXPECT_EQ(word_spelling(Word::Zone), "ZONE");
  EXPECT_EQ(word_spelling(Word::MatchCondition), "MATCH_CONDITION");
  EXPECT_EQ(word_spelling(Word::WithoutArrayWrapper), "WITHOUT_ARRAY_WRAPPER");
  EXPECT_EQ(word_spelling(Word::NoWord), "");
  EXPECT_EQ(word_spelling(static_cast<Word>(kWordCount)), "");
}

TEST(WordTest, OtherTextsAreNoWord) {
  const std::string_view cases[] = {
      "",
      "ZON",                     // a prefix
      "ZONES",                   // one letter more
      "ZONE_",                   //
      "Z0NE",                    // a digit for a letter
      "ZONE\xC3\xA9",            // a non-ASCII byte after the word
      "WITHOUT_ARRAY_WR",        // the first sixteen bytes of a longer word
      "WITHOUT_ARRAY_WRAPPEX",   // differs only after byte sixteen
      "WITHOUT_ARRAY_WRAPPERS",  // longer than the word
      "WITHOUT_ARRAY_WRAPPER_AND_THEN_SOME_MORE_LETTERS_THAN_ANY_WORD_HAS",
      "'ZONE'",
      "ZO NE",
  };
  for (std::string_view text : cases) EXPECT_EQ(word_of_text(text), Word::NoWord) << text;
}

std::vector<Word> shared_words(const TokenizerSettings& s, std::string_view sql) {
  auto out = tokenize_shared(s, SharedSource::copy_of(sql));
  EXPECT_TRUE(out.ok()) << sql;
  std::vector<Word> words;
  if (out.ok())
    for (const Token& t : out->tokens) words.push_back(t.word);
  return words;
}

TEST(WordTest, TokensCarryTheirWordOnBothRoads) {
  using W = Word;
  const W no = W::NoWord;
  const std::vector<Word> want = {W::Select, W::Zone, no, no, no, no, no, no, no, no, no,
                                  W::Zone,   W::WithoutArrayWrapper, W::From, no};
  // Quoted forms and words with more letters spell no word; a word after a
  // dot is still the word.
  const std::string ascii = "select Zone, 'zone', \"zone\", zones, x.zone without_array_wrapper FROM t";
  EXPECT_EQ(shared_words(generic(), ascii), want);
  // The same text with a non-ASCII character in the last name takes the
  // char road.
  const std::string chars = "select Zone, 'zone', \"zone\", zones, x.zone without_array_wrapper FROM t\xC3\xA9";
  EXPECT_EQ(shared_words(generic(), chars), want);
}

// The tokenizer's own lookup of a word token, at every length around the
// sixteen bytes it packs: each prefix of each spelling, and each spelling
// with a letter more, is the word spelt so, or no word.
TEST(WordTest, EveryPrefixOfASpellingIsItsOwnWordOrNone) {
  std::map<std::string, Word, std::less<>> by_spelling;
  for (std::size_t i = 1; i < kWordCount; ++i) by_spelling.emplace(word_spelling(static_cast<Word>(i)), static_cast<Word>(i));
  std::string sql;
  std::vector<Word> want;
  auto add = [&](const std::string& upper, bool lower_case) {
    sql += lower_case ? lower(upper) : upper;
    sql += ' ';
    auto it = by_spelling.find(upper);
    want.push_back(it == by_spelling.end() ? Word::NoWord : it->second);
  };
  for (const auto& [spelling, word] : by_spelling) {
    for (std::size_t n = 1; n <= spelling.size(); ++n) add(spelling.substr(0, n), n % 2 == 0);
    add(spelling + "X", false);
  }
  EXPECT_EQ(shared_words(generic(), sql), want);
  // The same words on the char road.
  sql += "\xC3\xA9";
  want.push_back(Word::NoWord);
  EXPECT_EQ(shared_words(generic(), sql), want);
}

// A word at the very end of the text is read from a shorter, zero-filled
// load: every spelling, its sixteen-byte head and the spelling less its
// last letter, last in the text, on both roads.
TEST(WordTest, AWordAtTheEndOfTheTextIsItsOwnWordOrNone) {
  std::map<std::string, Word, std::less<>> by_spelling;
  for (std::size_t i = 1; i < kWordCount; ++i) by_spelling.emplace(word_spelling(static_cast<Word>(i)), static_cast<Word>(i));
  auto word_of = [&](const std::string& upper) {
    auto it = by_spelling.find(upper);
    return it == by_spelling.end() ? Word::NoWord : it->second;
  };
  for (const auto& [spelling, word] : by_spelling) {
    for (const std::string& text : {spelling, spelling.substr(0, 16), spelling.substr(0, spelling.size() - 1)}) {
      if (text.empty()) continue;
      for (const std::string& sql : {"x " + lower(text), "\xC3\xA9 " + text}) {
        const std::vector<Word> words = shared_words(generic(), sql);
        ASSERT_FALSE(words.empty()) << sql;
        EXPECT_EQ(words.back(), word_of(text)) << sql;
      }
    }
  }
}

TEST(WordTest, TheWordDoesNotDependOnTheKeywordMap) {
  TokenizerSettings s = default_tokenizer_settings();
  ASSERT_TRUE(s.keywords.erase("SELECT"));
  s.keywords.insert("ZONE", TokenType::Command);
  s.keywords.insert("FROBNICATE", TokenType::Show);  // a key that is no word
  for (std::string sql : {"select zone frobnicate", "select zone frobnicate \xC3\xA9"}) {
    auto out = tokenize_shared(s, SharedSource::copy_of(sql));
    ASSERT_TRUE(out.ok()) << sql;
    const auto& t = out->tokens;
    ASSERT_GE(t.size(), 3u) << sql;
    EXPECT_EQ(t[0].token_type, TokenType::Var) << sql;
    EXPECT_EQ(t[0].word, Word::Select) << sql;
    EXPECT_EQ(t[1].token_type, TokenType::Command) << sql;
    EXPECT_EQ(t[1].word, Word::Zone) << sql;
    EXPECT_EQ(t[2].token_type, TokenType::Show) << sql;
    EXPECT_EQ(t[2].word, Word::NoWord) << sql;
  }
}

}  // namespace
}  // namespace varilex
