/*
 * Tokenizes SQL text into a vector the caller owns. The entry point wraps that vector in a sink
 * and hands it to the tokenizer run, which adds tokens through the push methods; the word variants
 * drop their Word and join the plain ones. Comments pending at a push go to the token just added.
 */
#include <memory>

#include "sql/tokens/driver.h"
#include "sql/tokens/tokenizer.h"

namespace varilex {

namespace {
// Public tokens: every text is a string of the token's own.
class OwnedSink {
 public:
  OwnedSink(std::vector<OwnedToken>& tokens, std::string_view source) : tokens_(tokens), source_(source) {}

  // The range is in bytes and excludes `to`: 7 and 10 give the bytes at 7, 8 and 9.
  [[gnu::always_inline]] void push_slice(TokenType type, std::uint64_t from, std::uint64_t to, const Span& span,
                                         std::vector<std::string>& pending) {
    add(tokens_.emplace_back(type, span, source_.substr(from, to - from)), pending);
  }
  [[gnu::always_inline]] void push_text(TokenType type, std::string&& text, const Span& span,
                                        std::vector<std::string>& pending) {
    add(tokens_.emplace_back(type, span, std::move(text)), pending);
  }
  // Public tokens carry no Word.
  [[gnu::always_inline]] void push_word_slice(TokenType type, std::uint64_t from, std::uint64_t to, const Span& span,
                                              std::vector<std::string>& pending, Word) {
    push_slice(type, from, to, span, pending);
  }
  [[gnu::always_inline]] void push_word_text(TokenType type, std::string&& text, const Span& span,
                                             std::vector<std::string>& pending, Word) {
    push_text(type, std::move(text), span, pending);
  }
  std::size_t size() const { return tokens_.size(); }
  std::string_view text_at(std::size_t i) const { return tokens_[i].text; }
  TokenType type_at(std::size_t i) const { return tokens_[i].token_type; }
  // Needs at least one token; the reference holds only until the next push, which may reallocate
  // the vector.
  CommentList& last_trailing() { return tokens_.back().trailing_comments; }

 private:
  [[gnu::always_inline]] static void add(OwnedToken& t, std::vector<std::string>& pending) {
    if (!pending.empty()) [[unlikely]]
      t.comments = tokenizer_detail::take_comments(pending);
  }

  std::vector<OwnedToken>& tokens_;
  // A view only: the SQL text must outlive the sink.
  std::string_view source_;
};
}  // namespace

vantrel::Result<std::vector<OwnedToken>, SqlError> tokenize_owned(const TokenizerSettings& settings,
                                                                  std::string_view sql) {
  std::vector<OwnedToken> tokens;
  tokens.reserve(tokenizer_detail::token_capacity_hint(sql.size()));
  OwnedSink sink(tokens, sql);
  // On an error the tokens made so far are discarded with the local vector.
  if (auto error = tokenizer_detail::run_tokenizer(settings, sql, sink)) return vantrel::make_err(std::move(*error));
  return tokens;
}

}  // namespace varilex
