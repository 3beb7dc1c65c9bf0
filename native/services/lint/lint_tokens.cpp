/*
 * Builds lookup tables over one tokenized SQL text and answers position queries from them.
 * LintText computes bracket depths, code-token indexes, bracket closers, statement ranges and
 * character offsets when it is constructed, and the lookups read those tables instead of counting
 * from the start. The SELECT scope walk uses depths and closers together, jumping whole bracket
 * groups. LintText and CharOffsets hold views of the text and tokens, not copies, so the caller
 * must keep both alive for as long as they are used.
 */
#include "native/services/lint/lint_tokens.h"

#include <algorithm>

#include "sql/support/ascii.h"

namespace vantrel::lint {

Site site_of(const OwnedToken& token) {
  return {token.span.start(), token.span.end(), token.span.line(), token.span.column()};
}

std::vector<std::size_t> code_token_indexes(Tokens tokens) {
  std::vector<std::size_t> out;
  out.reserve(tokens.size());
  for (std::size_t i = 0; i < tokens.size(); ++i)
    if (!is_non_code_token(tokens[i].token_type)) out.push_back(i);
  return out;
}

// `run` holds indexes into `tokens`, and the whole run must be consumed: ALL TOP 10 PERCENT WITH
// TIES passes, while TOP with no Number after it, or any token left over at the end, fails.
bool is_select_modifier_prefix(Tokens tokens, const std::vector<std::size_t>& run) {
  std::size_t k = 0;
  auto type_at = [&](std::size_t j) { return tokens[run[j]].token_type; };
  while (k < run.size() && (type_at(k) == TokenType::All || type_at(k) == TokenType::Distinct)) ++k;
  if (k == run.size()) return true;
  if (type_at(k) != TokenType::Top) return false;
  ++k;
  if (k == run.size() || type_at(k) != TokenType::Number) return false;
  ++k;
  if (k < run.size() && type_at(k) == TokenType::Percent) ++k;
  if (k < run.size() && type_at(k) == TokenType::With) {
    ++k;
    if (k == run.size() || type_at(k) != TokenType::Ties) return false;
    ++k;
  }
  return k == run.size();
}

std::optional<std::size_t> previous_non_blank(Tokens tokens, std::size_t i) {
  while (i > 0) {
    // Stepping down before the test keeps token i itself out of the answer and lets i equal
    // tokens.size().
    --i;
    if (!is_blank_token(tokens[i].token_type)) return i;
  }
  return std::nullopt;
}

std::optional<std::size_t> next_non_blank(Tokens tokens, std::size_t i) {
  for (++i; i < tokens.size(); ++i)
    if (!is_blank_token(tokens[i].token_type)) return i;
  return std::nullopt;
}

// A closer's depth is counted before it closes, hence the + 1. In `( a ( b ) )` the depths are 0 1
// 1 2 2 1: for the first bracket the RParen of depth 2 is passed and the last one, of depth 1, is
// returned.
std::optional<std::size_t> matching_rparen(Tokens tokens, const std::vector<std::uint32_t>& depths, std::size_t open) {
  for (std::size_t i = open + 1; i < tokens.size(); ++i)
    if (tokens[i].token_type == TokenType::RParen && depths[i] == depths[open] + 1) return i;
  return std::nullopt;
}

std::string ascii_lower(std::string_view text) { return ascii::lower(text); }

std::string ascii_upper(std::string_view text) { return ascii::upper(text); }

bool iequals(std::string_view a, std::string_view b) { return ascii::iequals(a, b); }

std::uint64_t char_count(std::string_view text) {
  std::uint64_t n = 0;
  // UTF-8 continuation bytes have the form 10xxxxxx, so counting the other bytes counts
  // characters: the two bytes C3 A9 count once.
  for (char c : text)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  return n;
}

bool contains_comment_marker(std::string_view text) {
  return text.find("--") != std::string_view::npos || text.find("/*") != std::string_view::npos;
}

std::optional<std::size_t> matching_token(Tokens tokens, const Site& site) {
  for (std::size_t i = 0; i < tokens.size(); ++i)
    if (site_of(tokens[i]) == site) return i;
  return std::nullopt;
}

bool is_clause_keyword(TokenType type) {
  switch (type) {
    case TokenType::Fetch:
    case TokenType::Having:
    case TokenType::Join:
    case TokenType::Limit:
    case TokenType::Offset:
    case TokenType::Qualify:
    case TokenType::Where:
    case TokenType::Group:
    case TokenType::Order:
      return true;
    default:
      return false;
  }
}

// ASCII text needs no marks, since position and byte offset are the same. Otherwise marks_[q] is
// the byte offset of character 64 * q.
CharOffsets::CharOffsets(std::string_view text) : text_(text) {
  bool ascii = std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (ascii) {
    chars_ = text.size();
    return;
  }
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A continuation byte belongs to the character before it.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    // Tested before the increment, while chars_ is still the zero-based number of the character
    // starting at byte i.
    if (chars_ % kStride == 0) marks_.push_back(i);
    ++chars_;
  }
}

std::optional<std::size_t> CharOffsets::byte_offset(std::uint64_t n) const {
  if (n > chars_) return std::nullopt;
  // The end position has to be answered here: a text of exactly 64 characters has only marks_[0],
  // and position 64 would read marks_[1].
  if (marks_.empty() || n == chars_) return n == chars_ ? text_.size() : static_cast<std::size_t>(n);
  // Position 130 starts at marks_[2], character 128, and walks two characters on.
  std::size_t i = marks_[n / kStride];
  for (std::uint64_t left = n % kStride; left > 0; --left) {
    ++i;
    while (i < text_.size() && (static_cast<unsigned char>(text_[i]) & 0xC0) == 0x80) ++i;
  }
  return i;
}

std::optional<std::string_view> CharOffsets::slice(std::uint64_t a, std::uint64_t b) const {
  // Without this test the unsigned length *y - *x could wrap around.
  if (b < a) return std::nullopt;
  auto x = byte_offset(a);
  auto y = byte_offset(b);
  if (!x || !y) return std::nullopt;
  return text_.substr(*x, *y - *x);
}

// Pairs brackets with a stack. A closer takes the latest open bracket whatever its kind, so `(`
// may be paired with `]`; the RParen lookup checks the kind afterwards. A closer with nothing open
// keeps its own index.
LintText::LintText(std::string_view sql, Tokens tokens)
    : sql_(sql), tokens_(tokens), depths_(token_bracket_depths(tokens)), code_(code_token_indexes(tokens)),
      closers_(tokens.size()), offsets_(sql) {
  const std::size_t n = tokens.size();
  std::vector<std::size_t> open;
  for (std::size_t i = 0; i < n; ++i) {
    // One falling start is enough to turn off binary search for the whole text.
    if (i > 0 && tokens[i].span.start() < tokens[i - 1].span.start()) starts_ordered_ = false;
    closers_[i] = static_cast<std::uint32_t>(i);
    TokenType t = tokens[i].token_type;
    if (is_opening_bracket(t)) {
      // Stands until a closer is found; a bracket that never closes keeps n.
      closers_[i] = static_cast<std::uint32_t>(n);
      open.push_back(i);
    } else if (is_closing_bracket(t) && !open.empty()) {
      closers_[open.back()] = static_cast<std::uint32_t>(i);
      open.pop_back();
    }
  }
  std::size_t begin = 0;
  for (std::size_t k = 0; k < code_.size(); ++k) {
    std::size_t i = code_[k];
    if (tokens[i].token_type != TokenType::Semicolon || depths_[i] != 0) continue;
    // In a run of semicolons only the last one ends the statement. The neighbour is looked up
    // among code tokens, so blanks or comments between two semicolons do not split the run.
    if (k + 1 < code_.size() && tokens[code_[k + 1]].token_type == TokenType::Semicolon) continue;
    statements_.push_back({begin, i + 1});
    begin = i + 1;
  }
  if (begin < n) statements_.push_back({begin, n});
}

// The ranges are contiguous and cover the tokens, so the first one ending past i holds it: with
// [0, 5) and [5, 9), i = 5 gives the second. An i outside the tokens would dereference the end
// iterator.
const TokenRange& LintText::statement_of(std::size_t i) const {
  auto it = std::upper_bound(statements_.begin(), statements_.end(), i,
                             [](std::size_t x, const TokenRange& r) { return x < r.end; });
  return *it;
}

std::optional<std::size_t> LintText::matching_rparen(std::size_t open) const {
  std::size_t c = closers_[open];
  if (c < size() && tokens_[c].token_type == TokenType::RParen) return c;
  // A group closed by another kind of bracket, or never closed: the first
  // RParen one deeper may stand in a later group.
  return vantrel::lint::matching_rparen(tokens_, depths_, open);
}

std::optional<std::size_t> LintText::first_token_starting_at(std::uint64_t start) const {
  if (!starts_ordered_) {
    for (std::size_t i = 0; i < size(); ++i)
      if (tokens_[i].span.start() == start) return i;
    return std::nullopt;
  }
  // lower_bound lands on the first of several tokens sharing a start, the same answer as the
  // linear search above.
  auto it = std::lower_bound(tokens_.begin(), tokens_.end(), start,
                             [](const OwnedToken& t, std::uint64_t s) { return t.span.start() < s; });
  if (it == tokens_.end() || it->span.start() != start) return std::nullopt;
  return static_cast<std::size_t>(it - tokens_.begin());
}

std::optional<std::size_t> LintText::token_at(const Site& site) const {
  if (!starts_ordered_) return matching_token(tokens_, site);
  auto first = first_token_starting_at(site.start);
  if (!first) return std::nullopt;
  // Tokens may share a start and differ in the other fields, so the whole run of equal starts is
  // compared.
  for (std::size_t i = *first; i < size() && tokens_[i].span.start() == site.start; ++i)
    if (site_of(tokens_[i]) == site) return i;
  return std::nullopt;
}

namespace {

bool ends_select_scope(TokenType t) {
  return t == TokenType::RParen || t == TokenType::Semicolon || t == TokenType::Except || t == TokenType::Intersect ||
         t == TokenType::Union;
}

// Calls `each` with every token of the scope's list; returns the scope end.
template <class F>
std::size_t walk_select_scope(const LintText& text, std::size_t select, F&& each) {
  const auto& depths = text.depths();
  std::uint32_t d = depths[select];
  // In `(SELECT f(b) FROM t)` the scope has depth 1. The bracket after f is passed to `each`, then
  // step_over jumps to the token after its closer, so b is not visited. The last RParen also has
  // depth 1 and ends the scope.
  for (std::size_t i = select + 1; i < text.size(); i = text.step_over(i)) {
    if (depths[i] < d || ends_select_scope(text.tokens()[i].token_type)) return i;
    each(i);
  }
  return text.size();
}

}  // namespace

std::size_t select_scope_end(const LintText& text, std::size_t select) {
  return walk_select_scope(text, select, [](std::size_t) {});
}

SelectScope select_scope(const LintText& text, std::size_t select, bool code_only) {
  SelectScope sc;
  sc.end = walk_select_scope(text, select, [&](std::size_t i) {
    if (!code_only || !is_non_code_token(text.tokens()[i].token_type)) sc.list.push_back(i);
  });
  return sc;
}

}  // namespace vantrel::lint
