/*
 * Judges date and time texts by two standards. The is_valid functions split the text at its
 * separators and accept only a complete literal, while the is_invalid functions read fixed byte
 * positions and report only what is provably impossible, so a text may fail both. They share the
 * number reader and the month lengths, and keep no state.
 */
#include "sql/validation/temporal_literals.h"

#include <cstdint>
#include <optional>
#include <string>

namespace varilex::validation {

namespace {

// Decimal digits after at most one "+", fitting 32 bits unsigned.
std::optional<std::uint32_t> read_number(std::string_view part) noexcept {
  if (!part.empty() && part.front() == '+') part.remove_prefix(1);
  if (part.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : part) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    // Tested after every digit, so the 64-bit value cannot overflow however long the text is;
    // 4294967296 is refused.
    if (value > UINT32_MAX) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

// Up to three numbers separated by `sep`; false when a part does not read
// or there are not exactly three.
bool read_three(std::string_view text, char sep, std::uint32_t (&out)[3]) noexcept {
  std::size_t count = 0;
  for (;;) {
    const std::size_t at = text.find(sep);
    const auto number = read_number(text.substr(0, at));
    // The count is tested before storing, so a fourth part fails here instead of writing past the
    // array.
    if (!number || count == 3) return false;
    out[count++] = *number;
    if (at == std::string_view::npos) break;
    text.remove_prefix(at + 1);
  }
  return count == 3;
}

std::uint32_t days_in_month(std::uint32_t year, std::uint32_t month) noexcept {
  switch (month) {
    case 1: case 3: case 5: case 7: case 8: case 10: case 12: return 31;
    case 4: case 6: case 9: case 11: return 30;
    case 2: return (year % 4 == 0 && (year % 100 != 0 || year % 400 == 0)) ? 29 : 28;
    // Month 0 or 13 has no days, which makes both date checks refuse it without a month test of
    // their own.
    default: return 0;
  }
}

// Two bytes at `at` as a number; a "+" may take the first.
std::optional<std::uint32_t> two_digits(std::string_view text, std::size_t at) noexcept {
  return read_number(text.substr(at, 2));
}

char ascii_lower(char c) noexcept { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool is_valid_date_literal(std::string_view text) noexcept {
  std::uint32_t parts[3];
  if (!read_three(text, '-', parts)) return false;
  const auto [year, month, day] = parts;
  // The length covers the whole text: 2024-1-15 reads as three numbers but has 9 bytes and is
  // refused.
  return text.size() == 10 && year >= 1 && year <= 9999 && day >= 1 && day <= days_in_month(year, month);
}

bool is_valid_time_literal(std::string_view text) noexcept {
  const std::size_t dot = text.find('.');
  const std::string_view main = text.substr(0, dot);
  const std::string_view fraction = dot == std::string_view::npos ? std::string_view{} : text.substr(dot + 1);
  std::uint32_t parts[3];
  if (!read_three(main, ':', parts)) return false;
  if (main.size() != 8 || parts[0] > 23 || parts[1] > 59 || parts[2] > 59 || fraction.size() > 6) return false;
  for (char c : fraction)
    if (c < '0' || c > '9') return false;
  return true;
}

bool is_invalid_calendar_date(std::string_view text) noexcept {
  if (text.size() < 10 || text[4] != '-' || text[7] != '-') return false;
  const auto year = read_number(text.substr(0, 4));
  const auto month = two_digits(text, 5), day = two_digits(text, 8);
  if (!year || !month || !day) return false;
  // Day 0 needs its own test, as it exceeds no month length. For 2024-02-30, 30 > 29 gives true.
  return *day == 0 || *day > days_in_month(*year, *month);
}

bool is_invalid_temporal_text(std::string_view text) noexcept {
  // In YYYY-MM-DD hh:mm:ss the colons fall at bytes 13 and 16 and the seconds end at byte 18,
  // hence at least 19 bytes.
  if (text.size() >= 19 && text[13] == ':' && text[16] == ':') {
    const auto hour = two_digits(text, 11), minute = two_digits(text, 14);
    const bool second_digits = text[17] >= '0' && text[17] <= '9' && text[18] >= '0' && text[18] <= '9';
    if (hour && minute && second_digits) {
      const std::uint32_t second = static_cast<std::uint32_t>((text[17] - '0') * 10 + (text[18] - '0'));
      // Hour 24 is allowed only as 24:00:00; 24:00:01 is impossible.
      if (*hour > 24 || *minute > 59 || second > 59 || (*hour == 24 && (*minute != 0 || second != 0)))
        return true;
    }
  }
  if (is_invalid_calendar_date(text)) return true;
  // A single digit is enough to leave the text unjudged; the word list applies only to texts
  // without any.
  for (char c : text)
    if (c >= '0' && c <= '9') return false;
  std::string lower;
  for (char c : text) lower += ascii_lower(c);
  for (std::string_view word : {"now", "epoch", "today", "infinity", "tomorrow", "-infinity", "yesterday"})
    if (lower == word) return false;
  return true;
}

}  // namespace varilex::validation
