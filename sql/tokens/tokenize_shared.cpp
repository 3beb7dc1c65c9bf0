#include <array>
#include <string>

#include "sql/tokens/driver.h"
#include "sql/tokens/tokenizer.h"

namespace varilex {

namespace {
// Tokens of the parser: byte-road texts are slices of the shared source, and
// every token is reported to the guard's counters as it is added. Past
// `keep` tokens (a text over the token budget) tokens are only counted: the
// guard reports the total, and only the last few are held for the scanner's
// look-back, so a huge text costs no memory per token.
class SharedSink {
 public:
  SharedSink(std::vector<Token>& tokens, TokenNestingStats& nesting, SliceBatch& slices, std::string_view source,
             std::size_t keep)
      : tokens_(tokens), nesting_(nesting), slices_(slices), source_(source), keep_(keep) {}

  // A token of the word rule, with its Word.
  [[gnu::always_inline]] void push_word_slice(TokenType type, std::uint64_t from, std::uint64_t to, const Span& span,
                                              std::vector<std::string>& pending, Word word) {
    if (tokens_.size() >= keep_) [[unlikely]]
      return count_only(type, source_.substr(from, to - from), span, pending);
    Token& t = start_token(type, span, pending);
    slices_.make_into(t.text, from, to, /*ascii_text=*/true);
    t.word = word;
  }
  [[gnu::always_inline]] void push_word_text(TokenType type, std::string&& text, const Span& span,
                                             std::vector<std::string>& pending, Word word) {
    if (tokens_.size() >= keep_) [[unlikely]]
      return count_only(type, text, span, pending);
    Token& t = start_token(type, span, pending);
    t.text = TokenText::owned(text);
    t.word = word;
  }
  // Tokens of the other rules: a few (a raw-data Var, a parameter name)
  // may still spell a word.
  [[gnu::always_inline]] void push_slice(TokenType type, std::uint64_t from, std::uint64_t to,
                                                  const Span& span, std::vector<std::string>& pending) {
    if (tokens_.size() >= keep_) [[unlikely]]
      return count_only(type, source_.substr(from, to - from), span, pending);
    Token& t = start_token(type, span, pending);
    slices_.make_into(t.text, from, to, /*ascii_text=*/true);
    t.word = word_of_token(type, t.text.view());
  }
  [[gnu::always_inline]] void push_text(TokenType type, std::string&& text, const Span& span,
                                        std::vector<std::string>& pending) {
    if (tokens_.size() >= keep_) [[unlikely]]
      return count_only(type, text, span, pending);
    Token& t = start_token(type, span, pending);
    t.text = TokenText::owned(text);
    t.word = word_of_token(type, t.text.view());
  }
  std::size_t size() const { return tokens_.size() + counted_; }
  std::string_view text_at(std::size_t i) const {
    return i < tokens_.size() ? token_text(tokens_[i]) : std::string_view(recent(i).text);
  }
  TokenType type_at(std::size_t i) const { return i < tokens_.size() ? tokens_[i].token_type : recent(i).type; }
  CommentList& last_trailing() {
    if (counted_ == 0) return tokens_.back().trailing_comments;
    discarded_ = CommentList();
    return discarded_;
  }

 private:
  // The scanner looks back at most this many tokens (the raw-data rule).
  static constexpr std::size_t kLookBack = 32;
  struct Counted {
    TokenType type = TokenType::Eof;
    std::string text;
  };

  const Counted& recent(std::size_t i) const { return recent_[(i - tokens_.size()) % kLookBack]; }

  [[gnu::noinline]] void count_only(TokenType type, std::string_view text, const Span& span,
                                    std::vector<std::string>& pending) {
    Counted& c = recent_[counted_ % kLookBack];
    c.type = type;
    c.text.assign(text);
    ++counted_;
    pending.clear();
    track_token_nesting(nesting_, type, span);
  }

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
  std::string_view source_;
  std::size_t keep_;
  std::size_t counted_ = 0;
  std::array<Counted, kLookBack> recent_;
  CommentList discarded_;
};
}  // namespace

std::optional<SqlError> check_sql_text_size(std::uint64_t bytes) {
  if (bytes <= kMaxSqlTextBytes) return std::nullopt;
  return SqlError::invalid_input("SQL text of " + std::to_string(bytes) + " bytes is too large: the limit is " +
                                 std::to_string(kMaxSqlTextBytes) + " bytes");
}

vantrel::Result<TokenizeOutput, SqlError> tokenize_shared(const TokenizerSettings& settings, const SharedSource& sql,
                                                           std::size_t keep) {
  // The run holds its own reference for its length, as the tokens will.
  SharedSource source = sql;
  TokenizeOutput out;
  out.tokens.reserve(std::min(tokenizer_detail::token_capacity_hint(source.size()), keep));
  std::optional<SqlError> error;
  {
    SliceBatch slices(source);  // ends before `out` can be dropped
    SharedSink sink(out.tokens, out.nesting, slices, source.view(), keep);
    error = tokenizer_detail::run_tokenizer(settings, source.view(), sink);
  }
  if (error) return vantrel::make_err(std::move(*error));
  return out;
}

}  // namespace varilex
