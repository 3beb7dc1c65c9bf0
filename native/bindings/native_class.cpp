/*
 * Implements the borrow flag on one atomic counter and builds heap types from a slot list. Neither
 * kind of borrow waits: a conflict sets RuntimeError and returns false.
 */
#include "native/bindings/native_class.h"

#include <string>

#include "sql/support/internal_failure.h"

namespace vantrel::py {

bool BorrowFlag::take_shared() {
  long v = count_.load(std::memory_order_acquire);
  do {
    if (v < 0) {
      PyErr_SetString(PyExc_RuntimeError, "Already mutably borrowed");
      // A failed exchange reloads v, so the sign is tested again before each retry. With two
      // readers v goes from 2 to 3; if an exclusive borrow came first, v reads -1 and the call
      // fails.
      return false;
    }
  } while (!count_.compare_exchange_weak(v, v + 1, std::memory_order_acq_rel));
  return true;
}

bool BorrowFlag::take_exclusive() {
  long expected = 0;
  if (count_.compare_exchange_strong(expected, -1, std::memory_order_acq_rel)) return true;
  PyErr_SetString(PyExc_RuntimeError, "Already borrowed");
  return false;
}

// The type keeps the pointer to methods, so that array must live as long as the type. Without
// Py_TPFLAGS_BASETYPE, Python code cannot subclass it.
PyObject* build_native_class(const char* qualified_name, int basic_size, newfunc make, destructor release,
                             PyMethodDef* methods, const char* doc) {
  PyType_Slot slots[] = {
      {Py_tp_new, reinterpret_cast<void*>(make)},
      {Py_tp_dealloc, reinterpret_cast<void*>(release)},
      {Py_tp_methods, methods},
      {Py_tp_doc, const_cast<char*>(doc)},
      {0, nullptr},
  };
  PyType_Spec spec{qualified_name, basic_size, 0, Py_TPFLAGS_DEFAULT, slots};
  PyObject* type = PyType_FromSpec(&spec);
  if (type == nullptr) internal_failure(std::string("the type ") + qualified_name + " could not be built");
  return type;
}

}  // namespace vantrel::py
