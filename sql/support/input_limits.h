// The one size rule of what the module reads whole: a SQL text handed in and
// a file read from disk are refused, before any work on them, when they hold
// more than kMaxInputBytes. It is the complexity guard's default input limit;
// a caller that gives its own guard limits sets its own. A file that is only
// digested in chunks (a project file) is never held whole and has no limit.
#pragma once

#include <cstdint>

namespace vantrel {

inline constexpr std::uint64_t kMaxInputBytes = std::uint64_t{16} << 20;  // 16 MiB

}  // namespace vantrel
