/*
 * Reads a file into a string through POSIX calls, returning errno on failure.
 */
#include "native/services/rules/files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace vantrel::rules {

Result<std::string, int> read_whole_file(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return make_err(errno);
  std::string text;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      // A signal that arrived before any data was read is no failure; the read is repeated.
      if (errno == EINTR) continue;
      // Saved first, because close may overwrite errno.
      int err = errno;
      ::close(fd);
      return make_err(err);
    }
    if (n == 0) break;
    text.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return text;
}

}  // namespace vantrel::rules
