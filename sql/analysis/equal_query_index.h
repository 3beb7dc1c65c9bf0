// Finding the first of a scope's child queries equal to a given query.
#pragma once

#include <cstddef>
#include <optional>
#include <unordered_map>
#include <vector>

#include "sql/ast/expression.h"

namespace varilex::analysis {

// A hash that trees equal under operator== share, in either comparison
// mode: node kinds in walk order with the names of columns and tables,
// over a bounded number of leading nodes (equal trees agree on every
// prefix). Wrappers around the query (parentheses, subquery, CTE) and
// comment wrappers anywhere are passed through: comparing for meaning
// passes comment wrappers, and callers match a query with or without its
// wrappers.
std::size_t query_shape_hash(const Expression& query);

// The first of a fixed long list of queries that a test calls equal to a
// sought one. The list is grouped by query_shape_hash once; then only the
// entries that share the sought query's hash are tested, still in list
// order, so the answer is an ordered scan's. A list up to kScanned long is
// better scanned by the caller.
class EqualQueryIndex {
 public:
  static constexpr std::size_t kScanned = 8;

  // `entry(i)` gives the tree of entry i as it is hashed; `equal(i)`
  // whether entry i matches. Whatever `equal` accepts must hash as
  // `sought` does.
  template <class Entry, class Equal>
  std::optional<std::size_t> find(std::size_t size, const Expression& sought, Entry&& entry, Equal&& equal) {
    if (indexed_ != size) {
      by_hash_.clear();
      for (std::size_t i = 0; i < size; ++i) by_hash_[query_shape_hash(entry(i))].push_back(i);
      indexed_ = size;
    }
    auto it = by_hash_.find(query_shape_hash(sought));
    if (it == by_hash_.end()) return std::nullopt;
    for (std::size_t i : it->second)
      if (equal(i)) return i;
    return std::nullopt;
  }

 private:
  std::size_t indexed_ = 0;
  std::unordered_map<std::size_t, std::vector<std::size_t>> by_hash_;
};

}  // namespace varilex::analysis
