// The module functions over model headers, project variables and static
// references.
#pragma once

#include "native/bindings/call.h"

namespace vantrel::py {

// headers: sequence of str. Lock released while the batch runs.
Outcome parse_model_headers_wrapper(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames);
// header: str. Lock kept.
Outcome tokenize_model_header_wrapper(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames);
// sqls: sequence of str; variables: sequence of (str, str). Lock kept.
Outcome substitute_static_project_vars_wrapper(PyObject* self, PyObject* const* args, Py_ssize_t nargs,
                                               PyObject* kwnames);
// sql: str. Lock kept.
Outcome extract_static_sql_references_wrapper(PyObject* self, PyObject* const* args, Py_ssize_t nargs,
                                              PyObject* kwnames);

}  // namespace vantrel::py
