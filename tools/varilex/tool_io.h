// Standard input and error reporting shared by the tool's commands.
#pragma once

#include <sys/stat.h>

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "sql/core/error.h"
#include "sql/core/guard_json.h"
#include "sql/core/guard_options.h"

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

// The error's display text on stderr; exit status 1.
inline int report(const varilex::SqlError& error) {
  std::string text = varilex::to_string(error);
  text.push_back('\n');
  std::fwrite(text.data(), 1, text.size(), stderr);
  return 1;
}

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
