// Table-driven checks of the DDL statement tests: each case names its
// dialect, the SQL and the outcome it must give. An expected error ("ERR
// ...") or "kept as text" must match exactly, and so must a whole tree (an
// expectation that starts as the tree does, with the statement's kind); any
// other expectation is a piece of the compact tree that must appear in it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "sql/parser/core/tests/sql_fixture.h"

namespace varilex::testing {

struct DdlCase {
  const char* dialect;
  const char* sql;
  const char* expected;
};

// Whether `want` begins with the statement's kind, as the whole tree `got`
// does: {"kind":
inline bool is_whole_tree(std::string_view want, std::string_view got) {
  if (want.rfind("{\"", 0) != 0) return false;
  const std::size_t end = got.find("\":");
  return end != std::string_view::npos && got.rfind("{\"", 0) == 0 && want.substr(0, end + 2) == got.substr(0, end + 2);
}

template <class Outcome>
void expect_ddl_cases(const std::vector<DdlCase>& cases, Outcome outcome) {
  for (const auto& c : cases) {
    const std::string got = without_spans(outcome(c.sql, c.dialect));
    const std::string want = c.expected;
    if (want.rfind("ERR ", 0) == 0 || want == "kept as text" || is_whole_tree(want, got))
      EXPECT_EQ(got, want) << c.dialect << ": " << c.sql;
    else
      EXPECT_NE(got.find(want), std::string::npos) << c.dialect << ": " << c.sql << "\n  got:  " << got
                                                   << "\n  want: " << want;
  }
}

}  // namespace varilex::testing
