// Cases for the statement tests. They render through the query tests'
// `shape`: the compact JSON of each statement without spans (" ; " between
// statements), or "ERR message" for a failure, so that a case reads as the
// tree or the message it expects.
#pragma once

#include <string>

#include "sql/parser/queries/tests/query_fixture.h"

namespace varilex::testing {

struct StatementCase {
  const char* sql;
  const char* dialect;
  std::string expected;
};

}  // namespace varilex::testing
