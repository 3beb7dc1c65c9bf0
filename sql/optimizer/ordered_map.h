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
    auto it = index_.find(key);
    return it == index_.end() ? nullptr : &entries_[it->second].second;
  }
  V* find(std::string_view key) {
    auto it = index_.find(key);
    return it == index_.end() ? nullptr : &entries_[it->second].second;
  }
  bool contains(std::string_view key) const { return find(key) != nullptr; }

  // Inserts, or replaces the value of a present key in its first position.
  V& insert(std::string key, V value) {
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
    for (std::size_t i = 0; i < entries_.size(); ++i) index_.emplace(entries_[i].first, i);
  }

 private:
  // Looked up by string_view without building a key string.
  struct KeyHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view key) const noexcept { return std::hash<std::string_view>{}(key); }
  };
  std::vector<Entry> entries_;
  std::unordered_map<std::string, std::size_t, KeyHash, std::equal_to<>> index_;
};

}  // namespace varilex::optimizer
