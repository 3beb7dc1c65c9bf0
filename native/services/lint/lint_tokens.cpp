#include "native/services/lint/lint_tokens.h"

#include "sql/support/ascii.h"

namespace vantrel::lint {

Site site_of(const OwnedToken& token) {
  return {token.span.start(), token.span.end(), token.span.line(), token.span.column()};
}

bool is_blank(TokenType type) { return type == TokenType::Space || type == TokenType::Break; }

bool is_non_code(TokenType type) {
  return is_blank(type) || type == TokenType::BlockComment || type == TokenType::LineComment;
}

std::vector<std::size_t> code_token_indexes(Tokens tokens) {
  std::vector<std::size_t> out;
  out.reserve(tokens.size());
  for (std::size_t i = 0; i < tokens.size(); ++i)
    if (!is_non_code(tokens[i].token_type)) out.push_back(i);
  return out;
}

std::vector<std::size_t> same_depth_tokens(const std::vector<std::uint32_t>& depths, std::size_t from, std::size_t to,
                                           std::uint32_t depth) {
  std::vector<std::size_t> out;
  for (std::size_t i = from + 1; i < to && i < depths.size(); ++i)
    if (depths[i] == depth) out.push_back(i);
  return out;
}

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
    --i;
    if (!is_blank(tokens[i].token_type)) return i;
  }
  return std::nullopt;
}

std::optional<std::size_t> next_non_blank(Tokens tokens, std::size_t i) {
  for (++i; i < tokens.size(); ++i)
    if (!is_blank(tokens[i].token_type)) return i;
  return std::nullopt;
}

std::optional<std::size_t> matching_rparen(Tokens tokens, const std::vector<std::uint32_t>& depths, std::size_t open) {
  for (std::size_t i = open + 1; i < tokens.size(); ++i)
    if (tokens[i].token_type == TokenType::RParen && depths[i] == depths[open] + 1) return i;
  return std::nullopt;
}

std::string ascii_lower(std::string_view text) { return ascii::lower(text); }

std::string ascii_upper(std::string_view text) { return ascii::upper(text); }

bool iequals(std::string_view a, std::string_view b) { return ascii::iequals(a, b); }

std::optional<std::size_t> char_to_byte_offset(std::string_view text, std::uint64_t n) {
  std::uint64_t chars = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A continuation byte belongs to the character before it.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    if (chars == n) return i;
    ++chars;
  }
  if (chars == n) return text.size();
  return std::nullopt;
}

std::optional<std::string_view> slice_by_char_positions(std::string_view text, std::uint64_t a, std::uint64_t b) {
  if (b < a) return std::nullopt;
  auto x = char_to_byte_offset(text, a);
  auto y = char_to_byte_offset(text, b);
  if (!x || !y) return std::nullopt;
  return text.substr(*x, *y - *x);
}

bool contains_comment_marker(std::string_view text) {
  return text.find("--") != std::string_view::npos || text.find("/*") != std::string_view::npos;
}

std::optional<std::size_t> matching_token(Tokens tokens, const Site& site) {
  for (std::size_t i = 0; i < tokens.size(); ++i)
    if (site_of(tokens[i]) == site) return i;
  return std::nullopt;
}

bool is_identifier_like(TokenType type) {
  return type == TokenType::Identifier || type == TokenType::QuotedIdentifier || type == TokenType::Var;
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

}  // namespace vantrel::lint
