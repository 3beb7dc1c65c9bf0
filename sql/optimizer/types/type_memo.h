// The type annotator's memo: a type per node, keyed by the node's address.
// An annotator types a few nodes to a few thousand and forgets them after
// each subtree, so the memo allocates by the chunk instead of by the entry,
// and a forgotten memo keeps its room for the next subtree.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "sql/ast/expression.h"
#include "sql/optimizer/types/common_type.h"

namespace varilex::optimizer {

class TypeMemo {
 public:
  // The entry of `node`, and whether it was added (holding no type) by this
  // call. An entry stays where it is until the memo is cleared: the memo
  // grows by chunks and moves none.
  std::pair<TypeResult*, bool> find_or_add(const Expression* node) {
    if (2 * (size_ + 1) > slots_.size()) grow();
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = slot_of(node, mask);; at = (at + 1) & mask) {
      Slot& slot = slots_[at];
      if (slot.node == node) return {slot.type, false};
      if (slot.node == nullptr) {
        if ((size_ >> kChunkBits) == chunks_.size()) add_chunk();
        TypeResult* type = &chunks_[size_ >> kChunkBits][size_ & (kChunk - 1)];
        ++size_;
        slot = Slot{node, type};
        return {type, true};
      }
    }
  }

  std::size_t size() const noexcept { return size_; }
  std::size_t slot_count() const noexcept { return slots_.size(); }

  // Forgets every entry; the room stays.
  void clear() noexcept {
    // Empty, the slots hold no node already.
    if (size_ == 0) return;
    for (std::size_t i = 0; i < size_; ++i) chunks_[i >> kChunkBits][i & (kChunk - 1)].reset();
    size_ = 0;
    if (!slots_.empty()) std::memset(static_cast<void*>(slots_.data()), 0, slots_.size() * sizeof(Slot));
  }

 private:
  // A node with its entry, or two nulls for a free slot.
  struct Slot {
    const Expression* node = nullptr;
    TypeResult* type = nullptr;
  };
  static constexpr std::size_t kChunkBits = 4;
  static constexpr std::size_t kChunk = std::size_t{1} << kChunkBits;

  void add_chunk() { chunks_.push_back(std::make_unique<TypeResult[]>(kChunk)); }

  // Nodes sit at least eight bytes apart: the low bits say nothing.
  static std::size_t slot_of(const Expression* node, std::size_t mask) noexcept {
    const auto bits = reinterpret_cast<std::uintptr_t>(node) >> 3;
    return static_cast<std::size_t>((bits * 0x9E3779B97F4A7C15ull) >> 32) & mask;
  }

  // Doubles the slots (at least 32) and puts every node in again.
  void grow() {
    std::vector<Slot> slots(slots_.empty() ? 32 : 2 * slots_.size());
    const std::size_t mask = slots.size() - 1;
    for (const Slot& old : slots_) {
      if (old.node == nullptr) continue;
      std::size_t at = slot_of(old.node, mask);
      while (slots[at].node != nullptr) at = (at + 1) & mask;
      slots[at] = old;
    }
    slots_ = std::move(slots);
  }

  std::vector<std::unique_ptr<TypeResult[]>> chunks_;
  std::vector<Slot> slots_;
  std::size_t size_ = 0;
};

}  // namespace varilex::optimizer
