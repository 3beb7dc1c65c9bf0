// Declared foreign keys: their check against the schema, the relationships
// they declare, and the join checks that compare JOIN predicates with them.
// Internal to the validation library.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "sql/validation/checks.h"

namespace varilex::validation {

// source table key, source column, target table key, target column
using Relationship = std::tuple<std::string, std::string, std::string, std::string>;
using Relationships = std::set<Relationship>;

std::optional<std::string> resolve_referenced_table(std::string_view table, const std::optional<std::string>& schema,
                                                    const std::optional<std::string>& own_schema,
                                                    const TableColumnIndex& index);

Diagnostics check_foreign_keys(const std::vector<optimizer::SchemaTable>& tables, const TableColumnIndex& index,
                               bool strict);

Relationships collect_declared_relationships(const std::vector<optimizer::SchemaTable>& tables,
                                             const TableColumnIndex& index);

Diagnostics check_join_relationships(const Expression& statement, const TableColumnIndex& index,
                                     const optimizer::NamespaceSchema& schema, const Relationships& relationships);

}  // namespace varilex::validation
