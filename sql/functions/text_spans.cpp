/*
 * Finds where a comment or quoted run that starts at a given byte of SQL text ends. A scan fetches
 * the dialect's rules once, then tries comment_at and quoted_span_at at its position and jumps to
 * the returned end. None means the byte is to be read as code; Unterminated means the run never
 * closes, and its end of 0 must not be used as a position. The only state kept between calls is
 * the table of rules.
 */
#include "sql/functions/text_spans.h"

#include <algorithm>
#include <array>

#include "sql/dialects/dialect.h"
#include "sql/tokens/tokenizer_settings.h"

namespace varilex::functions_internal {
namespace {

enum class Backslash : std::uint8_t { Plain, Escapes, BeforeQuote };

// A quoted run from the opening byte at `pos`: a doubled quote stands for
// one; a backslash carries the byte after it (Escapes) or only a quote right
// after it (BeforeQuote, as raw strings read it).
Span quoted_run(std::string_view text, std::size_t pos, std::size_t body, char quote, Backslash backslash) {
  std::size_t p = body;
  while (p < text.size()) {
    char c = text[p];
    if (c == '\\' && (backslash == Backslash::Escapes ||
                       (backslash == Backslash::BeforeQuote && p + 1 < text.size() && text[p + 1] == quote))) {
      // This may step past the end of the text when the backslash is the last byte; the loop then
      // stops and the run counts as unterminated.
      p += 2;
      continue;
    }
    if (c == quote) {
      if (p + 1 < text.size() && text[p + 1] == quote) {
        // In 'a''b' the quotes at offsets 2 and 3 are skipped as a pair, and the one at 5 closes
        // the run, giving end 6.
        p += 2;
        continue;
      }
      // For E'...' and r'...' the caller passes the offset after the prefix, so the reported byte
      // is the quote and not the letter.
      return {Span::Tag::Ends, p + 1, text[pos]};
    }
    ++p;
  }
  return {Span::Tag::Unterminated, 0, text[pos]};
}

Span dollar_span(std::string_view text, std::size_t pos) {
  if (pos > 0) {
    char b = text[pos - 1];
    // Only after an ASCII byte that cannot continue a name.
    if (static_cast<unsigned char>(b) >= 0x80 || is_identifier_byte(b)) return {};
  }
  std::size_t p = pos + 1;
  while (p < text.size() && (is_identifier_byte(text[p]) && text[p] != '$')) ++p;
  if (p >= text.size() || text[p] != '$') return {};
  std::string_view tag = text.substr(pos + 1, p - pos - 1);
  // A tag cannot start with a digit, so $1$ opens no quoted run.
  if (!tag.empty() && tag.front() >= '0' && tag.front() <= '9') return {};
  std::string_view delimiter = text.substr(pos, p + 1 - pos);
  // The whole delimiter must come again: $a$x$a$ ends at 7, and a bare $$ inside the body does not
  // close it.
  std::size_t close = text.find(delimiter, p + 1);
  if (close == std::string_view::npos) return {Span::Tag::Unterminated, 0, '$'};
  return {Span::Tag::Ends, close + delimiter.size(), '$'};
}

}  // namespace

TextRules text_rules_for(DialectType dialect) {
  // Built on the first call and only read afterwards. Initialisation of a local static is
  // thread-safe, so concurrent scans can share it.
  static const auto rules = [] {
    std::array<TextRules, kDialectTypeCount> out{};
    for (std::size_t d = 0; d < kDialectTypeCount; ++d) {
      auto settings = dialect_settings(static_cast<DialectType>(d)).tokenizer_settings;
      TextRules& r = out[d];
      r.backslash_escapes = std::find(settings->string_escapes.begin(), settings->string_escapes.end(), U'\\') !=
                            settings->string_escapes.end();
      r.slash_comments = settings->comments.find(std::string_view("//")) != settings->comments.end();
      r.raw_keep_escaped_quotes = settings->raw_strings_keep_escaped_quotes;
    }
    return out;
  }();
  auto i = static_cast<std::size_t>(dialect);
  // A value outside the enum's range gets the default rules instead of reading past the array.
  return i < rules.size() ? rules[i] : TextRules{};
}

Span quoted_span_at(std::string_view text, std::size_t pos, const TextRules& rules) {
  if (pos >= text.size()) return {};
  char c = text[pos];
  switch (c) {
    case '\'':
      return quoted_run(text, pos, pos + 1, '\'', rules.backslash_escapes ? Backslash::Escapes : Backslash::Plain);
    case '"':
    case '`':
      return quoted_run(text, pos, pos + 1, c, Backslash::Plain);
    case '$':
      return dollar_span(text, pos);
    case 'E':
    case 'e':
      // A caller that steps byte by byte can land on the last letter of like'a'. The check on the
      // byte before keeps that e from being taken as a string prefix.
      if (pos + 1 < text.size() && text[pos + 1] == '\'' && (pos == 0 || !is_identifier_byte(text[pos - 1]))) {
        return quoted_run(text, pos + 1, pos + 2, '\'', Backslash::Escapes);
      }
      return {};
    case 'R':
    case 'r':
      // Raw strings: a backslash keeps only a quote right after it from
      // closing the string.
      if (pos + 1 < text.size() && (text[pos + 1] == '\'' || text[pos + 1] == '"') &&
          (pos == 0 || !is_identifier_byte(text[pos - 1]))) {
        char q = text[pos + 1];
        return quoted_run(text, pos + 1, pos + 2, q,
                          rules.raw_keep_escaped_quotes ? Backslash::BeforeQuote : Backslash::Plain);
      }
      return {};
    default:
      return {};
  }
}

Span comment_at(std::string_view text, std::size_t pos, const TextRules& rules) {
  if (pos + 1 >= text.size()) return {};
  char a = text[pos], b = text[pos + 1];
  bool line = (a == '-' && b == '-') || (rules.slash_comments && a == '/' && b == '/' && [&] {
                // "//" right after ':' or '/' is part of a URL, as the tokenizer reads it.
                std::size_t i = pos;
                while (i > 0 && (text[i - 1] == ' ' || text[i - 1] == '\t')) --i;
                return i == 0 || (text[i - 1] != '/' && text[i - 1] != ':');
              }());
  if (line) {
    std::size_t nl = pos + 2 < text.size() ? text.find('\n', pos + 2) : std::string_view::npos;
    if (nl == std::string_view::npos) return {Span::Tag::Unterminated, 0, a};
    return {Span::Tag::Ends, nl + 1, a};
  }
  if (a == '/' && b == '*') {
    if (pos + 4 > text.size()) return {Span::Tag::Unterminated, 0, a};
    std::size_t close = text.find("*/", pos + 2);
    if (close == std::string_view::npos) return {Span::Tag::Unterminated, 0, a};
    return {Span::Tag::Ends, close + 2, a};
  }
  return {};
}

bool skip_space_and_comments(std::string_view text, std::size_t& pos, const TextRules& rules) {
  while (pos < text.size()) {
    if (is_scan_space(text[pos])) {
      ++pos;
      continue;
    }
    Span c = comment_at(text, pos, rules);
    if (c.tag == Span::Tag::None) return true;
    if (c.tag == Span::Tag::Unterminated) return false;
    pos = c.end;
  }
  // Reaching the end of the text is also success, so callers must check pos against the size
  // before reading a byte there.
  return true;
}

}  // namespace varilex::functions_internal
