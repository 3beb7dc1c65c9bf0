/*
 * Stores what tokens refer to: a counted source text, single token texts that can outlive their
 * list, and a list's tables of rewritten texts and comments. Tokens hold plain numbers into those
 * tables, so code that copies, drops or renumbers must keep tokens and tables in step. A text
 * leaves a list through shared_text, as a slice with its own reference to the source or as a copy.
 * The remaining code turns character offsets into byte offsets, by walking the text, from sampled
 * marks, or from a full table.
 */
#include "sql/tokens/token.h"
#include "sql/tokens/unicode.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "sql/support/internal_failure.h"

// Pairs with the extern template declaration in the header: without this instantiation, users of
// the token array would fail to link.
template class vantrel::TrivialArray<varilex::Token, 16>;

namespace varilex {

// Header and text share one allocation. The block starts with a count of one, which the returned
// handle takes over without a retain.
SharedSource SharedSource::copy_of(std::string_view text) {
  void* mem = ::operator new(sizeof(Block) + text.size());
  auto* block = new (mem) Block{{1}, text.size()};
  if (!text.empty()) std::memcpy(block->data(), text.data(), text.size());
  SharedSource s;
  s.block_ = block;
  return s;
}

// The allocation is larger than a Block and came from ::operator new, so the destructor is run by
// hand before the raw memory is returned. The marks are a raw owning pointer and have to be
// deleted first.
void SharedSource::free_block(Block* b) noexcept {
  delete b->char_marks.load(std::memory_order_acquire);
  b->~Block();
  ::operator delete(b);
}

void SharedSource::release() noexcept {
  if (block_) release_block(block_);
  block_ = nullptr;
}

// Gives the byte offsets of characters 0, kCharsPerMark, 2 * kCharsPerMark and so on. They are
// built on first use and then belong to the block.
const std::vector<std::uint64_t>* SharedSource::char_marks_of(const Block& b) {
  if (const auto* marks = b.char_marks.load(std::memory_order_acquire)) return marks;
  auto built = std::make_unique<std::vector<std::uint64_t>>();
  built->reserve(b.size / kCharsPerMark + 1);
  std::uint64_t chars = 0;
  const std::string_view text(b.data(), b.size);
  char32_t value;
  for (std::size_t i = 0; i < text.size(); i = unicode::utf8_step(text, i, value))
    if (chars++ % kCharsPerMark == 0) built->push_back(i);
  // Holders on other threads may build it at the same time: the first wins.
  const std::vector<std::uint64_t>* expected = nullptr;
  auto& slot = const_cast<Block&>(b).char_marks;
  // acq_rel publishes the filled vector to other threads. On failure `expected` receives the
  // winner's pointer, and this thread's vector is freed by its unique_ptr.
  if (slot.compare_exchange_strong(expected, built.get(), std::memory_order_acq_rel)) return built.release();
  return expected;
}

// Starts at the last mark at or before `index`, so the walk passes fewer than kCharsPerMark
// characters before reaching it.
std::uint64_t SharedSource::byte_offset_of_char(std::uint64_t index) const {
  if (!block_) return 0;
  const std::vector<std::uint64_t>& marks = *char_marks_of(*block_);
  const std::uint64_t mark = index / kCharsPerMark;
  // No such mark means the index is past the end. An empty text has no marks, so index 0 ends here
  // too.
  if (mark >= marks.size()) return block_->size;
  std::uint64_t chars = mark * kCharsPerMark;
  const std::string_view text(block_->data(), block_->size);
  char32_t value;
  for (std::size_t i = marks[mark]; i < text.size(); i = unicode::utf8_step(text, i, value)) {
    if (chars == index) return i;
    ++chars;
  }
  return block_->size;
}

void TokenText::bad_slice(bool has_source) {
  if (!has_source) vantrel::internal_failure("parser tokenization requires source SQL");
  vantrel::internal_failure("token text slice outside the source or off a character boundary");
}

TokenText TokenText::owned(std::string_view text) {
  TokenText t;
  if (text.size() <= kInlineCapacity) {
    if (!text.empty()) std::memcpy(t.raw_, text.data(), text.size());
    t.set_inline_size(text.size());
    return t;
  }
  char* data = new char[text.size()];
  std::memcpy(data, text.data(), text.size());
  t.set_word(0, reinterpret_cast<std::uint64_t>(data));
  t.set_word(1, text.size());
  t.set_word(2, 0);
  // Must follow set_word(2, ...), which also overwrites the kind byte.
  t.raw_[kKindByte] = kHeap;
  return t;
}

// A slice shares the block and takes a reference; a heap text gets its own array, since both
// objects will free theirs.
TokenText::TokenText(const TokenText& other) {
  switch (other.kind()) {
    case kSlice:
      std::memcpy(raw_, other.raw_, sizeof raw_);
      SharedSource::retain_block(const_cast<SharedSource::Block*>(block()));
      break;
    case kHeap: {
      std::string_view v = other.view();
      char* data = new char[v.size()];
      std::memcpy(data, v.data(), v.size());
      set_word(0, reinterpret_cast<std::uint64_t>(data));
      set_word(1, v.size());
      set_word(2, 0);
      raw_[kKindByte] = kHeap;
      break;
    }
    default:
      std::memcpy(raw_, other.raw_, sizeof raw_);
  }
}

// Ends as an empty inline text, so a second call or the destructor frees nothing.
void TokenText::destroy() noexcept {
  switch (kind()) {
    case kSlice:
      SharedSource::release_block(const_cast<SharedSource::Block*>(block()));
      break;
    case kHeap:
      delete[] reinterpret_cast<char*>(word(0));
      break;
    default:
      break;
  }
  set_inline_size(0);
}

SharedSource TokenText::source() const {
  SharedSource s;
  if (is_slice()) {
    s.block_ = const_cast<SharedSource::Block*>(block());
    SharedSource::retain_block(s.block_);
  }
  return s;
}

// owned_ can't be copied as it is, because its views point into the other list's blocks. changes_
// stays null: its records point at the other list's tokens.
TokenList::TokenList(const TokenList& other)
    : source_(other.source_),
      data_(other.data_),
      tokens_(other.tokens_),
      comments_(other.comments_),
      commented_(other.commented_) {
  // The owned texts are copied in their order, so their numbers stay.
  owned_.reserve(other.owned_.size());
  for (std::string_view text : other.owned_) add_owned(text);
}

// Returns the text's number, which stays below kOwnedText because release_dropped_texts uses that
// value to mean "not copied yet".
std::uint32_t TokenList::add_owned(std::string_view text) {
  if (owned_.size() >= Token::kOwnedText) [[unlikely]]
    vantrel::internal_failure("too many rewritten token texts");
  if (text.size() > owned_left_) {
    // Blocks grow with the texts they hold: few allocations for a short
    // statement, few blocks for a long one.
    constexpr std::size_t kFirstBlock = 256, kLargestBlock = std::size_t{1} << 16;
    std::size_t size = owned_block_size_ == 0 ? kFirstBlock : std::min(kLargestBlock, 2 * owned_block_size_);
    // The planned size is stored before it is raised for a long text, so one long text doesn't
    // inflate later blocks: a first text of 1000 bytes gets a block of 1000, and the next block is
    // planned at 512.
    owned_block_size_ = size;
    if (size < text.size()) size = text.size();
    owned_blocks_.push_back(std::unique_ptr<char[]>(new char[size]));
    owned_free_ = owned_blocks_.back().get();
    owned_left_ = size;
  }
  if (owned_.empty()) owned_.reserve(16);
  // An empty text on a new list gets no block, so owned_free_ may be null here.
  if (!text.empty()) std::memcpy(owned_free_, text.data(), text.size());
  owned_.emplace_back(owned_free_, text.size());
  owned_free_ += text.size();
  owned_left_ -= text.size();
  return static_cast<std::uint32_t>(owned_.size() - 1);
}

void TokenList::release_dropped_texts() {
  if (changes_) [[unlikely]]
    vantrel::internal_failure("tokens dropped while comment changes are kept");
  // The kept texts are copied into new blocks in their tokens' order; a
  // number two tokens share stays shared.
  std::vector<std::string_view> old = std::move(owned_);
  // Keeps the old bytes alive while they are copied. Views handed out earlier by text() dangle
  // once this returns.
  std::vector<std::unique_ptr<char[]>> old_blocks = std::move(owned_blocks_);
  owned_.clear();
  owned_blocks_.clear();
  owned_free_ = nullptr;
  owned_left_ = 0;
  // The storage is sized for the next piece as for the last one (the block
  // size is kept too): growing it again from nothing cost more than the copy.
  owned_.reserve(old.size());
  // kOwnedText marks a text not copied yet. Tokens with numbers 5, 3, 5 end up with 0, 1, 0.
  std::vector<std::uint32_t> renumbered(old.size(), Token::kOwnedText);
  for (Token& t : tokens_) {
    if (t.text_start != Token::kOwnedText) continue;
    std::uint32_t& now = renumbered[t.text_end];
    if (now == Token::kOwnedText) now = add_owned(old[t.text_end]);
    t.text_end = now;
  }
}

void TokenList::release_dropped_comments() {
  // A kept change records a number in the old table, which an undo would write back after the
  // renumbering.
  if (changes_) [[unlikely]]
    vantrel::internal_failure("tokens dropped while comment changes are kept");
  std::vector<TokenComments> old = std::move(comments_);
  comments_.clear();
  comments_.reserve(old.size());
  // 0 can mean "not moved yet" because tokens store the entry's index plus one.
  std::vector<std::uint32_t> renumbered(old.size(), 0);
  for (Token& t : tokens_) {
    if (t.comment_entry == 0) continue;
    std::uint32_t& now = renumbered[t.comment_entry - 1];
    if (now == 0) {
      comments_.push_back(std::move(old[t.comment_entry - 1]));
      now = static_cast<std::uint32_t>(comments_.size());
    }
    t.comment_entry = now;
  }
}

// Positions are ascending, so one search finds the cut: 2, 5, 9 with n = 5 become 0, 4.
void TokenList::drop_commented_front(std::size_t n) {
  const auto first = std::lower_bound(commented_.begin(), commented_.end(), n);
  commented_.erase(commented_.begin(), first);
  for (std::uint32_t& at : commented_) at -= static_cast<std::uint32_t>(n);
}

// A slice keeps the whole source text alive, however short the token.
TokenText TokenList::shared_text(const Token& t) const {
  if (t.text_start == Token::kOwnedText || !source_) return TokenText::owned(text(t));
  return TokenText::slice(source_, t.text_start, t.text_end);
}

// Must run before the change it records. The lists are copied, not moved, as the caller still
// reads or takes them.
void TokenList::keep_change(Token& t) {
  CommentChange& c = changes_->emplace_back();
  c.token = &t;
  c.entry = t.comment_entry;
  if (t.comment_entry != 0) c.before = comments_[t.comment_entry - 1];
}

void TokenList::undo_comment_changes(std::vector<CommentChange>& changes) {
  // Latest first: the first change of a token holds what it had.
  for (auto c = changes.rbegin(); c != changes.rend(); ++c) {
    if (c->entry == 0 && c->token->comment_entry != 0) {
      // The entry was made by the change: the token leaves the positions.
      const auto at = static_cast<std::uint32_t>(c->token - tokens_.begin());
      const auto it = std::lower_bound(commented_.begin(), commented_.end(), at);
      if (it != commented_.end() && *it == at) commented_.erase(it);
    }
    // A token without an entry that got entry 3 and was then changed again has two records: the
    // later one restores entry 3's lists, the earlier one sets the token back to 0. Entry 3 itself
    // stays in the table, unreferenced.
    c->token->comment_entry = c->entry;
    if (c->entry != 0) comments_[c->entry - 1] = std::move(c->before);
  }
  changes.clear();
}

// `t` must be an element of tokens_, since its position comes from its address.
std::uint32_t TokenList::add_entry(const Token& t) {
  // Entries are numbered in 32 bits (one per commented token at most).
  if (comments_.size() >= UINT32_MAX - 1) [[unlikely]]
    vantrel::internal_failure("too many commented tokens");
  // The tokenizer gives entries in order; a reader may give one to an
  // earlier token.
  const auto at = static_cast<std::uint32_t>(&t - tokens_.begin());
  // Past this test back() is at least `at`, so the search finds an element and *it is valid. A
  // position already present isn't added twice.
  if (commented_.empty() || commented_.back() < at)
    commented_.push_back(at);
  else if (const auto it = std::lower_bound(commented_.begin(), commented_.end(), at); *it != at)
    commented_.insert(it, at);
  // May move the table, so references from earlier comments_entry calls don't survive it.
  comments_.emplace_back();
  return static_cast<std::uint32_t>(comments_.size());
}

ByteOffset byte_offset_of(CharOffset index, std::string_view source) {
  std::uint64_t chars = 0;
  char32_t value;
  // `i` is the byte where character number `chars` starts: in "aéb", character 2 is at byte 3.
  for (std::size_t i = 0; i < source.size(); i = unicode::utf8_step(source, i, value)) {
    if (chars == index.value) return ByteOffset{i};
    ++chars;
  }
  return ByteOffset{source.size()};
}

ByteRange span_byte_range(const Span& span, std::string_view source) {
  if (span.unit() == OffsetUnit::Byte) {
    std::uint64_t n = source.size();
    // Clamping both ends keeps their order: over 10 bytes, 3 to 20 gives 3 to 10, and 12 to 20
    // gives an empty range at 10.
    return ByteRange{ByteOffset{span.start() < n ? span.start() : n}, ByteOffset{span.end() < n ? span.end() : n}};
  }
  ByteOffset start = byte_offset_of(CharOffset{span.start()}, source);
  ByteOffset end = byte_offset_of(CharOffset{span.end()}, source);
  return ByteRange{start, end};
}

// Keeps no view of `source`, so the text need not outlive the map.
SourceOffsetMap::SourceOffsetMap(std::string_view source) : byte_size_(source.size()) {
  for (unsigned char c : source) {
    // UTF-8 uses bytes from 0x80 up just for multi-byte characters; without them character and
    // byte offsets are equal and no table is needed.
    if (c >= 0x80) {
      ascii_ = false;
      break;
    }
  }
  if (ascii_) return;
  char_starts_.reserve(source.size());
  char32_t value;
  for (std::size_t i = 0; i < source.size(); i = unicode::utf8_step(source, i, value)) char_starts_.push_back(i);
}

// An index at or past the end gives the text's length, so a span's exclusive end converts too.
ByteOffset SourceOffsetMap::to_byte(CharOffset index) const {
  if (ascii_) return ByteOffset{index.value < byte_size_ ? index.value : byte_size_};
  return ByteOffset{index.value < char_starts_.size() ? char_starts_[index.value] : byte_size_};
}

ByteRange SourceOffsetMap::byte_range(const Span& span) const {
  if (span.unit() == OffsetUnit::Byte) {
    return ByteRange{ByteOffset{span.start() < byte_size_ ? span.start() : byte_size_},
                     ByteOffset{span.end() < byte_size_ ? span.end() : byte_size_}};
  }
  return ByteRange{to_byte(CharOffset{span.start()}), to_byte(CharOffset{span.end()})};
}

std::uint64_t SourceOffsetMap::char_count() const { return ascii_ ? byte_size_ : char_starts_.size(); }

// Splits at the first NUL; later ones stay in the body. A leading NUL gives an empty tag, which
// differs from no tag.
NulSplit split_at_nul(std::string_view text) {
  // memchr scans word-wise, which is the point of the split's block search.
  const void* nul = text.empty() ? nullptr : std::memchr(text.data(), 0, text.size());
  if (!nul) return NulSplit{std::nullopt, std::string(text)};
  std::size_t at = static_cast<const char*>(nul) - text.data();
  return NulSplit{std::string(text.substr(0, at)), std::string(text.substr(at + 1))};
}

}  // namespace varilex
