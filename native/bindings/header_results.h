// The answers of the header services as Python objects: each returns a new
// reference, or nullptr with a Python error set.
#pragma once

#include <optional>
#include <vector>

#include "native/bindings/python.h"
#include "native/services/headers/header_batch.h"
#include "native/services/headers/header_tokens.h"
#include "native/services/headers/project_vars.h"
#include "native/services/headers/static_references.h"

namespace vantrel::py {

// One (value, spans, None) or (None, None, error) 3-tuple per header.
PyObject* header_items_to_python(const std::vector<headers::HeaderBatchItem>& items);
// (kind, text, position) 3-tuples.
PyObject* header_tokens_to_python(const std::vector<headers::HeaderToken>& tokens);
// (status, text or None) 2-tuples.
PyObject* substitutions_to_python(const std::vector<headers::SubstitutionResult>& results);
// None, or (kind, first, second or None, fourth or None) 4-tuples.
PyObject* static_references_to_python(const std::optional<std::vector<headers::StaticReference>>& references);

}  // namespace vantrel::py
