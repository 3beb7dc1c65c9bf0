#include <array>
#include <memory>
#include <string>

#include "sql/support/internal_failure.h"
#include "sql/tokens/driver.h"
#include "sql/tokens/tokenizer.h"

namespace varilex {

namespace {
// Tokens of the parser: byte-road texts are slices of the list's source, and
// every token is reported to the guard's counters as it is added. Past
// `keep` tokens (a text over the token budget) tokens are only counted: the
// guard reports the total, and only the last few are held for the scanner's
// look-back, so a huge text costs no memory per token.
class SharedSink {
 public:
  SharedSink(TokenList& tokens, TokenNestingStats& nesting, std::string_view source, std::size_t keep)
      : tokens_(tokens), nesting_(nesting), source_(source), keep_(keep) {}

  // Spans come by value: taken by reference, each was first stored to the
  // stack and copied into its token from there.

  // A token of the word rule, with its Word.
  [[gnu::always_inline]] void push_word_slice(TokenType type, std::uint64_t from, std::uint64_t to, Span span,
                                              std::vector<std::string>& pending, Word word) {
    if (tokens_.size() >= keep_) [[unlikely]]
      return count_only(type, source_.substr(from, to - from), span, pending);
    check_slice(from, to);
    add_token(type, span, static_cast<std::uint32_t>(from), static_cast<std::uint32_t>(to), word, pending);
  }
  [[gnu::always_inline]] void push_word_text(TokenType type, std::string&& text, Span span,
                                             std::vector<std::string>& pending, Word word) {
    if (tokens_.size() >= keep_) [[unlikely]]
      return count_only(type, text, span, pending);
    Token& t = add_token(type, span, 0, 0, word, pending);
    tokens_.set_owned_text(t, text);
  }
  // Tokens of the other rules: a few (a raw-data Var, a parameter name)
  // may still spell a word.
  [[gnu::always_inline]] void push_slice(TokenType type, std::uint64_t from, std::uint64_t to, Span span,
                                         std::vector<std::string>& pending) {
    if (tokens_.size() >= keep_) [[unlikely]]
      return count_only(type, source_.substr(from, to - from), span, pending);
    check_slice(from, to);
    // The slice is checked above: no second bounds check through substr.
    add_token(type, span, static_cast<std::uint32_t>(from), static_cast<std::uint32_t>(to),
              word_of_token(type, std::string_view(source_.data() + from, to - from)), pending);
  }
  [[gnu::always_inline]] void push_text(TokenType type, std::string&& text, Span span,
                                        std::vector<std::string>& pending) {
    if (tokens_.size() >= keep_) [[unlikely]]
      return count_only(type, text, span, pending);
    Token& t = add_token(type, span, 0, 0, word_of_token(type, text), pending);
    tokens_.set_owned_text(t, text);
  }
  std::size_t size() const { return tokens_.size() + counted_; }
  std::string_view text_at(std::size_t i) const {
    return i < tokens_.size() ? tokens_.text(tokens_[i]) : std::string_view(recent(i).text);
  }
  TokenType type_at(std::size_t i) const { return i < tokens_.size() ? tokens_[i].token_type : recent(i).type; }
  CommentList& last_trailing() {
    if (counted_ == 0) return tokens_.comments_entry(tokens_.back()).trailing_comments;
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

  const Counted& recent(std::size_t i) const { return (*recent_)[(i - tokens_.size()) % kLookBack]; }

  [[gnu::noinline]] void count_only(TokenType type, std::string_view text, const Span& span,
                                    std::vector<std::string>& pending) {
    if (!recent_) recent_ = std::make_unique<std::array<Counted, kLookBack>>();
    Counted& c = (*recent_)[counted_ % kLookBack];
    c.type = type;
    c.text.assign(text);
    ++counted_;
    pending.clear();
    track_token_nesting(nesting_, type, span);
  }

  // The byte road's offsets lie within the source, which is below 4 GiB
  // (checked as the run starts).
  [[gnu::always_inline]] void check_slice(std::uint64_t from, std::uint64_t to) const {
    if (from > to || to > source_.size()) [[unlikely]]
      vantrel::internal_failure("token slice outside the text");
  }

  // The token is built in place, whole; an owned text is set by the caller.
  [[gnu::always_inline]] Token& add_token(TokenType type, Span span, std::uint32_t text_start, std::uint32_t text_end,
                                          Word word, std::vector<std::string>& pending) {
    Token& t = tokens_.emplace_back(type, span, text_start, text_end, word);
    if (!pending.empty()) [[unlikely]]
      tokens_.comments_entry(t).comments = tokenizer_detail::take_comments(pending);
    // Reads the token's copy of the span, stored just before.
    track_token_nesting(nesting_, type, t.span);
    return t;
  }

  TokenList& tokens_;
  TokenNestingStats& nesting_;
  std::string_view source_;
  std::size_t keep_;
  std::size_t counted_ = 0;
  // Made only once a text passes its token budget: building and freeing
  // 32 strings cost more than tokenizing a short statement's first tokens.
  std::unique_ptr<std::array<Counted, kLookBack>> recent_;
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
  // Token texts are 32-bit offsets into the text: the size check of
  // run_tokenizer, before any token is made, keeps every start below the
  // owned-text mark.
  static_assert(kMaxSqlTextBytes <= Token::kOwnedText);
  TokenizeOutput out;
  out.tokens = TokenList(sql);
  out.tokens.reserve(std::min(tokenizer_detail::token_capacity_hint(sql.size()), keep));
  SharedSink sink(out.tokens, out.nesting, sql.view(), keep);
  if (auto error = tokenizer_detail::run_tokenizer(settings, sql.view(), sink)) return vantrel::make_err(std::move(*error));
  return out;
}

}  // namespace varilex
