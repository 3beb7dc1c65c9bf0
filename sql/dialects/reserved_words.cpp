#include "sql/dialects/reserved_words.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "sql/dialects/generator_config.h"

namespace varilex {

namespace {
// Constant tables: nothing to build at run time, so no once-only guard.
#include "sql/dialects/reserved_words_data.inc"

// A-Z and a-z as 0..25, every other byte as 26.
constexpr unsigned letter_class(char c) {
  if (c >= 'A' && c <= 'Z') return static_cast<unsigned>(c - 'A');
  if (c >= 'a' && c <= 'z') return static_cast<unsigned>(c - 'a');
  return 26;
}

// For each length and first letter, the last letters some word of any set
// has: nearly every name a writer asks about is told apart from every word
// here, without a search.
constexpr auto kWordShapes = [] {
  std::array<std::array<std::uint32_t, 27>, kLongestReservedWord + 1> shapes{};
  for (const ReservedWordEntry& e : kReservedWords)
    shapes[e.word.size()][letter_class(e.word.front())] |= std::uint32_t{1} << letter_class(e.word.back());
  return shapes;
}();

}  // namespace

ReservedWordSet reserved_word_set_for(DialectType target) {
  const auto v = static_cast<std::size_t>(target);
  if (v < kDialectTypeCount) return kTargetReservedWordSets[v];
  return target == kNoDialect ? ReservedWordSet::None : ReservedWordSet::Default;
}

bool is_reserved_word_in(ReservedWordSet set, std::string_view word) {
  if (set == ReservedWordSet::None) return false;
  // Every member is at most kLongestReservedWord bytes, so a longer word
  // (including any word over 128 bytes) cannot match.
  if (word.empty() || word.size() > kLongestReservedWord) return false;
  if (!((kWordShapes[word.size()][letter_class(word.front())] >> letter_class(word.back())) & 1u)) return false;
  char lowered[kLongestReservedWord];
  for (std::size_t i = 0; i < word.size(); ++i) {
    const char c = word[i];
    lowered[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  const std::string_view key(lowered, word.size());
  const auto* end = std::end(kReservedWords);
  const auto* it = std::lower_bound(std::begin(kReservedWords), end, key,
                                    [](const ReservedWordEntry& e, std::string_view k) { return e.word < k; });
  if (it == end || it->word != key) return false;
  return (it->sets >> (static_cast<unsigned>(set) - 1)) & 1u;
}

bool opens_clause_in(ReservedWordSet set, std::string_view word) {
  if (set == ReservedWordSet::None) return false;
  // A handful of words: a scan beats a search.
  for (const auto& e : kClauseOpeners) {
    if (e.word.size() != word.size() || !((e.sets >> (static_cast<unsigned>(set) - 1)) & 1u)) continue;
    bool same = true;
    for (std::size_t i = 0; i < word.size() && same; ++i) {
      const char c = word[i];
      same = ((c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c) == e.word[i];
    }
    if (same) return true;
  }
  return false;
}

bool is_reserved_word(const GeneratorConfig& settings, std::string_view word) {
  return is_reserved_word_in(reserved_word_set_for(settings.dialect), word);
}

std::vector<std::string_view> reserved_words_of(ReservedWordSet set) {
  std::vector<std::string_view> out;
  if (set == ReservedWordSet::None) return out;
  const auto index = static_cast<std::size_t>(set) - 1;
  if (index >= kReservedWordSetCount) return out;
  out.reserve(kReservedWordSetSizes[index]);
  for (const auto& e : kReservedWords) {
    if ((e.sets >> index) & 1u) out.push_back(e.word);
  }
  return out;
}

}  // namespace varilex
