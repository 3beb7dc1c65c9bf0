// Parse outcomes for the query tests: the compact JSON of the parser tests
// without spans, so that a case reads as the tree shape it expects.
#pragma once

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "sql/parser/core/tests/sql_fixture.h"

namespace varilex::testing {

inline std::string shape(std::string_view sql, std::string_view dialect = "") {
  std::string s = parse_outcome(sql, dialect);
  if (s.rfind("ERR ", 0) == 0) {
    // Keep the message only: positions are covered by the core's tests.
    auto close = s.find(") ");
    return "ERR " + s.substr(close + 2);
  }
  return without_spans(std::move(s));
}

// A whole file, bytes as they are.
inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

struct ShapeCase {
  const char* sql;
  const char* dialect;
  const char* expected;  // a substring of the shape ("ERR ..." for failures)
};

}  // namespace varilex::testing
