// CREATE DOMAIN: the base type, DEFAULT, named and unnamed checks, NOT NULL.
#include "sql/parser/ddl/tests/statement_cases.h"

namespace varilex {
namespace {

using namespace testing;

const std::string kValueGt0 =
    R"js({"gt":{"left":{"column":{"name":{"name":"VALUE"}}},"right":{"literal":{"literal_type":"number","value":"0"}}}})js";

TEST(CreateDomain, TypeDefaultAndConstraints) {
  const StatementCase cases[] = {
      {"CREATE DOMAIN IF NOT EXISTS s.d AS INT", "postgres",
       R"js({"create_type":{"name":{"name":{"name":"d"},"schema":{"name":"s"}},"definition":{"Domain":{"base_type":{"data_type":"int"}}},"if_not_exists":true}})js"},
      // AS may be left out; NOT NULL after a DEFAULT value is a constraint,
      // not part of the value.
      {"CREATE DOMAIN d INT DEFAULT 1 NOT NULL", "postgres",
       R"js({"create_type":{"name":{"name":{"name":"d"}},"definition":{"Domain":{"base_type":{"data_type":"int"},"default":{"literal":{"literal_type":"number","value":"1"}},"constraints":[{"check":{"is_null":{"this":{"identifier":{"name":"VALUE"}},"not":true}}}]}}}})js"},
      {"CREATE DOMAIN d AS INT DEFAULT 1 + 2", "postgres",
       R"js({"create_type":{"name":{"name":{"name":"d"}},"definition":{"Domain":{"base_type":{"data_type":"int"},"default":{"add":{"left":{"literal":{"literal_type":"number","value":"1"}},"right":{"literal":{"literal_type":"number","value":"2"}}}}}}}})js"},
      {R"(CREATE DOMAIN d AS INT CONSTRAINT "Pos" CHECK (VALUE > 0) CHECK (VALUE > 0))", "postgres",
       R"js({"create_type":{"name":{"name":{"name":"d"}},"definition":{"Domain":{"base_type":{"data_type":"int"},"constraints":[{"name":{"name":"Pos","quoted":true},"check":)js" +
           kValueGt0 + R"js(},{"check":)js" + kValueGt0 + "}]}}}}"},
      {"CREATE DOMAIN d AS INT CONSTRAINT c (VALUE > 0)", "postgres",
       "ERR 1:38 [36,37) Expected Check, got LParen ('(') near [INT CONSTRAINT c (VALUE > 0]"},
  };
  for (const auto& c : cases) EXPECT_EQ(outcome(c), c.expected) << c.sql;
}

// Deeply nested values inside these statements stop at the depth guard
// rather than overflowing the stack.
TEST(CreateDomain, DeepValuesStopAtTheGuard) {
  const std::string deep = std::string(100000, '(') + "1" + std::string(100000, ')');
  expect_deep_inputs_stop({"CREATE DOMAIN d AS INT CHECK (VALUE > " + deep + ")", "CREATE DOMAIN d AS INT DEFAULT " + deep,
                           "CREATE SCHEMA s WITH (a = " + deep + ")", "CREATE VIEW v AS SELECT " + deep},
                          DialectType::PostgreSQL);
}

}  // namespace
}  // namespace varilex
