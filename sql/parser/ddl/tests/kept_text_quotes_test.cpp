// Every piece of these clauses kept as text holds single quotes (doubled
// inside), double quotes, backticks and backslashes exactly as written, so
// that writing it back gives the same SQL.
#include <gtest/gtest.h>

#include "sql/parser/ddl/tests/ddl_cases.h"

namespace varilex::testing {
namespace {

TEST(KeptTextQuotes, EveryCaptureKeepsItsQuotes) {
  expect_ddl_cases(
      {
          // ClickHouse data-skipping index kept as a statement.
          {"clickhouse", R"(CREATE INDEX i ON t `a b` TYPE set('it''s "x" \n'))",
           R"J({"command":{"this":"CREATE INDEX i ON t `a b` TYPE set('it''s \"x\" \\n')"}})J"},
          // An index column that is an expression is named by its text.
          {"postgres", R"(CREATE INDEX i ON t (coalesce("A", 'it''s \x')))",
           R"J("column":{"name":"coalesce(\"A\", 'it''s \\x')"})J"},
          // A TTL rule the expression grammar rejects.
          {"clickhouse", R"(CREATE TABLE t (d Date) ENGINE = Log TTL = 'it''s "q" `b` \z')",
           R"J({"merge_tree_t_t_l":{"expressions":[{"var":{"this":"= 'it''s \"q\" `b` \\z'"}}]}})J"},
          // The STRUCTURE list of a dictionary source.
          {"clickhouse", R"(CREATE DICTIONARY d (id UInt64) PRIMARY KEY id SOURCE(FILE(STRUCTURE (`n` String DEFAULT 'a''b "c" \d'))))",
           R"J({"var":{"this":"(`n` String DEFAULT 'a''b \"c\" \\d')"}})J"},
          // A row access policy after the table's columns.
          {"snowflake", R"(CREATE TABLE t (a INT) WITH ROW ACCESS POLICY "P ol" ON (a))",
           R"J({"raw":{"sql":"WITH ROW ACCESS POLICY \"P ol\" ON (a)"}})J"},
          {"snowflake", R"(CREATE FILE FORMAT "f" ESCAPE = '\\' FIELD_OPTIONALLY_ENCLOSED_BY = '''')",
           R"J({"raw":{"sql":"CREATE FILE FORMAT \"f\" ESCAPE = '\\\\' FIELD_OPTIONALLY_ENCLOSED_BY = ''''"}})J"},
          {"snowflake", R"(DECLARE s VARCHAR DEFAULT 'it''s "q" \n'; BEGIN RETURN s; END)",
           R"J({"command":{"this":"DECLARE s VARCHAR DEFAULT 'it''s \"q\" \\n'; BEGIN RETURN s; END"}})J"},
      },
      [](std::string_view sql, std::string_view dialect) { return parse_outcome(sql, dialect); });
}

}  // namespace
}  // namespace varilex::testing
