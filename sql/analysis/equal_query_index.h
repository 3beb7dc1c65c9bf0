// Finding the first of a scope's child queries equal to a given query.
#pragma once

#include <cstddef>
#include <initializer_list>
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

// The entries of a fixed long list of queries grouped by query_shape_hash,
// in list order; empty until first searched.
using QueryShapeGroups = std::unordered_map<std::size_t, std::vector<std::size_t>>;

// Up to this many queries, a list is better scanned in order.
inline constexpr std::size_t kScannedQueries = 8;

// A fixed long list of queries indexed for two searches: the entry built
// over a given node itself (by the addresses each entry answers to), and the
// first entry equal to a given tree (by query_shape_hash). Both are empty
// until first searched.
struct QueryListIndex {
  std::unordered_map<const Expression*, std::size_t> own;
  QueryShapeGroups groups;
};

// The first entry of the list of `size` entries built over one of `nodes`
// itself; `addresses(i, add)` calls add(a) for each node address entry i
// answers to. No tree is compared: alike entries (a FROM list of copies of
// one query) cost nothing more than unlike ones.
template <class Addresses>
std::optional<std::size_t> own_entry(QueryListIndex& index, std::size_t size,
                                     std::initializer_list<const Expression*> nodes, Addresses&& addresses) {
  if (index.own.empty())
    for (std::size_t i = size; i-- > 0;) addresses(i, [&](const Expression* a) { index.own[a] = i; });
  std::optional<std::size_t> first;
  for (const Expression* n : nodes)
    if (auto it = index.own.find(n); it != index.own.end() && (!first || it->second < *first)) first = it->second;
  return first;
}

// The first entry of the list of `size` entries (grouped in `groups`) that
// `equal(i)` accepts, as an ordered scan finds it: only the entries that
// share the sought query's hash are tested, in list order. `entry(i)` gives
// the tree of entry i as it is hashed; whatever `equal` accepts must hash
// as `sought` does.
template <class Entry, class Equal>
[[gnu::noinline]] std::optional<std::size_t> first_equal_query(QueryShapeGroups& groups, std::size_t size, const Expression& sought,
                                             Entry&& entry, Equal&& equal) {
  if (groups.empty())
    for (std::size_t i = 0; i < size; ++i) groups[query_shape_hash(entry(i))].push_back(i);
  auto it = groups.find(query_shape_hash(sought));
  if (it == groups.end()) return std::nullopt;
  for (std::size_t i : it->second)
    if (equal(i)) return i;
  return std::nullopt;
}

}  // namespace varilex::analysis
