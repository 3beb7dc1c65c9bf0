// Standard input and error reporting shared by the tool's commands.
#pragma once

#include <sys/mman.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sql/core/error.h"
#include "sql/core/guard_json.h"
#include "sql/core/guard_options.h"
#include "sql/dialects/dialect_type.h"
#include "sql/tokens/shared_source.h"

namespace varilex_tool {

inline std::string read_all_stdin() {
  std::string text;
  // A file on standard input is read into one buffer of its size, instead of
  // a buffer doubled (and copied) as it fills.
  struct stat st;
  if (fstat(fileno(stdin), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    const off_t at = ftello(stdin);
    if (at >= 0 && at < st.st_size) text.reserve(static_cast<std::size_t>(st.st_size - at));
  }
  char buf[1 << 16];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, stdin)) > 0) text.append(buf, n);
  return text;
}

// Standard input as the shared text a parse's tokens slice: handed to the
// parse, it is the only copy of the input held while the parse runs. It is copied from memory taken straight from the
// system (a mapping of the file on standard input, or pages a pipe is read
// into) and given back at once, so that no read buffer of the input's size
// stays with the process, as a freed heap block would.
inline varilex::SharedSource read_all_stdin_shared() {
  const int fd = fileno(stdin);
  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    const off_t at = ftello(stdin);
    const std::size_t size = static_cast<std::size_t>(st.st_size);
    void* map = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (map != MAP_FAILED) {
      const std::size_t from = at > 0 && static_cast<std::size_t>(at) <= size ? static_cast<std::size_t>(at) : 0;
      varilex::SharedSource text =
          varilex::SharedSource::copy_of(std::string_view(static_cast<const char*>(map) + from, size - from));
      munmap(map, size);
      return text;
    }
  }
  std::size_t capacity = std::size_t{1} << 20, size = 0;
  void* pages = mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (pages == MAP_FAILED) return varilex::SharedSource::copy_of(read_all_stdin());
  std::size_t n;
  while ((n = std::fread(static_cast<char*>(pages) + size, 1, capacity - size, stdin)) > 0) {
    size += n;
    if (size < capacity) continue;
    void* larger = mmap(nullptr, capacity * 2, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (larger == MAP_FAILED) {
      munmap(pages, capacity);
      throw std::bad_alloc();
    }
    std::memcpy(larger, pages, size);
    munmap(pages, capacity);
    pages = larger;
    capacity *= 2;
  }
  varilex::SharedSource text = varilex::SharedSource::copy_of(std::string_view(static_cast<const char*>(pages), size));
  munmap(pages, capacity);
  return text;
}

// The commands that stream statements write their JSON out once this much
// has gathered: large enough that an error in a short text leaves standard
// output empty, small enough that the output of a large one is never held.
inline constexpr std::size_t kOutputBlock = std::size_t{1} << 16;

// Writes `out` to standard output and empties it; false when the write fails.
inline bool write_block(std::string& out) {
  const bool ok = std::fwrite(out.data(), 1, out.size(), stdout) == out.size();
  out.clear();
  return ok;
}

// The exit status of a usage error (an unknown command, option or dialect).
inline constexpr int kUsageError = 2;

// The error's display text on stderr; exit status 1. With the text the error
// is positioned in, the line of the position follows, with a caret under the
// token (or the place) it names.
int report(const varilex::SqlError& error, std::string_view sql = {});

// The dialect `name` names; for an unknown name, says so on stderr with the
// accepted names (a usage error) and gives nothing.
std::optional<varilex::DialectType> dialect_named(std::string_view name);

// The accepted dialect names, one item a dialect: "name (alias, alias)".
std::vector<std::string> dialect_name_items();

// Reads the JSON form of the guard options given to --guard; false (after
// saying why) when it does not read.
inline bool read_guard_option(std::string_view json, std::optional<varilex::ComplexityGuardOptions>& guard) {
  auto options = varilex::complexity_guard_options_from_json(json);
  if (!options.ok()) {
    std::fprintf(stderr, "invalid --guard: %s\n", options.error().c_str());
    return false;
  }
  guard = *options;
  return true;
}

}  // namespace varilex_tool
