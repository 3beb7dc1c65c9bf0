// Character helpers of the tokenizer: UTF-8 decoding and encoding, the ASCII
// test that chooses the road, and the Unicode properties the char road needs.
// The properties come from ICU and are only consulted above U+007F.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sql/support/utf8.h"

namespace varilex::unicode {

// True when no byte of the text is 0x80 or more.
bool is_ascii(std::string_view text);

// Decodes UTF-8 into scalar values. Malformed sequences (which a caller's
// Python str cannot produce, but stdin can) become U+FFFD, one per maximal
// ill-formed subpart, so nothing is ever read past the end.
void decode_utf8(std::string_view text, std::vector<char32_t>& out);
// The same into `out`, which has room for text.size() values; returns the
// number of values written.
std::size_t decode_utf8(std::string_view text, char32_t* out);
// One step of that decoding: the value at byte `i` (i < text.size()) into
// `value`, and the byte where the next one starts. Everything that maps
// character offsets back to bytes steps the same way, so a malformed byte
// counts as the one character the tokenizer made of it.
std::size_t utf8_step(std::string_view text, std::size_t i, char32_t& value);

inline void append_utf8(std::string& out, char32_t c) { vantrel::utf8::append(out, c); }

// Writes the UTF-8 form of `c` at `dst` (room for utf8_length(c) bytes) and
// returns the position after it.
inline char* write_utf8(char* dst, char32_t c) {
  if (c < 0x80) {
    *dst++ = static_cast<char>(c);
  } else if (c < 0x800) {
    *dst++ = static_cast<char>(0xC0 | (c >> 6));
    *dst++ = static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    *dst++ = static_cast<char>(0xE0 | (c >> 12));
    *dst++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *dst++ = static_cast<char>(0x80 | (c & 0x3F));
  } else {
    *dst++ = static_cast<char>(0xF0 | (c >> 18));
    *dst++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    *dst++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *dst++ = static_cast<char>(0x80 | (c & 0x3F));
  }
  return dst;
}

inline std::size_t utf8_length(char32_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; }

// Alphabetic, or general category Nd, Nl or No (for c > U+007F).
bool is_alphanumeric_above_ascii(char32_t c);
// Alphabetic (for c > U+007F).
bool is_alphabetic_above_ascii(char32_t c);
// The Unicode White_Space property.
bool is_white_space(char32_t c);

}  // namespace varilex::unicode
