#include "native/services/rules/files.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <system_error>

namespace vantrel::rules {

std::string os_error_text(int err) {
  return std::generic_category().message(err) + " (os error " + std::to_string(err) + ")";
}

Result<std::string, int> read_whole_file(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return make_err(errno);
  std::string text;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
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

namespace {

Result<Unit, FileReplaceError> failed(FileReplaceError::Step step, int err) {
  return make_err(FileReplaceError{step, os_error_text(err)});
}

bool write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

std::atomic<std::uint64_t> g_temp_counter{0};

// Opens a new temporary file beside `path`; O_EXCL guarantees that no other
// writer, in this process or another, holds the same file.
int open_temp_beside(const std::string& path, std::string& temp) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto now = std::chrono::system_clock::now().time_since_epoch();
    temp = path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(g_temp_counter.fetch_add(1)) + "-" +
           std::to_string(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

}  // namespace

Result<Unit, FileReplaceError> replace_file(const std::string& path, std::string_view text) {
  std::filesystem::path folder = std::filesystem::path(path).parent_path();
  if (!folder.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return failed(FileReplaceError::Step::CreateFolder, ec.value());
  }
  std::string temp;
  int fd = open_temp_beside(path, temp);
  if (fd < 0) return failed(FileReplaceError::Step::Write, errno);
  if (!write_all(fd, text)) {
    int err = errno;
    ::close(fd);
    ::unlink(temp.c_str());
    return failed(FileReplaceError::Step::Write, err);
  }
  if (::close(fd) != 0) {
    int err = errno;
    ::unlink(temp.c_str());
    return failed(FileReplaceError::Step::Write, err);
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    int err = errno;
    ::unlink(temp.c_str());
    return failed(FileReplaceError::Step::Publish, err);
  }
  return Unit{};
}

}  // namespace vantrel::rules
