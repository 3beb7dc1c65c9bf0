// Shapes for the clause tests: the query fixture's compact JSON, and a runner
// for a table of cases whose expected text is a substring of the shape.
#pragma once

#include <gtest/gtest.h>

#include "sql/parser/queries/tests/query_fixture.h"

namespace varilex::testing {

inline void expect_shapes(const ShapeCase* begin, const ShapeCase* end) {
  for (const ShapeCase* c = begin; c != end; ++c) {
    const std::string got = shape(c->sql, c->dialect);
    EXPECT_NE(got.find(c->expected), std::string::npos)
        << c->sql << " [" << c->dialect << "]\n  expected: " << c->expected << "\n  got:      " << got;
  }
}

template <std::size_t N>
void expect_shapes(const ShapeCase (&cases)[N]) {
  expect_shapes(cases, cases + N);
}

}  // namespace varilex::testing
