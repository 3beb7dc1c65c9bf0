// The caller's schema tables indexed by every name the schema gives them
// (name, schema.name, aliases; all lower case), and the lookup of a
// statement's table that the reference checks share: asked of the run's
// NamespaceSchema by the path the resolver asks it by, so that validation
// finds the tables the column checks, typing and the analysis find.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "sql/ast/generated/records_fwd.h"
#include "sql/optimizer/schema/validation_schema.h"
#include "sql/validation/type_classes.h"

namespace varilex::validation {

struct TableColumns {
  std::vector<std::string> names;                        // lower case, schema order
  std::unordered_map<std::string, TypeClass> types;      // lower-case name -> class of its type
  bool has(const std::string& lower_name) const { return types.contains(lower_name); }
};

struct TableColumnIndex {
  // Lower-case name, schema.name or alias -> the table (in `tables`) last
  // given it: a later table under the same key replaces the earlier one.
  // A fallback for names `schema` does not hold as spelled (a foreign
  // key's target written in another letter case); a statement's tables are
  // found through `schema`.
  std::unordered_map<std::string, std::size_t> keys;
  // The schema a statement's tables are looked up in (find_table_columns),
  // and what each of its tables is: the key of the name that reached it and
  // its position in `tables`. Tables whose names differ only in case share
  // a key but not a position, so the checks tell tables apart by position.
  const optimizer::NamespaceSchema* schema = nullptr;
  struct Found {
    std::string key;
    std::size_t table;
  };
  std::unordered_map<const optimizer::NamespaceSchema::ColumnMap*, Found> by_table;
  std::vector<TableColumns> tables;  // per schema table, in schema order
};

// A table of the index as a lookup finds it.
struct FoundTable {
  const std::string* key;  // lower case, as messages show it
  std::size_t table;       // position in TableColumnIndex::tables
  const TableColumns* columns;
};

// `schema` is the NamespaceSchema built from the same tables
// (build_namespace_schema); the index keeps a pointer to it.
TableColumnIndex build_table_column_index(const std::vector<optimizer::SchemaTable>& tables,
                                          const optimizer::NamespaceSchema& schema);

// Columns unique on their own: flagged primary key or unique, listed in the
// primary key, or the only column of a unique key. Lower case.
std::unordered_set<std::string> unique_key_columns(const optimizer::SchemaTable& table);

// catalog, schema and name as written, joined with ".".
std::string table_display_name(const ast::TableRef& table);

// The schema table `table` names, with the index key it is known by: its
// path asked of the schema as the resolver asks it (table_lookup_path: a
// quoted part as the exact name it spells, a plain one folded by the
// dialect), then the path's end (schema.name, then name), so that a path
// longer than the schema's still finds its table.
std::optional<FoundTable> find_table_columns(const ast::TableRef& table, const TableColumnIndex& index);

}  // namespace varilex::validation
