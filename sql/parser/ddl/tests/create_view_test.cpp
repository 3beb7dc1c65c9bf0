// CREATE VIEW: the modifiers handed over by the head, the view's clauses in
// their order, the query forms, and the statements kept as written because
// a clause has no place in the tree.
#include "sql/parser/ddl/tests/statement_cases.h"

namespace varilex {
namespace {

using namespace testing;

// The number stays a string in the tree, "1" and not 1, so the expected text must quote it.
const std::string kOne = R"({"literal":{"literal_type":"number","value":"1"}})";
// Reads kOne while it is being built, so it must stay below it: strings at namespace scope in one
// file are initialised in the order of their definitions.
const std::string kSelect1 = R"({"select":{"expressions":[)" + kOne + "]}}";
// A bare member with no braces and no comma after it, so each field appended to it brings its own
// leading comma. The outer name is the view's field, the middle one the name part of a reference
// that may also hold a schema, the inner one the identifier's text.
const std::string kV = R"("name":{"name":{"name":"v"}})";

// Closes both the view's object and the object around it, so callers pass members only. Members
// are listed in the tree's order, not the SQL's: OR REPLACE is written first, yet or_replace comes
// after query, while columns comes before it.
std::string view(const std::string& fields) { return R"({"create_view":{)" + fields + "}}"; }

// The first case is the baseline: a modifier that was not written leaves no member at all, not a
// false one. Keyword values are normalised while names are not: merge becomes "MERGE" and INVOKER
// becomes "Invoker", but admin stays as typed. The SQL before SECURITY is remembered in
// security_sql_style. OR ALTER has its own flag, apart from or_replace.
TEST(CreateView, HeadModifiersReachTheView) {
  // Both SECURE cases expect the same tree, so the order in which SECURE and MATERIALIZED were
  // written is not kept.
  run({
      {"CREATE VIEW v AS SELECT 1", "", view(kV + R"(,"query":)" + kSelect1)},
      {"CREATE OR REPLACE TEMPORARY VIEW IF NOT EXISTS v AS SELECT 1", "",
       view(kV + R"(,"query":)" + kSelect1 + R"(,"or_replace":true,"if_not_exists":true,"temporary":true)")},
      {"CREATE OR ALTER VIEW v AS SELECT 1", "tsql", view(kV + R"(,"query":)" + kSelect1 + R"(,"or_alter":true)")},
      {"CREATE ALGORITHM = merge DEFINER = admin SQL SECURITY INVOKER VIEW v AS SELECT 1", "mysql",
       view(kV + R"(,"query":)" + kSelect1 +
            R"(,"algorithm":"MERGE","definer":"admin","security":"Invoker","security_sql_style":true)")},
      // The definer as written, quotes kept.
      {"CREATE DEFINER = `u`@`%` VIEW v AS SELECT 1", "mysql",
       view(kV + R"(,"query":)" + kSelect1 + R"(,"definer":"`u`@`%`")")},
      // SECURE may stand before MATERIALIZED as well as after it.
      {"CREATE SECURE MATERIALIZED VIEW v AS SELECT 1", "snowflake",
       view(kV + R"(,"query":)" + kSelect1 + R"(,"materialized":true,"secure":true)")},
      {"CREATE MATERIALIZED SECURE VIEW v AS SELECT 1", "snowflake",
       view(kV + R"(,"query":)" + kSelect1 + R"(,"materialized":true,"secure":true)")},
      // Teradata REPLACE VIEW is CREATE OR REPLACE VIEW.
      {"REPLACE VIEW v AS SELECT 1", "teradata", view(kV + R"(,"query":)" + kSelect1 + R"(,"or_replace":true)")},
  });
}

// Security read here also sets security_after_name, which tells it from the same clause ahead of
// VIEW; without SQL in front, security_sql_style is absent. COMMENT works with or without "=", and
// its doubled quote is undone: 'it''s' gives it's. A view with no AS still has a query member,
// holding the null expression.
TEST(CreateView, ClausesAfterTheName) {
  // Quoted names come out in two ways. The column "B" loses its quotes and gets a quoted flag,
  // while the tag "b" keeps them inside its text, since a tag is a plain pair of strings. A tag
  // without a value, such as a, is paired with an empty string.
  run({
      {R"(CREATE VIEW v (a, "B" COMMENT 'x') AS SELECT 1, 2)", "postgres",
       view(kV + R"(,"columns":[{"name":{"name":"a"}},{"name":{"name":"B","quoted":true},"comment":"x"}],"query":{"select":{"expressions":[)" +
            kOne + R"(,{"literal":{"literal_type":"number","value":"2"}}]}})")},
      {"CREATE VIEW v COMMENT = 'it''s' SECURITY NONE AS SELECT 1", "",
       view(kV + R"(,"query":)" + kSelect1 +
            R"(,"security":"None","security_after_name":true,"comment":"it's")")},
      {"CREATE VIEW v SQL SECURITY DEFINER COMMENT 'c' AS SELECT 1", "",
       view(kV + R"(,"query":)" + kSelect1 +
            R"(,"security":"Definer","security_sql_style":true,"security_after_name":true,"comment":"c")")},
      {R"(CREATE VIEW v COPY GRANTS TAG (a, "b" = 'x') AS SELECT 1)", "snowflake",
       view(kV + R"(,"query":)" + kSelect1 + R"(,"copy_grants":true,"tags":[["a",""],["\"b\"","x"]])")},
      {"CREATE MATERIALIZED VIEW v BUILD IMMEDIATE AS SELECT 1", "oracle",
       view(kV + R"(,"query":)" + kSelect1 + R"(,"materialized":true,"build":"IMMEDIATE")")},
      {"CREATE MATERIALIZED VIEW v AUTO REFRESH YES AS SELECT 1", "redshift",
       view(kV + R"(,"query":)" + kSelect1 + R"(,"materialized":true,"auto_refresh":true)")},
      {"CREATE VIEW v", "", view(kV + R"(,"query":{"null":null})")},
  });
}

// Parentheses around the whole query are taken off and remembered in query_parenthesized, so the
// query member is the same as without them. WITH NO SCHEMA BINDING follows the query and becomes a
// flag of the view. LOCKING ROW FOR ACCESS is split into its mode and its access.
TEST(CreateView, QueryForms) {
  // Error positions: [start,end) are offsets from 0 of the reported token, and the column is end
  // plus one. With the closing parenthesis absent, the last token "1" is reported at [25,26),
  // hence 1:27. In (a,) the parenthesis at [17,18) gives 1:19; a trailing comma is refused in a
  // column list.
  run({
      {"CREATE VIEW v AS (SELECT 1)", "tsql", view(kV + R"(,"query":)" + kSelect1 + R"(,"query_parenthesized":true)")},
      {"CREATE VIEW v AS SELECT 1 WITH NO SCHEMA BINDING", "redshift",
       view(kV + R"(,"query":)" + kSelect1 + R"(,"no_schema_binding":true)")},
      {"REPLACE VIEW v AS LOCKING ROW FOR ACCESS SELECT 1", "teradata",
       view(kV + R"(,"query":)" + kSelect1 + R"(,"or_replace":true,"locking_mode":"ROW","locking_access":"ACCESS")")},
      {"CREATE VIEW v AS (SELECT 1", "", "ERR 1:27 [25,26) Expected RParen, got end of input ('') near [(SELECT 1]"},
      {"CREATE VIEW v (a,) AS SELECT 1", "", "ERR 1:19 [17,18) Expected identifier, got RParen"},
  });
}

// ON CLUSTER has a field on a created view, so the statement becomes a tree, whereas DROP VIEW
// with the same clause is kept as text. The target after TO is split at its dot into name and
// schema, and POPULATE is stored as its keyword.
TEST(CreateView, ClickHouseClauses) {
  run({
      {"CREATE VIEW v ON CLUSTER c AS SELECT 1", "clickhouse",
       view(kV + R"(,"query":)" + kSelect1 + R"(,"on_cluster":{"this":{"identifier":{"name":"c"}}})")},
      {"CREATE MATERIALIZED VIEW v TO db.t AS SELECT 1", "clickhouse",
       view(kV + R"(,"query":)" + kSelect1 +
            R"(,"materialized":true,"to_table":{"name":{"name":"t"},"schema":{"name":"db"}})")},
      {"CREATE MATERIALIZED VIEW v POPULATE AS SELECT 1", "clickhouse",
       view(kV + R"(,"query":)" + kSelect1 + R"(,"materialized":true,"clickhouse_population":"POPULATE")")},
  });
}

// One clause without a field is enough to give up the tree for the whole statement, even where its
// other clauses have fields. TO has one, but REFRESH EVERY 1 HOUR does not; CHANGE_TRACKING = TRUE
// alone is a table property, but followed by FOO it is kept as text.
TEST(CreateView, ClausesWithoutAPlaceKeepTheStatementAsWritten) {
  // The argument of command is already escaped as JSON. In the last case the SQL's "a" is expected
  // as \"a\" and \c as \\c, while the doubled single quote and the backticks stay unchanged.
  run({
      {"CREATE MATERIALIZED VIEW v REFRESH EVERY 1 HOUR TO t AS SELECT 1", "clickhouse",
       command("CREATE MATERIALIZED VIEW v REFRESH EVERY 1 HOUR TO t AS SELECT 1")},
      {"CREATE VIEW v UUID '123e4567-e89b-12d3-a456-426614174000' AS SELECT 1", "clickhouse",
       command("CREATE VIEW v UUID '123e4567-e89b-12d3-a456-426614174000' AS SELECT 1")},
      {"CREATE MATERIALIZED VIEW mv REFRESH ASYNC AS SELECT 1", "starrocks",
       command("CREATE MATERIALIZED VIEW mv REFRESH ASYNC AS SELECT 1")},
      // Read into fields, then a clause with no place: the whole statement
      // is kept rather than refused.
      {"CREATE VIEW v WITH ROW ACCESS POLICY p ON (a) COMMENT = 'c' COMMENT = 'd' AS SELECT 1", "snowflake",
       command("CREATE VIEW v WITH ROW ACCESS POLICY p ON (a) COMMENT = 'c' COMMENT = 'd' AS SELECT 1")},
      {"CREATE VIEW v CHANGE_TRACKING = TRUE FOO AS SELECT 1", "snowflake",
       command("CREATE VIEW v CHANGE_TRACKING = TRUE FOO AS SELECT 1")},
      // Quotes of every kind survive in the kept text.
      {R"(CREATE MATERIALIZED VIEW v REFRESH EVERY 1 HOUR TO t AS SELECT 'it''s "a" `b` \c')", "clickhouse",
       command(R"(CREATE MATERIALIZED VIEW v REFRESH EVERY 1 HOUR TO t AS SELECT 'it''s \"a\" `b` \\c')")},
  });
}

// The storage clauses of a ClickHouse materialized view are its table
// properties; the row access policy, before or after the columns, is kept as
// its text; Snowflake options are Raw properties in any order with COMMENT;
// a refresh trigger METHOD ON KIND is the view's refresh.
TEST(CreateView, StorageClausesAndPolicy) {
  // The J in the raw string delimiters is needed: a policy text ends in ON (a) followed by a
  // quote, which would close a plain raw string early. Options are rebuilt without spaces around
  // "=", and the policy's text starts at ROW, without its WITH. ENGINE and ORDER BY become two
  // table properties in written order, while POPULATE after them goes to its own field.
  run({
      {"CREATE VIEW v CHANGE_TRACKING = TRUE AS SELECT 1", "snowflake",
       R"J({"create_view":{"name":{"name":{"name":"v"}},"query":{"select":{"expressions":[{"literal":{"literal_type":"number","value":"1"}}]}},"table_properties":[{"raw":{"sql":"CHANGE_TRACKING=TRUE"}}]}})J"},
      {"CREATE VIEW v WITH ROW ACCESS POLICY p ON (a) AS SELECT 1", "snowflake",
       R"J({"create_view":{"name":{"name":{"name":"v"}},"query":{"select":{"expressions":[{"literal":{"literal_type":"number","value":"1"}}]}},"row_access_policy":"ROW ACCESS POLICY p ON (a)"}})J"},
      {"CREATE VIEW v WITH TAG (s.t = 'x') CHANGE_TRACKING = TRUE COMMENT = 'c' AS SELECT 1", "snowflake",
       R"J({"create_view":{"name":{"name":{"name":"v"}},"query":{"select":{"expressions":[{"literal":{"literal_type":"number","value":"1"}}]}},"comment":"c","tags":[["s.t","x"]],"table_properties":[{"raw":{"sql":"CHANGE_TRACKING=TRUE"}}]}})J"},
      {"CREATE MATERIALIZED VIEW v REFRESH COMPLETE ON DEMAND AS SELECT 1", "oracle",
       R"J({"create_view":{"name":{"name":{"name":"v"}},"query":{"select":{"expressions":[{"literal":{"literal_type":"number","value":"1"}}]}},"materialized":true,"refresh":{"method":"COMPLETE","kind":"DEMAND"}}})J"},
      {"CREATE MATERIALIZED VIEW v ENGINE = MergeTree ORDER BY id POPULATE AS SELECT 1", "clickhouse",
       R"J({"create_view":{"name":{"name":{"name":"v"}},"query":{"select":{"expressions":[{"literal":{"literal_type":"number","value":"1"}}]}},"materialized":true,"clickhouse_population":"POPULATE","table_properties":[{"engine_property":{"this":{"identifier":{"name":"MergeTree"}}}},{"order_by":{"expressions":[{"this":{"column":{"name":{"name":"id"}}}}]}}]}})J"},
      {"CREATE VIEW v (a) WITH ROW ACCESS POLICY p ON (a) AS SELECT 1 AS a", "snowflake",
       R"J({"create_view":{"name":{"name":{"name":"v"}},"columns":[{"name":{"name":"a"}}],"query":{"select":{"expressions":[{"alias":{"this":{"literal":{"literal_type":"number","value":"1"}},"alias":{"name":"a"},"alias_explicit_as":true}}]}},"row_access_policy":"ROW ACCESS POLICY p ON (a)"}})J"},
  });
}

}  // namespace
}  // namespace varilex
