// Validation findings between Python and the service: the 7-tuples
// (code, message, line, column, start, end, severity) of binding_diagnostics
// and ProjectCatalog.binding_results. Readers return std::nullopt with a
// Python error set.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "native/bindings/python.h"
#include "sql/validation/diagnostics.h"

namespace vantrel::py {

// A sequence of 7-tuples; a severity other than exactly "error" is a warning.
std::optional<std::vector<varilex::validation::ValidationDiagnostic>> diagnostic_rows_from_python(PyObject* obj);

// "warning" or "error".
std::string_view severity_text(varilex::validation::DiagnosticSeverity severity);

PyObject* diagnostic_row_to_python(const varilex::validation::ValidationDiagnostic& d);
// A list of 7-tuples, None for absent positions.
PyObject* diagnostic_rows_to_python(const std::vector<varilex::validation::ValidationDiagnostic>& rows);

}  // namespace vantrel::py
