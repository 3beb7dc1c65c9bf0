#include "policy/cache_entries.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <string>

#include "policy/canonical_json.h"
#include "policy/file_io.h"
#include "sql/support/os_error.h"

namespace vantrel::policy {

namespace {

// A number per thread, unique within the process, given on first use.
std::uint64_t thread_number() {
  static std::atomic<std::uint64_t> next{1};
  thread_local const std::uint64_t n = next.fetch_add(1, std::memory_order_relaxed);
  return n;
}

std::uint64_t nanoseconds_since_epoch() {
  auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                std::chrono::system_clock::now().time_since_epoch())
                .count();
  return ns < 0 ? 0 : static_cast<std::uint64_t>(ns);
}

// The temporary is created exclusively; should its name exist already (the
// clock read the same twice), a fresh name is taken.
constexpr int kNameAttempts = 16;

}  // namespace

std::filesystem::path cache_entry_path(const std::filesystem::path& directory, std::string_view key) {
  return directory / (sha256_hex(key) + ".json");
}

std::filesystem::path cache_temp_path(const std::filesystem::path& directory) {
  std::string name = std::to_string(::getpid());
  name += "-ThreadId(";
  name += std::to_string(thread_number());
  name += ")-";
  name += std::to_string(nanoseconds_since_epoch());
  name += ".tmp";
  return directory / name;
}

PolicyError cache_io_error(const std::filesystem::path& path, int err) {
  return policy_errors::Cache{path.string() + ": " + os_error_text(err)};
}

Status<PolicyError> write_cache_file(const std::filesystem::path& path, std::string_view bytes) {
  // The system would cut the path at a NUL and write somewhere else.
  if (path.native().find('\0') != std::string::npos) return make_err(cache_io_error(path, EINVAL));
  const std::filesystem::path directory = path.parent_path();
  std::filesystem::path temp;
  int fd = -1;
  for (int attempt = 0; attempt < kNameAttempts && fd < 0; ++attempt) {
    temp = cache_temp_path(directory);
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0 && errno != EEXIST) return make_err(cache_io_error(temp, errno));
  }
  if (fd < 0) return make_err(cache_io_error(temp, EEXIST));
  int err = write_fully(fd, bytes);
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err != 0) {
    ::unlink(temp.c_str());
    return make_err(cache_io_error(temp, err));
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    err = errno;
    ::unlink(temp.c_str());
    return make_err(cache_io_error(path, err));
  }
  return ok_unit();
}

}  // namespace vantrel::policy
