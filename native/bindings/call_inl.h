#pragma once
// Template bodies of call.h.

#include <array>
#include <optional>

#include "sql/support/internal_failure.h"

namespace vantrel::py {

template <class Impl>
Outcome text_call(const FunctionDescription& desc, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames,
                  Impl&& impl, bool release_lock) {
  std::array<PyObject*, 8> bound{};
  if (desc.params.size() > bound.size()) internal_failure("too many parameters");
  if (!bind_arguments(desc, args, nargs, kwnames, bound.data())) return Outcome::python_error();
  std::array<std::string_view, 8> texts{};
  std::size_t i = 0;
  for (const char* param : desc.params) {
    if (!str_view(bound[i], &texts[i])) {
      prefix_argument_error(param);
      return Outcome::python_error();
    }
    ++i;
  }
  std::optional<Result<std::string, std::string>> r;
  if (release_lock) {
    GilRelease release;
    r.emplace(guarded<std::string>([&] { return impl(texts.data()); }));
  } else {
    r.emplace(guarded<std::string>([&] { return impl(texts.data()); }));
  }
  return text_outcome(std::move(*r));
}

}  // namespace vantrel::py
