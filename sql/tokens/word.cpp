/*
 * Maps words to upper-case spellings and text back to words. Lookup packs the upper-cased first
 * sixteen bytes into two integers for the hash; longer text also has its remaining bytes compared
 * with the candidate's spelling.
 */
#include "sql/tokens/word.h"

#include "sql/tokens/word_lookup.h"

namespace varilex {

namespace {
// Built from the same list as the enum, so a Word's value is its index; the empty entry holds
// NoWord's place at 0.
constexpr std::string_view kSpellings[] = {
    std::string_view(),
#define VARILEX_WORD(name, spelling) std::string_view(spelling),
#include "sql/tokens/generated/word_list.inc"
#undef VARILEX_WORD
};
static_assert(std::size(kSpellings) == kWordCount);
static_assert(std::size(word_detail::kWordKeys) == kWordCount);

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
}  // namespace

std::string_view word_spelling(Word word) {
  auto i = static_cast<std::size_t>(word);
  return i < kWordCount ? kSpellings[i] : std::string_view();
}

Word word_of_text(std::string_view text) {
  if (text.empty() || text.size() > word_detail::kLongestWord) return Word::NoWord;
  unsigned char buf[16] = {};
  const std::size_t head = text.size() < 16 ? text.size() : 16;
  // Bytes past the text stay zero, as the keys expect: "zone" packs as ZONE and four zeros, with
  // w1 zero.
  for (std::size_t i = 0; i < head; ++i) buf[i] = static_cast<unsigned char>(upper(text[i]));
  std::uint64_t w0, w1;
  std::memcpy(&w0, buf, 8);
  std::memcpy(&w1, buf + 8, 8);
  if (text.size() <= 16) return word_detail::word_of_packed(w0, w1, text.size());
  return word_detail::word_of_long_text(text, w0, w1);
}

Word word_detail::word_of_long_text(std::string_view text, std::uint64_t w0, std::uint64_t w1) {
  if (text.size() > kLongestWord) return Word::NoWord;
  const Word candidate = word_of_packed(w0, w1, text.size());
  if (candidate == Word::NoWord) return Word::NoWord;
  const std::string_view spelling = kSpellings[static_cast<std::size_t>(candidate)];
  // word_of_packed has already matched the length, which keeps spelling[i] in range.
  for (std::size_t i = 16; i < text.size(); ++i)
    if (upper(text[i]) != spelling[i]) return Word::NoWord;
  return candidate;
}

}  // namespace varilex
