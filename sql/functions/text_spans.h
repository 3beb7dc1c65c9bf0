// Comments and quoted spans of raw SQL text under a dialect's own rules,
// for the scans that look only at code. Seen only inside sql/functions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "sql/dialects/dialect_type.h"

namespace varilex::functions_internal {

struct TextRules {
  bool backslash_escapes = false;  // \ carries the next byte inside '...'
  bool slash_comments = false;     // "//" starts a line comment
  bool raw_keep_escaped_quotes = true;  // \' does not end r'...'
};

// The rules of a dialect's tokenizer: backslash escapes where its strings
// have them, "//" comments where it has them. E'...' strings always take
// backslash escapes and r'...' strings never do (bar an escaped quote), as
// the tokenizer reads them in every dialect.
TextRules text_rules_for(DialectType dialect);

struct Span {
  enum class Tag : std::uint8_t { None, Ends, Unterminated } tag = Tag::None;
  std::size_t end = 0;  // just past the span when it ends
  char first = 0;       // the quote byte that opened it
};

// A quoted span (single, double, backtick, dollar, E'...', r'...') starting at `pos`.
Span quoted_span_at(std::string_view text, std::size_t pos, const TextRules& rules);
// A comment starting at `pos`: "/*...*/", "--" or (with the rule) "//" up to
// and past the next line feed. Unterminated also for a line comment without
// a line feed or a "/*" with fewer than two bytes after it.
Span comment_at(std::string_view text, std::size_t pos, const TextRules& rules);

// Skips white space and comments from `pos`; false when a comment is
// unterminated (then `pos` is left at it).
bool skip_space_and_comments(std::string_view text, std::size_t& pos, const TextRules& rules);

inline bool is_scan_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }
inline bool is_identifier_start(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
inline bool is_identifier_byte(char c) { return is_identifier_start(c) || (c >= '0' && c <= '9') || c == '$'; }

}  // namespace varilex::functions_internal
