// TRUNCATE from the statement entry.
#include <gtest/gtest.h>

#include "sql/parser/core/tests/statement_fixture.h"
#include "sql/parser/core/tests/tree_writers.h"

namespace varilex::testing {
namespace {

using namespace trees;

// Reads TRUNCATE through the statement entry and compares the result with JSON put together by two
// small writers: ref gives a table reference and truncate wraps the fields with their target. The
// pieces are joined as plain text, so an extra field passed to ref must bring its own leading
// comma, and the fields must stand in the order the tree is printed. Statements the node cannot
// hold are expected as their text.
std::string ref(const char* n, const char* extra = "") { return R"({"name":)" + name(n) + extra + "}"; }
std::string truncate(const char* target, const std::string& fields) {
  return std::string(R"({"truncate":{"target":")") + target + "\"" + fields + "}}";
}

// `t *` lists t twice, once as the table and again in extra_tables, because the star is held by an
// entry there. TRUNCATE before a parenthesis is read as a function call.
TEST(TruncateStatement, TablesAndOptions) {
  run({
      {"TRUNCATE TABLE sales.orders", "", truncate("Table", R"(,"table":{"name":)" + name("orders") + R"(,"schema":)" + name("sales") + "}")},
      {"truncate only t1, only t2 *, t3 restart identity cascade", "postgres",
       truncate("Table", R"(,"table":)" + ref("t1", R"(,"only":true)") + R"(,"cascade":true,"extra_tables":[{"table":)" +
                             ref("t2", R"(,"only":true)") + R"(,"star":true},{"table":)" + ref("t3") +
                             R"(}],"identity":"Restart")")},
      {"TRUNCATE t *", "postgres", truncate("Table", R"(,"table":)" + ref("t") + R"(,"extra_tables":[{"table":)" + ref("t") + R"(,"star":true}])")},
      {"TRUNCATE t CONTINUE", "postgres", truncate("Table", R"(,"table":)" + ref("t") + R"(,"identity":"Continue")")},
      {"TRUNCATE TEMPORARY TABLE t RESTRICT", "", truncate("Table", R"(,"table":)" + ref("t") + R"(,"restrict":true)")},
      {"TRUNCATE DATABASE IF EXISTS db", "clickhouse", truncate("Database", R"(,"if_exists":true,"table":)" + ref("db"))},
      {"TRUNCATE(x, 2)", "", R"({"function":{"name":"TRUNCATE","args":[)" + col("x") + "," + num("2") + "]}}"},
      {"TRUNCATE TABLE", "", "ERR Expected identifier, got end of input"},
  });
}

// The lower case words of the first statement must come back unchanged as well.
TEST(TruncateStatement, ClickHouseFormsKeptAsWritten) {
  run({
      // the quotes of the pattern and of a quoted name survive
      {"TRUNCATE all tables from `d b` like 'it''s%'", "clickhouse", command("TRUNCATE all tables from `d b` like 'it''s%'")},
      // the cluster and the settings change what runs: kept with the text
      {"TRUNCATE TABLE IF EXISTS db.t ON CLUSTER c SETTINGS max_threads = 1", "clickhouse",
       command("TRUNCATE TABLE IF EXISTS db.t ON CLUSTER c SETTINGS max_threads = 1")},
  });
}

}  // namespace
}  // namespace varilex::testing
