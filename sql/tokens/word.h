// Word: the words the grammar tests, one value per spelling (generated from
// the keyword keys of token_data.toml and grammar_words.toml). The tokenizer
// gives every word token its Word once, so the parser tests a word by value,
// and a misspelt word does not compile.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "sql/tokens/token_type.h"
#include "sql/tokens/word_id.h"

namespace varilex {

enum class Word : std::uint16_t {  // declared in word_id.h
  NoWord = 0,  // a quoted token, punctuation, or a word the grammar never tests
#define VARILEX_WORD(name, spelling) name,
#include "sql/tokens/generated/word_list.inc"
#undef VARILEX_WORD
};

inline constexpr std::size_t kWordCount = [] {
  std::size_t n = 1;
#define VARILEX_WORD(name, spelling) ++n;
#include "sql/tokens/generated/word_list.inc"
#undef VARILEX_WORD
  return n;
}();

// The upper-case spelling ("ZONE"); empty for NoWord or a value outside the
// enumeration.
std::string_view word_spelling(Word word);

// The word `text` spells in any ASCII letter case; NoWord for any other text.
Word word_of_text(std::string_view text);

// The Word of a token that `type` and `text` make, for tokens made outside
// the tokenizer's word rule. Words start with a letter or '_', so most
// other tokens are settled by their first byte.
inline Word word_of_token(TokenType type, std::string_view text) {
  if (text.empty() || is_quoted_token_type(type)) return Word::NoWord;
  const auto c = static_cast<unsigned char>(text[0] | 0x20);
  if (!((c >= 'a' && c <= 'z') || text[0] == '_')) return Word::NoWord;
  return word_of_text(text);
}

}  // namespace varilex
