// The operating system's text of an error number, in the one form every
// message of the services uses: "No such file or directory (os error 2)".
#pragma once

#include <string>

namespace vantrel {

std::string os_error_text(int err);

}  // namespace vantrel
