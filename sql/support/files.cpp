#include "sql/support/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "sql/support/os_error.h"

namespace vantrel {

std::string file_error_text(const FileError& e) {
  switch (e.fault) {
    case FileFault::System:
      return os_error_text(e.os_error);
    case FileFault::EmbeddedNul:
      return std::string(kEmbeddedNullByte);
    case FileFault::NotRegular:
      return "not a regular file";
    case FileFault::TooLarge:
      return "the file is larger than the limit of " + std::to_string(e.limit) + " bytes";
    case FileFault::LinkOutside:
      return "the file is a link leading outside the project directory";
    case FileFault::Changed:
      return "the file changed while it was read";
  }
  return os_error_text(e.os_error);
}

namespace {

FileError system_error(int err) { return FileError{FileFault::System, err, 0}; }

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  void release() { fd_ = -1; }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

Result<std::string, int> real_path(const std::string& path) {
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return make_err(errno);
  std::string out(resolved);
  std::free(resolved);
  return out;
}

bool is_within(std::string_view path, std::string_view dir) {
  if (dir == "/") return true;
  return path.size() > dir.size() && path.starts_with(dir) && path[dir.size()] == '/';
}

// The path to open: the path itself, or the checked target of a link.
Result<std::string, FileError> confined_target(const std::string& path, std::string_view dir) {
  struct stat link_stat;
  if (::lstat(path.c_str(), &link_stat) != 0) return make_err(system_error(errno));
  if (!S_ISLNK(link_stat.st_mode)) return path;
  auto target = real_path(path);
  if (!target.ok()) return make_err(system_error(target.error()));
  auto root = real_path(dir.empty() ? std::string(".") : std::string(dir));
  if (!root.ok()) return make_err(system_error(root.error()));
  if (!is_within(*target, *root)) return make_err(FileError{FileFault::LinkOutside, 0, 0});
  return std::move(*target);
}

// The regular file at `path` opened for reading, with its size; the checks
// of read_regular_file.
struct OpenFile {
  int fd = -1;
  std::uint64_t size = 0;
};
Result<OpenFile, FileError> open_regular_file(const std::string& path, const FileReadOptions& options) {
  if (path.find('\0') != std::string::npos) return make_err(FileError{FileFault::EmbeddedNul, 0, 0});
  // Non-blocking: opening a FIFO for reading would otherwise wait for a
  // writer. Without a controlling-terminal grab: a terminal is refused below.
  int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
  std::string target = path;
  if (options.confine_to != nullptr) {
    auto checked = confined_target(path, *options.confine_to);
    if (!checked.ok()) return make_err(checked.error());
    target = std::move(*checked);
    // What was checked is what is opened: a link put in its place since
    // then fails to open instead of being followed.
    flags |= O_NOFOLLOW;
  }
  int fd = ::open(target.c_str(), flags);
  if (fd < 0) return make_err(system_error(errno));
  Descriptor owned(fd);
  struct stat st;
  if (::fstat(fd, &st) != 0) return make_err(system_error(errno));
  if (S_ISDIR(st.st_mode)) return make_err(system_error(EISDIR));
  if (!S_ISREG(st.st_mode)) return make_err(FileError{FileFault::NotRegular, 0, 0});
  if (static_cast<std::uint64_t>(st.st_size) > options.max_bytes)
    return make_err(FileError{FileFault::TooLarge, 0, options.max_bytes});
  owned.release();
  return OpenFile{fd, static_cast<std::uint64_t>(st.st_size)};
}

}  // namespace

Result<std::string, FileError> read_regular_file(const std::string& path, const FileReadOptions& options) {
  VANTREL_ASSIGN_OR_RETURN(OpenFile file, open_regular_file(path, options));
  Descriptor fd(file.fd);
  const std::uint64_t max = options.max_bytes;
  const FileError too_large{FileFault::TooLarge, 0, max};
  std::string text;
  text.reserve(static_cast<std::size_t>(file.size));
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return make_err(system_error(errno));
    }
    if (n == 0) break;
    // The file may grow while it is read: the cap holds for what is read.
    if (text.size() + static_cast<std::uint64_t>(n) > max) return make_err(too_large);
    text.append(buf, static_cast<std::size_t>(n));
  }
  return text;
}

Status<FileError> read_regular_file_in_chunks(const std::string& path, const FileReadOptions& options,
                                              const FileChunks& chunks) {
  VANTREL_ASSIGN_OR_RETURN(OpenFile file, open_regular_file(path, options));
  Descriptor fd(file.fd);
  chunks.size(file.size);
  std::uint64_t seen = 0;
  char buf[65536];
  for (;;) {
    if (chunks.stop) {
      if (std::optional<FileError> stop = chunks.stop()) return make_err(*stop);
    }
    ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return make_err(system_error(errno));
    }
    if (n == 0) break;
    // The size went first: more bytes than it said is a file that grew.
    if (seen + static_cast<std::uint64_t>(n) > file.size) return make_err(FileError{FileFault::Changed, 0, 0});
    seen += static_cast<std::uint64_t>(n);
    chunks.bytes(std::string_view(buf, static_cast<std::size_t>(n)));
  }
  if (seen != file.size) return make_err(FileError{FileFault::Changed, 0, 0});
  return ok_unit();
}

}  // namespace vantrel
