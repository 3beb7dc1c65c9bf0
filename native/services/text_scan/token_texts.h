// Token texts as the services that compare or rewrite SQL tokens see them
// (the formatter, the query fingerprint, the lint rules): each token's text
// cut from the source by its span, which words follow a qualifier, which are
// keywords of the dialect, and the bracket depth of each token.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sql/dialects/dialect_type.h"
#include "sql/support/result.h"
#include "sql/tokens/token.h"

namespace vantrel::text_scan {

using TokenSpan = std::span<const varilex::OwnedToken>;

// An ASCII letter or "_", then ASCII letters, digits, "_" or "$".
bool is_plain_identifier(std::string_view text);

// Each token's text, the characters [start, end) of its span; fails with
// "SQL tokenizer returned an invalid token span" when a span ends before it
// starts or past the text.
Result<std::vector<std::string>, std::string> token_source_texts(std::u32string_view sql, TokenSpan tokens);
Result<std::vector<std::string>, std::string> token_source_texts(std::string_view sql, TokenSpan tokens);

// Per text, whether the one before it is exactly ".", ":", "@", "$" or
// "AS": a name there is never a keyword. The comparison is exact: the query
// fingerprint passes upper-cased texts, the formatter the texts as written.
std::vector<bool> follows_qualifier_flags(const std::vector<std::string>& texts);

// Whether `word` is a reserved word of the dialect (ASCII letters in any
// case); dialects without a set of their own share the default one.
bool is_dialect_reserved_word(varilex::DialectType dialect, std::string_view word);

// Whether the word at `index` (its text as written), written like a call
// (the next token is "("), is a keyword of the dialect. The callers keep two
// word lists: the formatter takes the words the tokenizer types as keywords,
// the query fingerprint the dialect's function catalogue.
using CallKeywordTest = std::function<bool(std::size_t index, std::string_view text)>;

// Per token (texts as token_source_texts gives them, `qualified` as
// follows_qualifier_flags gives it for them): a plain identifier not after a
// qualifier that is a reserved word of the dialect, or a call keyword.
std::vector<bool> keyword_token_flags(const std::vector<std::string>& texts, const std::vector<bool>& qualified,
                                      varilex::DialectType dialect, const CallKeywordTest& call_keyword);

// The text of token i (a valid index) with ASCII letters lower-cased.
std::string lowercase_token_text(TokenSpan tokens, std::size_t i);

// The span of token `index` (a valid index) picked by the word FINAL (its
// text "final" in any ASCII case): with `want_non_final`, any other token's
// and nothing for FINAL; without, FINAL's and nothing for any other.
std::optional<varilex::Span> final_keyword_token_span(TokenSpan tokens, std::size_t index, bool want_non_final);

// The byte offset of every character of a text, then of its end: the
// character-to-byte table authored_value_text reads.
std::vector<std::size_t> char_byte_offsets(std::string_view text);

// A name or value of a syntax tree with the character span it was read
// from, if any, and whether it was written quoted.
struct SpannedValue {
  std::string_view value;
  std::optional<std::pair<std::uint64_t, std::uint64_t>> span;
  bool quoted = false;
};

// The value as its source wrote it: the slice of `text` its span covers,
// when that slice can be its spelling (the value itself when unquoted; at
// least two characters longer, for the quotes, when quoted). Without a span
// an unquoted value is its own spelling and a quoted one has none.
std::optional<std::string> authored_value_text(std::string_view text, std::span<const std::size_t> offsets,
                                               const SpannedValue& v);

// Per token, the brackets ((, [, {) opened and not yet closed before it: an
// opener has the depth before it, a closer that of the tokens it closes; a
// closer never takes the count below 0.
std::vector<std::uint32_t> token_bracket_depths(TokenSpan tokens);

}  // namespace vantrel::text_scan
