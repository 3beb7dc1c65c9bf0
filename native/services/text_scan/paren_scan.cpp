/*
 * Finds closing parentheses by counting depth byte by byte, while scan_non_code_end jumps over
 * comments and quotes so that parentheses inside them do not count. Both functions make the same
 * walk; find_closing_paren gives the ")" itself or the reason for failing, find_group_end the
 * offset after it or nothing.
 */
#include "native/services/text_scan/paren_scan.h"

namespace vantrel::text_scan {

ClosingParen find_closing_paren(std::string_view text, std::size_t start, const ScanFlags& flags) {
  // Signed: a ")" before the first "(" takes the depth below zero and is
  // passed over.
  long depth = 0;
  std::size_t p = start;
  while (p < text.size()) {
    NonCodeSpan span = scan_non_code_end(text, p, flags);
    if (span.tag == NonCodeSpan::Tag::Unterminated) return {ClosingParen::Tag::Unterminated, 0, span.unterminated};
    if (span.tag == NonCodeSpan::Tag::Ends) {
      p = span.end;
      continue;
    }
    if (text[p] == '(') ++depth;
    if (text[p] == ')' && --depth == 0) return {ClosingParen::Tag::Found, p};
    ++p;
  }
  return {ClosingParen::Tag::TextEnds};
}

std::optional<std::size_t> find_group_end(std::string_view text, std::size_t start, const ScanFlags& flags) {
  long depth = 0;
  std::size_t p = start;
  while (p < text.size()) {
    NonCodeSpan span = scan_non_code_end(text, p, flags);
    if (span.tag == NonCodeSpan::Tag::Unterminated) return std::nullopt;
    if (span.tag == NonCodeSpan::Tag::Ends) {
      p = span.end;
      continue;
    }
    if (text[p] == '(') ++depth;
    if (text[p] == ')') {
      // Depth 1 before the decrement means this ")" closes. In ") ((a))" the depth runs -1, 0, 1,
      // so the inner ")" at 5 gives 6.
      if (depth == 1) return p + 1;
      --depth;
    }
    ++p;
  }
  return std::nullopt;
}

}  // namespace vantrel::text_scan
