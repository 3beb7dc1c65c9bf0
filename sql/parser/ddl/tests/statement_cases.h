// The DDL statement tests' cases: SQL in, dialect, and the compact tree or
// the error with its position.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "sql/parser/core/tests/statement_fixture.h"

namespace varilex::testing {

// The compact tree, or the error with its position.
inline std::string outcome(const StatementCase& c) {
  std::string full = parse_outcome(c.sql, c.dialect);
  if (full.rfind("ERR ", 0) == 0) return full;
  return shape(c.sql, c.dialect);
}

// A statement kept as its text.
inline std::string command(std::string_view text) {
  return R"({"command":{"this":")" + std::string(text) + "\"}}";
}

inline void run(const std::vector<StatementCase>& cases) {
  for (const auto& c : cases) EXPECT_EQ(outcome(c), c.expected) << c.sql << " [" << c.dialect << "]";
}

}  // namespace varilex::testing
