// UTF-8 helpers shared outside the tokenizer: stepping over code points,
// writing them, the Unicode White_Space property and a validity check.
#pragma once

#include <string>
#include <string_view>

namespace vantrel::utf8 {

// The code point at `pos`, advancing `pos` past it. A malformed or cut-off
// sequence yields its first byte as one character, so a caller never reads
// past the end.
char32_t decode_at(std::string_view s, std::size_t& pos);

inline void append(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// The Unicode White_Space property.
bool is_white_space(char32_t c);

// `s` without White_Space characters at both ends.
std::string_view trim_white_space(std::string_view s);

// Well-formed UTF-8: no overlong forms, surrogates or values past U+10FFFF.
bool is_valid(std::string_view s);

}  // namespace vantrel::utf8
