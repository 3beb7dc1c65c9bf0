// Entries of the module functions over the project's rules configuration:
// load_config_json, which keeps the interpreter lock.
#pragma once

#include "native/bindings/python.h"

namespace vantrel::py {

PyObject* load_config_json_entry(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) noexcept;

}  // namespace vantrel::py
