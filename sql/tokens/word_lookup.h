// The perfect hash behind word_of_text, inline for the tokenizer, which
// classifies every word token from the key it builds for the keyword map.
// See tools/codegen/gen_words.py for the hash.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "sql/tokens/word.h"

namespace varilex::word_detail {

struct WordKey {
  std::uint64_t w0;
  std::uint64_t w1;
  std::uint32_t len;
};

#include "sql/tokens/generated/word_tables.inc"

// A word of up to sixteen bytes, upper-cased and packed as the keyword map
// packs it: the first eight bytes in `w0`, the next in `w1`, zeros after it.
[[gnu::always_inline]] inline Word word_of_packed(std::uint64_t w0, std::uint64_t w1, std::size_t len) {
  const std::uint64_t h = (w0 + w1 * 0xC2B2AE3D27D4EB4Full + len) * kWordHashSeed;
  const std::size_t slot = ((h >> 24) + kWordDisplacements[h >> (64 - kWordBucketBits)]) & (kWordSlotCount - 1);
  const std::uint16_t value = kWordSlots[slot];
  const WordKey& key = kWordKeys[value];
  return key.w0 == w0 && key.w1 == w1 && key.len == len ? static_cast<Word>(value) : Word::NoWord;
}

// A word longer than sixteen bytes: its packed head and its length pick the
// only candidate, whose spelling must match the rest.
Word word_of_long_text(std::string_view text, std::uint64_t w0, std::uint64_t w1);

}  // namespace varilex::word_detail
