// DROP TABLE by dialect: the name list and what may end it, and the
// ClickHouse clauses that keep the statement as written.
#include "sql/parser/ddl/ddl.h"
#include "sql/parser/ddl/tests/ddl_fixture.h"

namespace varilex::testing {
namespace {

// DROP [ICEBERG] TABLE ..., ICEBERG read here as the DROP statement reads it.
ParseResult<Expression> drop_table(Parser& p) {
  ++p.cursor;  // DROP
  const bool iceberg = match_word(p, Word::Iceberg);
  return parse_drop_table(p, {}, iceberg);
}

std::string command(std::string_view sql) { return R"({"command":{"this":")" + std::string(sql) + "\"}} @END"; }

TEST(DropTable, NamesAndOptions) {
  const ClauseCase cases[] = {
      {"", "DROP TABLE IF EXISTS a, b CASCADE",
       R"({"drop_table":{"names":[{"name":{"name":"a"}},{"name":{"name":"b"}}],"if_exists":true,"cascade":true}} @END)"},
      {"oracle", "DROP TABLE s.t CASCADE CONSTRAINTS PURGE",
       R"({"drop_table":{"names":[{"name":{"name":"t"},"schema":{"name":"s"}}],"cascade_constraints":true,"purge":true}} @END)"},
      // RESTRICT ends the list: the comma is the caller's.
      {"", "DROP TABLE a RESTRICT, b", R"({"drop_table":{"names":[{"name":{"name":"a"}}],"restrict":true}} @,)"},
      {"snowflake", "DROP ICEBERG TABLE t", R"({"drop_table":{"names":[{"name":{"name":"t"}}],"iceberg":true}} @END)"},
      {"clickhouse", "DROP TABLE t SYNC", R"({"drop_table":{"names":[{"name":{"name":"t"}}],"sync":true}} @END)"},
      {"postgres", "DROP TABLE t NO DELAY", R"({"drop_table":{"names":[{"name":{"name":"t"}}]}} @NO)"},
  };
  expect_clauses(drop_table, cases);
}

// IF EMPTY, ON CLUSTER and NO DELAY change what runs and have no field: the
// statement is kept as written, quotes included.
TEST(DropTable, ClickhouseClausesKeepTheText) {
  const ClauseCase cases[] = {
      {"clickhouse", "DROP TABLE IF EMPTY t ON CLUSTER 'c''x' SYNC",
       command(R"(DROP TABLE IF EMPTY t ON CLUSTER 'c''x' SYNC)")},
      {"clickhouse", "DROP TABLE t NO DELAY", command("DROP TABLE t NO DELAY")},
      {"clickhouse", "DROP TABLE `d b`.t ON CLUSTER main", command("DROP TABLE `d b`.t ON CLUSTER main")},
      {"clickhouse", "DROP TABLE t ON CLUSTER ,", "ERR 1:26 [24,25) Expected cluster name after ON CLUSTER"},
  };
  expect_clauses(drop_table, cases);
}

TEST(DropTable, LeadingCommentsComeFromTheCaller) {
  auto with_comment = [](Parser& p) {
    ++p.cursor;
    return parse_drop_table(p, {"/* old */"}, false);
  };
  EXPECT_EQ(read_clause(with_comment, "DROP TABLE t"),
            R"({"drop_table":{"names":[{"name":{"name":"t"}}],"leading_comments":["/* old */"]}} @END)");
}

}  // namespace
}  // namespace varilex::testing
