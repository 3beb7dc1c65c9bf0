/*
 * Tests text for ASCII, decodes UTF-8 to scalar values and answers character-class questions, with
 * ICU's help above ASCII. Both decode_utf8 overloads run on utf8_step, which takes a byte offset
 * and returns the next one, so decoding keeps no state between calls. Malformed input does not
 * fail: the step writes a replacement value and still moves forward, so the loop ends.
 */
#include "sql/tokens/unicode.h"

#include <unicode/uchar.h>

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace varilex::unicode {

bool is_ascii(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  constexpr std::uint64_t kHigh = 0x8080808080808080ull;
#if defined(__SSE2__)
  // Every parse tests its whole text: the bytes are ORed together without a
  // branch per step (a non-ASCII text is decoded whole anyway), and the
  // last partial step is one load that overlaps the bytes before it.
  if (n >= 16) {
    const auto load = [p](std::size_t at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at)); };
    // The tail goes in first: with n = 70 it covers bytes 54 to 69, the 64-byte loop covers 0 to
    // 63, and the 16-byte loop has nothing left to do.
    __m128i acc = load(n - 16);
    std::size_t i = 0;
    for (; i + 64 <= n; i += 64)
      acc = _mm_or_si128(_mm_or_si128(acc, _mm_or_si128(load(i), load(i + 16))),
                         _mm_or_si128(load(i + 32), load(i + 48)));
    for (; i + 16 <= n; i += 16) acc = _mm_or_si128(acc, load(i));
    return _mm_movemask_epi8(acc) == 0;
  }
#else
  if (n >= 16) {
    std::uint64_t acc = 0;
    for (std::size_t i = 0; i + 8 <= n; i += 8) {
      std::uint64_t w;
      std::memcpy(&w, p + i, 8);
      acc |= w;
    }
    std::uint64_t last;
    std::memcpy(&last, p + n - 8, 8);
    return ((acc | last) & kHigh) == 0;
  }
#endif
  // Under 16 bytes: two loads that may overlap.
  if (n >= 8) {
    std::uint64_t a, b;
    std::memcpy(&a, p, 8);
    std::memcpy(&b, p + n - 8, 8);
    return ((a | b) & kHigh) == 0;
  }
  if (n >= 4) {
    std::uint32_t a, b;
    std::memcpy(&a, p, 4);
    std::memcpy(&b, p + n - 4, 4);
    return ((a | b) & 0x80808080u) == 0;
  }
  // Empty text falls through to here and counts as ASCII.
  unsigned char any = 0;
  for (std::size_t k = 0; k < n; ++k) any |= p[k];
  return (any & 0x80) == 0;
}

void decode_utf8(std::string_view text, std::vector<char32_t>& out) {
  // At most one scalar per byte.
  out.resize(text.size());
  out.resize(decode_utf8(text, out.data()));
}

std::size_t utf8_step(std::string_view text, std::size_t i, char32_t& value) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  unsigned char b = p[i];
  if (b < 0x80) {
    value = b;
    return i + 1;
  }
  int len = 0;
  char32_t cp = 0;
  unsigned char lo = 0x80, hi = 0xBF;
  // C0 and C1 could only start overlong forms of ASCII, so they fall to the last branch like stray
  // continuation bytes.
  if (b >= 0xC2 && b <= 0xDF) {
    len = 2;
    cp = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    len = 3;
    cp = b & 0x0F;
    // The second byte's range is narrowed for four leads: E0 and F0 would otherwise admit overlong
    // forms, ED the surrogates from U+D800, and F4 values above U+10FFFF.
    if (b == 0xE0) lo = 0xA0;
    if (b == 0xED) hi = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    len = 4;
    cp = b & 0x07;
    if (b == 0xF0) lo = 0x90;
    if (b == 0xF4) hi = 0x8F;
  } else {
    value = 0xFFFD;
    return i + 1;
  }
  std::size_t j = i + 1;
  for (int k = 1; k < len; ++k, ++j) {
    unsigned char c = j < n ? p[j] : 0;
    unsigned char min = k == 1 ? lo : 0x80, max = k == 1 ? hi : 0xBF;
    if (j >= n || c < min || c > max) {
      // The offending byte is left for the next step: E2 82 41 gives U+FFFD and returns the offset
      // of 41, which then decodes as 'A'.
      value = 0xFFFD;
      return j;
    }
    cp = (cp << 6) | (c & 0x3F);
  }
  value = cp;
  return i + len;
}

std::size_t decode_utf8(std::string_view text, char32_t* dst) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size();) i = utf8_step(text, i, dst[count++]);
  return count;
}

bool is_alphanumeric_above_ascii(char32_t c) {
  auto cp = static_cast<UChar32>(c);
  if (u_hasBinaryProperty(cp, UCHAR_ALPHABETIC)) return true;
  // Catches numbers that are not alphabetic, such as superscript two (No).
  int8_t t = u_charType(cp);
  return t == U_DECIMAL_DIGIT_NUMBER || t == U_LETTER_NUMBER || t == U_OTHER_NUMBER;
}

bool is_alphabetic_above_ascii(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC); }

bool is_white_space(char32_t c) {
  if (c < 0x80) return c == ' ' || (c >= 0x09 && c <= 0x0D);
  return u_isUWhiteSpace(static_cast<UChar32>(c));
}

}  // namespace varilex::unicode
