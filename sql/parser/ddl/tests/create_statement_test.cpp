// The CREATE statement head: the modifiers before the object kind, the kinds
// read here (SYNONYM), the kinds kept as text, and the statements whose
// written modifier has no place in the kind's tree.
#include "sql/parser/ddl/tests/statement_cases.h"

namespace varilex {
namespace {

using namespace testing;

std::string raw(std::string_view text) { return R"({"raw":{"sql":")" + std::string(text) + "\"}}"; }

TEST(CreateStatement, SynonymNamesAndTarget) {
  run({
      {"CREATE SYNONYM s FOR db.t", "tsql",
       R"({"create_synonym":{"name":{"name":{"name":"s"}},"target":{"name":{"name":"t"},"schema":{"name":"db"}}}})"},
      {"CREATE SYNONYM s TO t", "tsql", "ERR 1:20 [17,19) Expected For, got To ('TO') near [CREATE SYNONYM s TO t]"},
      // OR REPLACE has no place in the synonym's tree: the statement stays as written.
      {"CREATE OR REPLACE SYNONYM s FOR t", "oracle", command("CREATE OR REPLACE SYNONYM s FOR t")},
  });
}

TEST(CreateStatement, KindsWithoutAReaderStayAsWritten) {
  run({
      {"CREATE LIVE TABLE t AS SELECT 1", "databricks", raw("CREATE LIVE TABLE t AS SELECT 1")},
      {"CREATE OR REPLACE STREAMING TABLE t AS SELECT 1", "databricks",
       raw("CREATE OR REPLACE STREAMING TABLE t AS SELECT 1")},
      // OR followed by anything but REPLACE or ALTER is no modifier.
      {"CREATE OR FOO x", "", raw("CREATE OR FOO x")},
      // The words read by the head are part of the text, not dropped.
      {"CREATE OR ALTER SECURE WIDGET w", "", raw("CREATE OR ALTER SECURE WIDGET w")},
      {"CREATE WAREHOUSE wh WITH size = 'x'; SELECT 1", "snowflake",
       raw("CREATE WAREHOUSE wh WITH size = 'x'") +
           R"( ; {"select":{"expressions":[{"literal":{"literal_type":"number","value":"1"}}]}})"},
  });
}

TEST(CreateStatement, DialectFormsKeptAsCommands) {
  run({
      {"CREATE USER u IDENTIFIED BY 'p'", "clickhouse", command("CREATE USER u IDENTIFIED BY 'p'")},
      {"CREATE FLOW f AS AUTO CDC INTO t FROM s", "databricks", command("CREATE FLOW f AS AUTO CDC INTO t FROM s")},
      // AUTO CDC INTO further away than the head looks is no such flow.
      {"CREATE FLOW f a b c d e AUTO CDC INTO t", "databricks", raw("CREATE FLOW f a b c d e AUTO CDC INTO t")},
  });
}

TEST(CreateStatement, QuotesInKeptTextSurvive) {
  // Strings with doubled and foreign quotes, quoted names and backslashes
  // come back exactly as written.
  run({
      {R"(CREATE STREAM "s""x" ON TABLE t COMMENT = 'it''s "a" `b` \c')", "snowflake",
       raw(R"(CREATE STREAM \"s\"\"x\" ON TABLE t COMMENT = 'it''s \"a\" `b` \\c')")},
      {R"(CREATE USER `u` IDENTIFIED BY 'p''w"\\')", "clickhouse",
       command(R"(CREATE USER `u` IDENTIFIED BY 'p''w\"\\\\')")},
  });
}

TEST(CreateStatement, ViewOptionErrors) {
  run({
      {"CREATE ALGORITHM = 1 VIEW v AS SELECT 1", "mysql", "ERR 1:21 [19,20) Expected identifier, got Number"},
  });
}

}  // namespace
}  // namespace varilex
