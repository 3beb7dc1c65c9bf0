// Module initialisation: the one exported symbol, PyInit__native.
#include <atomic>
#include <cstdint>
#include <string>

#include "native/bindings/call.h"
#include "native/bindings/convert.h"
#include "native/bindings/generated/module_docs.h"
#include "native/bindings/gil.h"
#include "native/bindings/module_functions.h"
#include "native/bindings/python.h"
#include "sql/support/internal_failure.h"

namespace vantrel::py {
namespace {

// The null slots field makes this a single-phase module built by PyModule_Create. The method table
// is null too, because init_native_module adds the functions one by one.
PyModuleDef g_module_def = {
    PyModuleDef_HEAD_INIT,
    "_native",
    docs::kModule,
    0,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

// Holds -1 until the first import stores the ID of its interpreter.
std::atomic<std::int64_t> g_interpreter_id{-1};
// Owns one reference to the finished module, which later imports hand out again.
PyObject* g_module = nullptr;

// Takes over the reference to value, on failure as well. A null value returns false with the error
// of the call that made it, so callers can pass a fresh result without checking it.
bool add_attribute(PyObject* module, const char* name, PyObject* value) {
  Ref owned(value);
  if (!owned) return false;
  Ref all(PyObject_GetAttrString(module, "__all__"));
  if (!all) {
    // Only a missing `__all__` is replaced by a new list; another lookup error is passed on.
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

// The function is registered under the `__name__` read back from the new object, not under the
// name in the attribute row. PyCFunction_NewEx keeps the pointer to def, so the record must
// outlive the function.
bool add_function(PyObject* module, PyMethodDef* def) {
  Ref module_name(PyModule_GetNameObject(module));
  if (!module_name) return false;
  Ref fn(PyCFunction_NewEx(def, module, module_name.get()));
  if (!fn) return false;
  Ref name(PyObject_GetAttrString(fn.get(), "__name__"));
  if (!name) return false;
  auto text = text_from_python(name.get());
  if (!text) return false;
  std::string key(*text);
  return add_attribute(module, key.c_str(), fn.release());
}

bool add_module_attribute(PyObject* module, const ModuleAttribute& a) {
  switch (a.kind) {
    case AttributeKind::Function:
      return add_function(module, a.method);
    case AttributeKind::Exception:
    case AttributeKind::Class: {
      PyObject* type = a.type();
      // add_attribute releases one reference, and type() only lends its own, so one is added
      // first.
      Py_INCREF(type);
      return add_attribute(module, a.name, type);
    }
    case AttributeKind::Constant:
      return add_attribute(module, a.name, PyLong_FromLong(a.value));
  }
  internal_failure("unknown module attribute kind");
}

bool init_native_module(PyObject* module) {
  std::size_t count = 0;
  const ModuleAttribute* attributes = module_attributes(&count);
  for (std::size_t i = 0; i < count; ++i)
    if (!add_module_attribute(module, attributes[i])) return false;
  return true;
}

PyObject* init_entry() {
  GilCount count;
  PyInterpreterState* interp = PyInterpreterState_Get();
  std::int64_t id = PyInterpreterState_GetID(interp);
  // An ID of -1 counts as a failure only when an error is set as well.
  if (id == -1 && PyErr_Occurred()) return nullptr;
  std::int64_t expected = -1;
  // The first import finds -1 and stores its ID, say 0. A repeat from interpreter 0 fails the
  // exchange, which loads 0 into expected, and passes because the two are equal. Interpreter 1
  // also gets 0 in expected, differs and is refused.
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
  // The module is cached only once all its attributes are in place. After a failure g_module stays
  // null, the Ref drops the half-filled module, and the next import starts again.
  g_module = module.get();
  Py_INCREF(g_module);
  return module.release();
}

}  // namespace
}  // namespace vantrel::py

// The interpreter calls this through a C interface, so no C++ exception may leave it; both
// handlers turn one into a Python error.
extern "C" __attribute__((visibility("default"))) PyObject* PyInit__native() {
  try {
    return vantrel::py::init_entry();
  } catch (const std::exception& e) {
    return vantrel::py::raise_internal_failure(e.what());
  } catch (...) {
    return vantrel::py::raise_internal_failure(nullptr);
  }
}
