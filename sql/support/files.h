// Reading a whole file that a caller named. Only a regular file is read: a
// FIFO, socket or device is refused without blocking on it, and the size is
// capped before and while reading, so no path can freeze the caller or
// exhaust memory.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "sql/support/result.h"

namespace vantrel {

enum class FileFault : std::uint8_t {
  System,       // the operating system's failure, with its error number
  EmbeddedNul,  // a NUL in the path, which the system would cut the path at
  NotRegular,   // a FIFO, socket or device
  TooLarge,     // more bytes than the caller allows
  LinkOutside,  // a link that leads outside the confining directory
};

struct FileError {
  FileFault fault = FileFault::System;
  int os_error = 0;         // System only
  std::uint64_t limit = 0;  // TooLarge only
};

// "No such file or directory (os error 2)", "embedded null byte", "not a
// regular file", "the file is larger than the limit of {} bytes", "the file
// is a link leading outside the project directory".
std::string file_error_text(const FileError& e);

// The text Python's own functions give for a NUL in a path.
inline constexpr std::string_view kEmbeddedNullByte = "embedded null byte";

struct FileReadOptions {
  std::uint64_t max_bytes = std::numeric_limits<std::uint64_t>::max();
  // When set, a path that is a link must resolve to a file inside this
  // directory (an empty text is the current directory).
  const std::string_view* confine_to = nullptr;
};

// The bytes of the regular file at `path` (links followed), or the failure.
Result<std::string, FileError> read_regular_file(const std::string& path, const FileReadOptions& options = {});

}  // namespace vantrel
