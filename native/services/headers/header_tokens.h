// Tokens of a model header: the small settings language at the head of a
// model file. Every position is a character (code point) index, counted from 0.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sql/support/result.h"

namespace vantrel::headers {

enum class HeaderTokenKind : std::uint8_t {
  EndToken = 0,     // exactly one, always last
  BareToken = 1,    // a bare word or a template value
  QuotedToken = 2,  // single- or double-quoted; the quote is not recorded
  PunctToken = 3,   // one of ( ) , : [ ] { }
};

struct HeaderToken {
  std::string text;  // quoted: content with escapes resolved; end: empty
  HeaderTokenKind kind;
  std::uint64_t position;  // character index; for the end token the character count
};

// Header texts longer than this (in bytes) are refused before tokenizing,
// as SQL texts past the input guard are. A header is a few lines of settings
// (a wide table's column list some KiB); each byte may become a token and a
// host object, and each nesting level costs about 1.5 KiB while it is read,
// so a header at the limit costs at most some 130 MB.
inline constexpr std::size_t kMaxHeaderBytes = std::size_t{256} << 10;  // 256 KiB

// "model header of {} bytes exceeds the limit of {} bytes" for a header past
// kMaxHeaderBytes, else nothing.
std::optional<std::string> check_header_size(std::string_view header);

// The token list (end token included) or the first error message.
Result<std::vector<HeaderToken>, std::string> tokenize_model_header_impl(std::string_view header);

// The tokens of one header taken on demand, so that a parse that fails early
// does not tokenize the whole text first. Tokens stay where they are once
// made (references to them stay valid).
class HeaderTokenStream {
 public:
  explicit HeaderTokenStream(std::string_view header);
  ~HeaderTokenStream();
  HeaderTokenStream(const HeaderTokenStream&) = delete;
  HeaderTokenStream& operator=(const HeaderTokenStream&) = delete;

  // Token `i`; at and past the end of the text, or past a tokenizer error,
  // the end token.
  HeaderToken& at(std::size_t i) {
    if (i < tokens_.size()) [[likely]]
      return tokens_[i];
    return reach(i);
  }
  // The first tokenizer error of the whole header: the rest of the text is
  // scanned without keeping its tokens.
  std::optional<std::string> finish();
  // How many tokens were made so far.
  std::size_t tokens_made() const { return tokens_.size(); }

 private:
  class Lexer;
  // Room for every token the text can hold (each takes at least one byte)
  // is reserved at the start, so the vector never moves its tokens.
  std::vector<HeaderToken> tokens_;
  std::unique_ptr<Lexer> lexer_;  // appends to tokens_
  std::optional<std::string> error_;
  bool done_ = false;

  static constexpr std::size_t kTokensAhead = 64;

  HeaderToken& reach(std::size_t i);
  void produce(std::size_t count);
};

// White space of the header language: Unicode White_Space plus U+001C..U+001F.
bool is_header_white_space(char32_t c);

// "{what} at position {position}", the form of every positioned header error.
std::string header_error_at(std::string_view what, std::uint64_t position);

// Number of characters in a UTF-8 text; a byte that starts no valid sequence
// counts as one character on its own.
std::uint64_t count_chars(std::string_view text);

}  // namespace vantrel::headers
