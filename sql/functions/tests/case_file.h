// Reads the tab-separated case files of the function tests: one case a line,
// "#" lines and blank lines skipped, \n \r \t \\ decoded in every field.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sql/dialects/dialect_type.h"

namespace varilex::function_tests {

struct CaseLine {
  int line = 0;
  std::vector<std::string> fields;
};

inline std::string decode_escapes(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size()) {
      char n = s[++i];
      out += n == 'n' ? '\n' : n == 'r' ? '\r' : n == 't' ? '\t' : n;
    } else {
      out += s[i];
    }
  }
  return out;
}

inline std::vector<CaseLine> read_cases(const std::string& name, std::size_t fields) {
  std::ifstream in(std::string(VARILEX_FUNCTION_CASES) + "/" + name);
  EXPECT_TRUE(in.good()) << "cannot open " << name;
  std::vector<CaseLine> out;
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (line.empty() || line[0] == '#') continue;
    CaseLine c{number, {}};
    std::size_t pos = 0;
    while (true) {
      std::size_t tab = line.find('\t', pos);
      c.fields.push_back(decode_escapes(line.substr(pos, tab == std::string::npos ? std::string::npos : tab - pos)));
      if (tab == std::string::npos) break;
      pos = tab + 1;
    }
    // A malformed row fails the run instead of being skipped.
    EXPECT_EQ(c.fields.size(), fields) << name << ":" << number << " has " << c.fields.size() << " fields";
    if (c.fields.size() == fields) out.push_back(std::move(c));
  }
  EXPECT_FALSE(out.empty()) << name << " holds no case";
  return out;
}

inline DialectType dialect_named(const std::string& name) {
  auto d = parse_dialect_type(name);
  EXPECT_TRUE(d.ok()) << name;
  return d.ok() ? *d : DialectType::Generic;
}

}  // namespace varilex::function_tests
