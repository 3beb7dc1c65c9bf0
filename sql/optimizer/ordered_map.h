// A map that iterates in insertion order: scope sources, schema levels and
// the resolver's caches decide output order (star expansion, error texts),
// and nothing that reaches an answer may depend on hash order.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace varilex::optimizer {

template <class V>
class OrderedMap {
 public:
  using Entry = std::pair<std::string, V>;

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
  V* find(std::string_view key) {
    const std::size_t at = position(key);
    return at == npos ? nullptr : &entries_[at].second;
  }
  bool contains(std::string_view key) const { return find(key) != nullptr; }

  // Inserts, or replaces the value of a present key in its first position.
  V& insert(std::string key, V value) {
    if (index_.empty()) {
      if (const std::size_t at = scan(key); at != npos) {
        entries_[at].second = std::move(value);
        return entries_[at].second;
      }
      entries_.emplace_back(std::move(key), std::move(value));
      if (entries_.size() > kScanned) build_index();
      return entries_.back().second;
    }
    // One hash of the key, whether it is present or not.
    auto [it, added] = index_.try_emplace(key, entries_.size());
    if (!added) {
      entries_[it->second].second = std::move(value);
      return entries_[it->second].second;
    }
    entries_.emplace_back(std::move(key), std::move(value));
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
  // order, and the hash index is built only when the map grows past it.
  // The index is present exactly when the map holds more.
  static constexpr std::size_t kScanned = 16;
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);

  std::size_t scan(std::string_view key) const {
    for (std::size_t i = 0; i < entries_.size(); ++i)
      if (entries_[i].first == key) return i;
    return npos;
  }
  std::size_t position(std::string_view key) const {
    if (index_.empty()) return scan(key);
    auto it = index_.find(key);
    return it == index_.end() ? npos : it->second;
  }
  void build_index() {
    index_.reserve(entries_.size());
    for (std::size_t i = 0; i < entries_.size(); ++i) index_.emplace(entries_[i].first, i);
  }

  // Looked up by string_view without building a key string.
  struct KeyHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view key) const noexcept { return std::hash<std::string_view>{}(key); }
  };
  std::vector<Entry> entries_;
  std::unordered_map<std::string, std::size_t, KeyHash, std::equal_to<>> index_;
};

}  // namespace varilex::optimizer
