// Two statement transforms that prepare scope-based checks: lambda
// parameters stop being column references, and a DML statement is viewed as
// the SELECT of the columns it evaluates.
#pragma once

#include <optional>

#include "sql/ast/expression.h"
#include "sql/ast/generated/records_data_types.h"
#include "sql/ast/generated/records_literals.h"
#include "sql/dialects/dialect_type.h"

namespace varilex::optimizer {

// Names inside lambda bodies that refer to a parameter become that
// parameter (an identifier, or a cast of it to the declared type); a
// qualifier naming a parameter makes a field access. Never fails.
// `cast_typed` unset leaves a typed parameter as its bare identifier, so
// that the rewritten text reads as written.
Expression bind_lambda_parameters(Expression statement, DialectType dialect, bool cast_typed = true);
// Whether the tree holds a lambda (without one the binding leaves it as it is).
bool contains_lambda(const Expression& root);

// The identifier of a parameter, cast to its declared type when it has one.
Expression lambda_parameter_reference(const ast::Identifier& name, const std::optional<ast::DataType>& type);

// INSERT, UPDATE, DELETE and MERGE as a SELECT over their target and source
// tables of the expressions they evaluate; none for every other node.
std::optional<Expression> dml_as_select(const Expression& statement);

// An alias over a table becomes the table under that alias.
Expression merge_operand_table(const Expression& node);

}  // namespace varilex::optimizer
