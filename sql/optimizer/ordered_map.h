// A map that iterates in insertion order: scope sources, schema levels and
// the resolver's caches decide output order (star expansion, error texts),
// and nothing that reaches an answer may depend on hash order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace varilex::optimizer {

// The hash of a name. Names are short: they are read eight bytes at a time
// (one shorter than eight as two overlapping loads) and each word is mixed
// in with one wide multiply, a fraction of the library's byte-wise hash.
// Only these maps use it, and none of them answers in hash order.
inline std::size_t name_hash(std::string_view text) noexcept {
  constexpr std::uint64_t kMul = 0x9E3779B97F4A7C15ULL;
  constexpr std::uint64_t kFold = 0xD6E8FEB86659FD93ULL;
  auto mix = [](std::uint64_t h, std::uint64_t w) noexcept {
    const unsigned __int128 r = static_cast<unsigned __int128>(h ^ w) * kFold;
    return static_cast<std::uint64_t>(r) ^ static_cast<std::uint64_t>(r >> 64);
  };
  const char* p = text.data();
  const std::size_t n = text.size();
  std::uint64_t h = (n + 1) * kMul;
  if (n >= 8) {
    std::uint64_t w;
    for (std::size_t i = 0; i + 8 < n; i += 8) {
      std::memcpy(&w, p + i, 8);
      h = mix(h, w);
    }
    // The last word ends at the name's end; the length is in `h` already.
    std::memcpy(&w, p + n - 8, 8);
    h = mix(h, w);
  } else if (n >= 4) {
    std::uint32_t lo, hi;
    std::memcpy(&lo, p, 4);
    std::memcpy(&hi, p + n - 4, 4);
    h = mix(h, lo | (std::uint64_t{hi} << 32));
  } else if (n > 0) {
    const auto byte = [p](std::size_t i) { return std::uint64_t{static_cast<unsigned char>(p[i])}; };
    h = mix(h, byte(0) | (byte(n / 2) << 8) | (byte(n - 1) << 16));
  }
  return static_cast<std::size_t>(mix(h, kMul));
}

// A name with its hash computed once, for a lookup that probes several maps
// with the same name (the resolver asks each source of a scope).
struct HashedName {
  std::string_view text;
  std::size_t hash;
  explicit HashedName(std::string_view t) : text(t), hash(name_hash(t)) {}
};

// The hash and equality of the optimizer's name maps: a plain name is hashed
// as it is looked up, a HashedName hands over the hash it already has.
// Hashing a name is not declared noexcept on purpose: the standard library
// we build with (libstdc++) then keeps each entry's hash beside it, so that a lookup walking a bucket
// or a map growing never hashes a stored name again.
struct NameHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view key) const { return name_hash(key); }
  std::size_t operator()(const HashedName& key) const noexcept { return key.hash; }
};
struct NameEqual {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const noexcept { return a == b; }
  bool operator()(const HashedName& a, std::string_view b) const noexcept { return a.text == b; }
  bool operator()(std::string_view a, const HashedName& b) const noexcept { return a == b.text; }
};

// Keys are owned strings; a map whose names outlive it (names read in place
// from a tree) may key by std::string_view instead.
template <class V, class KeyType = std::string>
class OrderedMap {
 public:
  using Entry = std::pair<KeyType, V>;

  std::size_t size() const noexcept { return entries_.size(); }
  bool empty() const noexcept { return entries_.empty(); }
  auto begin() const noexcept { return entries_.begin(); }
  auto end() const noexcept { return entries_.end(); }
  auto begin() noexcept { return entries_.begin(); }
  auto end() noexcept { return entries_.end(); }

  const V* find(std::string_view key) const {
    const std::size_t at = position(key);
    return at == npos ? nullptr : &entries_[at].second;
  }
  // A short map compares the name; a long one reads the hash it carries.
  const V* find(const HashedName& key) const {
    const std::size_t at = position(key);
    return at == npos ? nullptr : &entries_[at].second;
  }
  V* find(std::string_view key) {
    const std::size_t at = position(key);
    return at == npos ? nullptr : &entries_[at].second;
  }
  bool contains(std::string_view key) const { return find(key) != nullptr; }

  static constexpr std::size_t npos = static_cast<std::size_t>(-1);
  // The place of `key` in insertion order, or npos.
  std::size_t place(std::string_view key) const { return position(key); }
  // The place of the entry whose key is `key` itself, not an equal string
  // held elsewhere, or npos: told by its address alone, no name compared,
  // whether the map has its index or not. The entries lie in one array:
  // the only entry whose key can be `key` is the one its offset falls in.
  std::size_t place_of_own_key(const KeyType& key) const {
    if (entries_.empty() ||
        reinterpret_cast<std::uintptr_t>(&key) < reinterpret_cast<std::uintptr_t>(&entries_.front().first))
      return npos;
    const std::size_t i = offset_place(key, &Entry::first);
    return i < entries_.size() && &entries_[i].first == &key ? i : npos;
  }
  // The place of the entry whose value is `value`, which must be one of
  // this map's own (a find gave it): told by its address alone, unchecked.
  std::size_t place_of_value(const V& value) const { return offset_place(value, &Entry::second); }
  // Room for `n` entries in all, so that filling a map whose size is known
  // moves no entry.
  void reserve(std::size_t n) { entries_.reserve(n); }

  // A copy with room for `extra` more entries: a copy made to be added to
  // (a shared map copied before a change) moves no entry on its next insert,
  // as a plain copy, exactly as large as its entries, would.
  OrderedMap copy_with_room(std::size_t extra) const {
    OrderedMap copy;
    copy.entries_.reserve(entries_.size() + extra);
    copy.entries_.insert(copy.entries_.end(), entries_.begin(), entries_.end());
    copy.index_ = index_;
    return copy;
  }

  // Inserts, or replaces the value of a present key in its first position.
  // Key and value are forwarded to their place in the entry (or the value
  // to the one replaced): nothing is built aside to be moved in and
  // destroyed, and a key that is present is never copied.
  template <class Key = KeyType, class Value = V>
  V& insert(Key&& key, Value&& value) {
    // try_insert moves the value only when it inserts it, so a present
    // key's value is still there to be assigned.
    auto [slot, added] = try_insert(std::forward<Key>(key), std::forward<Value>(value));
    if (!added) *slot = std::forward<Value>(value);
    return *slot;
  }

  // Inserts when the key is absent; a present key keeps its value. The
  // value of the key, and whether it was inserted.
  template <class Key = KeyType, class Value = V>
  std::pair<V*, bool> try_insert(Key&& key, Value&& value) {
    if (index_.empty()) {
      if (const std::size_t at = scan(std::string_view(key)); at != npos) return {&entries_[at].second, false};
      entries_.emplace_back(std::forward<Key>(key), std::forward<Value>(value));
      if (entries_.size() > kScanned) build_index();
      return {&entries_.back().second, true};
    }
    const std::uint32_t tag = tag_of(name_hash(std::string_view(key)));
    const std::size_t slot = probe(tag, std::string_view(key));
    if (index_[slot] != 0) return {&entries_[place_in(index_[slot])].second, false};
    entries_.emplace_back(std::forward<Key>(key), std::forward<Value>(value));
    index_[slot] = slot_of(tag, entries_.size() - 1);
    if (2 * entries_.size() > index_.size()) grow_index();
    return {&entries_.back().second, true};
  }

  // Inserts `key`, whose hash is `hash`, known to be absent (its caller
  // told so without a lookup, e.g. by bits its keys set): no key is
  // compared on the way.
  template <class Key = KeyType, class Value = V>
  V& insert_absent(Key&& key, Value&& value, std::size_t hash) {
    entries_.emplace_back(std::forward<Key>(key), std::forward<Value>(value));
    if (index_.empty()) {
      if (entries_.size() > kScanned) build_index();
      return entries_.back().second;
    }
    put(index_, slot_of(tag_of(hash), entries_.size() - 1));
    if (2 * entries_.size() > index_.size()) grow_index();
    return entries_.back().second;
  }

  // Removes the entries `drop` selects, keeping the others in order.
  template <class Pred>
  void erase_if(Pred drop) {
    std::vector<Entry> kept;
    kept.reserve(entries_.size());
    for (auto& e : entries_)
      if (!drop(e)) kept.push_back(std::move(e));
    entries_ = std::move(kept);
    index_.clear();
    if (entries_.size() > kScanned) build_index();
  }

 private:
  // Most maps (a scope's sources, a query level's tables) hold a handful
  // of keys: up to this many, a key is found by comparing the keys in
  // order, and the index is built only when the map grows past it. The
  // index is present exactly when the map holds more (a map moved from holds
  // nothing and has none).
  static constexpr std::size_t kScanned = 16;

  // The place of the entry `field` would be the `member` of, counted from
  // the first entry's: the entries lie in one array. `field` lies at or
  // past the first entry's.
  template <class Field>
  std::size_t offset_place(const Field& field, Field Entry::*member) const {
    const auto at = reinterpret_cast<std::uintptr_t>(&field);
    const auto first = reinterpret_cast<std::uintptr_t>(&(entries_.front().*member));
    return (at - first) / sizeof(Entry);
  }

  std::size_t scan(std::string_view key) const {
    for (std::size_t i = 0; i < entries_.size(); ++i)
      if (entries_[i].first == key) return i;
    return npos;
  }
  static std::string_view text_of(std::string_view key) noexcept { return key; }
  static std::string_view text_of(const HashedName& key) noexcept { return key.text; }
  static std::size_t hash_of(std::string_view key) noexcept { return name_hash(key); }
  static std::size_t hash_of(const HashedName& key) noexcept { return key.hash; }

  // An index slot holds the high half of its key's hash (which also picks
  // the slot) over the entry's place + 1; 0 is an empty slot. A name that
  // is absent is told, nearly always, from the slots alone: no entry is
  // read unless its hash half matches.
  static std::uint32_t tag_of(std::size_t hash) noexcept { return static_cast<std::uint32_t>(std::uint64_t{hash} >> 32); }
  static std::uint64_t slot_of(std::uint32_t tag, std::size_t place) noexcept {
    return (std::uint64_t{tag} << 32) | static_cast<std::uint32_t>(place + 1);
  }
  static std::size_t place_in(std::uint64_t slot) noexcept { return static_cast<std::uint32_t>(slot) - 1; }

  template <class Key>
  std::size_t position(const Key& key) const {
    if (index_.empty()) return scan(text_of(key));
    const std::uint64_t held = index_[probe(tag_of(hash_of(key)), text_of(key))];
    return held == 0 ? npos : place_in(held);
  }
  // The slot holding `text` (hash half `tag`), or the empty slot where it
  // would go.
  std::size_t probe(std::uint32_t tag, std::string_view text) const noexcept {
    const std::size_t mask = index_.size() - 1;
    for (std::size_t slot = tag & mask;; slot = (slot + 1) & mask) {
      const std::uint64_t held = index_[slot];
      if (held == 0 || (static_cast<std::uint32_t>(held >> 32) == tag && entries_[place_in(held)].first == text))
        return slot;
    }
  }
  // Sized for at most half its slots in use, so that probes stay short.
  static std::size_t slots_for(std::size_t entries) noexcept {
    std::size_t slots = 64;
    while (slots < 2 * entries + 2) slots *= 2;
    return slots;
  }
  static void put(std::vector<std::uint64_t>& index, std::uint64_t held) noexcept {
    const std::size_t mask = index.size() - 1;
    std::size_t slot = static_cast<std::uint32_t>(held >> 32) & mask;
    while (index[slot] != 0) slot = (slot + 1) & mask;
    index[slot] = held;
  }
  void build_index() {
    index_.assign(slots_for(entries_.size()), 0);
    for (std::size_t i = 0; i < entries_.size(); ++i)
      put(index_, slot_of(tag_of(name_hash(std::string_view(entries_[i].first))), i));
  }
  // The slots keep what placing them needs: no key is hashed again.
  void grow_index() {
    std::vector<std::uint64_t> grown(slots_for(entries_.size()), 0);
    for (const std::uint64_t held : index_)
      if (held != 0) put(grown, held);
    index_ = std::move(grown);
  }

  std::vector<Entry> entries_;
  // Open-addressed, in one block: a lookup reads one or two slots, where a
  // node-based map would chase a pointer per bucket and per node. Empty in
  // a short map.
  std::vector<std::uint64_t> index_;
};

}  // namespace varilex::optimizer
