/*
 * Binds Python call arguments to a FunctionDescription and turns the failures of a call into
 * Python exceptions. Both binding functions fill one slot per parameter, positional arguments
 * first and keywords second, and then look for required slots still null. On the way out,
 * to_python_error picks an exception kind from the message text, and finish_outcome either hands
 * back the result or raises what the Outcome carries. The Python C API calls here need the
 * interpreter lock.
 */
#include "native/bindings/call.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "native/bindings/convert.h"
#include "native/bindings/generated/module_docs.h"
#include "sql/support/internal_failure.h"

namespace vantrel::py {

// A method gives "BindingPositions.position()"; a constructor, described without class_name, gives
// "BindingPositions()".
std::string FunctionDescription::display_name() const {
  std::string out;
  if (class_name != nullptr) {
    out += class_name;
    out += '.';
  }
  out += name;
  out += "()";
  return out;
}

namespace {

bool fail_binding(const std::string& msg) {
  PyErr_SetString(PyExc_TypeError, msg.c_str());
  return false;
}

// Stores the value in the slot of the parameter with the same name. A slot already filled, by
// position or by an earlier keyword, is a duplicate.
bool bind_keyword(const FunctionDescription& desc, PyObject* key, PyObject* value, PyObject** out) {
  std::string_view name;
  Py_ssize_t len = 0;
  const char* utf8 = PyUnicode_Check(key) ? PyUnicode_AsUTF8AndSize(key, &len) : nullptr;
  if (utf8 == nullptr) {
    // A string that has no UTF-8 form, such as one with a lone surrogate, leaves an encoding error
    // pending; it is dropped in favour of the TypeError below.
    PyErr_Clear();
    return fail_binding(desc.display_name() + " keywords must be strings");
  }
  name = std::string_view(utf8, static_cast<std::size_t>(len));
  std::size_t i = 0;
  for (const char* param : desc.params) {
    if (name == param) {
      if (out[i] != nullptr)
        return fail_binding(desc.display_name() + " got multiple values for argument '" + std::string(name) + "'");
      out[i] = value;
      return true;
    }
    ++i;
  }
  return fail_binding(desc.display_name() + " got an unexpected keyword argument '" + std::string(name) + "'");
}

bool check_positional_count(const FunctionDescription& desc, Py_ssize_t nargs) {
  auto n = static_cast<Py_ssize_t>(desc.params.size());
  if (nargs <= n) return true;
  // With four parameters and five arguments this reads "takes 4 positional arguments but 5 were
  // given".
  return fail_binding(desc.display_name() + " takes " + std::to_string(n) + " positional arguments but " +
                      std::to_string(nargs) + (nargs == 1 ? " was" : " were") + " given");
}

bool check_missing(const FunctionDescription& desc, PyObject** out) {
  std::vector<const char*> missing;
  std::size_t i = 0;
  for (const char* param : desc.params) {
    // Required parameters come first, so the scan can stop at the first optional one.
    if (i >= desc.required_count()) break;
    if (out[i] == nullptr) missing.push_back(param);
    ++i;
  }
  if (missing.empty()) return true;
  std::string msg = desc.display_name() + " missing " + std::to_string(missing.size()) + " required positional " +
                    (missing.size() == 1 ? "argument" : "arguments") + ": ";
  for (std::size_t k = 0; k < missing.size(); ++k) {
    // Two missing names read "'a' and 'b'"; three read "'a', 'b', and 'c'", with a comma before
    // the last "and".
    if (k > 0) msg += (k + 1 == missing.size()) ? (missing.size() > 2 ? ", and " : " and ") : ", ";
    msg += '\'';
    msg += missing[k];
    msg += '\'';
  }
  return fail_binding(msg);
}

}  // namespace

bool bind_arguments(const FunctionDescription& desc, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames,
                    PyObject** out) {
  // Null means "not given" to bind_keyword and check_missing, so the slots must be cleared before
  // anything is bound.
  for (std::size_t i = 0; i < desc.params.size(); ++i) out[i] = nullptr;
  // Must come before the copy: it keeps the loop from writing past the one slot per parameter in
  // out.
  if (!check_positional_count(desc, nargs)) return false;
  for (Py_ssize_t i = 0; i < nargs; ++i) out[i] = args[i];
  if (kwnames != nullptr) {
    Py_ssize_t nk = PyTuple_Size(kwnames);
    for (Py_ssize_t k = 0; k < nk; ++k) {
      // Keyword values follow the positional ones in the same array: with nargs 1 and two keywords
      // they are args[1] and args[2].
      if (!bind_keyword(desc, PyTuple_GetItem(kwnames, k), args[nargs + k], out)) return false;
    }
  }
  return check_missing(desc, out);
}

bool bind_arguments_tuple(const FunctionDescription& desc, PyObject* args, PyObject* kwargs, PyObject** out) {
  for (std::size_t i = 0; i < desc.params.size(); ++i) out[i] = nullptr;
  Py_ssize_t nargs = args != nullptr ? PyTuple_Size(args) : 0;
  if (!check_positional_count(desc, nargs)) return false;
  for (Py_ssize_t i = 0; i < nargs; ++i) out[i] = PyTuple_GetItem(args, i);
  if (kwargs != nullptr) {
    PyObject* key = nullptr;
    PyObject* value = nullptr;
    // The list is a new reference that ends with this block. The values stored in out stay valid
    // after that because kwargs still holds them.
    Ref items(PyDict_Items(kwargs));
    if (!items) return false;
    Py_ssize_t n = PyList_Size(items.get());
    for (Py_ssize_t k = 0; k < n; ++k) {
      PyObject* pair = PyList_GetItem(items.get(), k);
      key = PyTuple_GetItem(pair, 0);
      value = PyTuple_GetItem(pair, 1);
      if (!bind_keyword(desc, key, value, out)) return false;
    }
  }
  return check_missing(desc, out);
}

PyObject* native_compiler_error_type() {
  static std::once_flag once;
  static PyObject* type = nullptr;
  std::call_once(once, [] {
    type = PyErr_NewExceptionWithDoc("_native.NativeCompilerError", docs::kNativeCompilerError, PyExc_RuntimeError,
                                     nullptr);
  });
  // call_once does not run again after a failed creation, so type stays null and each later call
  // ends here too.
  if (type == nullptr) internal_failure("Failed to initialize new exception type.");
  return type;
}

namespace {
// The binding layer's internal-failure exception derives from BaseException
// so that ordinary `except Exception` handlers do not swallow a defect.
PyObject* internal_failure_type() {
  // Creation is tried again on the next call if it failed; the caller has to handle null.
  static PyObject* type = nullptr;
  if (type == nullptr)
    type = PyErr_NewExceptionWithDoc("_native.InternalFailure", nullptr, PyExc_BaseException, nullptr);
  return type;
}
}  // namespace

void ExceptionState::raise() const {
  switch (kind_) {
    case Kind::AlreadySet:
      // Returning null to the interpreter with no exception set is a protocol error, so one is
      // supplied here.
      if (!PyErr_Occurred()) PyErr_SetString(PyExc_SystemError, "error return without exception set");
      return;
    case Kind::MemoryError:
      PyErr_NoMemory();
      return;
    case Kind::ValueError:
    case Kind::NativeCompilerError: {
      PyObject* type = kind_ == Kind::ValueError ? PyExc_ValueError : native_compiler_error_type();
      Ref text(PyUnicode_FromStringAndSize(message_.data(), static_cast<Py_ssize_t>(message_.size())));
      // The failed string creation has already set its own exception, which then stands in for the
      // intended one.
      if (!text) return;
      PyErr_SetObject(type, text.get());
      return;
    }
  }
}

ExceptionState to_python_error(std::string message) {
  std::string text(message.data(), message.size());
  // Only an exact match selects a special kind: "out of memory" becomes MemoryError, while "out of
  // memory: parser" becomes ValueError.
  auto kind = text == kPanicMessage         ? ExceptionState::Kind::NativeCompilerError
              : text == kOutOfMemoryMessage ? ExceptionState::Kind::MemoryError
                                            : ExceptionState::Kind::ValueError;
  return ExceptionState(kind, std::move(text));
}

PyObject* raise_internal_failure(const char* what) noexcept {
  try {
    PyObject* type = internal_failure_type();
    // Thrown only to reach the handler below, which aborts; nothing can leave this noexcept
    // function.
    if (type == nullptr) throw InternalFailure("could not create the internal-failure exception");
    PyErr_SetString(type, what != nullptr ? what : "internal failure");
    return nullptr;
  } catch (...) {
    std::fputs("uncaught panic at ffi boundary\n", stderr);
    std::abort();
  }
}

PyObject* finish_outcome(Outcome&& outcome) {
  switch (outcome.tag) {
    case Outcome::Tag::Ok:
      return outcome.value;
    case Outcome::Tag::Error:
      outcome.error.raise();
      return nullptr;
    case Outcome::Tag::Panic:
      return raise_internal_failure(outcome.panic.c_str());
  }
  return nullptr;
}

void prefix_argument_error(const char* param) {
  // Subclasses of TypeError match too and are replaced by a plain TypeError, with the original
  // kept as cause.
  if (!PyErr_ExceptionMatches(PyExc_TypeError)) return;
  PyObject *type = nullptr, *value = nullptr, *tb = nullptr;
  PyErr_Fetch(&type, &value, &tb);
  // Fetching clears the pending exception and passes its references to us. Normalizing makes value
  // a real exception instance, which the traceback and cause calls below require.
  PyErr_NormalizeException(&type, &value, &tb);
  Ref t(type), v(value), b(tb);
  std::string inner;
  if (v) {
    Ref s(PyObject_Str(v.get()));
    Py_ssize_t len = 0;
    const char* utf8 = s ? PyUnicode_AsUTF8AndSize(s.get(), &len) : nullptr;
    if (utf8 != nullptr) inner.assign(utf8, static_cast<std::size_t>(len));
    // A failure of str() on the original is dropped, leaving the text after the parameter name
    // empty.
    PyErr_Clear();
  }
  std::string msg = std::string("argument '") + param + "': " + inner;
  Ref text(PyUnicode_FromStringAndSize(msg.data(), static_cast<Py_ssize_t>(msg.size())));
  if (!text) return;
  Ref exc(PyObject_CallFunctionObjArgs(PyExc_TypeError, text.get(), nullptr));
  if (!exc) return;
  if (v) {
    // Fetching split the traceback from the exception; it is put back so that the cause still
    // shows where it arose.
    if (b) PyException_SetTraceback(v.get(), b.get());
    PyException_SetCause(exc.get(), v.release());  // steals
  }
  PyErr_SetObject(PyExc_TypeError, exc.get());
}

}  // namespace vantrel::py
