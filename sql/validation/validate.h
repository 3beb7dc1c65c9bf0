// Semantic validation of SQL against a caller's schema. Never fails: every
// problem, a text that does not parse included, is a diagnostic.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sql/ast/expression.h"
#include "sql/core/guard_options.h"
#include "sql/dialects/dialect_type.h"
#include "sql/functions/function_arity.h"
#include "sql/optimizer/schema/validation_schema.h"
#include "sql/optimizer/scope/query_scope.h"
#include "sql/validation/diagnostics.h"

namespace varilex::validation {

struct SchemaValidationOptions {
  std::optional<ComplexityGuardOptions> complexity_guard;
  std::vector<std::string> known_functions;
  std::vector<std::string> known_types;
  bool check_types = false;
  bool check_references = false;
  bool semantic = false;
  bool strict_syntax = false;
  // Unset: the schema's strict, else on.
  std::optional<bool> strict;
  // The functions calls are checked against; unset, DuckDB runs use the
  // built-in DuckDB catalogue and other dialects check no function.
  std::shared_ptr<const FunctionArityLookup> function_catalogue;
};

ValidationResult validate_sql_with_schema(std::string_view sql, DialectType dialect,
                                          const optimizer::ValidationSchema& schema,
                                          const SchemaValidationOptions& options);

ValidationResult validate_statement_with_schema(const std::vector<Expression>& statements, DialectType dialect,
                                                const optimizer::ValidationSchema& schema,
                                                const SchemaValidationOptions& options);

// The reduced run of query analysis over a scope it has built: the
// schema's foreign keys and the joins (with check_references), the scope
// walk's table and column checks; no structure or type checks.
ValidationResult validate_scope_for_analysis(const optimizer::QueryScope& scope, DialectType dialect,
                                             const optimizer::ValidationSchema& schema,
                                             const SchemaValidationOptions& options);

}  // namespace varilex::validation
