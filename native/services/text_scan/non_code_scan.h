// Where a comment or a quoted span that starts at a position ends: the one
// step over non-code text that every raw-text scanner (model headers, lint,
// format, SQL tests) takes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vantrel::text_scan {

// A dialect's quoting rules, as far as the scanners need them.
struct ScanFlags {
  bool backtick_quotes = false;         // ` opens quoted text
  bool single_quote_backslash = false;  // \ escapes the next byte inside '...'
  bool double_quote_backslash = false;  // \ escapes the next byte inside "..."
  bool dollar_quotes = false;           // $tag$ ... $tag$
  bool bracket_identifiers = false;     // [name]; not read by scan_non_code_end
};

enum class UnterminatedKind : std::uint8_t { BlockComment = 0, QuotedText = 1 };

struct NonCodeSpan {
  enum class Tag : std::uint8_t { Nothing, Ends, Unterminated } tag;
  std::size_t end = 0;  // just after the span when it Ends
  UnterminatedKind unterminated = UnterminatedKind::BlockComment;
};

// Whether a comment or quoted span starts at byte `pos` of `text`, and where
// it ends. Never fails.
NonCodeSpan scan_non_code_end(std::string_view text, std::size_t pos, const ScanFlags& flags);

// Whether a comment ("--" to the line end, "/*" to "*/") starts at byte
// `pos`, and where it ends; quotes are not looked at. Never fails.
NonCodeSpan scan_comment_end(std::string_view text, std::size_t pos);

}  // namespace vantrel::text_scan
