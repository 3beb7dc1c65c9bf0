// The tokenizer entries. tokenize_shared gives the parser's tokens, whose
// texts are slices of one shared SQL text, together with the counts the
// complexity guard needs; tokenize_owned gives tokens that own their texts.
// Both run the same driver and scanners: all-ASCII text on the byte road
// (offsets in bytes), any other text on the char road (offsets in chars).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "sql/core/error.h"
#include "sql/core/guard.h"
#include "sql/support/result.h"
#include "sql/tokens/shared_source.h"
#include "sql/tokens/token.h"
#include "sql/tokens/tokenizer_settings.h"

namespace varilex {

struct TokenizeOutput {
  TokenList tokens;
  TokenNestingStats nesting{};
};

// The error for a text of more than kMaxSqlTextBytes bytes, whose offsets
// would not fit a Span; none when it fits. Both entries refuse such a text
// before reading it. Takes the size alone, so that the refusal can be tested
// without a text of 4 GiB.
std::optional<SqlError> check_sql_text_size(std::uint64_t bytes);

// Tokenizes the whole of `sql`. A scanner error ends the run: the error is
// returned and no tokens. Only the first `keep` tokens are stored; the
// nesting counts (the token count among them) cover every token.
vantrel::Result<TokenizeOutput, SqlError> tokenize_shared(const TokenizerSettings& settings, const SharedSource& sql,
                                                           std::size_t keep = SIZE_MAX);

// The same tokens as tokenize_shared, each owning its text; no guard counts.
vantrel::Result<std::vector<OwnedToken>, SqlError> tokenize_owned(const TokenizerSettings& settings,
                                                                  std::string_view sql);

}  // namespace varilex
