/*
 * Carries a service call from bound arguments to an Outcome. text_call binds and converts text
 * arguments, then hands a callable to run_call, which runs it with or without the interpreter lock
 * and the guard, and converts the answer to Python once the lock is held. Argument conversion has
 * to finish before run_call, since it uses Python objects.
 */
#pragma once
// Template bodies of call.h.

#include <array>
#include <optional>
#include <type_traits>

#include "native/bindings/convert.h"
#include "sql/support/internal_failure.h"
#include "sql/support/interruption.h"

namespace vantrel::py {

namespace call_detail {

// A service answers with a value or with Result<value, std::string>; the
// road handles both as the Result.
template <class T>
struct AsResult {
  using Value = T;
  static Result<T, std::string> wrap(T&& v) { return Result<T, std::string>(std::move(v)); }
};
template <class T>
struct AsResult<Result<T, std::string>> {
  using Value = T;
  static Result<T, std::string> wrap(Result<T, std::string>&& r) { return std::move(r); }
};

}  // namespace call_detail

template <class F>
auto argument(PyObject* obj, const char* param, F&& read) -> decltype(read(obj)) {
  auto v = read(obj);
  // The reader must leave its exception pending, because that is the one being rewritten.
  if (!v) prefix_argument_error(param);
  return v;
}

template <Lock L, Guard G, class Call, class ToPython>
Outcome run_call(Call&& call, ToPython&& to_py) {
  using Answer = call_detail::AsResult<std::remove_cvref_t<std::invoke_result_t<Call&>>>;
  using Value = typename Answer::Value;
  auto run = [&]() -> Result<Value, std::string> { return Answer::wrap(call()); };
  auto step = [&]() -> Result<Value, std::string> {
    if constexpr (G == Guard::On) {
      return guarded<Value>(run);
    } else {
      return run();
    }
  };
  // Declared outside the block below so that the answer outlives the released-lock section.
  std::optional<Result<Value, std::string>> r;
  if constexpr (L == Lock::Released) {
    std::optional<SignalProbe> signals;
    {
      // Declared first and so destroyed last: the interruption scope is gone before the lock is
      // taken back. signals lives outside the block because restore_kept runs after that.
      GilRelease release;
      if (SignalProbe::probes_this_thread()) signals.emplace(release);
      // On a thread that is not probed, both pointers are null.
      CallInterruption call(signals ? &SignalProbe::probe : nullptr, signals ? &*signals : nullptr);
      InterruptionScope scope(&call);
      r.emplace(step());
    }
    // A handler raised (Ctrl-C): that, not whatever the work answered.
    if (signals && signals->restore_kept()) return Outcome::python_error();
  } else {
    r.emplace(step());
  }
  if (!r->ok()) return Outcome::err(to_python_error(std::move(*r).error()));
  PyObject* object = to_py(r->value());
  return object != nullptr ? Outcome::ok(object) : Outcome::python_error();
}

template <class Impl>
Outcome text_call(const FunctionDescription& desc, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames,
                  Impl&& impl, bool release_lock) {
  std::array<PyObject*, 8> bound{};
  // bind_arguments cannot see the array's size, so a description with more than eight parameters
  // must be stopped before it writes.
  if (desc.params.size() > bound.size()) internal_failure("too many parameters");
  if (!bind_arguments(desc, args, nargs, kwnames, bound.data())) return Outcome::python_error();
  std::array<std::string_view, 8> texts{};
  std::size_t i = 0;
  for (const char* param : desc.params) {
    auto text = argument(bound[i], param, text_from_python);
    if (!text) return Outcome::python_error();
    texts[i++] = *text;
  }
  // impl gets the texts in parameter order but no count, so it must know how many its description
  // declares.
  auto call = [&] { return impl(texts.data()); };
  if (release_lock) return run_call<Lock::Released, Guard::On>(call, text_to_python);
  return run_call<Lock::Kept, Guard::On>(call, text_to_python);
}

}  // namespace vantrel::py
