// Internal failures: a violated assumption of the code, never an answer to
// user input. They are the only C++ exceptions of the project; the guard of
// the module boundary turns them into NativeCompilerError.
#pragma once

#include <stdexcept>
#include <string>

namespace vantrel {

class InternalFailure : public std::runtime_error {
 public:
  explicit InternalFailure(const std::string& what) : std::runtime_error(what) {}
};

[[noreturn]] inline void internal_failure(const std::string& what) { throw InternalFailure(what); }

}  // namespace vantrel

#define VANTREL_CHECK(cond, msg)                    \
  do {                                              \
    if (!(cond)) ::vantrel::internal_failure(msg);  \
  } while (0)
