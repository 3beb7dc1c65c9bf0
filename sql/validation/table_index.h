// The caller's schema tables indexed by every name a statement may use for
// them (name, schema.name, aliases; all lower case), and the lookups the
// reference checks share over it.
#pragma once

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

using TableColumnIndex = std::unordered_map<std::string, TableColumns>;

// A later table under the same key replaces the earlier one.
TableColumnIndex build_table_column_index(const std::vector<optimizer::SchemaTable>& tables);

// Columns unique on their own: flagged primary key or unique, listed in the
// primary key, or the only column of a unique key. Lower case.
std::unordered_set<std::string> unique_key_columns(const optimizer::SchemaTable& table);

// catalog.schema.name, schema.name, name (those the table has), lower case.
std::vector<std::string> table_lookup_names(const ast::TableRef& table);

// catalog, schema and name as written, joined with ".".
std::string table_display_name(const ast::TableRef& table);

// The first lookup name that is a key of the index, with its entry.
std::optional<std::pair<std::string, const TableColumns*>> find_table_columns(const ast::TableRef& table,
                                                                              const TableColumnIndex& index);

}  // namespace varilex::validation
