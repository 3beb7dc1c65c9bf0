// Reading a whole file that a caller named. Only a regular file is read: a
// FIFO, socket or device is refused without blocking on it, and the size is
// capped before and while reading, so no path can freeze the caller or
// exhaust memory.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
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
  Changed,      // the file's size changed while it was read in chunks
};

struct FileError {
  FileFault fault = FileFault::System;
  int os_error = 0;         // System only
  std::uint64_t limit = 0;  // TooLarge only
};

// "No such file or directory (os error 2)", "embedded null byte", "not a
// regular file", "the file is larger than the limit of {} bytes", "the file
// is a link leading outside the project directory", "the file changed while
// it was read".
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

// The same file handed over in chunks of at most 64 KiB, so that no more than
// one piece is held at a time: first its size, then its bytes. A file that
// grows or shrinks meanwhile fails with Changed. `stop` (when given) is asked
// before each piece and ends the reading with the failure it answers.
struct FileChunks {
  std::function<void(std::uint64_t size)> size;
  std::function<void(std::string_view bytes)> bytes;
  std::function<std::optional<FileError>()> stop;
};
Status<FileError> read_regular_file_in_chunks(const std::string& path, const FileReadOptions& options,
                                              const FileChunks& chunks);

}  // namespace vantrel
