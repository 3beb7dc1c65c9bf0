// Shapes for the clause tests: the query fixture's compact JSON, and a runner
// for a table of cases whose expected text is a substring of the shape (the
// whole message for a failure).
#pragma once

#include <gtest/gtest.h>

#include "sql/parser/queries/tests/query_fixture.h"

namespace varilex::testing {

// A failure must match its whole message; a tree, the piece the case shows.
inline void expect_shapes(const ShapeCase* begin, const ShapeCase* end) {
  for (const ShapeCase* c = begin; c != end; ++c) {
    const std::string got = shape(c->sql, c->dialect);
    const std::string_view want = c->expected;
    if (want.rfind("ERR ", 0) == 0)
      EXPECT_EQ(got, want) << c->sql << " [" << c->dialect << "]";
    else
      EXPECT_NE(got.find(want), std::string::npos)
          << c->sql << " [" << c->dialect << "]\n  expected: " << want << "\n  got:      " << got;
  }
}

template <std::size_t N>
void expect_shapes(const ShapeCase (&cases)[N]) {
  expect_shapes(cases, cases + N);
}

}  // namespace varilex::testing
