// Type checks over a type-annotated statement. Internal to the validation
// library.
#pragma once

#include "sql/validation/select_checks.h"

namespace varilex::validation {

TypeClass data_type_class(const ast::DataType& type);
// From the node alone, never from its inferred type.
TypeClass expression_type_class(const Expression& e);
// What every check uses for an operand: unknown for a call the dialect
// does not know, else the inferred type's class, else the node's.
TypeClass operand_type_class(const Expression& e, DialectType dialect);

// Conditions of clauses and the operands of AND, OR and NOT.
void check_expression_types(Diagnostics& out, const Expression& statement, DialectType dialect, bool strict);

}  // namespace varilex::validation
