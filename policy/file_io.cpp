/*
 * Loops over the write system call until the whole view is written or a real error stops it.
 */
#include "policy/file_io.h"

#include <unistd.h>

#include <cerrno>

namespace vantrel::policy {

int write_fully(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // A short write leaves the rest for the next pass.
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

}  // namespace vantrel::policy
