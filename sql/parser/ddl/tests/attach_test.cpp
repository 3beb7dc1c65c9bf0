// ATTACH and DETACH of a database: IF [NOT] EXISTS, the alias, the option
// list with its value kinds, and the option list cut off.
#include "sql/parser/ddl/tests/statement_cases.h"

namespace varilex {
namespace {

using namespace testing;

const std::string kFile = R"js({"literal":{"literal_type":"string","value":"f.db"}})js";

TEST(Attach, TargetAliasAndOptions) {
  const StatementCase cases[] = {
      {"ATTACH 'f.db'", "duckdb", R"js({"attach":{"this":)js" + kFile + "}}"},
      {R"(ATTACH DATABASE IF NOT EXISTS 'f.db' AS "Db" (READ_ONLY, type sqlite, ENCRYPTED TRUE, KEY 'k'))", "duckdb",
       R"js({"attach":{"this":{"alias":{"this":)js" + kFile +
           R"js(,"alias":{"name":"Db","quoted":true}}},"exists":true,"expressions":[{"attach_option":{"this":{"identifier":{"name":"READ_ONLY"}}}},{"attach_option":{"this":{"identifier":{"name":"TYPE"}},"expression":{"identifier":{"name":"sqlite"}}}},{"attach_option":{"this":{"identifier":{"name":"ENCRYPTED"}},"expression":{"boolean":{"value":true}}}},{"attach_option":{"this":{"identifier":{"name":"KEY"}},"expression":{"literal":{"literal_type":"string","value":"k"}}}}]}})js"},
      {"DETACH DATABASE IF EXISTS db", "duckdb", R"js({"detach":{"this":{"column":{"name":{"name":"db"}}},"exists":true}})js"},
      {"ATTACH 'f.db' (", "duckdb", "ERR 1:16 [15,15) Unexpected end of input"},
      {"ATTACH 'f.db' (TYPE sqlite,", "duckdb", "ERR 1:28 [27,27) Unexpected end of input"},
      // ClickHouse keeps its own ATTACH as text.
      {"ATTACH TABLE t", "clickhouse", R"js({"command":{"this":"ATTACH TABLE t"}})js"},
  };
  for (const auto& c : cases) EXPECT_EQ(outcome(c), c.expected) << c.sql;
}

}  // namespace
}  // namespace varilex
