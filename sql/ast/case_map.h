// Case mappings of names: full Unicode, with an ASCII path that reads eight
// bytes at a time. Below the optimizer so that every layer that compares
// names without regard to case (scopes, validation, the generator's and
// lint's reading of a CTE's own name) folds them alike.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace varilex::ast {

// Full Unicode case mappings of UTF-8 text (a malformed text is mapped as
// far as ICU reads it and otherwise returned unchanged).
std::string unicode_lower(std::string_view text);
std::string unicode_upper(std::string_view text);

namespace case_detail {

constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

// The high bit of each of eight ASCII bytes (none may have its own high
// bit set) that is a letter of the case `Lower` maps from: A-Z when true,
// a-z when false. A byte below 0x80 plus (0x80 - c) reaches 0x80 exactly
// when it is at least c, and no sum carries into the next byte.
template <bool Lower>
constexpr std::uint64_t letter_marks(std::uint64_t w) noexcept {
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kFrom = kOnes * (0x80 - (Lower ? 'A' : 'a'));
  constexpr std::uint64_t kPast = kOnes * (0x80 - (Lower ? 'Z' : 'z') - 1);
  return (w + kFrom) & ~(w + kPast) & kHighBits;
}

template <bool Lower>
constexpr bool is_letter_mapped(char c) noexcept {
  return Lower ? (c >= 'A' && c <= 'Z') : (c >= 'a' && c <= 'z');
}

}  // namespace case_detail

}  // namespace varilex::ast
