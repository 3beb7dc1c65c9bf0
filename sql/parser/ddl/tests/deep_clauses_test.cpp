// Deeply nested values inside index, storage, TTL, dictionary and table
// property clauses stop at the depth guard rather than overflowing the stack.
#include <gtest/gtest.h>

#include <string>

#include "sql/parser/core/tests/sql_fixture.h"

namespace varilex::testing {
namespace {

TEST(DeepClauses, StopAtTheGuard) {
  const std::string deep = std::string(100000, '(') + "1" + std::string(100000, ')');
  struct Case {
    const char* dialect;
    std::string sql;
  };
  const Case cases[] = {
      {"postgres", "CREATE INDEX i ON t (" + deep + ")"},
      {"postgres", "CREATE INDEX i ON t (a) WHERE a > " + deep},
      {"clickhouse", "CREATE TABLE t (a Int8) ENGINE = MergeTree ORDER BY " + deep},
      {"clickhouse", "CREATE TABLE t (a Int8) ENGINE = MergeTree(" + deep + ")"},
      {"clickhouse", "CREATE TABLE t (a Int8) ENGINE = MergeTree ORDER BY a TTL a + " + deep},
      {"clickhouse", "CREATE TABLE t (a Int8) ENGINE = MergeTree ORDER BY a SETTINGS x = " + deep},
      {"clickhouse", "CREATE DICTIONARY d (id UInt64) PRIMARY KEY id SOURCE(HTTP(URL " + deep + "))"},
      {"hive", "CREATE TABLE t (a INT) TBLPROPERTIES ('k' = " + deep + ")"},
      {"hive", "CREATE TABLE t (a INT) PARTITIONED BY (" + deep + ")"},
  };
  ComplexityGuardOptions depth_only = ComplexityGuardOptions::unlimited();
  depth_only.max_parser_depth = 1024;
  for (const auto& c : cases) {
    auto r = parse_sql_for_dialect_type(c.sql, dialect_named(c.dialect), depth_only);
    ASSERT_FALSE(r.ok()) << c.sql.substr(0, 60);
    EXPECT_EQ(r.error().message.rfind("E_GUARD_PARSER_DEPTH_EXCEEDED", 0), 0u)
        << c.sql.substr(0, 60) << ": " << r.error().message;
    // Under the default guard the token-stream check refuses the nesting first.
    auto d = parse_sql_for_dialect_type(c.sql, dialect_named(c.dialect), std::nullopt);
    ASSERT_FALSE(d.ok());
    EXPECT_EQ(d.error().message.rfind("E_GUARD_NESTING_DEPTH_EXCEEDED", 0), 0u) << d.error().message;
  }
}

}  // namespace
}  // namespace varilex::testing
