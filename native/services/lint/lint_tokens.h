// The token routines every lint pass shares: bracket depths, code tokens,
// same-depth runs, text slicing by character positions. Seen only inside the
// lint service.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "native/services/text_scan/token_texts.h"
#include "sql/tokens/token.h"

namespace vantrel::lint {

using varilex::OwnedToken;
using varilex::TokenType;
using Tokens = std::span<const OwnedToken>;

// A place a rule applies: character offsets (end exclusive) and the line and
// column the tokenizer gives. A finding and a token describe the same place
// when all four fields are equal.
struct Site {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  std::uint64_t line = 0;
  std::uint64_t column = 0;
  bool operator==(const Site&) const = default;
};

Site site_of(const OwnedToken& token);

// Per token, the brackets ((, [, {) opened and not yet closed before it; a
// closer never takes the count below 0.
using text_scan::token_bracket_depths;

bool is_blank(TokenType type);     // Space or Break
bool is_non_code(TokenType type);  // blank or a comment token
std::vector<std::size_t> code_token_indexes(Tokens tokens);

// The indexes strictly between `from` and `to` whose depth is `depth`.
std::vector<std::size_t> same_depth_tokens(const std::vector<std::uint32_t>& depths, std::size_t from, std::size_t to,
                                           std::uint32_t depth);

// ALL / DISTINCT ..., optionally TOP n [PERCENT] [WITH TIES]; the empty run too.
bool is_select_modifier_prefix(Tokens tokens, const std::vector<std::size_t>& run);

// The nearest token before i that is not Space or Break.
std::optional<std::size_t> previous_non_blank(Tokens tokens, std::size_t i);
// The nearest token after i that is not Space or Break.
std::optional<std::size_t> next_non_blank(Tokens tokens, std::size_t i);

// The first token after `open` that is an RParen one deeper than `open`.
std::optional<std::size_t> matching_rparen(Tokens tokens, const std::vector<std::uint32_t>& depths, std::size_t open);

std::string ascii_lower(std::string_view text);
std::string ascii_upper(std::string_view text);
bool iequals(std::string_view a, std::string_view b);

// Byte offset of character position n; n equal to the character count gives
// the byte length; none past the end.
std::optional<std::size_t> char_to_byte_offset(std::string_view text, std::uint64_t n);
// The text between character positions a and b; none when b < a or either
// position lies past the text.
std::optional<std::string_view> slice_by_char_positions(std::string_view text, std::uint64_t a, std::uint64_t b);
bool contains_comment_marker(std::string_view text);

// The first token whose span equals the site in all four fields.
std::optional<std::size_t> matching_token(Tokens tokens, const Site& site);

bool is_identifier_like(TokenType type);  // Identifier, QuotedIdentifier, Var
bool is_clause_keyword(TokenType type);   // ends a FROM list or a join segment

}  // namespace vantrel::lint
