// Table-driven checks for the table factor tests: each case names a query,
// its dialect and a piece of the expected tree (or the expected error).
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "sql/parser/queries/tests/query_fixture.h"

namespace varilex::testing {

// The FROM list of a SELECT * query, or the error, as compact JSON.
inline std::string from_shape(std::string_view sql, std::string_view dialect) {
  std::string s = shape(sql, dialect);
  constexpr std::string_view head = R"({"select":{"expressions":[{"star":{}}],"from":)";
  if (s.rfind(head, 0) == 0) s.erase(0, head.size());
  return s;
}

// Each case's expected text must appear in the shape: a whole tree for the
// cases that show one, the message for errors ("ERR ...").
template <std::size_t N>
void expect_from_shapes(const ShapeCase (&cases)[N]) {
  for (const auto& c : cases) {
    const std::string got = from_shape(c.sql, c.dialect);
    const std::string want = c.expected;
    if (want.rfind("ERR ", 0) == 0)
      EXPECT_EQ(got, want) << c.sql;
    else
      EXPECT_NE(got.find(want), std::string::npos) << c.sql << "\n  got:  " << got << "\n  want: " << want;
  }
}

}  // namespace varilex::testing
