// The lint preparation request read from Python, and its answer as Python
// objects (a new reference, or nullptr with a Python error set).
#pragma once

#include <optional>
#include <string>

#include "native/bindings/python.h"
#include "native/services/lint/preparation.h"
#include "sql/support/result.h"

namespace vantrel::py {

// The four fields read by attribute, in order: expanded, before_expansion,
// prior_sites, dialect.
std::optional<lint::LintPreparationRequest> lint_preparation_request_from_python(PyObject* obj);

// None, or (sql, [(name, sql_start, sql_end, source_start, source_end,
// source_text), ...], [cte, ...]).
PyObject* lint_preparation_to_python(const std::optional<lint::LintPreparation>& prepared);

}  // namespace vantrel::py
