#include "native/bindings/rules_functions.h"

#include "native/bindings/call.h"
#include "native/services/rules/rules_config.h"

namespace vantrel::py {

namespace {

const FunctionDescription kLoadConfigJson{"load_config_json", {"project_dir"}};

// The file is read and parsed with the lock released, as Python's own file
// reading does: a slow file system stalls this call, not every thread.
Outcome load_config_json_wrapper(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return text_call(kLoadConfigJson, args, nargs, kwnames,
                   [](const std::string_view* t) { return rules::load_config_json_impl(t[0]); });
}

}  // namespace

PyObject* load_config_json_entry(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) noexcept {
  return fastcall_entry<load_config_json_wrapper>(self, args, nargs, kwnames);
}

}  // namespace vantrel::py
