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

// "Invalid arity for built-in function": `name` (lower case) called with
// `count` arguments, against the built-in arity table of the dialect.
void check_builtin_arity(std::string_view name, std::size_t count, DialectType dialect, bool strict,
                         Diagnostics& out);

// Every function call of the statement, pre-order; names listed in
// `known_functions` (ASCII case-insensitive) are not checked. With `arity`
// (the type checks, which check it otherwise, are off) each generic call's
// argument count is checked against the built-in arity table as well.
void check_statement_functions(const Expression& statement, DialectType dialect,
                               const std::vector<std::string>& known_functions, const FunctionArityLookup* catalogue,
                               bool strict, bool arity, Diagnostics& out);

}  // namespace varilex::validation
