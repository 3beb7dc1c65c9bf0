// What the module's classes share: an instance holding one native state and
// a borrow flag, its deallocation, its constructor entry and the building of
// the type object. The borrow flag lets the state be read from threads that
// run without the interpreter lock: any number of shared borrows, or one
// exclusive borrow; a conflicting borrow fails at once with RuntimeError.
#pragma once

#include <atomic>
#include <memory>
#include <new>

#include "native/bindings/call.h"
#include "native/bindings/gil.h"
#include "native/bindings/python.h"

namespace vantrel::py {

class BorrowFlag {
 public:
  // false with RuntimeError "Already mutably borrowed" while an exclusive
  // borrow is held.
  bool take_shared();
  // false with RuntimeError "Already borrowed" while any borrow is held.
  bool take_exclusive();
  void give_back_shared() { count_.fetch_sub(1, std::memory_order_release); }
  void give_back_exclusive() { count_.store(0, std::memory_order_release); }

 private:
  // -1: exclusive; otherwise the number of shared borrows.
  std::atomic<long> count_{0};
};

// A borrow held for a scope, given back on every way out.
class Borrow {
 public:
  enum class Kind { Shared, Exclusive };
  Borrow(BorrowFlag& flag, Kind kind) : flag_(&flag), kind_(kind) {
    held_ = kind == Kind::Shared ? flag.take_shared() : flag.take_exclusive();
  }
  Borrow(const Borrow&) = delete;
  Borrow& operator=(const Borrow&) = delete;
  ~Borrow() {
    if (!held_) return;
    if (kind_ == Kind::Shared)
      flag_->give_back_shared();
    else
      flag_->give_back_exclusive();
  }
  explicit operator bool() const { return held_; }

 private:
  BorrowFlag* flag_;
  Kind kind_;
  bool held_ = false;
};

// The layout of an instance: the object header and the state it owns (the
// state holds its own BorrowFlag `borrow`).
template <class State>
struct NativeInstance {
  PyObject_HEAD
  State* state;
};

// The state of `self` when it is an instance of `type`; otherwise null with
// the conversion's TypeError naming the class.
template <class State>
State* instance_state(PyObject* self, PyObject* type, const char* class_name) {
  if (!PyObject_TypeCheck(self, reinterpret_cast<PyTypeObject*>(type))) {
    set_conversion_error(self, class_name);
    return nullptr;
  }
  return reinterpret_cast<NativeInstance<State>*>(self)->state;
}

// A new instance of `type` owning `state`.
template <class State>
PyObject* new_native_instance(PyObject* type, std::unique_ptr<State> state) {
  PyObject* self = PyType_GenericAlloc(reinterpret_cast<PyTypeObject*>(type), 0);
  if (self == nullptr) return nullptr;
  reinterpret_cast<NativeInstance<State>*>(self)->state = state.release();
  return self;
}

// The deallocation slot: the state is dropped with the lock counted as held.
template <class State>
void native_instance_dealloc(PyObject* self) {
  GilCount count;
  delete reinterpret_cast<NativeInstance<State>*>(self)->state;
  PyTypeObject* type = Py_TYPE(self);
  auto free_slot = reinterpret_cast<freefunc>(PyType_GetSlot(type, Py_tp_free));
  free_slot(self);
  Py_DECREF(type);
}

using ConstructorWrapper = Outcome (*)(PyObject* args, PyObject* kwargs);

// The constructor slot around a wrapper, with the entry's guards.
template <ConstructorWrapper W>
PyObject* constructor_entry(PyTypeObject*, PyObject* args, PyObject* kwargs) noexcept {
  try {
    GilCount count;
    return finish_outcome(W(args, kwargs));
  } catch (const std::bad_alloc&) {
    return PyErr_NoMemory();
  } catch (const std::exception& e) {
    return raise_internal_failure(e.what());
  } catch (...) {
    return raise_internal_failure(nullptr);
  }
}

// A method record's function from a fast-call wrapper.
template <Wrapper W>
PyCFunction method_entry() {
  return reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&fastcall_entry<W>));
}

// The type object of a class of instances of NativeInstance<State>, named
// "vantrel._native.{name}", with its text signature as doc; an internal
// failure when the interpreter refuses it.
PyObject* build_native_class(const char* qualified_name, int basic_size, newfunc make, destructor release,
                             PyMethodDef* methods, const char* doc);

}  // namespace vantrel::py
