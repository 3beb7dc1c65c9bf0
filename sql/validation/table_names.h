// The column names a schema table offers the checks that read a scope's
// sources, each set in the form one family of checks matches names by.
// A table read as the schema lists it gives every scope that reads it the
// same names: they are worked out once per schema run and borrowed, not
// rebuilt for each source of each scope. Internal to the validation library.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "sql/dialects/dialect_type.h"
#include "sql/optimizer/ordered_map.h"
#include "sql/optimizer/schema/namespace_schema.h"
#include "sql/optimizer/scope/scope_source.h"

namespace varilex::validation {

// Hashed as the optimizer's name maps are, so that a name hashed once is
// asked of several sets.
using NameSet = std::unordered_set<std::string, optimizer::NameHash, optimizer::NameEqual>;

enum class NameForm {
  MatchKey,  // optimizer::identifier_match_key: the column references
  Listed,    // as the schema lists it
  Folded,    // optimizer::fold_identifier_case: placement and grouping
  Normal,    // the dialect's normalisation strategy: select-list alias typing
};
inline constexpr std::size_t kNameForms = 4;

class SchemaTableNames {
 public:
  SchemaTableNames(const optimizer::NamespaceSchema& schema, DialectType dialect)
      : schema_(&schema), dialect_(dialect) {}
  SchemaTableNames(const SchemaTableNames&) = delete;
  SchemaTableNames& operator=(const SchemaTableNames&) = delete;

  // The names of `source` in `form` when it reads a table of `schema` as
  // listed there: a table node with no column list of its own and none a
  // CTE alias gives it, whose columns are known (some listed, no "*").
  // Null otherwise, and for another schema or dialect than this one's: the
  // caller works the names out from the scope then.
  const NameSet* find(const optimizer::ScopeSource& source, const optimizer::SchemaLookup& schema,
                      DialectType dialect, NameForm form);

 private:
  struct Table {
    bool known = false;  // some column listed, none of them "*"
    std::array<std::unique_ptr<NameSet>, kNameForms> sets;
  };
  const optimizer::NamespaceSchema* schema_;
  DialectType dialect_;
  // By the schema's own list of the table's columns, which lives as long
  // as the schema.
  std::unordered_map<const optimizer::ColumnList*, Table> tables_;
  std::string path_storage_;
};

// The names of a scope's sources together: a schema table's borrowed from
// the run, every other source's held here.
class SourceNames {
 public:
  void borrow(const NameSet& names) { borrowed_.push_back(&names); }
  void insert(std::string name) { own_.insert(std::move(name)); }
  bool contains(std::string_view name) const {
    const optimizer::HashedName key(name);
    if (own_.contains(key)) return true;
    for (const NameSet* set : borrowed_)
      if (set->contains(key)) return true;
    return false;
  }
  // Every set's names in turn: a name two sources share comes twice.
  template <class F>
  void for_each(F&& visit) const {
    for (const std::string& name : own_) visit(name);
    for (const NameSet* set : borrowed_)
      for (const std::string& name : *set) visit(name);
  }

 private:
  NameSet own_;
  std::vector<const NameSet*> borrowed_;
};

}  // namespace varilex::validation
