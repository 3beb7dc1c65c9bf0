// Reading a whole file for the rules services.
#pragma once

#include <string>

#include "sql/support/result.h"

namespace vantrel::rules {

// The bytes of a file, or the failure's errno.
Result<std::string, int> read_whole_file(const std::string& path);

}  // namespace vantrel::rules
