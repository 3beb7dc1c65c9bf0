// The road of a call: entry -> wrapper -> guard -> implementation.
// Failures of the work are values until here; this is where they become
// Python exceptions.
#pragma once

#include <cxxabi.h>

#include <initializer_list>
#include <new>
#include <string>
#include <string_view>
#include <utility>

#include "native/bindings/gil.h"
#include "native/bindings/python.h"
#include "sql/support/result.h"

namespace vantrel::py {

// The one message of a caught internal failure; an implementation message
// equal to it is raised as NativeCompilerError too.
inline constexpr std::string_view kPanicMessage = "NativeCompilerError: native SQL compilation panicked";
// The message of an implementation that ran out of memory: raised as
// MemoryError, as the interpreter does, never as a compilation panic.
inline constexpr std::string_view kOutOfMemoryMessage = "out of memory";

struct FunctionDescription {
  const char* name;
  std::initializer_list<const char*> params;
  const char* class_name = nullptr;  // set for class methods
  // The leading parameters that must be given; the rest have defaults and
  // stay null in the bound arguments when not given. -1: all of them.
  int required = -1;

  std::string display_name() const;
  std::size_t required_count() const { return required < 0 ? params.size() : static_cast<std::size_t>(required); }
};

// Matches fast-call arguments to the description; `out` receives one borrowed
// reference per parameter. On failure a TypeError is set and false returned.
bool bind_arguments(const FunctionDescription& desc, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames,
                    PyObject** out);
// The same for the interpreter's tuple-and-dict calling form (constructors).
bool bind_arguments_tuple(const FunctionDescription& desc, PyObject* args, PyObject* kwargs, PyObject** out);

// A pending Python exception, built only when raised.
class ExceptionState {
 public:
  enum class Kind { AlreadySet, ValueError, NativeCompilerError, MemoryError };
  static ExceptionState already_set() { return ExceptionState(Kind::AlreadySet, {}); }
  ExceptionState(Kind k, std::string msg) : kind_(k), message_(std::move(msg)) {}
  // Sets the interpreter's current exception.
  void raise() const;
  Kind kind() const { return kind_; }
  const std::string& message() const { return message_; }

 private:
  Kind kind_;
  std::string message_;
};

// The only mapping of an error message to an exception.
ExceptionState to_python_error(std::string message);

PyObject* native_compiler_error_type();

// Outcome of a wrapper: a result, an exception state, or an internal failure
// that escaped every guard (its text).
struct Outcome {
  enum class Tag { Ok, Error, Panic } tag;
  PyObject* value = nullptr;  // new reference when Ok
  ExceptionState error = ExceptionState::already_set();
  std::string panic;

  static Outcome ok(PyObject* v) { return Outcome{Tag::Ok, v, ExceptionState::already_set(), {}}; }
  static Outcome err(ExceptionState e) { return Outcome{Tag::Error, nullptr, std::move(e), {}}; }
  static Outcome python_error() { return err(ExceptionState::already_set()); }
};

// Runs an implementation and turns any internal failure into the panic
// message; running out of memory is no defect and keeps its own message.
template <class T, class F>
Result<T, std::string> guarded(F&& f) noexcept {
  try {
    return f();
  } catch (const std::bad_alloc&) {
    return make_err(std::string(kOutOfMemoryMessage));
  } catch (...) {
    return make_err(std::string(kPanicMessage));
  }
}

// Finishes an entry: raises an error outcome, converts an escaped failure.
PyObject* finish_outcome(Outcome&& outcome);
// Converts an internal failure caught at an entry into the binding layer's
// internal-failure exception; aborts if that conversion fails too.
PyObject* raise_internal_failure(const char* what) noexcept;

using Wrapper = Outcome (*)(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames);
using NoArgsWrapper = Outcome (*)(PyObject* self);

// The C-callable fast-call entry around a wrapper. Not noexcept, and the
// thread-ending unwind of pthread_exit (see GilRelease) is let through: every
// other exception stops here.
template <Wrapper W>
PyObject* fastcall_entry(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  try {
    GilCount count;
    return finish_outcome(W(self, args, nargs, kwnames));
  } catch (abi::__forced_unwind&) {
    throw;
  } catch (const std::bad_alloc&) {
    return PyErr_NoMemory();
  } catch (const std::exception& e) {
    return raise_internal_failure(e.what());
  } catch (...) {
    return raise_internal_failure(nullptr);
  }
}

// The C-callable entry of a function without parameters (METH_NOARGS: the
// interpreter passes null as the second argument).
template <NoArgsWrapper W>
PyObject* noargs_entry(PyObject* self, PyObject*) {
  try {
    GilCount count;
    return finish_outcome(W(self));
  } catch (abi::__forced_unwind&) {
    throw;
  } catch (const std::exception& e) {
    return raise_internal_failure(e.what());
  } catch (...) {
    return raise_internal_failure(nullptr);
  }
}

// Rewrites the pending TypeError of an argument conversion as
// "argument '{}': {}" with the original as cause. Other errors pass unchanged.
void prefix_argument_error(const char* param);

// Converts one bound argument with `read` (convert.h); a failed conversion
// gets the parameter's name.
template <class F>
auto argument(PyObject* obj, const char* param, F&& read) -> decltype(read(obj));

// Whether the service runs without the interpreter lock, and under the guard.
enum class Lock { Released, Kept };
enum class Guard { On, Off };

// Runs a service call made of converted arguments and turns its answer into
// the outcome: a value or Result<value, std::string> from `call`, the value
// made a Python object by `to_py` once the lock is held again. Without the
// guard an internal failure leaves through the entry (the binding layer's
// internal-failure exception).
template <Lock L, Guard G, class Call, class ToPython>
Outcome run_call(Call&& call, ToPython&& to_py);

// The plain road: one or more text arguments, text result, lock released.
template <class Impl>
Outcome text_call(const FunctionDescription& desc, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames,
                  Impl&& impl, bool release_lock = true);

}  // namespace vantrel::py

#include "native/bindings/call_inl.h"
