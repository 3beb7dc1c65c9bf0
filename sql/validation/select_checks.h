// The per-SELECT state the source-column, placement and grouping checks
// share: what the sources offer, and the select-list aliases later clauses
// may follow. Internal to the validation library.
#pragma once

#include <string>
#include <unordered_map>
#include <unordered_set>

#include "sql/validation/checks.h"
#include "sql/validation/type_classes.h"

namespace varilex::optimizer {
struct QueryScope;
class NamespaceSchema;
}  // namespace varilex::optimizer

namespace varilex::validation {

#include "sql/validation/generated/validation_kinds.inc"

struct SelectColumns {
  SourceNames all;     // as the resolver lists them
  SourceNames folded;  // read as identifiers and folded
  // Some source's columns are not all known: checks that would prove a
  // column absent stand back.
  bool opaque = false;
};

struct LateralAliases {
  std::unordered_map<std::string, const Expression*> map;  // folded alias -> aliased expression
  std::unordered_set<std::string> ambiguous;
};

// The columns of `scope`'s sources. `tables`: the run's names of its
// schema tables, which the result borrows (null: listed here).
SelectColumns scope_columns(const optimizer::QueryScope& scope, const optimizer::NamespaceSchema& schema,
                            DialectType dialect, SchemaTableNames* tables);

SelectColumns check_source_columns(const Expression& query, const ast::Select& select,
                                   const optimizer::QueryScope& scope, const optimizer::NamespaceSchema& schema,
                                   DialectType dialect, Diagnostics& out, SchemaTableNames* tables);

// `outer`: the scopes of the queries around, nearest first; an aggregate
// reading only their columns is theirs, not this SELECT's.
LateralAliases check_placement(const ast::Select& select, const optimizer::QueryScope& scope,
                               const SelectColumns& columns, const std::vector<const optimizer::QueryScope*>& outer,
                               const optimizer::NamespaceSchema& names, DialectType dialect, Diagnostics& out,
                               SchemaTableNames* tables);

// `columns`: the columns of the SELECT's sources; a name none of them has
// is an outer value or unknown, never an ungrouped column. `outer`: the
// scopes of the queries around, nearest first, whose columns are one value
// for the whole group.
void check_grouping(const ast::Select& select, const optimizer::QueryScope& scope,
                    const optimizer::NamespaceSchema& schema, const optimizer::ValidationSchema* validation_schema,
                    const SelectColumns& columns, const LateralAliases& aliases, DialectType dialect,
                    Diagnostics& out, const std::vector<const optimizer::QueryScope*>& outer = {},
                    SchemaTableNames* tables = nullptr);

// A literal of the form [+]digits naming select-list item 1..count.
std::optional<std::size_t> select_position(const Expression& e, std::size_t count);

bool dialect_in(DialectType d, std::initializer_list<DialectType> set);

// How many columns a query gives (a star's through the schema), when that
// can be told for certain: exactly as many as it gives.
std::optional<std::size_t> query_output_column_count(const Expression& query, const optimizer::QueryScope& scope,
                                                     const optimizer::NamespaceSchema& schema, DialectType dialect);

}  // namespace varilex::validation
