// Comments between tokens as records of their own, and the text helpers the
// formatter's stages share.
#include <algorithm>

#include "native/services/format/format_internal.h"
#include "sql/tokens/unicode.h"

namespace vantrel::format {

// Token spans count characters, not bytes, so the stages that index by span work on this decoded
// form.
Chars to_chars(std::string_view text) {
  std::vector<char32_t> out;
  varilex::unicode::decode_utf8(text, out);
  return Chars(out.begin(), out.end());
}

std::string to_utf8(std::u32string_view chars) {
  std::string out;
  out.reserve(chars.size());
  for (char32_t c : chars) varilex::unicode::append_utf8(out, c);
  return out;
}

bool has_line_feed(std::u32string_view text) { return text.find(U'\n') != std::u32string_view::npos; }
bool holds_line_feed(std::string_view text) { return text.find('\n') != std::string_view::npos; }

// Steps through c characters from the start, so the cost grows with c. An offset equal to the
// character count gives text.size(), and one more is an error. In "é1", offset 1 gives byte 2.
Result<std::size_t, std::string> char_offset_to_byte_offset(std::string_view text, std::uint64_t c) {
  std::size_t byte = 0;
  for (std::uint64_t k = 0; k < c; ++k) {
    if (byte >= text.size()) return make_err(std::string("native formatter produced an invalid character offset"));
    char32_t value;
    byte = varilex::unicode::utf8_step(text, byte, value);
  }
  return byte;
}

bool is_word_text(std::string_view text) {
  if (text.empty()) return false;
  for (std::size_t i = 0; i < text.size();) {
    char32_t c;
    i = varilex::unicode::utf8_step(text, i, c);
    bool ok = c < 0x80 ? ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')
                       : varilex::unicode::is_alphanumeric_above_ascii(c);
    if (!ok) return false;
  }
  return true;
}

namespace {

bool is_space(char32_t c) { return c < 0x80 ? (c == ' ' || (c >= 9 && c <= 13)) : varilex::unicode::is_white_space(c); }

std::uint64_t block_comment_end(const Chars& text, std::uint64_t p, std::uint64_t to) {
  std::uint64_t depth = 0;
  for (std::uint64_t q = p; q < to;) {
    if (q + 1 < to && text[q] == '/' && text[q + 1] == '*') {
      ++depth;
      q += 2;
    } else if (q + 1 < to && text[q] == '*' && text[q + 1] == '/') {
      q += 2;
      if (--depth == 0) return q;
    } else {
      ++q;
    }
  }
  // Unbalanced nesting: the first close after the opening, else the gap's end.
  for (std::uint64_t q = p + 2; q + 1 < to; ++q)
    if (text[q] == '*' && text[q + 1] == '/') return q + 2;
  return to;
}

}  // namespace

// Takes whatever is not white space as a comment, so the range must hold no token. Text that does
// not open a block comment runs to the line feed, which stays outside the comment.
std::vector<SourceComment> comments_in_gap(const Chars& text, std::uint64_t from, std::uint64_t to) {
  std::vector<SourceComment> out;
  std::uint64_t p = from;
  while (p < to) {
    if (is_space(text[p])) {
      ++p;
      continue;
    }
    SourceComment c;
    c.start = p;
    c.own_line = true;
    // Looks back past the start of the gap to the start of the line, so a token or an earlier
    // comment on the same line clears the flag.
    for (std::uint64_t q = p; q > 0 && text[q - 1] != '\n'; --q)
      if (!is_space(text[q - 1])) {
        c.own_line = false;
        break;
      }
    std::uint64_t end;
    if (p + 1 < to && text[p] == '/' && text[p + 1] == '*') {
      end = block_comment_end(text, p, to);
    } else {
      c.is_line = true;
      end = p;
      while (end < to && text[end] != '\n') ++end;
    }
    c.end = end;
    c.text = to_utf8(std::u32string_view(text).substr(p, end - p));
    out.push_back(std::move(c));
    p = end;
  }
  return out;
}

std::vector<SourceComment> collect_gap_comments(const Chars& text, Tokens tokens) {
  std::vector<SourceComment> out;
  std::uint64_t from = 0;
  auto scan = [&](std::uint64_t to) {
    to = std::min<std::uint64_t>(to, text.size());
    if (from < to)
      for (SourceComment& c : comments_in_gap(text, from, to)) out.push_back(std::move(c));
  };
  for (const OwnedToken& t : tokens) {
    scan(t.span.start());
    // Taking the larger end keeps the scan from going back over text already covered.
    from = std::max(from, t.span.end());
  }
  scan(text.size());
  return out;
}

std::vector<std::pair<std::string, std::size_t>> comments_with_next_token(const Chars& text, Tokens tokens) {
  std::vector<std::pair<std::string, std::size_t>> out;
  for (SourceComment& c : collect_gap_comments(text, tokens)) {
    // The search needs tokens in source order. A comment after the last token gets the index
    // tokens.size(), which is not a valid element.
    auto it = std::partition_point(tokens.begin(), tokens.end(),
                                   [&](const OwnedToken& t) { return t.span.end() <= c.start; });
    out.emplace_back(std::move(c.text), static_cast<std::size_t>(it - tokens.begin()));
  }
  return out;
}

// Swaps characters one for one and keeps line ends, so offsets and line numbers in the result
// still fit the source.
Chars blank_comments(const Chars& text, const std::vector<SourceComment>& comments) {
  Chars out = text;
  for (const SourceComment& c : comments)
    for (std::uint64_t p = c.start; p < c.end && p < out.size(); ++p)
      if (out[p] != '\r' && out[p] != '\n') out[p] = ' ';
  return out;
}

}  // namespace vantrel::format
