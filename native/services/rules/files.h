// The file services of the rules: reading a whole file, and replacing one
// through a temporary file of its own.
#pragma once

#include <string>
#include <string_view>

#include "sql/support/result.h"

namespace vantrel::rules {

// "{description} (os error {n})"
std::string os_error_text(int err);

// The bytes of a file, or the failure's errno.
Result<std::string, int> read_whole_file(const std::string& path);

// Where replacing a file failed, with the system's text.
struct FileReplaceError {
  enum class Step { CreateFolder, Write, Publish } step;
  std::string message;
};

// Creates the file's folder with its ancestors, writes `text` to a temporary
// file created exclusively beside the target (its name unique to this write:
// process, a per-process counter and the clock), and renames it over the
// target. The temporary file is removed when a step fails.
Result<Unit, FileReplaceError> replace_file(const std::string& path, std::string_view text);

}  // namespace vantrel::rules
