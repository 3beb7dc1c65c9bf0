/*
 * Decides from a single byte position whether a comment or quoted span opens there and where it
 * stops. scan_non_code_end looks at the opening bytes and hands quotes on to quoted_end or
 * dollar_quoted_end; scan_comment_end knows comments alone. The end offset is the first byte after
 * the span, so a caller can go on from it directly. Nothing is remembered between calls: a
 * position in the middle of a quote is read as plain text.
 */
#include "native/services/text_scan/non_code_scan.h"

#include <string>

namespace vantrel::text_scan {

namespace {

constexpr NonCodeSpan kNothing{NonCodeSpan::Tag::Nothing};

NonCodeSpan ends(std::size_t end) { return NonCodeSpan{NonCodeSpan::Tag::Ends, end}; }
NonCodeSpan unterminated(UnterminatedKind kind) { return NonCodeSpan{NonCodeSpan::Tag::Unterminated, 0, kind}; }

bool is_ascii_alnum(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// The byte at `pos` is the opening quote and also the closer looked for. A doubled quote stays
// inside: in 'a''b'x the pair at 2 and 3 is stepped over and the end is 6.
NonCodeSpan quoted_end(std::string_view s, std::size_t pos, bool backslash) {
  char q = s[pos];
  for (std::size_t i = pos + 1; i < s.size(); ++i) {
    // Tested before the quote, so an escaped quote cannot close the span. A backslash as the last
    // byte moves `i` past the end, which leaves the span unterminated.
    if (backslash && s[i] == '\\') {
      ++i;
      continue;
    }
    if (s[i] != q) continue;
    if (i + 1 < s.size() && s[i + 1] == q) {
      ++i;
      continue;
    }
    return ends(i + 1);
  }
  return unterminated(UnterminatedKind::QuotedText);
}

// $tag$ ... $tag$; a "$" inside a word (after a letter, digit, "_", "$" or a
// byte of a multi-byte character) opens nothing.
NonCodeSpan dollar_quoted_end(std::string_view s, std::size_t pos) {
  if (pos > 0) {
    auto before = static_cast<unsigned char>(s[pos - 1]);
    if (is_ascii_alnum(before) || before == '_' || before == '$' || before >= 0x80) return kNothing;
  }
  std::size_t i = pos + 1;
  while (i < s.size() && (is_ascii_alnum(static_cast<unsigned char>(s[i])) || s[i] == '_')) ++i;
  if (i >= s.size() || s[i] != '$') return kNothing;
  // $1$ opens nothing, $_1$ does; the first condition lets the empty tag $$ through.
  if (i > pos + 1 && s[pos + 1] >= '0' && s[pos + 1] <= '9') return kNothing;
  // The tag keeps both dollar signs, so $x$ inside $tag$ ... $tag$ closes nothing.
  std::string_view tag = s.substr(pos, i + 1 - pos);
  std::size_t close = s.find(tag, i + 1);
  if (close == std::string_view::npos) return unterminated(UnterminatedKind::QuotedText);
  return ends(close + tag.size());
}

}  // namespace

NonCodeSpan scan_non_code_end(std::string_view s, std::size_t pos, const ScanFlags& flags) {
  if (pos >= s.size()) return kNothing;
  char c = s[pos];
  if (pos + 1 < s.size()) {
    if (c == '/' && s[pos + 1] == '*') {
      std::size_t close = s.find("*/", pos + 2);
      if (close == std::string_view::npos) return unterminated(UnterminatedKind::BlockComment);
      return ends(close + 2);
    }
    if (c == '-' && s[pos + 1] == '-') {
      std::size_t nl = s.find('\n', pos + 2);
      // The newline belongs to the comment, and the text's end closes it as well.
      return ends(nl == std::string_view::npos ? s.size() : nl + 1);
    }
  }
  if (c == '\'') return quoted_end(s, pos, flags.single_quote_backslash);
  if (c == '"') return quoted_end(s, pos, flags.double_quote_backslash);
  if (c == '`' && flags.backtick_quotes) return quoted_end(s, pos, false);
  if (c == '$' && flags.dollar_quotes) return dollar_quoted_end(s, pos);
  return kNothing;
}

NonCodeSpan scan_comment_end(std::string_view s, std::size_t pos) {
  if (pos + 1 >= s.size()) return kNothing;
  if (s[pos] == '/' && s[pos + 1] == '*') {
    // The closing pair starts after the opening one: "/*/" is not closed.
    std::size_t close = pos + 4 <= s.size() ? s.find("*/", pos + 2) : std::string_view::npos;
    if (close == std::string_view::npos) return unterminated(UnterminatedKind::BlockComment);
    return ends(close + 2);
  }
  if (s[pos] == '-' && s[pos + 1] == '-') {
    std::size_t nl = s.find('\n', pos + 2);
    return ends(nl == std::string_view::npos ? s.size() : nl + 1);
  }
  return kNothing;
}

}  // namespace vantrel::text_scan
