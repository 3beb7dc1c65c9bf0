// Declared foreign keys: their check against the schema, the relationships
// they declare, and the join checks that compare JOIN predicates with them.
// Internal to the validation library.
#pragma once

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "sql/validation/checks.h"

namespace varilex::validation {

// source table, source column, target table, target column: tables by
// their position in the TableColumnIndex, columns in lower case.
using Relationship = std::tuple<std::size_t, std::string, std::size_t, std::string>;
using Relationships = std::set<Relationship>;

// The table a schema's own name for it reaches (a foreign key's target, or
// a table's own name): each candidate path (schema.name, own_schema.name,
// name) asked of the index's NamespaceSchema as the schema spells it, else
// by its lower-case key, so that a target written in another letter case
// is still found. `key` is the candidate's lower-case key, which messages
// show.
struct ReferencedTable {
  std::string key;
  std::size_t table;
};
std::optional<ReferencedTable> resolve_referenced_table(std::string_view table,
                                                        const std::optional<std::string>& schema,
                                                        const std::optional<std::string>& own_schema,
                                                        const TableColumnIndex& index);

Diagnostics check_foreign_keys(const std::vector<optimizer::SchemaTable>& tables, const TableColumnIndex& index,
                               bool strict);

Relationships collect_declared_relationships(const std::vector<optimizer::SchemaTable>& tables,
                                             const TableColumnIndex& index);

Diagnostics check_join_relationships(const Expression& statement, const TableColumnIndex& index,
                                     const optimizer::NamespaceSchema& schema, const Relationships& relationships);

}  // namespace varilex::validation
