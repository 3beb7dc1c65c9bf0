// Module initialisation: the one exported symbol, PyInit__native.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <vector>

#include "native/bindings/call.h"
#include "native/bindings/convert.h"
#include "native/bindings/gil.h"
#include "native/bindings/module_functions.h"
#include "native/bindings/python.h"
#include "sql/support/internal_failure.h"

namespace vantrel::py {
namespace {

constexpr long kApiVersion = 1;

PyModuleDef g_module_def = {
    PyModuleDef_HEAD_INIT,
    "_native",
    "",  // the module's docstring is the empty string
    0,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

std::atomic<std::int64_t> g_interpreter_id{-1};
PyObject* g_module = nullptr;

bool add_attribute(PyObject* module, const char* name, PyObject* value) {
  Ref owned(value);
  if (!owned) return false;
  Ref all(PyObject_GetAttrString(module, "__all__"));
  if (!all) {
    if (!PyErr_ExceptionMatches(PyExc_AttributeError)) return false;
    PyErr_Clear();
    all = Ref(PyList_New(0));
    if (!all || PyObject_SetAttrString(module, "__all__", all.get()) < 0) return false;
  } else if (!PyList_Check(all.get())) {
    set_conversion_error(all.get(), "list");
    return false;
  }
  Ref text(PyUnicode_FromString(name));
  if (!text) return false;
  if (PyList_Append(all.get(), text.get()) < 0) internal_failure("could not append __name__ to __all__");
  return PyObject_SetAttrString(module, name, owned.get()) == 0;
}

bool add_function(PyObject* module, const ModuleFunction& f) {
  // The record must outlive the function object: it lives in a static table.
  static std::vector<PyMethodDef>* defs = new std::vector<PyMethodDef>();
  defs->reserve(64);
  if (defs->size() >= 64) internal_failure("too many module functions");
  defs->push_back(PyMethodDef{f.name, f.entry, f.flags, f.doc});
  Ref module_name(PyModule_GetNameObject(module));
  if (!module_name) return false;
  Ref fn(PyCFunction_NewEx(&defs->back(), module, module_name.get()));
  if (!fn) return false;
  Ref name(PyObject_GetAttrString(fn.get(), "__name__"));
  if (!name) return false;
  auto text = text_from_python(name.get());
  if (!text) return false;
  std::string key(*text);
  return add_attribute(module, key.c_str(), fn.release());
}

bool add_functions(PyObject* module, Placement placement) {
  std::size_t count = 0;
  const RegisteredFunction* all = registered_functions(&count);
  std::vector<const RegisteredFunction*> rows;
  for (std::size_t i = 0; i < count; ++i)
    if (all[i].placement == placement) rows.push_back(&all[i]);
  std::sort(rows.begin(), rows.end(), [](auto* a, auto* b) { return a->order < b->order; });
  for (const RegisteredFunction* r : rows)
    if (!add_function(module, r->def)) return false;
  return true;
}

bool init_native_module(PyObject* module) {
  if (!add_functions(module, Placement::BeforeClasses)) return false;
  PyObject* error_type = native_compiler_error_type();
  Py_INCREF(error_type);
  if (!add_attribute(module, "NativeCompilerError", error_type)) return false;
  // ProjectCatalog and BindingPositions are added here once they exist.
  if (!add_functions(module, Placement::AfterClasses)) return false;
  return add_attribute(module, "API_VERSION", PyLong_FromLong(kApiVersion));
}

PyObject* init_entry() {
  GilCount count;
  PyInterpreterState* interp = PyInterpreterState_Get();
  std::int64_t id = PyInterpreterState_GetID(interp);
  if (id == -1 && PyErr_Occurred()) return nullptr;
  std::int64_t expected = -1;
  if (!g_interpreter_id.compare_exchange_strong(expected, id) && expected != id) {
    PyErr_SetString(PyExc_ImportError,
                    "vantrel._native can be imported by one interpreter of a process only");
    return nullptr;
  }
  if (g_module != nullptr) {
    Py_INCREF(g_module);
    return g_module;
  }
  Ref module(PyModule_Create(&g_module_def));
  if (!module) return nullptr;
  if (!init_native_module(module.get())) return nullptr;
  g_module = module.get();
  Py_INCREF(g_module);
  return module.release();
}

}  // namespace
}  // namespace vantrel::py

extern "C" __attribute__((visibility("default"))) PyObject* PyInit__native() {
  try {
    return vantrel::py::init_entry();
  } catch (const std::exception& e) {
    return vantrel::py::raise_internal_failure(e.what());
  } catch (...) {
    return vantrel::py::raise_internal_failure(nullptr);
  }
}
