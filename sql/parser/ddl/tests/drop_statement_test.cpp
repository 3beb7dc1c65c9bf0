// The DROP statement head: the kinds read here (NAMESPACE, DOMAIN), the
// kinds of DROP DATABASE / FUNCTION / SEQUENCE, the dialect objects kept as
// text and the message for a kind nobody reads.
#include "sql/parser/ddl/tests/statement_cases.h"

namespace varilex {
namespace {

using namespace testing;

const char* const kKinds =
    "Expected TABLE, VIEW, INDEX, SCHEMA, DATABASE, FUNCTION, PROCEDURE, SEQUENCE, TRIGGER, TYPE, or NAMESPACE "
    "after DROP, got ";

TEST(DropStatement, NamespaceAndDomain) {
  run({
      {"DROP NAMESPACE IF EXISTS a.b CASCADE", "spark",
       R"({"drop_namespace":{"name":{"name":"a.b"},"if_exists":true,"cascade":true}})"},
      {"DROP NAMESPACE n RESTRICT", "spark", R"({"drop_namespace":{"name":{"name":"n"}}})"},
      {"DROP NAMESPACE a.", "spark", "ERR 1:18 [16,17) Expected identifier, got end of input"},
      // A domain written back as a type would be another object: kept as written.
      {"DROP DOMAIN IF EXISTS s.d RESTRICT", "postgres", command("DROP DOMAIN IF EXISTS s.d RESTRICT")},
  });
}

TEST(DropStatement, DatabaseFunctionSequence) {
  run({
      {"DROP DATABASE IF EXISTS d", "", R"({"drop_database":{"name":{"name":"d"},"if_exists":true}})"},
      {"DROP DATABASE d SYNC", "clickhouse", R"({"drop_database":{"name":{"name":"d"},"sync":true}})"},
      // ON CLUSTER and IF EMPTY have no field: the statement stays as written.
      {"DROP DATABASE d ON CLUSTER c", "clickhouse", command("DROP DATABASE d ON CLUSTER c")},
      {"DROP DATABASE IF EMPTY d", "clickhouse", command("DROP DATABASE IF EMPTY d")},
      {"DROP FUNCTION IF EXISTS s.f(INT) CASCADE", "postgres",
       R"({"drop_function":{"name":{"name":{"name":"f"},"schema":{"name":"s"}},"parameters":[{"data_type":"int"}],"if_exists":true,"cascade":true}})"},
      {"DROP FUNCTION f", "postgres", R"({"drop_function":{"name":{"name":{"name":"f"}}}})"},
      {"DROP SEQUENCE IF EXISTS q RESTRICT", "postgres", R"({"drop_sequence":{"name":{"name":{"name":"q"}},"if_exists":true}})"},
  });
}

TEST(DropStatement, TypeAndView) {
  run({
      {"DROP TYPE t", "postgres", R"({"drop_type":{"name":{"name":{"name":"t"}}}})"},
      {"DROP TYPE IF EXISTS s.t CASCADE", "postgres",
       R"({"drop_type":{"name":{"name":{"name":"t"},"schema":{"name":"s"}},"if_exists":true,"cascade":true}})"},
      {"DROP TYPE t RESTRICT", "postgres", R"({"drop_type":{"name":{"name":{"name":"t"}}}})"},
      {"DROP VIEW \"V\"", "postgres", R"({"drop_view":{"name":{"name":{"name":"V","quoted":true}}}})"},
      {"DROP MATERIALIZED VIEW IF EXISTS v", "postgres",
       R"({"drop_view":{"name":{"name":{"name":"v"}},"if_exists":true,"materialized":true}})"},
      {"DROP VIEW v", "clickhouse", R"({"drop_view":{"name":{"name":{"name":"v"}}}})"},
      // ON CLUSTER and SYNC have no field: the statement stays as written
      {"DROP VIEW v ON CLUSTER c SYNC", "clickhouse", command("DROP VIEW v ON CLUSTER c SYNC")},
      {"DROP VIEW v SYNC", "clickhouse", command("DROP VIEW v SYNC")},
      {"DROP VIEW `v'\\\"x` ON CLUSTER 'c''d'", "clickhouse", command("DROP VIEW `v'\\\\\\\"x` ON CLUSTER 'c''d'")},
      {"DROP TEMPORARY VIEW v", "clickhouse", command("DROP TEMPORARY VIEW v")},
      // outside ClickHouse SYNC is not part of the statement
      {"DROP VIEW v SYNC", "postgres", "ERR 1:17 [12,16) Invalid expression / Unexpected token"},
      {"DROP VIEW v ON CLUSTER", "clickhouse", "ERR 1:23 [15,22) Expected cluster name after ON CLUSTER"},
  });
}

TEST(DropStatement, IndexAndTrigger) {
  run({
      {"DROP INDEX CONCURRENTLY IF EXISTS idx ON t", "postgres",
       R"({"drop_index":{"name":{"name":{"name":"idx"}},"table":{"name":{"name":"t"}},"if_exists":true,"concurrently":true}})"},
      // IF EXISTS comes after CONCURRENTLY: here CONCURRENTLY is the name
      {"DROP INDEX IF EXISTS CONCURRENTLY idx", "postgres", "ERR 1:38 [34,37) Invalid expression / Unexpected token"},
      {"DROP INDEX s.idx", "postgres", R"({"drop_index":{"name":{"name":{"name":"idx"},"schema":{"name":"s"}}}})"},
      {"DROP TRIGGER IF EXISTS trg ON t CASCADE", "postgres",
       R"({"drop_trigger":{"name":{"name":"trg"},"table":{"name":{"name":"t"}},"if_exists":true,"cascade":true}})"},
      {"DROP TRIGGER \"Trg\" RESTRICT", "postgres", R"({"drop_trigger":{"name":{"name":"Trg","quoted":true}}})"},
      {"DROP TRIGGER 'trg'", "postgres", "ERR 1:19 [13,18) Expected identifier, got String"},
  });
}

TEST(DropStatement, DialectObjectsKeptAsCommands) {
  run({
      {"DROP USER IF EXISTS u1, u2", "clickhouse", command("DROP USER IF EXISTS u1, u2")},
      {"DROP ROW POLICY p ON t", "clickhouse", command("DROP ROW POLICY p ON t")},
      {"DROP SETTINGS PROFILE p", "clickhouse", command("DROP SETTINGS PROFILE p")},
      {"DROP WAREHOUSE IF EXISTS wh", "snowflake", command("DROP WAREHOUSE IF EXISTS wh")},
      {"DROP FILE FORMAT ff", "snowflake", command("DROP FILE FORMAT ff")},
      // Quotes of every kind come back as written.
      {R"(DROP ROW POLICY "p""q" ON `t` COMMENT 'it''s \x')", "clickhouse",
       command(R"(DROP ROW POLICY \"p\"\"q\" ON `t` COMMENT 'it''s \\x')")},
  });
}

TEST(DropStatement, UnknownKindsFailNamingTheToken) {
  run({
      {"DROP WAREHOUSE wh", "postgres", std::string("ERR 1:15 [5,14) ") + kKinds + "Warehouse"},
      {"DROP ICEBERG x", "snowflake", std::string("ERR 1:13 [5,12) ") + kKinds + "Var"},
      {"DROP", "", std::string("ERR 1:5 [0,4) ") + kKinds + "Drop"},
  });
}

}  // namespace
}  // namespace varilex
