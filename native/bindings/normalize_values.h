// The requests of the analysis normalization read from Python, and its batch
// answer written back. Readers return std::nullopt with a Python error set.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "native/bindings/python.h"
#include "native/services/normalize/analysis_sql.h"

namespace vantrel::py {

// An object with the attributes sql, dialect, stubs and placeholders, read
// in that order; a wrong value fails as "failed to extract field
// NormalizationInput.{attribute}".
std::optional<normalize::NormalizationInput> normalization_input_from_python(PyObject* obj);
// A sequence of (sql, placeholders) 2-tuples.
std::optional<std::vector<normalize::AnalysisRequest>> analysis_requests_from_python(PyObject* obj);
// A list of str.
PyObject* texts_to_python(const std::vector<std::string>& texts);

}  // namespace vantrel::py
