#include "sql/tokens/driver.h"
#include "sql/tokens/tokenizer.h"

namespace varilex {

namespace {
// Tokens of the parser: byte-road texts are slices of the shared source, and
// every token is reported to the guard's counters as it is added.
class SharedSink {
 public:
  SharedSink(std::vector<Token>& tokens, TokenNestingStats& nesting, SliceBatch& slices)
      : tokens_(tokens), nesting_(nesting), slices_(slices) {}

  [[gnu::always_inline]] void push_slice(TokenType type, std::uint64_t from, std::uint64_t to,
                                                  const Span& span, std::vector<std::string>& pending) {
    Token& t = start_token(type, span, pending);
    slices_.make_into(t.text, from, to, /*ascii_text=*/true);
  }
  [[gnu::always_inline]] void push_text(TokenType type, std::string&& text, const Span& span,
                                        std::vector<std::string>& pending) {
    start_token(type, span, pending).text = TokenText::owned(text);
  }
  std::size_t size() const { return tokens_.size(); }
  std::string_view text_at(std::size_t i) const { return token_text(tokens_[i]); }
  TokenType type_at(std::size_t i) const { return tokens_[i].token_type; }
  CommentList& last_trailing() { return tokens_.back().trailing_comments; }

 private:
  // The token is built in place, its text left empty for the caller.
  [[gnu::always_inline]] Token& start_token(TokenType type, const Span& span, std::vector<std::string>& pending) {
    // The span is written here, field by field from registers: handed to
    // the (not inlined) emplace_back it was stored in parts and read back
    // whole, which stalls on every token.
    Token& t = tokens_.emplace_back(type);
    t.span = span;
    if (!pending.empty()) [[unlikely]]
      t.comments = tokenizer_detail::take_comments(pending);
    // Reads the token's copy of the span, stored just before.
    track_token_nesting(nesting_, type, t.span);
    return t;
  }

  std::vector<Token>& tokens_;
  TokenNestingStats& nesting_;
  SliceBatch& slices_;
};
}  // namespace

vantrel::Result<TokenizeOutput, SqlError> tokenize_shared(const TokenizerSettings& settings,
                                                           const SharedSource& sql) {
  // The run holds its own reference for its length, as the tokens will.
  SharedSource source = sql;
  TokenizeOutput out;
  out.tokens.reserve(tokenizer_detail::token_capacity_hint(source.size()));
  std::optional<SqlError> error;
  {
    SliceBatch slices(source);  // ends before `out` can be dropped
    SharedSink sink(out.tokens, out.nesting, slices);
    error = tokenizer_detail::run_tokenizer(settings, source.view(), sink);
  }
  if (error) return vantrel::make_err(std::move(*error));
  return out;
}

}  // namespace varilex
