// SharedSource: an immutable, reference-counted copy of one SQL text. The
// tokens of a guarded parse keep slices of it instead of copies of their
// texts; the text lives until the last holder lets go.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace varilex {

class SharedSource {
 public:
  SharedSource() = default;
  // One allocation: the count, the length and the bytes.
  static SharedSource copy_of(std::string_view text);

  SharedSource(const SharedSource& other) noexcept : block_(other.block_) {
    if (block_) block_->refs.fetch_add(1, std::memory_order_relaxed);
  }
  SharedSource(SharedSource&& other) noexcept : block_(std::exchange(other.block_, nullptr)) {}
  SharedSource& operator=(const SharedSource& other) noexcept {
    SharedSource copy(other);
    std::swap(block_, copy.block_);
    return *this;
  }
  SharedSource& operator=(SharedSource&& other) noexcept {
    SharedSource moved(std::move(other));
    std::swap(block_, moved.block_);
    return *this;
  }
  // A moved-from holder (the common case as lists and parsers are handed
  // along) returns without a call.
  ~SharedSource() {
    if (block_) release();
  }

  explicit operator bool() const { return block_ != nullptr; }
  std::string_view view() const { return block_ ? std::string_view(block_->data(), block_->size) : std::string_view(); }
  std::size_t size() const { return block_ ? block_->size : 0; }
  // Number of holders; for tests and diagnostics.
  std::uint64_t use_count() const { return block_ ? block_->refs.load(std::memory_order_relaxed) : 0; }
  bool same_text(const SharedSource& other) const { return block_ == other.block_; }
  // Byte offset of the character with index `index` (the text's length at or
  // past the end). The first look-up builds an index of every 64th
  // character's offset, kept with the text, so that each look-up reads at
  // most 64 characters however far into the text it points.
  std::uint64_t byte_offset_of_char(std::uint64_t index) const;

 private:
  friend class TokenText;  // keeps raw counted references in a compact form
  static constexpr std::uint64_t kCharsPerMark = 64;
  struct Block {
    std::atomic<std::uint64_t> refs;
    std::size_t size;
    // Byte offsets of characters 0, 64, 128, ...; built on first use.
    std::atomic<const std::vector<std::uint64_t>*> char_marks{nullptr};
    char* data() { return reinterpret_cast<char*>(this + 1); }
    const char* data() const { return reinterpret_cast<const char*>(this + 1); }
  };
  void release() noexcept;
  static void retain_block(Block* b) noexcept { b->refs.fetch_add(1, std::memory_order_relaxed); }
  static void release_block(Block* b) noexcept {
    if (b->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) free_block(b);
  }
  static void release_block(Block* b, std::uint64_t count) noexcept {
    if (b->refs.fetch_sub(count, std::memory_order_acq_rel) == count) free_block(b);
  }
  static void free_block(Block* b) noexcept;
  static const std::vector<std::uint64_t>* char_marks_of(const Block& b);
  Block* block_ = nullptr;
};

}  // namespace varilex
