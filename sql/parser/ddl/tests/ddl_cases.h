// Table-driven checks of the DDL statement tests: each case names its
// dialect, the SQL and the outcome it must give. An expected error ("ERR
// ...") or "kept as text" must match exactly; any other expectation is a
// piece of the compact tree that must appear in it.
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

template <class Outcome>
void expect_ddl_cases(const std::vector<DdlCase>& cases, Outcome outcome) {
  for (const auto& c : cases) {
    const std::string got = without_spans(outcome(c.sql, c.dialect));
    const std::string want = c.expected;
    if (want.rfind("ERR ", 0) == 0 || want == "kept as text")
      EXPECT_EQ(got, want) << c.dialect << ": " << c.sql;
    else
      EXPECT_NE(got.find(want), std::string::npos) << c.dialect << ": " << c.sql << "\n  got:  " << got
                                                   << "\n  want: " << want;
  }
}

}  // namespace varilex::testing
