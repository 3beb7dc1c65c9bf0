// CREATE SCHEMA and CREATE DATABASE: names with their quoting, Snowflake
// CLONE with its point kept as written, the schema's properties and the
// database's options (COLLATE as a keyword token too).
#include "sql/parser/ddl/tests/statement_cases.h"

namespace varilex {
namespace {

using namespace testing;

TEST(CreateSchema, NameCloneAuthorizationProperties) {
  run({
      {R"(CREATE SCHEMA IF NOT EXISTS db."S")", "snowflake",
       R"js({"create_schema":{"name":[{"name":"db"},{"name":"S","quoted":true}],"if_not_exists":true}})js"},
      // The point is kept as written: spacing, the arrow, the string.
      {"CREATE SCHEMA s CLONE db.t at(TIMESTAMP => 'it''s', OFFSET => -60 * 5)", "snowflake",
       R"js({"create_schema":{"name":[{"name":"s"}],"clone_from":[{"name":"db"},{"name":"t"}],"at_clause":{"raw":{"sql":"at(TIMESTAMP => 'it''s', OFFSET => -60 * 5)"}}}})js"},
      {"CREATE SCHEMA s CLONE t BEFORE (STATEMENT => 'x'", "snowflake",
       "ERR 1:49 [45,48) Expected RParen, got end of input ('') near [STATEMENT => 'x']"},
      {"CREATE SCHEMA s AUTHORIZATION joe", "postgres",
       R"js({"create_schema":{"name":[{"name":"s"}],"authorization":{"name":"joe"}}})js"},
      {"CREATE SCHEMA s WITH ('a' = 1, b = 'x')", "",
       R"js({"create_schema":{"name":[{"name":"s"}],"properties":[{"property":{"this":{"literal":{"literal_type":"string","value":"a"}},"value":{"literal":{"literal_type":"number","value":"1"}}}},{"property":{"this":{"identifier":{"name":"b"}},"value":{"literal":{"literal_type":"string","value":"x"}}}}]}})js"},
      {"CREATE SCHEMA s DEFAULT COLLATE 'und:ci'", "bigquery",
       R"js({"create_schema":{"name":[{"name":"s"}],"properties":[{"collate_property":{"this":{"literal":{"literal_type":"string","value":"und:ci"}},"default":{"boolean":{"value":true}}}}]}})js"},
      // A modifier the schema cannot hold keeps the statement as written.
      {"CREATE EXTERNAL SCHEMA s", "redshift", R"js({"command":{"this":"CREATE EXTERNAL SCHEMA s"}})js"},
  });
}

TEST(CreateDatabase, OptionsAndClone) {
  run({
      {"CREATE DATABASE IF NOT EXISTS d", "", R"js({"create_database":{"name":{"name":"d"},"if_not_exists":true}})js"},
      // COLLATE arrives as a keyword token in MySQL.
      {"CREATE DATABASE d CHARACTER SET = utf8mb4 COLLATE utf8mb4_bin", "mysql",
       R"js({"create_database":{"name":{"name":"d"},"options":[{"CharacterSet":"utf8mb4"},{"Collate":"utf8mb4_bin"}]}})js"},
      {R"(CREATE DATABASE d OWNER = "Joe" TEMPLATE template0 ENCODING 'UTF8' LOCATION 'it''s')", "postgres",
       R"js({"create_database":{"name":{"name":"d"},"options":[{"Owner":{"name":"Joe","quoted":true}},{"Template":{"name":"template0"}},{"Encoding":"UTF8"},{"Location":"it's"}]}})js"},
      {"CREATE DATABASE d2 CLONE d1 AT (OFFSET => -3600)", "snowflake",
       R"js({"create_database":{"name":{"name":"d2"},"clone_from":{"name":"d1"},"at_clause":{"raw":{"sql":"AT (OFFSET => -3600)"}}}})js"},
      // ON CLUSTER has no field: the statement stays as written.
      {"CREATE DATABASE d ON CLUSTER c ENGINE = Atomic", "clickhouse",
       R"js({"command":{"this":"CREATE DATABASE d ON CLUSTER c ENGINE = Atomic"}})js"},
      {"CREATE DATABASE d ENCODING", "postgres", "ERR 1:27 [18,26) Expected identifier, got end of input"},
  });
}

}  // namespace
}  // namespace varilex
