// The tokenize entries of varilex: tokens for any text, and the guarded
// tokenizer that every parse starts with. sql/core/varilex.h gathers these
// with the parse and generate entries.
#pragma once

#include <string_view>
#include <vector>

#include "sql/core/error.h"
#include "sql/core/guard_options.h"
#include "sql/dialects/dialect.h"
#include "sql/support/result.h"
#include "sql/tokens/shared_source.h"
#include "sql/tokens/token.h"
#include "sql/tokens/tokenizer.h"

namespace varilex {

// The public tokenizer: tokens that own their texts, for any text. No guard
// applies (no size or token limit).
vantrel::Result<std::vector<OwnedToken>, SqlError> tokenize_sql(const Dialect& dialect, std::string_view sql);

// The front half of every guarded parse: the input-size check, one shared
// copy of the text (none when the caller already holds it shared), and the
// shared tokenizer with its nesting counts. The token and nesting limits are
// checked later, by the parser; past the token budget tokens are counted but
// not stored.
struct GuardedTokens {
  SharedSource source;
  TokenizeOutput output;
};
vantrel::Result<GuardedTokens, SqlError> tokenize_guarded(const Dialect& dialect, std::string_view sql,
                                                          const ComplexityGuardOptions& options);
// The same over a text the caller holds shared: its tokens slice it, with no
// copy of their own.
vantrel::Result<GuardedTokens, SqlError> tokenize_guarded(const Dialect& dialect, SharedSource sql,
                                                          const ComplexityGuardOptions& options);

// The parts of tokenize_guarded for a caller that makes the shared text and
// its list itself (the parser, whose own list is filled in place):
// check_guarded_input, to run before the text is copied; then
// tokenize_guarded_into, the tokenizer over the text `tokens` was made over
// (TokenList(text)), which also gives the index of the list's first Eof
// token (see tokenize_shared_into).
//
// The input-size refusals (the tokenizer would refuse a text past its size
// too). Nearly every text passes both: they are tested inline, with no call
// and no empty error made; refuse_guarded_input makes the error.
vantrel::Status<SqlError> refuse_guarded_input(std::string_view sql, const ComplexityGuardOptions& options);
inline vantrel::Status<SqlError> check_guarded_input(std::string_view sql, const ComplexityGuardOptions& options) {
  const std::size_t n = sql.size();
  if (n <= kMaxSqlTextBytes && (!options.max_input_bytes || n <= *options.max_input_bytes)) [[likely]]
    return vantrel::ok_unit();
  return refuse_guarded_input(sql, options);
}
vantrel::Status<SqlError> tokenize_guarded_into(const Dialect& dialect, const ComplexityGuardOptions& options,
                                                TokenList& tokens, TokenNestingStats& nesting,
                                                std::size_t& first_eof);

// The input checks of tokenize_guarded, then its tokenizer a piece at a time
// into `tokens` (see TokenPieces). The token and nesting limits are the
// caller's to check on the counts, as the parser does on the whole list's.
vantrel::Result<TokenPieces, SqlError> tokenize_guarded_in_pieces(const Dialect& dialect, const SharedSource& sql,
                                                                  const ComplexityGuardOptions& options,
                                                                  TokenList& tokens, TokenPieces::Cuts cuts);

}  // namespace varilex
