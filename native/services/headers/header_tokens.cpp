#include "native/services/headers/header_tokens.h"

#include <array>
#include <limits>

#include "sql/support/utf8.h"

namespace vantrel::headers {

bool is_header_white_space(char32_t c) { return utf8::is_white_space(c) || (c >= 0x1C && c <= 0x1F); }

std::string header_error_at(std::string_view what, std::uint64_t position) {
  std::string m(what);
  m += " at position ";
  m += std::to_string(position);
  return m;
}

std::uint64_t count_chars(std::string_view s) {
  std::uint64_t n = 0;
  std::size_t pos = 0;
  while (pos < s.size()) {
    if (static_cast<unsigned char>(s[pos]) < 0x80) {
      ++pos;
    } else {
      utf8::decode_at(s, pos);
    }
    ++n;
  }
  return n;
}

namespace {

// The character at byte `pos`, with its length in bytes.
char32_t decode_utf8_at(std::string_view s, std::size_t pos, std::size_t* len) {
  std::size_t next = pos;
  char32_t c = utf8::decode_at(s, next);
  *len = next - pos;
  return c;
}

// ASCII characters that always belong to a bare value where they stand, so
// that the common text of a value is taken without decoding.
constexpr std::array<bool, 128> make_plain_bare_chars() {
  std::array<bool, 128> t{};
  for (int c = 0x21; c < 0x7F; ++c) t[c] = true;
  for (char c : std::string_view("(),:[]{}'\"$-/")) t[static_cast<unsigned char>(c)] = false;
  return t;
}
constexpr std::array<bool, 128> kPlainBareChar = make_plain_bare_chars();

bool is_punct(char32_t c) {
  switch (c) {
    case '(': case ')': case ',': case ':': case '[': case ']': case '{': case '}':
      return true;
    default:
      return false;
  }
}

const char* quote_name(char q) { return q == '\'' ? "single" : "double"; }

enum class LexStep { Token, End, Error };

// One pass over the header's UTF-8 bytes, counting characters as it goes so
// that no decoded copy of the text is needed. The tokens go to `Out`; a
// lexer that keeps none only looks for the first error.
template <class Out, bool kKeep>
class HeaderLexer {
 public:
  HeaderLexer(std::string_view s, Out& out) : s_(s), out_(out) {}
  // Goes on from where `from` stopped.
  template <bool kOther>
  HeaderLexer(const HeaderLexer<Out, kOther>& from, Out& out) : s_(from.s_), out_(out), b_(from.b_), c_(from.c_) {}

  // Scans until `out` holds at least `count` tokens (one more is made when
  // it holds them already), the text ends (the end token appended) or an
  // error stops it; with tokens not kept, until the end or an error.
  LexStep run_until(std::size_t count, std::string& err) {
    while (b_ < s_.size()) {
      if (s_[b_] == ' ' || s_[b_] == '\n') {
        step(1);
        continue;
      }
      std::size_t len = 1;
      char32_t c = decode_utf8_at(s_, b_, &len);
      if (is_header_white_space(c)) {
        step(len);
        continue;
      }
      if (c == '\'' || c == '"') {
        err = read_quoted(static_cast<char>(c));
      } else if (is_punct(c)) {
        keep(std::string(1, static_cast<char>(c)), HeaderTokenKind::PunctToken, c_);
        step(1);
      } else if (c == '$' && byte_at(b_ + 1, '{')) {
        err = read_template();
      } else if (c == '-' && byte_at(b_ + 1, '-')) {
        skip_to(s_.find('\n', b_ + 2), 1);
      } else if (c == '/' && byte_at(b_ + 1, '*')) {
        std::uint64_t start = c_;
        std::size_t close = s_.find("*/", b_ + 2);
        if (close == std::string_view::npos) {
          err = header_error_at("unterminated block comment", start);
          return LexStep::Error;
        }
        skip_to(close, 2);
      } else {
        err = read_bare();
      }
      if (!err.empty()) return LexStep::Error;
      if (kKeep && out_.size() >= count) return LexStep::Token;
    }
    keep(std::string(), HeaderTokenKind::EndToken, c_);
    return LexStep::End;
  }

  // The character index reached.
  std::uint64_t position() const { return c_; }

 private:
  [[gnu::always_inline]] void keep(std::string&& text, HeaderTokenKind kind, std::uint64_t position) {
    if constexpr (kKeep) out_.push_back(HeaderToken{std::move(text), kind, position});
  }
  bool byte_at(std::size_t b, char ch) const { return b < s_.size() && s_[b] == ch; }
  void step(std::size_t len) {
    b_ += len;
    ++c_;
  }
  // Moves to byte `found` plus `tail` ASCII bytes, or to the end when not found.
  void skip_to(std::size_t found, std::size_t tail) {
    std::size_t end = found == std::string_view::npos ? s_.size() : found + tail;
    c_ += count_chars(s_.substr(b_, end - b_));
    b_ = end;
  }

  // At "${": moves past the first "}" after it; false when there is none.
  bool skip_template() {
    std::size_t close = s_.find('}', b_ + 2);
    if (close == std::string_view::npos) return false;
    skip_to(close, 1);
    return true;
  }

  std::string read_quoted(char q) {
    std::uint64_t start = c_;
    step(1);
    const char stops[] = {'\\', q, '\0'};
    std::string text;
    while (true) {
      std::size_t stop = s_.find_first_of(std::string_view(stops, 2), b_);
      if (stop == std::string_view::npos) {
        return header_error_at(std::string("unterminated ") + quote_name(q) + "-quoted string", start);
      }
      if constexpr (kKeep) text.append(s_.substr(b_, stop - b_));
      skip_to(stop, 0);
      if (s_[b_] == q) {
        step(1);
        break;
      }
      // A backslash takes the next character literally, whatever it is.
      std::uint64_t escape = c_;
      step(1);
      if (b_ >= s_.size()) return header_error_at("unterminated escape", escape);
      std::size_t len = 1;
      decode_utf8_at(s_, b_, &len);
      if constexpr (kKeep) text.append(s_.substr(b_, len));
      step(len);
    }
    keep(std::move(text), HeaderTokenKind::QuotedToken, start);
    return {};
  }

  std::string read_template() {
    std::uint64_t start = c_;
    std::size_t from = b_;
    if (!skip_template()) return header_error_at("unterminated template value", start);
    if constexpr (kKeep) keep(std::string(s_.substr(from, b_ - from)), HeaderTokenKind::BareToken, start);
    return {};
  }

  std::string read_bare() {
    std::uint64_t start = c_;
    std::size_t from = b_;
    while (b_ < s_.size()) {
      auto byte = static_cast<unsigned char>(s_[b_]);
      if (byte < 0x80 && kPlainBareChar[byte]) {
        step(1);
        continue;
      }
      char ch = s_[b_];
      if (ch == '$' && byte_at(b_ + 1, '{')) {
        std::uint64_t dollar = c_;
        if (!skip_template()) return header_error_at("unterminated template value", dollar);
        continue;
      }
      if ((ch == '-' && byte_at(b_ + 1, '-')) || (ch == '/' && byte_at(b_ + 1, '*'))) break;
      if (ch == '\'' || ch == '"') {
        return header_error_at(std::string("unexpected ") + quote_name(ch) + " quote inside bare value", c_) +
               "; quote the whole value";
      }
      std::size_t len = 1;
      char32_t c = decode_utf8_at(s_, b_, &len);
      if (is_header_white_space(c) || is_punct(c)) break;
      step(len);
    }
    if (b_ == from) {
      // The caller's dispatch never starts a bare value on a character that
      // ends one at once; this guards that assumption.
      std::size_t len = 1;
      decode_utf8_at(s_, b_, &len);
      return header_error_at("unexpected character '" + std::string(s_.substr(b_, len)) + "'", start);
    }
    if constexpr (kKeep) keep(std::string(s_.substr(from, b_ - from)), HeaderTokenKind::BareToken, start);
    return {};
  }

  template <class, bool>
  friend class HeaderLexer;

  std::string_view s_;
  Out& out_;
  std::size_t b_ = 0;
  std::uint64_t c_ = 0;
};

}  // namespace

std::optional<std::string> check_header_size(std::string_view header) {
  if (header.size() <= kMaxHeaderBytes) return std::nullopt;
  return "model header of " + std::to_string(header.size()) + " bytes exceeds the limit of " +
         std::to_string(kMaxHeaderBytes) + " bytes";
}

Result<std::vector<HeaderToken>, std::string> tokenize_model_header_impl(std::string_view header) {
  if (auto too_large = check_header_size(header)) return make_err(std::move(*too_large));
  std::vector<HeaderToken> out;
  out.reserve(header.size() / 4 + 2);
  HeaderLexer<std::vector<HeaderToken>, true> lexer(header, out);
  std::string err;
  if (lexer.run_until(std::numeric_limits<std::size_t>::max(), err) == LexStep::Error) return make_err(std::move(err));
  return out;
}

class HeaderTokenStream::Lexer : public HeaderLexer<std::vector<HeaderToken>, true> {
 public:
  using HeaderLexer::HeaderLexer;
};

HeaderTokenStream::HeaderTokenStream(std::string_view header) : lexer_(std::make_unique<Lexer>(header, tokens_)) {
  tokens_.reserve(header.size() + 1);
}

HeaderTokenStream::~HeaderTokenStream() = default;

void HeaderTokenStream::produce(std::size_t count) {
  std::string err;
  switch (lexer_->run_until(count, err)) {
    case LexStep::Token:
      return;
    case LexStep::End:
      done_ = true;
      return;
    case LexStep::Error:
      // The parser sees the end here; the error wins over whatever it makes
      // of that (finish).
      error_ = std::move(err);
      tokens_.push_back(HeaderToken{std::string(), HeaderTokenKind::EndToken, lexer_->position()});
      done_ = true;
      return;
  }
}

HeaderToken& HeaderTokenStream::reach(std::size_t i) {
  // A few tokens ahead at a time: the parser looks at most one ahead.
  if (!done_) produce(i + kTokensAhead);
  return i < tokens_.size() ? tokens_[i] : tokens_.back();
}

std::optional<std::string> HeaderTokenStream::finish() {
  if (!done_) {
    HeaderLexer<std::vector<HeaderToken>, false> rest(*lexer_, tokens_);
    std::string err;
    if (rest.run_until(0, err) == LexStep::Error) error_ = std::move(err);
    done_ = true;
  }
  return error_;
}

}  // namespace vantrel::headers
