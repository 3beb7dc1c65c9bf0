/*
 * Supplies the generic halves of the conversions, where the caller passes the function that
 * handles one element or value. Reading a sequence first reserves room for the announced length
 * and then fills it from an iterator, so the two steps share one limit. Reading an attribute wraps
 * a failed conversion in an error that names the field. Going to Python, a list is made at full
 * size and filled slot by slot.
 */
#pragma once
// Template bodies of convert.h.

#include <new>

#include "sql/support/internal_failure.h"

namespace vantrel::py {

template <class T, class F>
std::optional<std::vector<T>> list_from_python(PyObject* obj, F&& item) {
  if (PyUnicode_Check(obj)) {
    PyErr_SetString(PyExc_TypeError, "a 'str' is not extracted as a list");
    return std::nullopt;
  }
  if (!PySequence_Check(obj)) {
    set_conversion_error(obj, kKindSequence);
    return std::nullopt;
  }
  // The length is asked once, as list(obj) asks it, and its error is the
  // conversion's error. It also bounds the items taken: a sequence whose
  // items never end is refused, not read until memory runs out.
  Py_ssize_t len = PySequence_Size(obj);
  if (len < 0) return std::nullopt;
  std::vector<T> out;
  if (!reserve_sequence_items(out, static_cast<std::size_t>(len))) return std::nullopt;
  Ref it(PyObject_GetIter(obj));
  if (!it) return std::nullopt;
  while (true) {
    // The element is released at the end of each round, so `item` must return something that
    // copies the data or holds its own reference.
    Ref next(PyIter_Next(it.get()));
    if (!next) {
      // PyIter_Next returns null both at the end and on an error; the pending exception tells
      // which.
      if (PyErr_Occurred()) return std::nullopt;
      break;
    }
    // Checked before converting: with an announced length of 2, a third element raises the error.
    // A sequence that ends early is accepted with what it gave.
    if (out.size() == static_cast<std::size_t>(len)) {
      set_sequence_overrun_error();
      return std::nullopt;
    }
    std::optional<T> v = item(next.get());
    if (!v) return std::nullopt;
    out.push_back(std::move(*v));  // within the reserved room: never allocates
  }
  return out;
}

template <class T>
bool reserve_sequence_items(std::vector<T>& out, std::size_t len) {
  // Beyond this size reserve throws std::length_error, which the handler below does not catch.
  if (len > out.max_size()) {
    PyErr_NoMemory();
    return false;
  }
  try {
    out.reserve(len);
  } catch (const std::bad_alloc&) {
    PyErr_NoMemory();
    return false;
  }
  return true;
}

template <class T, class F>
std::optional<T> record_field(PyObject* obj, const char* record, const char* field, F&& convert) {
  Ref value(PyObject_GetAttrString(obj, field));
  if (!value) return std::nullopt;
  std::optional<T> v = convert(value.get());
  if (v) return v;
  PyObject *type = nullptr, *exc = nullptr, *tb = nullptr;
  // Takes the pending error away so that the Python calls below start without one. Normalizing
  // then makes it an exception instance, which a cause has to be.
  PyErr_Fetch(&type, &exc, &tb);
  PyErr_NormalizeException(&type, &exc, &tb);
  Ref t(type), e(exc), b(tb);
  std::string msg = std::string("failed to extract field ") + record + "." + field;
  Ref text(PyUnicode_FromStringAndSize(msg.data(), static_cast<Py_ssize_t>(msg.size())));
  if (!text) return std::nullopt;
  Ref outer(PyObject_CallFunctionObjArgs(PyExc_TypeError, text.get(), nullptr));
  if (!outer) return std::nullopt;
  if (e) {
    if (b) PyException_SetTraceback(e.get(), b.get());
    // PyException_SetCause takes over the reference, hence release() and not get().
    PyException_SetCause(outer.get(), e.release());
  }
  PyErr_SetObject(PyExc_TypeError, outer.get());
  return std::nullopt;
}

template <class T>
PyObject* to_python(const std::optional<T>& v) {
  if (!v) return none();
  return to_python(*v);
}

template <class T, class F>
PyObject* list_to_python(const std::vector<T>& items, F&& item) {
  Ref list(PyList_New(static_cast<Py_ssize_t>(items.size())));
  if (!list) return nullptr;
  Py_ssize_t i = 0;
  for (const T& v : items) {
    PyObject* o = item(v);
    // The unfilled slots are still null, which a list being destroyed allows; Ref drops it with
    // the items set so far.
    if (o == nullptr) return nullptr;
    if (i >= static_cast<Py_ssize_t>(items.size())) internal_failure("list longer than announced");
    PyList_SetItem(list.get(), i++, o);  // steals
  }
  if (i != static_cast<Py_ssize_t>(items.size())) internal_failure("list shorter than announced");
  return list.release();
}

}  // namespace vantrel::py
