// Model-header values as Python objects.
#pragma once

#include <vector>

#include "native/bindings/python.h"
#include "native/services/headers/header_values.h"

namespace vantrel::py {

// None, bool, ("word", str), str, list, dict, ("set", list), ("tuple", list),
// ("constant", dict), ("inline_sql", str), ("sql", (name, dict)),
// ("python", (name, dict)). A new reference, or nullptr with an error set.
PyObject* project_value_to_python(const headers::HeaderValue& value);
// The entries of a mapping as a dict, in entry order.
PyObject* header_entries_to_python(const std::vector<headers::HeaderEntry>& entries);

}  // namespace vantrel::py
