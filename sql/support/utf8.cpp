/*
 * Steps through UTF-8 one code point at a time and trims white space from both ends on top of that
 * stepping. The validity check decodes on its own, because it must refuse sequences that the
 * stepping tolerates.
 */
#include "sql/support/utf8.h"

namespace vantrel::utf8 {

// `pos` must be below `s.size()`: the first byte is read untested.
char32_t decode_at(std::string_view s, std::size_t& pos) {
  auto b = static_cast<unsigned char>(s[pos]);
  std::size_t n = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
  if (n == 1 || pos + n > s.size()) {
    ++pos;
    return b;
  }
  // The mask keeps the lead byte's payload: for E3 80 80, `n` is 3, 0x0F leaves 3, and two six-bit
  // shifts give U+3000.
  char32_t c = b & (0x7F >> n);
  for (std::size_t i = 1; i < n; ++i) c = (c << 6) | (static_cast<unsigned char>(s[pos + i]) & 0x3F);
  pos += n;
  return c;
}

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::string_view trim_white_space(std::string_view s) {
  std::size_t start = 0;
  while (start < s.size()) {
    std::size_t next = start;
    if (!is_white_space(decode_at(s, next))) break;
    start = next;
  }
  std::size_t end = s.size();
  while (end > start) {
    // Step back to the first byte of the last character.
    std::size_t first = end - 1;
    while (first > start && (static_cast<unsigned char>(s[first]) & 0xC0) == 0x80) --first;
    std::size_t probe = first;
    char32_t c = decode_at(s, probe);
    // Bytes that do not decode to one character ending exactly at `end` are kept.
    if (probe != end || !is_white_space(c)) break;
    end = first;
  }
  return s.substr(start, end - start);
}

bool is_valid(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      ++i;
      continue;
    }
    std::size_t n;
    char32_t min;
    if ((b & 0xE0) == 0xC0) {
      n = 2, min = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
      n = 3, min = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
      n = 4, min = 0x10000;
    } else {
      return false;
    }
    // Must precede the loop, which reads up to `s[i + n - 1]`.
    if (i + n > s.size()) return false;
    char32_t c = b & (0x7F >> n);
    for (std::size_t k = 1; k < n; ++k) {
      auto t = static_cast<unsigned char>(s[i + k]);
      if ((t & 0xC0) != 0x80) return false;
      c = (c << 6) | (t & 0x3F);
    }
    // `min` catches overlong forms: C0 80 decodes to 0, below 0x80.
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    i += n;
  }
  return true;
}

}  // namespace vantrel::utf8
