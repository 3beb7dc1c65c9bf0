/*
 * Converts validation findings from Python 7-tuples and back. Incoming rows are read field by
 * field, and the first field that fails gives up the row; outgoing rows are built in the same
 * field order, so both directions must change together.
 */
#include "native/bindings/validation_values.h"

#include "native/bindings/convert.h"

namespace vantrel::py {

using varilex::validation::DiagnosticSeverity;
using varilex::validation::ValidationDiagnostic;

namespace {

std::optional<ValidationDiagnostic> diagnostic_row_from_python(PyObject* obj) {
  PyObject* items[7];
  if (!tuple_items(obj, 7, items)) return std::nullopt;
  ValidationDiagnostic d;
  auto code = owned_text_from_python(items[0]);
  if (!code) return std::nullopt;
  auto message = owned_text_from_python(items[1]);
  if (!message) return std::nullopt;
  // Tuple items 2 to 5 fill these in order: i = 1 reads items[3] into d.column.
  std::optional<std::uint64_t>* positions[] = {&d.line, &d.column, &d.start, &d.end};
  for (int i = 0; i < 4; ++i) {
    auto v = optional_u64_from_python(items[2 + i]);
    if (!v) return std::nullopt;
    *positions[i] = *v;
  }
  // Only compared below, never stored, so it needs no owned copy as code and message do.
  auto severity = text_from_python(items[6]);
  if (!severity) return std::nullopt;
  d.code = std::move(*code);
  d.message = std::move(*message);
  d.severity = *severity == "error" ? DiagnosticSeverity::Error : DiagnosticSeverity::Warning;
  return d;
}

}  // namespace

std::optional<std::vector<ValidationDiagnostic>> diagnostic_rows_from_python(PyObject* obj) {
  return list_from_python<ValidationDiagnostic>(obj, diagnostic_row_from_python);
}

std::string_view severity_text(DiagnosticSeverity severity) {
  // The fallback is the reverse of the reader's: a value other than Warning gives "error", while
  // unknown text is read as a warning.
  return severity == DiagnosticSeverity::Warning ? "warning" : "error";
}

PyObject* diagnostic_row_to_python(const ValidationDiagnostic& d) {
  return tuple_steal({to_python(d.code), to_python(d.message), to_python(d.line), to_python(d.column),
                      to_python(d.start), to_python(d.end), to_python(severity_text(d.severity))});
}

PyObject* diagnostic_rows_to_python(const std::vector<ValidationDiagnostic>& rows) {
  return list_to_python(rows, diagnostic_row_to_python);
}

}  // namespace vantrel::py
