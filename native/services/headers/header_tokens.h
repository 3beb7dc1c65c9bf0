// Tokens of a model header: the small settings language at the head of a
// model file. Every position is a character (code point) index, counted from 0.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sql/support/result.h"

namespace vantrel::headers {

enum class HeaderTokenKind : std::uint8_t {
  EndToken = 0,     // exactly one, always last
  BareToken = 1,    // a bare word or a template value
  QuotedToken = 2,  // single- or double-quoted; the quote is not recorded
  PunctToken = 3,   // one of ( ) , : [ ] { }
};

struct HeaderToken {
  std::string text;  // quoted: content with escapes resolved; end: empty
  HeaderTokenKind kind;
  std::uint64_t position;  // character index; for the end token the character count
};

// The token list (end token included) or the first error message.
Result<std::vector<HeaderToken>, std::string> tokenize_model_header_impl(std::string_view header);

// White space of the header language: Unicode White_Space plus U+001C..U+001F.
bool is_header_white_space(char32_t c);

// "{what} at position {position}", the form of every positioned header error.
std::string header_error_at(std::string_view what, std::uint64_t position);

// Number of characters in a UTF-8 text; a byte that starts no valid sequence
// counts as one character on its own.
std::uint64_t count_chars(std::string_view text);

}  // namespace vantrel::headers
