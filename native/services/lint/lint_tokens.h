// The token routines every lint pass shares: bracket depths, code tokens,
// neighbours, SELECT scopes, and the view of one request's text that every
// pass reads (built once, so that no pass counts depths or characters from
// the start of the text again). Seen only inside the lint service.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "native/services/text_scan/projection_items.h"
#include "native/services/text_scan/token_texts.h"
#include "sql/tokens/token.h"
#include "sql/tokens/token_classes.h"

namespace vantrel::lint {

using varilex::OwnedToken;
using varilex::TokenType;
using Tokens = std::span<const OwnedToken>;
// The token classes the passes test tokens against.
using varilex::is_blank_token;
using varilex::is_closing_bracket;
using varilex::is_name_token;
using varilex::is_non_code_token;
using varilex::is_opening_bracket;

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
// (start, end) of each projection item after the SELECT token at `select`.
using text_scan::projection_item_spans;

std::vector<std::size_t> code_token_indexes(Tokens tokens);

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

bool contains_comment_marker(std::string_view text);
// The characters (Unicode scalar values) of a UTF-8 text.
std::uint64_t char_count(std::string_view text);

// The first token whose span equals the site in all four fields.
std::optional<std::size_t> matching_token(Tokens tokens, const Site& site);

bool is_clause_keyword(TokenType type);  // ends a FROM list or a join segment

// Token indexes [begin, end).
struct TokenRange {
  std::size_t begin = 0;
  std::size_t end = 0;
};

// Character positions to byte offsets of one text, in constant time for an
// ASCII text and in at most 64 steps otherwise.
class CharOffsets {
 public:
  explicit CharOffsets(std::string_view text);
  // The byte offset of character position n; n equal to the character count
  // gives the byte length; none past the end.
  std::optional<std::size_t> byte_offset(std::uint64_t n) const;
  // The text between character positions a and b; none when b < a or either
  // lies past the text.
  std::optional<std::string_view> slice(std::uint64_t a, std::uint64_t b) const;

 private:
  static constexpr std::uint64_t kStride = 64;
  std::string_view text_;
  std::uint64_t chars_ = 0;
  std::vector<std::size_t> marks_;  // byte offset of every kStride-th character; empty for ASCII
};

// One request's SQL text and tokens with what every pass reads of them: the
// bracket depths, the code tokens, where each bracket closes, the
// statements and the character offsets.
class LintText {
 public:
  LintText(std::string_view sql, Tokens tokens);

  std::string_view sql() const { return sql_; }
  Tokens tokens() const { return tokens_; }
  std::size_t size() const { return tokens_.size(); }
  const std::vector<std::uint32_t>& depths() const { return depths_; }
  const std::vector<std::size_t>& code() const { return code_; }
  std::optional<std::string_view> slice(std::uint64_t a, std::uint64_t b) const { return offsets_.slice(a, b); }

  // The statements: the tokens up to and with each run of semicolons at
  // depth 0 (`SELECT 1;;` is one statement), the rest after the last run.
  const std::vector<TokenRange>& statements() const { return statements_; }
  // The statement holding token i (i < size()).
  const TokenRange& statement_of(std::size_t i) const;

  // For an opening bracket: the token that closes it (the one that brings
  // the depth back), size() when none does. For any other token: i.
  std::size_t closer(std::size_t i) const { return closers_[i]; }
  // The next token after i at i's depth or above: past the whole bracket
  // group when i opens one.
  std::size_t step_over(std::size_t i) const {
    return is_opening_bracket(tokens_[i].token_type) ? (closers_[i] < size() ? closers_[i] + 1 : size()) : i + 1;
  }
  // The first RParen after `open` whose depth is one more than open's.
  std::optional<std::size_t> matching_rparen(std::size_t open) const;

  // The first token whose span equals the site in all four fields.
  std::optional<std::size_t> token_at(const Site& site) const;
  // The first token starting at character position `start` (its span's start).
  std::optional<std::size_t> first_token_starting_at(std::uint64_t start) const;

 private:
  std::string_view sql_;
  Tokens tokens_;
  std::vector<std::uint32_t> depths_;
  std::vector<std::size_t> code_;
  std::vector<std::uint32_t> closers_;  // 32 bits: the parser takes at most a million tokens
  std::vector<TokenRange> statements_;
  CharOffsets offsets_;
  bool starts_ordered_ = true;  // token starts never fall: lookups search
};

// The scope of a SELECT token s of depth d: it ends at the first later token
// below d, or of depth d that is an RParen, Semicolon, Except, Intersect or
// Union (the token count when none); `list` holds the tokens of depth d
// strictly between, bracket groups inside passed whole. With `code_only`,
// blank and comment tokens are left out of the list.
struct SelectScope {
  std::size_t end = 0;
  std::vector<std::size_t> list;
};
SelectScope select_scope(const LintText& text, std::size_t select, bool code_only);
// Only the end of that scope.
std::size_t select_scope_end(const LintText& text, std::size_t select);

}  // namespace vantrel::lint
