// Entries of the module functions over generated skill files:
// render_owned_skill and skill_freshness. Both keep the interpreter lock.
#pragma once

#include "native/bindings/python.h"

namespace vantrel::py {

PyObject* render_owned_skill_entry(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) noexcept;
PyObject* skill_freshness_entry(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) noexcept;

}  // namespace vantrel::py
