// Token records: position conversions, token texts (TokenText), the parser's
// Token and the public OwnedToken. Span itself is in sql/span.h.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sql/span.h"
#include "sql/support/comment_list.h"
#include "sql/tokens/shared_source.h"
#include "sql/tokens/token_type.h"
#include "sql/tokens/word_id.h"

namespace varilex {

struct Token;

struct ByteOffset {
  std::uint64_t value = 0;
  auto operator<=>(const ByteOffset&) const = default;
};
struct CharOffset {
  std::uint64_t value = 0;
  auto operator<=>(const CharOffset&) const = default;
};

struct ByteRange {
  ByteOffset start;
  ByteOffset end;
  bool operator==(const ByteRange&) const = default;
};

// Byte offset of the character with index `index` in UTF-8 `source`; an index
// at or past the end gives the text's length. Linear in the index; use
// SourceOffsetMap for many look-ups in one text.
ByteOffset byte_offset_of(CharOffset index, std::string_view source);

// The byte range of `span` in `source`, the text the span was made from.
// Byte spans are clamped to the text; char spans are converted.
ByteRange span_byte_range(const Span& span, std::string_view source);

// Converts many offsets of one text: constant time per look-up after one pass
// over a non-ASCII text; free for an ASCII text.
class SourceOffsetMap {
 public:
  explicit SourceOffsetMap(std::string_view source);
  ByteOffset to_byte(CharOffset index) const;
  ByteRange byte_range(const Span& span) const;
  // Length of the text in characters.
  std::uint64_t char_count() const;

 private:
  std::uint64_t byte_size_ = 0;
  bool ascii_ = true;
  std::vector<std::uint64_t> char_starts_;  // byte offset of each char (non-ASCII text only)
};

// A token's text: a slice of the shared SQL text, or a string of its own.
// 24 bytes: a slice holds a counted reference to the text and its byte range;
// an owned text of up to 22 bytes lives inline, a longer one on the heap.
class TokenText {
 public:
  TokenText() noexcept { set_inline_size(0); }
  // A slice [start, end) of `source`; offsets must lie on UTF-8 character
  // boundaries within the text (an internal failure otherwise).
  static TokenText slice(const SharedSource& source, std::uint64_t start, std::uint64_t end) {
    std::string_view text = source.view();
    if (!source || start > end || end > text.size() || end > kOffsetMask || !on_boundary(text, start) ||
        !on_boundary(text, end)) [[unlikely]]
      bad_slice(static_cast<bool>(source));
    TokenText t;
    SharedSource::retain_block(source.block_);
    t.set_word(0, reinterpret_cast<std::uint64_t>(source.block_));
    t.set_word(1, start);
    t.set_word(2, end);
    t.raw_[kKindByte] = kSlice;
    return t;
  }
  static TokenText owned(std::string_view text);

  TokenText(const TokenText& other);
  TokenText(TokenText&& other) noexcept {
    std::memcpy(raw_, other.raw_, sizeof raw_);
    other.set_inline_size(0);
  }
  TokenText& operator=(const TokenText& other) {
    if (this != &other) {
      TokenText copy(other);
      *this = std::move(copy);
    }
    return *this;
  }
  TokenText& operator=(TokenText&& other) noexcept {
    if (this != &other) {
      if (kind() != kInline) destroy();
      std::memcpy(raw_, other.raw_, sizeof raw_);
      other.set_inline_size(0);
    }
    return *this;
  }
  ~TokenText() {
    if (kind() == kSlice)
      SharedSource::release_block(const_cast<SharedSource::Block*>(block()));
    else if (kind() == kHeap)
      destroy();
  }

  bool is_slice() const { return kind() == kSlice; }
  std::string_view view() const {
    switch (kind()) {
      case kSlice: {
        const SharedSource::Block* b = block();
        return std::string_view(b->data() + word(1), (word(2) & kOffsetMask) - word(1));
      }
      case kHeap:
        return std::string_view(reinterpret_cast<const char*>(word(0)), word(1));
      default:
        return std::string_view(reinterpret_cast<const char*>(raw_), raw_[kInlineSizeByte]);
    }
  }
  // A new reference to the shared text of a slice; empty for an owned text.
  SharedSource source() const;
  std::uint64_t slice_start() const { return is_slice() ? word(1) : 0; }
  std::uint64_t slice_end() const { return is_slice() ? (word(2) & kOffsetMask) : 0; }

 private:
  static constexpr unsigned char kInline = 0, kSlice = 1, kHeap = 2;
  static constexpr std::size_t kInlineCapacity = 22;
  static constexpr std::size_t kInlineSizeByte = 22;
  static constexpr std::size_t kKindByte = 23;
  static constexpr std::uint64_t kOffsetMask = (std::uint64_t{1} << 56) - 1;

  unsigned char kind() const { return raw_[kKindByte]; }
  std::uint64_t word(int i) const {
    std::uint64_t w;
    std::memcpy(&w, raw_ + 8 * i, 8);
    return w;
  }
  void set_word(int i, std::uint64_t w) { std::memcpy(raw_ + 8 * i, &w, 8); }
  const SharedSource::Block* block() const { return reinterpret_cast<const SharedSource::Block*>(word(0)); }
  void set_inline_size(std::size_t n) {
    raw_[kInlineSizeByte] = static_cast<unsigned char>(n);
    raw_[kKindByte] = kInline;
  }
  void destroy() noexcept;
  static bool on_boundary(std::string_view text, std::uint64_t offset) {
    return offset == 0 || offset == text.size() ||
           (offset < text.size() && (static_cast<unsigned char>(text[offset]) & 0xC0) != 0x80);
  }
  [[noreturn]] static void bad_slice(bool has_source);
  friend class SliceBatch;
  friend void release_tokens(std::vector<Token>& tokens) noexcept;

  alignas(8) unsigned char raw_[24];
};
static_assert(sizeof(TokenText) == 24);

// Makes many slices of one text and adds their references in one step when
// it ends, instead of one atomic add per token. Declare it after the tokens
// it fills, so that it ends (and the references exist) before any of them can
// be destroyed; the text must stay held elsewhere while it lives.
class SliceBatch {
 public:
  // The block and its size are read once: every token of a run asks for them.
  explicit SliceBatch(const SharedSource& source)
      : block_(source.block_),
        size_(source.block_ ? source.block_->size : 0),
        limit_(size_ < TokenText::kOffsetMask ? size_ : TokenText::kOffsetMask) {}
  SliceBatch(const SliceBatch&) = delete;
  SliceBatch& operator=(const SliceBatch&) = delete;
  ~SliceBatch() {
    if (made_ != 0) block_->refs.fetch_add(made_, std::memory_order_relaxed);
  }
  // `ascii_text` says the whole text is ASCII, so every offset is a
  // character boundary and only the range needs checking.
  TokenText make(std::uint64_t start, std::uint64_t end, bool ascii_text) {
    TokenText t;
    make_into(t, start, end, ascii_text);
    return t;
  }
  // The same, written over `dst`, which must hold an empty inline text (as a
  // freshly built token does): no temporary to move and destroy.
  [[gnu::always_inline]] void make_into(TokenText& dst, std::uint64_t start, std::uint64_t end, bool ascii_text) {
    // Locals: the byte stores below may alias the members as far as the
    // compiler knows.
    SharedSource::Block* block = block_;
    if (!block || start > end || end > limit_ || (!ascii_text && (!on_boundary(start) || !on_boundary(end))))
        [[unlikely]]
      TokenText::bad_slice(block != nullptr);
    ++made_;
    dst.set_word(0, reinterpret_cast<std::uint64_t>(block));
    dst.set_word(1, start);
    dst.set_word(2, end);
    dst.raw_[TokenText::kKindByte] = TokenText::kSlice;
  }

 private:
  bool on_boundary(std::uint64_t offset) const {
    return TokenText::on_boundary(std::string_view(block_->data(), size_), offset);
  }
  SharedSource::Block* block_;
  std::size_t size_;
  std::uint64_t limit_;  // the largest end offset a slice may have
  std::uint64_t made_ = 0;
};

using vantrel::CommentList;

// The parser's token (from tokenize_shared).
struct Token {
  // Provided, so that a new token is built member by member: a value-
  // initialised aggregate is first cleared as a whole, which costs more than
  // the rest of adding a token.
  Token() noexcept {}
  // A token with an empty text, as the tokenizer starts it.
  explicit Token(TokenType type) noexcept : token_type(type) {}

  CommentList comments;
  CommentList trailing_comments;
  Span span;
  TokenText text;
  TokenType token_type = TokenType::Eof;
  // The word the text spells; NoWord for quoted kinds, whatever their text.
  Word word{};
};

// The public token (from tokenize_owned): owns its text, outlives the SQL.
struct OwnedToken {
  // Provided for the same reason as Token's.
  OwnedToken() noexcept {}
  // The tokenizer's token, its text made in place.
  OwnedToken(TokenType type, const Span& span, std::string_view text)
      : text(text), span(span), token_type(type) {}
  OwnedToken(TokenType type, const Span& span, std::string&& text) noexcept
      : text(std::move(text)), span(span), token_type(type) {}

  std::string text;
  CommentList comments;
  CommentList trailing_comments;
  Span span;
  TokenType token_type = TokenType::Eof;

  bool operator==(const OwnedToken&) const = default;
};

// Empties `tokens`, giving back the references their slices hold with one
// atomic step per run of slices of one text instead of one per token. The
// holders of token lists call it as they end; plain destruction stays correct.
void release_tokens(std::vector<Token>& tokens) noexcept;

inline std::string_view token_text(const Token& token) { return token.text.view(); }
inline std::string_view token_text_slice(const TokenText& text) { return text.view(); }
inline std::string token_text_string(const Token& token) { return std::string(token.text.view()); }
// Display form of a token text: the text unchanged.
inline void fmt_token_text(const TokenText& text, std::string& sink) { sink += text.view(); }

// Decoding of a DollarString text: "tag\0body" or just "body".
struct NulSplit {
  std::optional<std::string> tag;
  std::string body;
  bool operator==(const NulSplit&) const = default;
};
NulSplit split_at_nul(std::string_view text);

}  // namespace varilex
