// The check families of statement validation, in the order the statement
// entry runs them. Internal to the validation library.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sql/ast/expression.h"
#include "sql/ast/generated/records_data_types.h"
#include "sql/dialects/dialect_type.h"
#include "sql/optimizer/schema/namespace_schema.h"
#include "sql/optimizer/schema/validation_schema.h"
#include "sql/optimizer/scope/query_scope.h"
#include "sql/validation/diagnostics.h"
#include "sql/validation/table_index.h"
#include "sql/validation/table_names.h"

namespace varilex::validation {

using Diagnostics = std::vector<ValidationDiagnostic>;

struct WalkFlags {
  bool strict = true;
  bool check_references = false;
  bool check_types = false;
  DialectType dialect = DialectType::Generic;
  // The run's names of its schema tables; null works them out per scope.
  SchemaTableNames* table_names = nullptr;
};

// Query-scope checks: what the scope walk counted and found.
struct ScopeCheckContext {
  Diagnostics diagnostics;
  const optimizer::ValidationSchema* schema = nullptr;
  const optimizer::NamespaceSchema* namespace_schema = nullptr;
  std::size_t checked_scopes = 0;
};

// --- table references
void check_table_reference(const ast::TableRef& table, const TableColumnIndex& index, bool strict,
                           Diagnostics& out);

// --- column references
// The key of the scope source named `name`: exact, else ASCII
// case-insensitive; none when the scope has no such source.
std::optional<std::string> find_scope_source(const optimizer::QueryScope& scope, std::string_view name);
// The key of the scope source a qualifier names: the one whose name, as
// written and quoted, the qualifier matches by the dialect's rule
// (optimizer::qualifier_names_source); the source keyed by the qualifier's
// own text is asked first.
std::optional<std::string> find_named_source(const optimizer::QueryScope& scope, const ast::Identifier& qualifier,
                                             DialectType dialect);
// The lower-cased display name of a table source, else the name lower-cased.
std::string source_display_name(const optimizer::QueryScope& scope, const std::string& name);
Diagnostics check_column_references(const optimizer::QueryScope& scope,
                                    const std::vector<const optimizer::QueryScope*>& outer,
                                    const TableColumnIndex& index, const optimizer::NamespaceSchema& schema,
                                    const WalkFlags& flags);

// --- query-scope checks
void validate_query_scope(const Expression& query, const ast::Select& select, const ast::With* with,
                          const optimizer::QueryScope& scope, DialectType dialect,
                          const optimizer::ValidationSchema* schema, const optimizer::NamespaceSchema& names,
                          Diagnostics& out, const std::vector<const optimizer::QueryScope*>& outer = {},
                          SchemaTableNames* tables = nullptr);
// ORDER BY ALL (Snowflake, DuckDB): one unquoted item named ALL.
bool is_order_by_all(const ast::OrderBy& order_by, DialectType dialect);
// True for a SELECT node; reports ORDER BY items of a set operation that
// name no output column.
bool check_set_operation_order_by(const Expression& node, DialectType dialect, Diagnostics& out);
// Every SELECT anywhere in `statement`, each scoped on its own.
Diagnostics validate_select_nodes(const Expression& statement, DialectType dialect,
                                  const optimizer::ValidationSchema* schema, const optimizer::NamespaceSchema& names,
                                  SchemaTableNames* tables = nullptr);

// --- select-list alias references
// The type of each reference to a select-list alias, by the (start, end) of
// the reference's name in the text; Unknown when not typed.
using TypeCheckMap = std::map<std::pair<std::uint64_t, std::uint64_t>, ast::DataType>;
// Records the alias references of a SELECT scope and rewrites them in the
// scope's own query (bare names, or casts of them to the alias's type).
// `tables`: the run's names of its schema tables (null: listed here).
void type_check_scope(optimizer::QueryScope& scope, const std::vector<const optimizer::QueryScope*>& outer,
                      const optimizer::NamespaceSchema& schema, DialectType dialect, bool check_types,
                      TypeCheckMap& map, SchemaTableNames* tables = nullptr);
// Every unqualified column at a recorded place becomes its bare name, or a
// cast of it to the recorded type.
Expression bind_aliases(Expression e, const TypeCheckMap& map);

// --- the scope tree
// `type_map`: when given, the alias references of each SELECT scope are
// recorded in it.
void validate_scope_tree(const optimizer::QueryScope& scope, const std::vector<const optimizer::QueryScope*>& outer,
                         const TableColumnIndex& index, const optimizer::NamespaceSchema& schema,
                         const WalkFlags& flags, Diagnostics& out, ScopeCheckContext* context,
                         TypeCheckMap* type_map = nullptr);

// The query a wrapper stands for (subquery, alias, CTE, parentheses,
// annotation, CREATE TABLE ... AS); the node itself otherwise.
const Expression& look_through_wrappers(const Expression& node);
bool is_query(const Expression& node);
// A query standing inside an expression (a subquery, EXISTS, a set
// operation, a CTE's): the walks of one level's clauses stop there, as its
// columns are read at its own level.
bool is_nested_query(const Expression& node);

}  // namespace varilex::validation
