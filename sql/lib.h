// The public entries of varilex: tokenize (and, with the parser and the
// generator, parse and generate) SQL text for a dialect.
#pragma once

#include <string_view>
#include <vector>

#include "sql/dialects/dialect.h"
#include "sql/error.h"
#include "sql/guard_options.h"
#include "sql/support/result.h"
#include "sql/tokens/shared_source.h"
#include "sql/tokens/token.h"
#include "sql/tokens/tokenizer.h"

namespace varilex {

// The public tokenizer: tokens that own their texts, for any text. No guard
// applies (no size or token limit).
vantrel::Result<std::vector<OwnedToken>, SqlError> tokenize_sql(const Dialect& dialect, std::string_view sql);

// The front half of every guarded parse: the input-size check, one shared
// copy of the text, and the shared tokenizer with its nesting counts. The
// token and nesting limits are checked later, by the parser; past the token
// budget tokens are counted but not stored.
struct GuardedTokens {
  SharedSource source;
  TokenizeOutput output;
};
vantrel::Result<GuardedTokens, SqlError> tokenize_guarded(const Dialect& dialect, std::string_view sql,
                                                          const ComplexityGuardOptions& options);

}  // namespace varilex
