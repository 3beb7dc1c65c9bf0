// Binding diagnostics: validation findings turned into the stable B codes,
// known false alarms of a dialect dropped, each finding placed in the SQL
// text with its clause, and the unknown-function findings appended.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "sql/dialects/dialect_type.h"
#include "sql/functions/unknown_functions.h"
#include "sql/support/result.h"
#include "sql/validation/diagnostics.h"

namespace vantrel::validation {

using varilex::validation::ValidationDiagnostic;

struct BindingOutcome {
  std::vector<ValidationDiagnostic> rows;
  bool valid = true;
};

BindingOutcome build_binding_diagnostics(std::string_view sql, varilex::DialectType dialect,
                                         std::vector<ValidationDiagnostic> rows,
                                         varilex::FunctionSupportCache& function_support_cache);

// The Python function: the dialect by name, a fresh function-support cache.
Result<std::vector<ValidationDiagnostic>, std::string> binding_diagnostics_impl(
    std::string_view sql, std::string_view dialect, std::vector<ValidationDiagnostic> rows);

// The B code of a library code and whether it came from a warning code;
// nothing for a code that maps to none. A code starting with "B" is its own.
struct BindingCode {
  std::string code;
  bool from_warning = false;
};
std::optional<BindingCode> binding_code(std::string_view code);

}  // namespace vantrel::validation
