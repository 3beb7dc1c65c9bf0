#include <memory>

#include "sql/tokens/driver.h"
#include "sql/tokens/tokenizer.h"

namespace varilex {

namespace {
// Public tokens: every text is a string of the token's own.
class OwnedSink {
 public:
  OwnedSink(std::vector<OwnedToken>& tokens, std::string_view source) : tokens_(tokens), source_(source) {}
  void finish() { tokens_.finish(); }

  [[gnu::always_inline]] void push_slice(TokenType type, std::uint64_t from, std::uint64_t to, const Span& span,
                                         std::vector<std::string>& pending) {
    // The new token's text is an empty string, whose destructor does
    // nothing: the text is made in its place instead of assigned to it.
    std::construct_at(&start_token(type, span, pending).text, source_.data() + from, to - from);
  }
  [[gnu::always_inline]] void push_text(TokenType type, std::string&& text, const Span& span,
                                        std::vector<std::string>& pending) {
    start_token(type, span, pending).text = std::move(text);
  }
  std::size_t size() const { return tokens_.size(); }
  std::string_view text_at(std::size_t i) const { return tokens_[i].text; }
  TokenType type_at(std::size_t i) const { return tokens_[i].token_type; }
  CommentList& last_trailing() { return tokens_.back().trailing_comments; }

 private:
  // The token is built in place, its text left empty for the caller.
  [[gnu::always_inline]] OwnedToken& start_token(TokenType type, const Span& span,
                                                 std::vector<std::string>& pending) {
    OwnedToken& t = tokens_.next();
    if (!pending.empty()) [[unlikely]]
      t.comments = tokenizer_detail::take_comments(pending);
    t.span = span;
    t.token_type = type;
    return t;
  }

  tokenizer_detail::TokenSlots<OwnedToken> tokens_;
  std::string_view source_;
};
}  // namespace

vantrel::Result<std::vector<OwnedToken>, SqlError> tokenize_owned(const TokenizerSettings& settings,
                                                                  std::string_view sql) {
  std::vector<OwnedToken> tokens;
  tokens.reserve(tokenizer_detail::token_capacity_hint(sql.size()));
  OwnedSink sink(tokens, sql);
  if (auto error = tokenizer_detail::run_tokenizer(settings, sql, sink)) return vantrel::make_err(std::move(*error));
  sink.finish();
  return tokens;
}

}  // namespace varilex
