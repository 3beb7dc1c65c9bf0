// Function calls against a function catalogue. Internal to the validation
// library.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "sql/functions/function_arity.h"
#include "sql/validation/checks.h"

namespace varilex::validation {

// The name calls are type-checked under: the part after the last ".",
// trimmed, resolved through the function alias table (SUBSTR is
// SUBSTRING), lower case.
std::string canonical_function_name(std::string_view name);

void check_function_call(std::string_view name, std::size_t argument_count, DialectType dialect,
                         const FunctionArityLookup* catalogue, bool strict, Diagnostics& out);

void check_dialect_function(const ast::Function& call, DialectType dialect, const FunctionArityLookup* catalogue,
                            bool strict, Diagnostics& out);

// Every function call of the statement, pre-order; names listed in
// `known_functions` (ASCII case-insensitive) are not checked.
void check_statement_functions(const Expression& statement, DialectType dialect,
                               const std::vector<std::string>& known_functions, const FunctionArityLookup* catalogue,
                               bool strict, Diagnostics& out);

}  // namespace varilex::validation
