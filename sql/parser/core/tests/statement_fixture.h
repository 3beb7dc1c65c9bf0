// Cases for the statement tests. They render through the query tests'
// `shape`: the compact JSON of each statement without spans (" ; " between
// statements), or "ERR message" for a failure, so that a case reads as the
// tree or the message it expects.
#pragma once

#include <string>
#include <vector>

#include "sql/parser/queries/tests/query_fixture.h"

namespace varilex::testing {

struct StatementCase {
  const char* sql;
  const char* dialect;
  std::string expected;
};

// Each statement (deeply nested somewhere) stops at the parser's depth guard
// under a depth-only limit of 1024, and at the token-stream nesting check
// under the default guard, rather than overflowing the stack.
inline void expect_deep_inputs_stop(const std::vector<std::string>& statements, DialectType dialect) {
  ComplexityGuardOptions depth_only = ComplexityGuardOptions::unlimited();
  depth_only.max_parser_depth = 1024;
  for (const auto& sql : statements) {
    auto r = parse_sql_for_dialect_type(sql, dialect, depth_only);
    ASSERT_FALSE(r.ok()) << sql.substr(0, 40);
    EXPECT_EQ(r.error().message, "E_GUARD_PARSER_DEPTH_EXCEEDED: value 1025 exceeds configured limit 1024")
        << sql.substr(0, 40);
    auto d = parse_sql_for_dialect_type(sql, dialect, std::nullopt);
    ASSERT_FALSE(d.ok());
    EXPECT_EQ(d.error().message.rfind("E_GUARD_NESTING_DEPTH_EXCEEDED", 0), 0u) << d.error().message;
  }
}

}  // namespace varilex::testing
