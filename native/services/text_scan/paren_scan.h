// Closing parentheses in raw SQL text, stepping over comments and quoted
// spans with scan_non_code_end, for the scanners that work before (or
// without) parsing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "native/services/text_scan/non_code_scan.h"

namespace vantrel::text_scan {

// Where the parenthesis that closes the one at `start` stands.
struct ClosingParen {
  enum class Tag : std::uint8_t { Found, Unterminated, TextEnds } tag;
  std::size_t pos = 0;  // the ")" itself when Found
  UnterminatedKind unterminated = UnterminatedKind::BlockComment;
};

// The ")" that closes the "(" at `start`. A ")" before any "(" takes the
// depth below zero and is passed over.
ClosingParen find_closing_paren(std::string_view text, std::size_t start, const ScanFlags& flags);

// The position just after the ")" that closes the group opening at or after
// `start`; none when the text ends first or a comment or quote never ends.
std::optional<std::size_t> find_group_end(std::string_view text, std::size_t start, const ScanFlags& flags);

}  // namespace vantrel::text_scan
