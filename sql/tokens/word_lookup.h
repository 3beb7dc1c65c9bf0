// The perfect hash behind word_of_text, inline for the tokenizer, which
// classifies every word token from the key it builds for the keyword map.
// See tools/codegen/gen_words.py for the hash.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string_view>

#include "sql/tokens/word.h"

namespace varilex::word_detail {

struct WordKey {
  std::uint64_t w0;
  std::uint64_t w1;
  std::uint32_t len;
};

#include "sql/tokens/generated/word_tables.inc"

// The key of a word as the lookups compare it: 16 bytes, so that no key
// straddles two cache lines (the generated keys, with their length, take 24).
struct PackedWord {
  std::uint64_t w0;
  std::uint64_t w1;
};

// The tables of the hash in one object: a lookup then addresses all of them
// from one base, where each table of its own took an address computation
// per word. The lengths are apart from the keys: the tokenizer's words need
// none (see word_of_short_packed).
struct WordHashTables {
  std::uint16_t displacements[std::size(kWordDisplacements)];
  std::uint16_t slots[std::size(kWordSlots)];
  alignas(64) PackedWord keys[std::size(kWordKeys)];
  std::uint8_t lengths[std::size(kWordKeys)];
};
static_assert(kLongestWord <= UINT8_MAX);
constexpr WordHashTables make_word_hash_tables() {
  WordHashTables t{};
  for (std::size_t i = 0; i < std::size(kWordDisplacements); ++i) t.displacements[i] = kWordDisplacements[i];
  for (std::size_t i = 0; i < std::size(kWordSlots); ++i) t.slots[i] = kWordSlots[i];
  for (std::size_t i = 0; i < std::size(kWordKeys); ++i) {
    t.keys[i] = {kWordKeys[i].w0, kWordKeys[i].w1};
    t.lengths[i] = static_cast<std::uint8_t>(kWordKeys[i].len);
  }
  return t;
}
alignas(64) inline constexpr WordHashTables kWordHash = make_word_hash_tables();

// The only word value that a packed key (see word_of_packed) may spell; its
// key must still be compared. Value 0's key is all zeros, which no word of
// one byte or more matches.
[[gnu::always_inline]] inline std::uint16_t word_candidate(std::uint64_t w0, std::uint64_t w1, std::size_t len) {
  // (w0 + w1 * K + len) * seed, the generator's hash, multiplied out (mod
  // 2^64) so that its two products are made side by side: the word's
  // lookup waits for the hash.
  constexpr std::uint64_t kHighFactor = 0xC2B2AE3D27D4EB4Full * kWordHashSeed;
  const std::uint64_t h = (w0 + len) * kWordHashSeed + w1 * kHighFactor;
  const std::size_t slot = ((h >> 24) + kWordHash.displacements[h >> (64 - kWordBucketBits)]) & (kWordSlotCount - 1);
  return kWordHash.slots[slot];
}

// `value` when `differ` is zero (its key matched), else NoWord. Chosen
// without a branch: whether a word is a keyword follows no pattern, and a
// branch at the end of the hash's chain of loads was mispredicted late,
// after the scanner had gone on to the next tokens.
[[gnu::always_inline]] inline Word word_if_matched(std::uint16_t value, std::uint64_t differ) {
  const std::uint16_t keep = static_cast<std::uint16_t>(-static_cast<std::uint16_t>(differ == 0));
  return static_cast<Word>(value & keep);
}

// A word of up to sixteen bytes, upper-cased and packed as the keyword map
// packs it: the first eight bytes in `w0`, the next in `w1`, zeros after it.
[[gnu::always_inline]] inline Word word_of_packed(std::uint64_t w0, std::uint64_t w1, std::size_t len) {
  const std::uint16_t value = word_candidate(w0, w1, len);
  const PackedWord& key = kWordHash.keys[value];
  return word_if_matched(value, (key.w0 ^ w0) | (key.w1 ^ w1) | (kWordHash.lengths[value] ^ len));
}

// word_of_packed for a key of at most fifteen bytes, none of them zero (the
// tokenizer's words). Its zeros then give its length, and a longer word's
// key holds a sixteenth byte, so the length needs no compare of its own.
[[gnu::always_inline]] inline Word word_of_short_packed(std::uint64_t w0, std::uint64_t w1, std::size_t len) {
  const std::uint16_t value = word_candidate(w0, w1, len);
  const PackedWord& key = kWordHash.keys[value];
  return word_if_matched(value, (key.w0 ^ w0) | (key.w1 ^ w1));
}

// A word longer than sixteen bytes: its packed head and its length pick the
// only candidate, whose spelling must match the rest.
Word word_of_long_text(std::string_view text, std::uint64_t w0, std::uint64_t w1);

}  // namespace varilex::word_detail
