// Standard input and error reporting shared by the tool's commands.
#pragma once

#include <cstdio>
#include <string>

#include "sql/error.h"

namespace varilex_tool {

inline std::string read_all_stdin() {
  std::string text;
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

}  // namespace varilex_tool
