// Finding a scope's place in a table of scopes by the scope's address.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace varilex::optimizer {
struct QueryScope;
}  // namespace varilex::optimizer

namespace varilex::analysis {

// Each scope's place (an `Index`) by its address, in address order: laid
// out once with the table, searched by halves (a statement has a few
// scopes, each looked up about once).
template <class Index>
class ScopeAddressIndex {
 public:
  // Lays the index out over `table`, whose entries name their scope in
  // `scope`.
  template <class TableEntry>
  void build(const std::vector<TableEntry>& table) {
    entries_.clear();
    entries_.reserve(table.size());
    for (std::size_t i = 0; i < table.size(); ++i) entries_.emplace_back(table[i].scope, static_cast<Index>(i));
    std::sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) { return before(a.first, b.first); });
  }

  // The place of `scope`; none for a scope outside the table.
  std::optional<Index> find(const optimizer::QueryScope& scope) const {
    auto it = std::lower_bound(entries_.begin(), entries_.end(), &scope,
                               [](const Entry& e, const optimizer::QueryScope* s) { return before(e.first, s); });
    if (it == entries_.end() || it->first != &scope) return std::nullopt;
    return it->second;
  }

  void clear() noexcept { entries_.clear(); }
  void swap(ScopeAddressIndex& other) noexcept { entries_.swap(other.entries_); }

 private:
  using Entry = std::pair<const optimizer::QueryScope*, Index>;
  // Address order; std::less orders any two pointers.
  static bool before(const optimizer::QueryScope* a, const optimizer::QueryScope* b) {
    return std::less<const optimizer::QueryScope*>{}(a, b);
  }
  std::vector<Entry> entries_;
};

}  // namespace varilex::analysis
