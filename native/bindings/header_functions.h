// Entries of the module functions over model headers, project variables and static
// references.
#pragma once

#include "native/bindings/python.h"

namespace vantrel::py {

// headers: sequence of str. Lock released while the batch runs.
PyObject* parse_model_headers_entry(PyObject* self, PyObject* const* args, Py_ssize_t nargs,
                                    PyObject* kwnames) noexcept;
// header: str. Lock kept.
PyObject* tokenize_model_header_entry(PyObject* self, PyObject* const* args, Py_ssize_t nargs,
                                      PyObject* kwnames) noexcept;
// sqls: sequence of str; variables: sequence of (str, str). Lock kept.
PyObject* substitute_static_project_vars_entry(PyObject* self, PyObject* const* args, Py_ssize_t nargs,
                                               PyObject* kwnames) noexcept;
// sql: str. Lock kept.
PyObject* extract_static_sql_references_entry(PyObject* self, PyObject* const* args, Py_ssize_t nargs,
                                              PyObject* kwnames) noexcept;

}  // namespace vantrel::py
