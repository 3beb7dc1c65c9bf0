// The per-node checks of the type walk beyond operators: calls of built-in
// functions against their signatures, then casts, unary minus, row values,
// IN, CASE and IF, literals, temporal functions, window frames, JOIN USING
// and recursive CTEs. Internal to the validation library.
#pragma once

#include <string>
#include <vector>

#include "sql/functions/function_arity.h"
#include "sql/validation/type_checks.h"

namespace varilex::validation {

struct NodeCheckRun {
  DialectType dialect;
  bool strict;  // strict-typed: strict mode in a dialect with a typing profile
  const FunctionArityLookup* catalogue;
  const TableColumnIndex* index;
  const std::vector<std::string>* known_types;
  ClassMemo* memo;
  Diagnostics& out;
};

// The function-argument checks by built-in signature. True when the node is
// a call with a built-in signature for the dialect.
bool check_function_arguments(const Expression& node, NodeCheckRun& run);
// The argument checks of the dedicated function kinds (UPPER, FLOOR, ...) and
// of generic calls by canonical name, for calls without a signature.
void check_function_kind_arguments(const Expression& node, NodeCheckRun& run);
// The classes of the arguments can be brought to one (COALESCE, CASE
// branches ...); at most one finding.
void check_unifiable_arguments(const std::vector<const Expression*>& arguments, DialectType dialect, bool strict,
                               Diagnostics& out);
// A value where a boolean is required (CASE WHEN, IF, IS TRUE, FILTER).
void check_boolean_condition(const Expression& condition, NodeCheckRun& run);
void check_expression_node_types(const Expression& node, NodeCheckRun& run);

}  // namespace varilex::validation
