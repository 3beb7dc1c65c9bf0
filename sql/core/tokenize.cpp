#include "sql/core/tokenize.h"

#include "sql/core/guard.h"

namespace varilex {

namespace {

// A default-constructed handle carries no records; it tokenizes like a
// handle made for its dialect type.
std::shared_ptr<const TokenizerSettings> tokenizer_settings_of(const Dialect& dialect) {
  if (dialect.tokenizer_settings) return dialect.tokenizer_settings;
  return dialect_settings(dialect.dialect_type).tokenizer_settings;
}

}  // namespace

vantrel::Result<std::vector<OwnedToken>, SqlError> tokenize_sql(const Dialect& dialect, std::string_view sql) {
  const auto settings = tokenizer_settings_of(dialect);
  return tokenize_owned(*settings, sql);
}

vantrel::Status<SqlError> refuse_guarded_input(std::string_view sql, const ComplexityGuardOptions& options) {
  VANTREL_TRY(check_input_size(sql, options));
  if (auto too_large = check_sql_text_size(sql.size())) return vantrel::make_err(std::move(*too_large));
  return vantrel::ok_unit();
}

vantrel::Status<SqlError> tokenize_guarded_into(const Dialect& dialect, const ComplexityGuardOptions& options,
                                                TokenList& tokens, TokenNestingStats& nesting,
                                                std::size_t& first_eof) {
  const auto settings = tokenizer_settings_of(dialect);
  // Over the budget the parser fails on the count before it reads a token:
  // the tokens up to the first one past the budget (whose position the
  // error names) are all it needs.
  std::size_t keep = SIZE_MAX;
  if (options.max_tokens && *options.max_tokens < SIZE_MAX) keep = static_cast<std::size_t>(*options.max_tokens) + 1;
  if (auto error = tokenize_shared_into(*settings, tokens, nesting, first_eof, keep))
    return vantrel::make_err(std::move(*error));
  return vantrel::ok_unit();
}

namespace {

vantrel::Result<GuardedTokens, SqlError> tokenize_checked(const Dialect& dialect, SharedSource source,
                                                          const ComplexityGuardOptions& options) {
  GuardedTokens out;
  out.output.tokens = TokenList(source);
  out.source = std::move(source);
  std::size_t first_eof = 0;
  VANTREL_TRY(tokenize_guarded_into(dialect, options, out.output.tokens, out.output.nesting, first_eof));
  return out;
}

}  // namespace

vantrel::Result<GuardedTokens, SqlError> tokenize_guarded(const Dialect& dialect, std::string_view sql,
                                                          const ComplexityGuardOptions& options) {
  VANTREL_TRY(check_guarded_input(sql, options));
  return tokenize_checked(dialect, SharedSource::copy_of(sql), options);
}

vantrel::Result<GuardedTokens, SqlError> tokenize_guarded(const Dialect& dialect, SharedSource sql,
                                                          const ComplexityGuardOptions& options) {
  VANTREL_TRY(check_guarded_input(sql.view(), options));
  return tokenize_checked(dialect, std::move(sql), options);
}

vantrel::Result<TokenPieces, SqlError> tokenize_guarded_in_pieces(const Dialect& dialect, const SharedSource& sql,
                                                                  const ComplexityGuardOptions& options,
                                                                  TokenList& tokens, TokenPieces::Cuts cuts) {
  VANTREL_TRY(check_guarded_input(sql.view(), options));
  // Past the budget the caller refuses the text (the whole reading names
  // the total): a piece never holds more tokens than that.
  std::size_t budget = SIZE_MAX;
  if (options.max_tokens && *options.max_tokens < SIZE_MAX) budget = static_cast<std::size_t>(*options.max_tokens) + 1;
  return TokenPieces(tokenizer_settings_of(dialect), sql, tokens, cuts, budget);
}

}  // namespace varilex
