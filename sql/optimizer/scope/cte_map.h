// The CTEs a scope sees. Every scope of a tree sees those of the WITH
// clauses around it, and the scope of each CTE's query those written
// before it: copied per scope, a WITH of n CTEs would cost n copies of up
// to n entries. Instead a CTE is stored once, in a store the maps of one
// tree append to, and a map is the store with the entry it added last; it
// sees that entry and, through each entry, the one its map held before
// it. Copying a map copies that place; adding to a copy leaves the
// original as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sql/dialects/dialect_type.h"
#include "sql/optimizer/ordered_map.h"
#include "sql/optimizer/scope/scope_source.h"

namespace varilex::optimizer {

using SourceMap = OrderedMap<ScopeSource>;

struct CteStore;

// The CTE a plain table name reads, and the key it is filed under. Both
// null when none.
struct CteMatch {
  const std::string* name = nullptr;
  const ScopeSource* source = nullptr;
};

class CteMap {
 public:
  // Where a CTE filed under the key of one it hides goes in the listing:
  // into that one's place (a scope's WITH), or last (qualification, which
  // drops the hidden one first).
  enum class Place : std::uint8_t { Kept, Last };

  CteMap() = default;
  // The entries of `map`, in order, under their keys: for a map in which no
  // entry hides another (as the maps of a scope are built).
  static CteMap from(const SourceMap& map, DialectType dialect);

  bool empty() const noexcept { return head_ < 0; }
  // The entry filed under `key` exactly, unless a later one hides it.
  const ScopeSource* find(std::string_view key) const;
  // The entries seen, in listing order: each under its key, in the place
  // the first of its key took, unless it was added with Place::Last.
  std::vector<std::pair<std::string_view, const ScopeSource*>> entries() const;

  // Files `source`, the CTE named `name`, and returns the key it is filed
  // under: the name as written, unless a CTE of that spelling that `name`
  // does not match under `dialect` (Snowflake's x and "x") holds it; then
  // the name in double quotes, as many pairs as it takes to be free. Tables
  // find CTEs by find_cte, which reads the CTE's own name, so the key only
  // keeps the two apart. An earlier entry whose name `name` matches is
  // hidden from this map from now on, not from copies made before.
  std::string add(const ast::Identifier& name, ScopeSource source, DialectType dialect, Place place);

  // How many entries the store behind this map holds: those of every map
  // of its tree, each stored once.
  std::size_t stored_entries() const noexcept;
  // Whether the two maps read one store.
  bool shares_store_with(const CteMap& other) const noexcept { return store_ && store_ == other.store_; }

  // The CTE a plain table name reads: the innermost whose name `name`
  // matches under `dialect` (by cte_name_matches), that is the last one
  // added that does, which hides every earlier one it matches. Both null
  // when none.
  friend CteMatch find_cte(const CteMap& ctes, const ast::Identifier& name, DialectType dialect);

 private:
  // Files `source` under `key`; `held`: the seen entry filed under `key`
  // (-1 when none), whose place in the listing a CTE filed under its own
  // name takes.
  void file(std::string key, ScopeSource source, DialectType dialect, Place place, std::int32_t held);

  std::shared_ptr<CteStore> store_;
  // The entry added last, or none.
  std::int32_t head_ = -1;
};

CteMatch find_cte(const CteMap& ctes, const ast::Identifier& name, DialectType dialect);
// The name the CTE of an entry filed under `key` was given in its WITH, and
// whether it was quoted (an entry that is no CTE node: its key, unquoted).
struct CteEntryName {
  std::string_view name;
  bool quoted = false;
};
CteEntryName cte_entry_name(const ScopeSource& source, std::string_view key);

}  // namespace varilex::optimizer
