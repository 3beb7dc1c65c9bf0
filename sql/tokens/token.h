// Token records: position conversions, texts kept out of a token list
// (TokenText), the parser's Token and its TokenList, and the public
// OwnedToken. Span itself is in sql/core/span.h.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sql/core/span.h"
#include "sql/support/comment_list.h"
#include "sql/support/trivial_array.h"
#include "sql/tokens/shared_source.h"
#include "sql/tokens/token_type.h"
#include "sql/tokens/word_id.h"

namespace varilex {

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

// A token's text kept beyond its list (TokenList::shared_text): a slice of the shared SQL
// text, or a string of its own. 24 bytes: a slice holds a counted reference to the text
// and its byte range; an owned text of up to 22 bytes lives inline, a longer one on the heap.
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

  alignas(8) unsigned char raw_[24];
};
static_assert(sizeof(TokenText) == 24);

using vantrel::CommentList;

// The parser's token (from tokenize_shared): 32-bit offsets into what its
// list (TokenList) holds, which keeps the token small. Its text and comments
// are read through the list.
struct Token {
  // Provided, so that a new token is built member by member: a value-
  // initialised aggregate is first cleared as a whole, which costs more than
  // the rest of adding a token.
  Token() noexcept {}
  // A token with an empty text.
  explicit Token(TokenType type) noexcept : token_type(type) {}
  // The tokenizer's token, every member given: nothing is cleared first
  // only to be written again.
  Token(TokenType type, Span span, std::uint32_t text_start, std::uint32_t text_end, Word word) noexcept
      : span(span), text_start(text_start), text_end(text_end), token_type(type), word(word) {}

  // `text_start` of a text the list owns (see below).
  static constexpr std::uint32_t kOwnedText = UINT32_MAX;

  Span span;
  // The text: bytes [text_start, text_end) of the list's source, or, when
  // text_start is kOwnedText, the list's owned text number text_end (where
  // the tokenizer rewrote the text: escapes, quotes, a non-ASCII text).
  std::uint32_t text_start = 0;
  std::uint32_t text_end = 0;
  // The token's entry in its list's comment table, plus one; 0 = none.
  std::uint32_t comment_entry = 0;
  TokenType token_type = TokenType::Eof;
  // The word the text spells; NoWord for quoted kinds, whatever their text.
  Word word{};
};
// Four words beside the span: the list is read token by token in every
// grammar routine.
static_assert(sizeof(Token) == sizeof(Span) + 16);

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

// The comments before a token and those after it on its line.
struct TokenComments {
  CommentList comments;
  CommentList trailing_comments;
};

}  // namespace varilex

// The token array's growth is compiled once, in token.cpp, not in every
// file that reads tokens.
extern template class vantrel::TrivialArray<varilex::Token, 16>;

namespace varilex {

// The parser's token list: the tokens; the source text their texts are
// slices of, held once for all of them; the texts the tokenizer rewrote; and
// the comment lists of the few tokens that have any. Reads like a
// std::vector<Token>; a token's text and comments are read through the list
// it was made in.
// A change to a token's comments, kept to undo it (see
// TokenList::keep_comment_changes).
struct CommentChange {
  Token* token = nullptr;
  std::uint32_t entry = 0;  // the token's entry before the change
  TokenComments before;     // that entry's lists before the change
};

class TokenList {
 public:
  using value_type = Token;
  using iterator = Token*;
  using const_iterator = const Token*;

  TokenList() = default;
  // A list whose slices are of `source`.
  explicit TokenList(SharedSource source) : source_(std::move(source)), data_(source_.view().data()) {}
  TokenList(const TokenList& other);
  // A moved-from list is left empty, with nothing to free: lists are handed
  // along several times per parse, and each step used to build an empty
  // list, swap with it and destroy it.
  TokenList(TokenList&& other) noexcept
      : source_(std::move(other.source_)),
        data_(std::exchange(other.data_, nullptr)),
        tokens_(std::move(other.tokens_)),
        comments_(std::move(other.comments_)),
        commented_(std::move(other.commented_)),
        owned_(std::move(other.owned_)),
        owned_blocks_(std::move(other.owned_blocks_)),
        owned_free_(std::exchange(other.owned_free_, nullptr)),
        owned_left_(std::exchange(other.owned_left_, 0)),
        owned_block_size_(std::exchange(other.owned_block_size_, 0)),
        changes_(std::exchange(other.changes_, nullptr)) {}
  TokenList& operator=(const TokenList& other) {
    if (this != &other) {
      TokenList copy(other);
      swap(copy);
    }
    return *this;
  }
  TokenList& operator=(TokenList&& other) noexcept {
    if (this != &other) {
      source_ = std::move(other.source_);
      data_ = std::exchange(other.data_, nullptr);
      tokens_ = std::move(other.tokens_);
      comments_ = std::move(other.comments_);
      commented_ = std::move(other.commented_);
      owned_ = std::move(other.owned_);
      owned_blocks_ = std::move(other.owned_blocks_);
      owned_free_ = std::exchange(other.owned_free_, nullptr);
      owned_left_ = std::exchange(other.owned_left_, 0);
      owned_block_size_ = std::exchange(other.owned_block_size_, 0);
      changes_ = std::exchange(other.changes_, nullptr);
    }
    return *this;
  }
  void swap(TokenList& other) noexcept {
    std::swap(source_, other.source_);
    std::swap(data_, other.data_);
    tokens_.swap(other.tokens_);
    comments_.swap(other.comments_);
    commented_.swap(other.commented_);
    owned_.swap(other.owned_);
    owned_blocks_.swap(other.owned_blocks_);
    std::swap(owned_free_, other.owned_free_);
    std::swap(owned_left_, other.owned_left_);
    std::swap(owned_block_size_, other.owned_block_size_);
    std::swap(changes_, other.changes_);
  }

  std::size_t size() const { return tokens_.size(); }
  bool empty() const { return tokens_.empty(); }
  Token& operator[](std::size_t i) { return tokens_.begin()[i]; }
  const Token& operator[](std::size_t i) const { return tokens_.begin()[i]; }
  Token& front() { return tokens_.begin()[0]; }
  const Token& front() const { return tokens_.begin()[0]; }
  Token& back() { return tokens_.end()[-1]; }
  const Token& back() const { return tokens_.end()[-1]; }
  iterator begin() { return tokens_.begin(); }
  iterator end() { return tokens_.end(); }
  const_iterator begin() const { return tokens_.begin(); }
  const_iterator end() const { return tokens_.end(); }
  operator std::span<const Token>() const { return {tokens_.begin(), tokens_.size()}; }
  void reserve(std::size_t n) { tokens_.reserve(n); }
  std::size_t capacity() const { return tokens_.capacity(); }
  // Room for one more token (a larger array when full); for the tokenizer,
  // which adds tokens up to a limit of its own within the capacity.
  void make_room_for_one() { tokens_.make_room_for_one(); }
  [[gnu::always_inline]] Token& emplace_back_within_capacity(TokenType type, Span span, std::uint32_t text_start,
                                                             std::uint32_t text_end, Word word) {
    return tokens_.emplace_back_within_capacity(type, span, text_start, text_end, word);
  }
  [[gnu::always_inline]] Token& emplace_back(TokenType type) { return tokens_.emplace_back(type); }
  [[gnu::always_inline]] Token& emplace_back(TokenType type, Span span, std::uint32_t text_start,
                                             std::uint32_t text_end, Word word) {
    return tokens_.emplace_back(type, span, text_start, text_end, word);
  }
  // Keeps the first `n` tokens (the entries of the others stay, unreferenced).
  void truncate(std::size_t n) {
    tokens_.truncate(n);
    while (!commented_.empty() && commented_.back() >= n) commented_.pop_back();
  }
  // Drops the first `n` tokens, already read; the others' indices go down by
  // `n`. Once the owned texts or comment entries of dropped tokens outnumber
  // the kept tokens, they are released and the kept ones' renumbered (their
  // texts move): a list read a piece at a time holds about a piece's worth.
  // Not while comment changes are kept.
  void drop_front(std::size_t n) {
    tokens_.drop_front(n);
    if (!commented_.empty()) drop_commented_front(n);
    if (owned_.size() > kHeldSlack + 2 * tokens_.size()) [[unlikely]]
      release_dropped_texts();
    if (comments_.size() > kHeldSlack + 2 * tokens_.size()) [[unlikely]]
      release_dropped_comments();
  }
  // Owned texts and comment entries held, those of dropped tokens included.
  std::size_t owned_text_count() const { return owned_.size(); }
  std::size_t comment_entry_count() const { return comments_.size(); }

  // ---- texts ----
  const SharedSource& source() const { return source_; }
  // The text of `t`, valid while the list lives and drops no tokens.
  std::string_view text(const Token& t) const {
    if (t.text_start != Token::kOwnedText) [[likely]]
      return std::string_view(data_ + t.text_start, t.text_end - t.text_start);
    return owned_[t.text_end];
  }
  // Gives `t` the bytes [start, end) of the source; the caller has checked
  // the range (the tokenizer: below the source's size).
  static void set_slice(Token& t, std::uint32_t start, std::uint32_t end) {
    t.text_start = start;
    t.text_end = end;
  }
  // Gives `t` a copy of `text`, owned by the list.
  void set_owned_text(Token& t, std::string_view text) {
    t.text_start = Token::kOwnedText;
    t.text_end = add_owned(text);
  }
  // The text of `t` for a value that outlives the list: a slice with its own
  // reference to the source, or a copy of an owned text.
  TokenText shared_text(const Token& t) const;

  // ---- comments ----
  const CommentList& comments(const Token& t) const {
    return t.comment_entry == 0 ? no_comments() : comments_[t.comment_entry - 1].comments;
  }
  const CommentList& trailing_comments(const Token& t) const {
    return t.comment_entry == 0 ? no_comments() : comments_[t.comment_entry - 1].trailing_comments;
  }
  // The comment entry of `t` (a token of this list), made on first use.
  TokenComments& comments_entry(Token& t) {
    if (changes_) [[unlikely]]
      keep_change(t);
    if (t.comment_entry == 0) [[unlikely]]
      t.comment_entry = add_entry(t);
    return comments_[t.comment_entry - 1];
  }
  // The positions of the tokens given a comment entry, ascending, kept as
  // entries are made and tokens cut or dropped: readers that look for
  // comments over a range of tokens visit only these. A token replaced by
  // one without an entry keeps its place here; its entry reads 0.
  const std::vector<std::uint32_t>& commented_positions() const { return commented_; }
  // The comments of `t`, leaving its lists empty.
  std::vector<std::string> take_comments(Token& t) {
    if (t.comment_entry == 0) return std::vector<std::string>();
    if (changes_) [[unlikely]]
      keep_change(t);
    return comments_[t.comment_entry - 1].comments.take();
  }
  std::vector<std::string> take_trailing_comments(Token& t) {
    if (t.comment_entry == 0) return std::vector<std::string>();
    if (changes_) [[unlikely]]
      keep_change(t);
    return comments_[t.comment_entry - 1].trailing_comments.take();
  }
  // While set, each change to a token's comments is added to `changes`
  // first, so that undo_comment_changes can take it back (a statement read
  // again). Tokens must not be added or dropped meanwhile.
  void keep_comment_changes(std::vector<CommentChange>* changes) { changes_ = changes; }
  void undo_comment_changes(std::vector<CommentChange>& changes);

 private:
  static const CommentList& no_comments() { return kNoComments; }
  static inline const CommentList kNoComments{};
  // Entries of dropped tokens held before they are released: a few
  // pieces' worth are not worth the pass over the list.
  static constexpr std::size_t kHeldSlack = 4096;
  std::uint32_t add_entry(const Token& t);
  void drop_commented_front(std::size_t n);
  std::uint32_t add_owned(std::string_view text);
  void release_dropped_texts();
  void release_dropped_comments();
  void keep_change(Token& t);

  SharedSource source_;
  const char* data_ = nullptr;  // the source's bytes, read for every text
  vantrel::TrivialArray<Token, 16> tokens_;
  std::vector<TokenComments> comments_;
  std::vector<std::uint32_t> commented_;  // see commented_positions
  // Owned texts: views into blocks that never move, so that a view handed
  // out stays valid as texts are added.
  std::vector<std::string_view> owned_;
  std::vector<std::unique_ptr<char[]>> owned_blocks_;
  char* owned_free_ = nullptr;
  std::size_t owned_left_ = 0;
  std::size_t owned_block_size_ = 0;  // the last block's planned size
  std::vector<CommentChange>* changes_ = nullptr;
};

inline std::string_view token_text_slice(const TokenText& text) { return text.view(); }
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
