// Writing to file descriptors for the policy package's files and pipes.
#pragma once

#include <string_view>

namespace vantrel::policy {

// Writes every byte, retrying interrupted and partial writes; gives 0 or the
// error number of the failing write.
int write_fully(int fd, std::string_view bytes);

}  // namespace vantrel::policy
