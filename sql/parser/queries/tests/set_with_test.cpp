/*
 * Pins down how the SQL parser reads set operations, WITH lists, source-first queries and BigQuery
 * pipe stages, and how it behaves on very long or very deep input. The three table-driven tests
 * run each row's SQL and dialect through shape() and compare the resulting text, either a JSON
 * tree or a line that starts with ERR, with the text in the row. The two depth tests generate
 * their input and pass their own guard limits: one walks the returned tree, the other searches the
 * outcome text for an error code. The tests share no state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include "sql/parser/queries/tests/query_fixture.h"

#include "sql/ast/generated/records_select.h"
#include "sql/ast/generated/records_set_operations.h"

namespace varilex::testing {
namespace {

// Set-operation chains and WITH lists.
TEST(QueryShapes, SetOperationsAndWith) {
  // Each row gives the SQL, the dialect name and the expected text. UNION and EXCEPT share one
  // precedence level and group to the left, while INTERSECT binds tighter: 1 EXCEPT 2 UNION 3 is a
  // union whose left side is the except, and 1 INTERSECT 2 UNION 3 INTERSECT 4 is a union of two
  // intersects. ORDER BY, LIMIT and OFFSET after the last operand belong to the outermost
  // operation. A plain LIMIT sits there as a bare expression, whereas a select or a subquery wraps
  // it in "this". The raw strings use the delimiter J, so quotes and parentheses need no escapes.
  const ShapeCase cases[] = {
    {"SELECT * FROM ((SELECT 1) UNION (SELECT 2)) AS u", "",
     R"J({"select":{"expressions":[{"star":{}}],"from":{"expressions":[{"subquery":{"this":{"union":{"left":{"subquery":{"this":{"select":{"expressions":[{"literal":{"literal_type":"number","value":"1"}}]}}}},"right":{"subquery":{"this":{"select":{"expressions":[{"literal":{"literal_type":"number","value":"2"}}]}}}}}},"alias":{"name":"u"},"alias_explicit_as":true,"alias_keyword":"AS"}}]}}})J"},
    {"SELECT * FROM (SELECT 1) AS s FOR SYSTEM_TIME AS OF '2020-01-01'", "",
     R"J(ERR Unsupported syntax: FOR SYSTEM_TIME time travel)J"},
    {"SELECT * FROM t CHANGES (INFORMATION => DEFAULT)", "snowflake",
     R"J({"select":{"expressions":[{"star":{}}],"from":{"expressions":[{"table":{"name":{"name":"t"},"changes":{"information":{"var":{"this":"DEFAULT"}}}}}]}}})J"},
    {"SELECT * FROM (SELECT 1) s WITH (NOLOCK)", "tsql",
     R"J(ERR Unsupported syntax: table hints)J"},
    {"SELECT 1 UNION ALL SELECT 2 UNION SELECT 3", "",
     R"J({"union":{"left":{"union":{"left":{"select":{"expressions":[{"literal":{"literal_type":"number","value":"1"}}]}},"right":{"select":{"expressions":[{"literal":{"literal_type":"number","value":"2"}}]}},"all":true}},"right":{"select":{"expressions":[{"literal":{"literal_type":"number","value":"3"}}]}}}})J"},
    // A query in parentheses that is an operand does not take the UNION that
    // follows: it belongs to the enclosing query.
    {"SELECT a FROM t WHERE x > (SELECT 1) UNION ALL SELECT 2", "",
     R"J({"union":{"left":{"select":{"expressions":[{"column":{"name":{"name":"a"}}}],"from":{"expressions":[{"table":{"name":{"name":"t"}}}]},"where_clause":{"this":{"gt":{"left":{"column":{"name":{"name":"x"}}},"right":{"subquery":{"this":{"select":{"expressions":[{"literal":{"literal_type":"number","value":"1"}}]}}}}}}}}},"right":{"select":{"expressions":[{"literal":{"literal_type":"number","value":"2"}}]}},"all":true}})J"},
    {"SELECT (SELECT 1) UNION SELECT 2", "",
     R"J({"union":{"left":{"select":{"expressions":[{"subquery":{"this":{"select":{"expressions":[{"literal":{"literal_type":"number","value":"1"}}]}}}}]}},"right":{"select":{"expressions":[{"literal":{"literal_type":"number","value":"2"}}]}}}})J"},
    {"SELECT 1 UNION DISTINCT SELECT 2", "",
     R"J({"union":{"left":{"select":{"expressions":[{"literal":{"literal_type":"number","value":"1"}}]}},"right":{"select":{"expressions":[{"literal":{"literal_type":"number","value":"2"}}]}},"distinct":true}})J"},
    // BigQuery's required word: the same tree as a bare UNION elsewhere.
    {"SELECT 1 UNION DISTINCT SELECT 2", "bigquery",
     R"J({"union":{"left":{"select":{"expressions":[{"literal":{"literal_type":"number","value":"1"}}]}},"right":{"select":{"expressions":[{"literal":{"literal_type":"number","value":"2"}}]}}}})J"},
    {"SELECT 1 INTERSECT DISTINCT SELECT 2", "bigquery",
     R"J({"intersect":{"left":{"select":{"expressions":[{"literal":{"literal_type":"number","value":"1"}}]}},"right":{"select":{"expressions":[{"literal":{"literal_type":"number","value":"2"}}]}}}})J"},
    {"SELECT 1 EXCEPT SELECT 2 UNION SELECT 3", "",
     R"J({"union":{"left":{"except":{"left":{"select":{"expressions":[{"literal":{"literal_type":"number","value":"1"}}]}},"right":{"select":{"expressions":[{"literal":{"literal_type":"number","value":"2"}}]}}}},"right":{"select":{"expressions":[{"literal":{"literal_type":"number","value":"3"}}]}}}})J"},
    {"SELECT 1 INTERSECT SELECT 2 UNION SELECT 3 INTERSECT SELECT 4", "",
     R"J({"union":{"left":{"intersect":{"left":{"select":{"expressions":[{"literal":{"literal_type":"number","value":"1"}}]}},"right":{"select":{"expressions":[{"literal":{"literal_type":"number","value":"2"}}]}}}},"right":{"intersect":{"left":{"select":{"expressions":[{"literal":{"literal_type":"number","value":"3"}}]}},"right":{"select":{"expressions":[{"literal":{"literal_type":"number","value":"4"}}]}}}}}})J"},
    {"SELECT 1 MINUS SELECT 2", "oracle",
     R"J({"except":{"left":{"select":{"expressions":[{"literal":{"literal_type":"number","value":"1"}}]}},"right":{"select":{"expressions":[{"literal":{"literal_type":"number","value":"2"}}]}}}})J"},
    {"SELECT a FROM t UNION SELECT b FROM u ORDER BY 1 LIMIT 5", "",
     R"J({"union":{"left":{"select":{"expressions":[{"column":{"name":{"name":"a"}}}],"from":{"expressions":[{"table":{"name":{"name":"t"}}}]}}},"right":{"select":{"expressions":[{"column":{"name":{"name":"b"}}}],"from":{"expressions":[{"table":{"name":{"name":"u"}}}]}}},"order_by":{"expressions":[{"this":{"literal":{"literal_type":"number","value":"1"}}}]},"limit":{"literal":{"literal_type":"number","value":"5"}}}})J"},
    {"SELECT a FROM t UNION SELECT b FROM u LIMIT 5 PERCENT", "",
     R"J({"union":{"left":{"select":{"expressions":[{"column":{"name":{"name":"a"}}}],"from":{"expressions":[{"table":{"name":{"name":"t"}}}]}}},"right":{"select":{"expressions":[{"column":{"name":{"name":"b"}}}],"from":{"expressions":[{"table":{"name":{"name":"u"}}}]}}},"limit":{"limit":{"this":{"literal":{"literal_type":"number","value":"5"}},"percent":true}}}})J"},
    {"SELECT a FROM t UNION SELECT b FROM u OFFSET 5 ROWS", "",
     R"J({"union":{"left":{"select":{"expressions":[{"column":{"name":{"name":"a"}}}],"from":{"expressions":[{"table":{"name":{"name":"t"}}}]}}},"right":{"select":{"expressions":[{"column":{"name":{"name":"b"}}}],"from":{"expressions":[{"table":{"name":{"name":"u"}}}]}}},"offset":{"offset":{"this":{"literal":{"literal_type":"number","value":"5"}},"rows":true}}}})J"},
    {"SELECT 1 UNION (SELECT 2) ORDER BY 1 OFFSET 3", "",
     R"J({"union":{"left":{"select":{"expressions":[{"literal":{"literal_type":"number","value":"1"}}]}},"right":{"subquery":{"this":{"select":{"expressions":[{"literal":{"literal_type":"number","value":"2"}}]}}}},"order_by":{"expressions":[{"this":{"literal":{"literal_type":"number","value":"1"}}}]},"offset":{"literal":{"literal_type":"number","value":"3"}}}})J"},
    // A comment on the item's line stays with the item.
    {"SELECT 1 /* c */ INTERSECT SELECT 2 ORDER BY 1 LIMIT 2", "",
     R"J({"intersect":{"left":{"select":{"expressions":[{"annotated":{"this":{"literal":{"literal_type":"number","value":"1"}},"trailing_comments":["/* c */"]}}]}},"right":{"select":{"expressions":[{"literal":{"literal_type":"number","value":"2"}}]}},"order_by":{"expressions":[{"this":{"literal":{"literal_type":"number","value":"1"}}}]},"limit":{"literal":{"literal_type":"number","value":"2"}}}})J"},
    {"SELECT 1 UNION VALUES (2)", "",
     R"J({"union":{"left":{"select":{"expressions":[{"literal":{"literal_type":"number","value":"1"}}]}},"right":{"select":{"expressions":[{"star":{}}],"from":{"expressions":[{"values":{"expressions":[{"expressions":[{"literal":{"literal_type":"number","value":"2"}}]}],"alias":{"name":"_values"}}}]}}}}})J"},
    {"SELECT 1 FULL OUTER UNION ALL BY NAME SELECT 2", "duckdb",
     R"J({"union":{"left":{"select":{"expressions":[{"literal":{"literal_type":"number","value":"1"}}]}},"right":{"select":{"expressions":[{"literal":{"literal_type":"number","value":"2"}}]}},"all":true,"by_name":true,"side":"FULL","kind":"OUTER"}})J"},
    {"SELECT 1 UNION ALL CORRESPONDING SELECT 2", "",
     R"J({"union":{"left":{"select":{"expressions":[{"literal":{"literal_type":"number","value":"1"}}]}},"right":{"select":{"expressions":[{"literal":{"literal_type":"number","value":"2"}}]}},"all":true,"kind":"INNER","corresponding":true}})J"},
    {"SELECT 1 UNION STRICT CORRESPONDING BY (a) SELECT 2", "",
     R"J({"union":{"left":{"select":{"expressions":[{"literal":{"literal_type":"number","value":"1"}}]}},"right":{"select":{"expressions":[{"literal":{"literal_type":"number","value":"2"}}]}},"corresponding":true,"strict":true,"on_columns":[{"identifier":{"name":"a"}}]}})J"},
    {"SELECT 1 EXCEPT (a, b)", "clickhouse",
     R"J(ERR Invalid expression / Unexpected token)J"},
    {"SELECT 1 EXCEPT ((SELECT 1))", "clickhouse",
     R"J({"except":{"left":{"select":{"expressions":[{"literal":{"literal_type":"number","value":"1"}}]}},"right":{"subquery":{"this":{"subquery":{"this":{"select":{"expressions":[{"literal":{"literal_type":"number","value":"1"}}]}}}}}},"all":true}})J"},
    // ClickHouse's bare INTERSECT and EXCEPT keep duplicates: the tree says
    // ALL; its bare UNION and the other readers' bare forms say nothing.
    {"SELECT 1 INTERSECT SELECT 2", "clickhouse",
     R"J({"intersect":{"left":{"select":{"expressions":[{"literal":{"literal_type":"number","value":"1"}}]}},"right":{"select":{"expressions":[{"literal":{"literal_type":"number","value":"2"}}]}},"all":true}})J"},
    {"SELECT 1 INTERSECT DISTINCT SELECT 2", "clickhouse",
     R"J({"intersect":{"left":{"select":{"expressions":[{"literal":{"literal_type":"number","value":"1"}}]}},"right":{"select":{"expressions":[{"literal":{"literal_type":"number","value":"2"}}]}},"distinct":true}})J"},
    {"SELECT 1 INTERSECT SELECT 2", "duckdb",
     R"J({"intersect":{"left":{"select":{"expressions":[{"literal":{"literal_type":"number","value":"1"}}]}},"right":{"select":{"expressions":[{"literal":{"literal_type":"number","value":"2"}}]}}}})J"},
    {"SELECT 1 UNION SELECT 2", "clickhouse",
     R"J({"union":{"left":{"select":{"expressions":[{"literal":{"literal_type":"number","value":"1"}}]}},"right":{"select":{"expressions":[{"literal":{"literal_type":"number","value":"2"}}]}}}})J"},
    // EXCEPT before a query is the set operation, also right after a star
    // that could take a column list.
    {"SELECT * EXCEPT SELECT 1", "clickhouse",
     R"J({"except":{"left":{"select":{"expressions":[{"star":{}}]}},"right":{"select":{"expressions":[{"literal":{"literal_type":"number","value":"1"}}]}},"all":true}})J"},
    {"SELECT * EXCEPT DISTINCT (SELECT 1)", "",
     R"J({"except":{"left":{"select":{"expressions":[{"star":{}}]}},"right":{"subquery":{"this":{"select":{"expressions":[{"literal":{"literal_type":"number","value":"1"}}]}}}},"distinct":true}})J"},
    {"SELECT t.* EXCEPT ALL SELECT 1 FROM t", "clickhouse",
     R"J({"except":{"left":{"select":{"expressions":[{"star":{"table":{"name":"t"}}}]}},"right":{"select":{"expressions":[{"literal":{"literal_type":"number","value":"1"}}],"from":{"expressions":[{"table":{"name":{"name":"t"}}}]}}},"all":true}})J"},
    {"SELECT 1 UNION (1)", "",
     R"J(ERR Expected SELECT, VALUES, or ( after ()J"},
    // FETCH after the chain goes whole into the operation's limit slot.
    {"SELECT 1 UNION SELECT 2 OFFSET 1 ROWS FETCH FIRST 2 ROWS ONLY", "",
     R"J({"union":{"left":{"select":{"expressions":[{"literal":{"literal_type":"number","value":"1"}}]}},"right":{"select":{"expressions":[{"literal":{"literal_type":"number","value":"2"}}]}},"limit":{"fetch":{"direction":"FIRST","count":{"literal":{"literal_type":"number","value":"2"}},"rows":true}},"offset":{"offset":{"this":{"literal":{"literal_type":"number","value":"1"}},"rows":true}}}})J"},
    {"(SELECT 1) UNION (SELECT 2) FETCH NEXT 3 ROWS WITH TIES", "",
     R"J({"union":{"left":{"subquery":{"this":{"select":{"expressions":[{"literal":{"literal_type":"number","value":"1"}}]}}}},"right":{"subquery":{"this":{"select":{"expressions":[{"literal":{"literal_type":"number","value":"2"}}]}}}},"limit":{"fetch":{"direction":"NEXT","count":{"literal":{"literal_type":"number","value":"3"}},"rows":true,"with_ties":true}}}})J"},
    {"SELECT 1 UNION SELECT 2 LIMIT 1 FETCH FIRST 2 ROWS ONLY", "", R"J(ERR Unsupported syntax: FETCH after LIMIT)J"},
    // INTERSECT binding tighter would move the UNION's ORDER BY away.
    {"SELECT 1 UNION SELECT 2 ORDER BY 1 INTERSECT SELECT 3", "",
     R"J(ERR Unsupported syntax: ORDER BY, LIMIT or OFFSET before INTERSECT)J"},
    {"WITH RECURSIVE t(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM t) SELECT n FROM t", "",
     R"J({"select":{"expressions":[{"column":{"name":{"name":"n"}}}],"from":{"expressions":[{"table":{"name":{"name":"t"}}}]},"with":{"ctes":[{"alias":{"name":"t"},"this":{"union":{"left":{"select":{"expressions":[{"literal":{"literal_type":"number","value":"1"}}]}},"right":{"select":{"expressions":[{"add":{"left":{"column":{"name":{"name":"n"}}},"right":{"literal":{"literal_type":"number","value":"1"}}}}],"from":{"expressions":[{"table":{"name":{"name":"t"}}}]}}},"all":true}},"columns":[{"name":"n"}],"alias_first":true}],"recursive":true}}})J"},
    {"WITH a AS MATERIALIZED (SELECT 1), b AS NOT MATERIALIZED (SELECT 2), c (SELECT 3) SELECT 1", "",
     R"J({"select":{"expressions":[{"literal":{"literal_type":"number","value":"1"}}],"with":{"ctes":[{"alias":{"name":"a"},"this":{"select":{"expressions":[{"literal":{"literal_type":"number","value":"1"}}]}},"materialized":true,"alias_first":true},{"alias":{"name":"b"},"this":{"select":{"expressions":[{"literal":{"literal_type":"number","value":"2"}}]}},"materialized":false,"alias_first":true},{"alias":{"name":"c"},"this":{"select":{"expressions":[{"literal":{"literal_type":"number","value":"3"}}]}},"alias_first":true}]}}})J"},
    {"WITH a AS (SELECT 1) WITH b AS (SELECT 2) SELECT 1", "",
     R"J({"select":{"expressions":[{"literal":{"literal_type":"number","value":"1"}}],"with":{"ctes":[{"alias":{"name":"a"},"this":{"select":{"expressions":[{"literal":{"literal_type":"number","value":"1"}}]}},"alias_first":true},{"alias":{"name":"b"},"this":{"select":{"expressions":[{"literal":{"literal_type":"number","value":"2"}}]}},"alias_first":true}]}}})J"},
    {"WITH a AS (SELECT 1), WITH b AS (SELECT 2) SELECT 1", "",
     R"J({"select":{"expressions":[{"literal":{"literal_type":"number","value":"1"}}],"with":{"ctes":[{"alias":{"name":"a"},"this":{"select":{"expressions":[{"literal":{"literal_type":"number","value":"1"}}]}},"alias_first":true},{"alias":{"name":"b"},"this":{"select":{"expressions":[{"literal":{"literal_type":"number","value":"2"}}]}},"alias_first":true}]}}})J"},
    {"WITH a AS (SELECT 1), SELECT 1", "clickhouse",
     R"J({"select":{"expressions":[{"literal":{"literal_type":"number","value":"1"}}],"with":{"ctes":[{"alias":{"name":"a"},"this":{"select":{"expressions":[{"literal":{"literal_type":"number","value":"1"}}]}},"alias_first":true}]}}})J"},
    {"WITH RECURSIVE t AS (SELECT 1) SEARCH DEPTH FIRST BY id SET ord SELECT 1", "",
     R"J({"select":{"expressions":[{"literal":{"literal_type":"number","value":"1"}}],"with":{"ctes":[{"alias":{"name":"t"},"this":{"select":{"expressions":[{"literal":{"literal_type":"number","value":"1"}}]}},"alias_first":true}],"recursive":true,"search":{"recursive_with_search":{"kind":"DEPTH","this":{"identifier":{"name":"id"}},"expression":{"identifier":{"name":"ord"}}}}}}})J"},
    {"WITH RECURSIVE t AS (SELECT 1) CYCLE id SET is_cycle USING path SELECT 1", "",
     R"J({"select":{"expressions":[{"literal":{"literal_type":"number","value":"1"}}],"with":{"ctes":[{"alias":{"name":"t"},"this":{"select":{"expressions":[{"literal":{"literal_type":"number","value":"1"}}]}},"alias_first":true}],"recursive":true,"search":{"recursive_with_search":{"kind":"CYCLE","this":{"identifier":{"name":"id"}},"expression":{"identifier":{"name":"is_cycle"}},"using":{"identifier":{"name":"path"}}}}}}})J"},
    {"WITH RECURSIVE t AS (SELECT 1) SEARCH DEPTH BY id ord SELECT 1", "",
     R"J(ERR Expected SET in CYCLE/SEARCH clause)J"},
    {"WITH RECURSIVE t(a, b) USING KEY (a) AS (SELECT 1, 2) SELECT 1", "",
     R"J({"select":{"expressions":[{"literal":{"literal_type":"number","value":"1"}}],"with":{"ctes":[{"alias":{"name":"t"},"this":{"select":{"expressions":[{"literal":{"literal_type":"number","value":"1"}},{"literal":{"literal_type":"number","value":"2"}}]}},"columns":[{"name":"a"},{"name":"b"}],"key_expressions":[{"name":"a"}],"alias_first":true}],"recursive":true}}})J"},
    {"WITH 10 AS n SELECT n", "clickhouse",
     R"J({"select":{"expressions":[{"column":{"name":{"name":"n"}}}],"with":{"ctes":[{"alias":{"name":"n"},"this":{"literal":{"literal_type":"number","value":"10"}}}]}}})J"},
    {"WITH f -> x + 1 AS g SELECT g(1)", "clickhouse",
     R"J({"select":{"expressions":[{"function":{"name":"g","args":[{"literal":{"literal_type":"number","value":"1"}}]}}],"with":{"ctes":[{"alias":{"name":"g"},"this":{"lambda":{"parameters":[{"name":"f"}],"body":{"add":{"left":{"column":{"name":{"name":"x"}}},"right":{"literal":{"literal_type":"number","value":"1"}}}}}}}]}}})J"},
    {"WITH a AS (SELECT 1) (SELECT * FROM a)", "",
     R"J({"select":{"expressions":[{"star":{}}],"from":{"expressions":[{"table":{"name":{"name":"a"}}}]},"with":{"ctes":[{"alias":{"name":"a"},"this":{"select":{"expressions":[{"literal":{"literal_type":"number","value":"1"}}]}},"alias_first":true}]}}})J"},
    // A VALUES body has no place for the CTE list: refused, not dropped.
    {"WITH a AS (SELECT 1) VALUES (1)", "",
     R"J(ERR Unsupported syntax: WITH before Values)J"},
    {"WITH a AS (SELECT 1) SELECT 1 UNION SELECT 2", "",
     R"J({"union":{"left":{"select":{"expressions":[{"literal":{"literal_type":"number","value":"1"}}]}},"right":{"select":{"expressions":[{"literal":{"literal_type":"number","value":"2"}}]}},"with":{"ctes":[{"alias":{"name":"a"},"this":{"select":{"expressions":[{"literal":{"literal_type":"number","value":"1"}}]}},"alias_first":true}]}}})J"},
    // The CTE list goes to the INSERT it leads.
    {"WITH a AS (SELECT 1) INSERT INTO t SELECT * FROM a", "",
     R"J({"insert":{"table":{"name":{"name":"t"}},"query":{"select":{"expressions":[{"star":{}}],"from":{"expressions":[{"table":{"name":{"name":"a"}}}]}}},"with":{"ctes":[{"alias":{"name":"a"},"this":{"select":{"expressions":[{"literal":{"literal_type":"number","value":"1"}}]}},"alias_first":true}]}}})J"},
    {"SELECT 1\n/* c */ INTERSECT SELECT 2 ORDER BY 1", "",
     R"J({"annotated":{"this":{"intersect":{"left":{"select":{"expressions":[{"literal":{"literal_type":"number","value":"1"}}]}},"right":{"select":{"expressions":[{"literal":{"literal_type":"number","value":"2"}}]}},"order_by":{"expressions":[{"this":{"literal":{"literal_type":"number","value":"1"}}}]}}},"trailing_comments":["/* c */"]}})J"},
    {"SELECT 1\n/* c */ UNION SELECT 2 INTERSECT SELECT 3 LIMIT 4", "",
     R"J({"union":{"left":{"annotated":{"this":{"select":{"expressions":[{"literal":{"literal_type":"number","value":"1"}}]}},"trailing_comments":["/* c */"]}},"right":{"intersect":{"left":{"select":{"expressions":[{"literal":{"literal_type":"number","value":"2"}}]}},"right":{"select":{"expressions":[{"literal":{"literal_type":"number","value":"3"}}]}}}},"limit":{"literal":{"literal_type":"number","value":"4"}}}})J"},
    // The CTE list leads the whole query: a row limit after the parentheses
    // joins the query inside, which has none of its own.
    {"WITH a AS (SELECT 1) (SELECT 1) LIMIT 1", "",
     R"J({"select":{"expressions":[{"literal":{"literal_type":"number","value":"1"}}],"limit":{"this":{"literal":{"literal_type":"number","value":"1"}}},"with":{"ctes":[{"alias":{"name":"a"},"this":{"select":{"expressions":[{"literal":{"literal_type":"number","value":"1"}}]}},"alias_first":true}]}}})J"},
    {"WITH a AS (SELECT 1) (SELECT 1) FETCH FIRST 1 ROWS ONLY", "",
     R"J({"select":{"expressions":[{"literal":{"literal_type":"number","value":"1"}}],"fetch":{"direction":"FIRST","count":{"literal":{"literal_type":"number","value":"1"}},"rows":true},"with":{"ctes":[{"alias":{"name":"a"},"this":{"select":{"expressions":[{"literal":{"literal_type":"number","value":"1"}}]}},"alias_first":true}]}}})J"},
    {"WITH a AS (SELECT 1) ((SELECT 1) UNION (SELECT 2)) LIMIT 1", "",
     R"J({"union":{"left":{"subquery":{"this":{"select":{"expressions":[{"literal":{"literal_type":"number","value":"1"}}]}}}},"right":{"subquery":{"this":{"select":{"expressions":[{"literal":{"literal_type":"number","value":"2"}}]}}}},"with":{"ctes":[{"alias":{"name":"a"},"this":{"select":{"expressions":[{"literal":{"literal_type":"number","value":"1"}}]}},"alias_first":true}]},"limit":{"literal":{"literal_type":"number","value":"1"}}}})J"},
    // A second LIMIT would change the rows: the query keeps its own, the
    // CTE list goes inside the parentheses.
    {"WITH a AS (SELECT 1) (SELECT 1 LIMIT 2) LIMIT 1", "",
     R"J({"subquery":{"this":{"select":{"expressions":[{"literal":{"literal_type":"number","value":"1"}}],"limit":{"this":{"literal":{"literal_type":"number","value":"2"}}},"with":{"ctes":[{"alias":{"name":"a"},"this":{"select":{"expressions":[{"literal":{"literal_type":"number","value":"1"}}]}},"alias_first":true}]}}},"limit":{"this":{"literal":{"literal_type":"number","value":"1"}}}}})J"},
    // Comments after the parentheses and no clause: the query has no place
    // for them, so the pair stays, with the CTE list inside it.
    {"WITH a AS (SELECT 1) (SELECT 1) /* c */", "",
     R"J({"subquery":{"this":{"select":{"expressions":[{"literal":{"literal_type":"number","value":"1"}}],"with":{"ctes":[{"alias":{"name":"a"},"this":{"select":{"expressions":[{"literal":{"literal_type":"number","value":"1"}}]}},"alias_first":true}]}}},"trailing_comments":["/* c */"]}})J"},
    {"WITH a AS (SELECT 1) ((SELECT 1) /* c */) /* d */", "",
     R"J({"subquery":{"this":{"select":{"expressions":[{"literal":{"literal_type":"number","value":"1"}}],"with":{"ctes":[{"alias":{"name":"a"},"this":{"select":{"expressions":[{"literal":{"literal_type":"number","value":"1"}}]}},"alias_first":true}]}}},"trailing_comments":["/* c */","/* d */"]}})J"},
    {"WITH a AS (SELECT 1) (SELECT 1 UNION SELECT 2) /* c */", "",
     R"J({"subquery":{"this":{"union":{"left":{"select":{"expressions":[{"literal":{"literal_type":"number","value":"1"}}]}},"right":{"select":{"expressions":[{"literal":{"literal_type":"number","value":"2"}}]}},"with":{"ctes":[{"alias":{"name":"a"},"this":{"select":{"expressions":[{"literal":{"literal_type":"number","value":"1"}}]}},"alias_first":true}]}}},"trailing_comments":["/* c */"]}})J"},
    // After ")" MySQL and T-SQL read an ORDER BY over the output columns,
    // PostgreSQL as the query's own: an expression key joins the query only
    // where it reads the same there; positions and bare names do everywhere.
    {"WITH a AS (SELECT 1) (SELECT x FROM a) ORDER BY x + 0", "mysql",
     R"J({"subquery":{"this":{"select":{"expressions":[{"column":{"name":{"name":"x"}}}],"from":{"expressions":[{"table":{"name":{"name":"a"}}}]},"with":{"ctes":[{"alias":{"name":"a"},"this":{"select":{"expressions":[{"literal":{"literal_type":"number","value":"1"}}]}},"alias_first":true}]}}},"order_by":{"expressions":[{"this":{"add":{"left":{"column":{"name":{"name":"x"}}},"right":{"literal":{"literal_type":"number","value":"0"}}}}}]}}})J"},
    {"WITH a AS (SELECT 1) (SELECT x FROM a) ORDER BY x + 0", "postgres",
     R"J({"select":{"expressions":[{"column":{"name":{"name":"x"}}}],"from":{"expressions":[{"table":{"name":{"name":"a"}}}]},"order_by":{"expressions":[{"this":{"add":{"left":{"column":{"name":{"name":"x"}}},"right":{"literal":{"literal_type":"number","value":"0"}}}}}]},"with":{"ctes":[{"alias":{"name":"a"},"this":{"select":{"expressions":[{"literal":{"literal_type":"number","value":"1"}}]}},"alias_first":true}]}}})J"},
    {"WITH a AS (SELECT 1) (SELECT x FROM a) ORDER BY x, 1 DESC", "tsql",
     R"J({"select":{"expressions":[{"column":{"name":{"name":"x"}}}],"from":{"expressions":[{"table":{"name":{"name":"a"}}}]},"order_by":{"expressions":[{"this":{"column":{"name":{"name":"x"}}}},{"this":{"literal":{"literal_type":"number","value":"1"}},"desc":true}]},"with":{"ctes":[{"alias":{"name":"a"},"this":{"select":{"expressions":[{"literal":{"literal_type":"number","value":"1"}}]}},"alias_first":true}]}}})J"},
    {"WITH a AS (SELECT 1) (SELECT x FROM a) ORDER BY (SELECT 1 FROM a)", "tsql",
     R"J(ERR Unsupported syntax: WITH before Subquery)J"},
    // Inside the parentheses the CTE list would be out of reach of a query
    // in the clauses after them: refused, not moved.
    {"WITH c AS (SELECT 1 AS x) (SELECT a FROM t LIMIT 3) ORDER BY (SELECT max(x) FROM c)", "",
     R"J(ERR Unsupported syntax: WITH before Subquery)J"},
    {"WITH c AS (SELECT 1 AS x) (SELECT a FROM t LIMIT 3) LIMIT (SELECT x FROM c)", "",
     R"J(ERR Unsupported syntax: WITH before Subquery)J"},
    {"WITH c AS (SELECT 1 AS x) (SELECT a FROM t ORDER BY a LIMIT 3) ORDER BY a IN (SELECT x FROM c UNION SELECT 2)", "",
     R"J(ERR Unsupported syntax: WITH before Subquery)J"},
  };
  // The comparison covers the whole text, so field order counts, and so does a field that appears
  // or disappears. An unset field is left out rather than printed: in the MATERIALIZED row, CTE a
  // prints true, b prints false and c prints nothing, which keeps "not stated" apart from "stated
  // as no". EXPECT_EQ lets the remaining rows run after a mismatch. The message adds the SQL but
  // not the dialect. Some texts occur under several dialects, such as SELECT 1 INTERSECT SELECT 2
  // for clickhouse and duckdb, and only the expected text tells those rows apart.
  for (const auto& c : cases) EXPECT_EQ(shape(c.sql, c.dialect), c.expected) << c.sql;
}

// Queries written source first take part in set operations.
TEST(QueryShapes, FromFirstQueries) {
  // A FROM without a SELECT yields the same select node as SELECT * over that source, and a SELECT
  // that follows replaces the star, with its WHERE, GROUP BY, ORDER BY and LIMIT landing on that
  // one node. Grouping differs from the ordinary chain when an operand starts with FROM: in SELECT
  // 1 UNION FROM b UNION SELECT 3, the operand FROM b takes the second UNION itself, so the outer
  // union has SELECT 1 on the left and the union of b and 3 on the right.
  const ShapeCase cases[] = {
    {"FROM t", "duckdb",
     R"J({"select":{"expressions":[{"star":{}}],"from":{"expressions":[{"table":{"name":{"name":"t"}}}]}}})J"},
    {"FROM t SELECT a WHERE a > 1 GROUP BY a ORDER BY a LIMIT 3", "duckdb",
     R"J({"select":{"expressions":[{"column":{"name":{"name":"a"}}}],"from":{"expressions":[{"table":{"name":{"name":"t"}}}]},"where_clause":{"this":{"gt":{"left":{"column":{"name":{"name":"a"}}},"right":{"literal":{"literal_type":"number","value":"1"}}}}},"group_by":{"expressions":[{"column":{"name":{"name":"a"}}}]},"order_by":{"expressions":[{"this":{"column":{"name":{"name":"a"}}}}]},"limit":{"this":{"literal":{"literal_type":"number","value":"3"}}}}})J"},
    {"FROM a JOIN b USING (id) SELECT x UNION FROM c", "duckdb",
     R"J({"union":{"left":{"select":{"expressions":[{"column":{"name":{"name":"x"}}}],"from":{"expressions":[{"table":{"name":{"name":"a"}}}]},"joins":[{"this":{"table":{"name":{"name":"b"}}},"using":[{"name":"id"}],"kind":"Inner","nesting_group":0}]}},"right":{"select":{"expressions":[{"star":{}}],"from":{"expressions":[{"table":{"name":{"name":"c"}}}]}}}}})J"},
    {"SELECT 1 UNION FROM b UNION SELECT 3", "duckdb",
     R"J({"union":{"left":{"select":{"expressions":[{"literal":{"literal_type":"number","value":"1"}}]}},"right":{"union":{"left":{"select":{"expressions":[{"star":{}}],"from":{"expressions":[{"table":{"name":{"name":"b"}}}]}}},"right":{"select":{"expressions":[{"literal":{"literal_type":"number","value":"3"}}]}}}}}})J"},
    {"FROM t GROUP x", "duckdb",
     R"J(ERR Expected By, got Var ('x') near [FROM t GROUP x])J"},
  };
  // The GROUP x row compares the complete error message, including the token kind, the token text
  // and the quoted piece of source, so a change to the wording of that message fails here as well
  // as a change in parsing.
  for (const auto& c : cases) EXPECT_EQ(shape(c.sql, c.dialect), c.expected) << c.sql;
}

// BigQuery pipe stages: each a PipeOperator around the stages before it; the
// operators without a node of their own are a Select marked with their word.
TEST(QueryShapes, PipeStages) {
  // Stages apply from left to right, which makes the last stage the outermost node. In SELECT 1 AS
  // a |> SET a = 2 |> DROP a, the root holds the DROP in "expression" and the SET stage in "this",
  // and that one in turn holds the starting select in its own "this". SET stores its assignment as
  // an alias without alias_explicit_as, since no AS was written, while the starting select's alias
  // carries that flag. LIMIT 2 OFFSET 1 is one stage with both values, not two stages.
  const ShapeCase cases[] = {
    {"FROM t |> WHERE a > 1", "bigquery",
     R"J({"pipe_operator":{"this":{"select":{"expressions":[{"star":{}}],"from":{"expressions":[{"table":{"name":{"name":"t"}}}]}}},"expression":{"where":{"this":{"gt":{"left":{"column":{"name":{"name":"a"}}},"right":{"literal":{"literal_type":"number","value":"1"}}}}}}}})J"},
    {"SELECT 1 AS a |> SET a = 2 |> DROP a", "bigquery",
     R"J({"pipe_operator":{"this":{"pipe_operator":{"this":{"select":{"expressions":[{"alias":{"this":{"literal":{"literal_type":"number","value":"1"}},"alias":{"name":"a"},"alias_explicit_as":true}}]}},"expression":{"select":{"expressions":[{"alias":{"this":{"literal":{"literal_type":"number","value":"2"}},"alias":{"name":"a"}}}],"kind":"SET"}}}},"expression":{"select":{"expressions":[{"column":{"name":{"name":"a"}}}],"kind":"DROP"}}}})J"},
    {"FROM t |> LIMIT 2 OFFSET 1", "bigquery",
     R"J({"pipe_operator":{"this":{"select":{"expressions":[{"star":{}}],"from":{"expressions":[{"table":{"name":{"name":"t"}}}]}}},"expression":{"select":{"limit":{"this":{"literal":{"literal_type":"number","value":"2"}}},"offset":{"this":{"literal":{"literal_type":"number","value":"1"}}},"kind":"LIMIT"}}}})J"},
    {"FROM t |> TABLESAMPLE SYSTEM (1 PERCENT)", "bigquery",
     R"J(ERR Unsupported syntax: the pipe operator TABLESAMPLE)J"},
    {"FROM t |> WHERE a > 1 |>", "bigquery", R"J(ERR Unsupported syntax: a pipe operator at the end)J"},
    {"FROM t |> AGGREGATE", "bigquery", R"J(ERR Expected aggregates or GROUP BY after AGGREGATE)J"},
    // BigQuery's set operators say ALL or DISTINCT.
    {"FROM t |> INTERSECT (SELECT 1)", "bigquery", R"J(ERR Expected ALL or DISTINCT after INTERSECT)J"},
    {"FROM t |> UNION ALL (CREATE TABLE x (a INT))", "bigquery",
     R"J(ERR Expected a query in parentheses after UNION ALL)J"},
    // Only BigQuery reads pipes.
    {"FROM t |> WHERE a > 1", "duckdb", R"J(ERR Invalid expression / Unexpected token)J"},
  };
  // The dialect has to reach shape() along with the SQL, because FROM t |> WHERE a > 1 occurs
  // twice: under bigquery it expects a tree, under duckdb an error. The ERR rows go through the
  // same comparison as the trees, so a stage that starts to parse without its row being updated
  // shows up as a mismatch.
  for (const auto& c : cases) EXPECT_EQ(shape(c.sql, c.dialect), c.expected) << c.sql;
}

// Long chains are read by iteration: no depth unit or stack frame per link.
TEST(QueryDepth, LongUnionChainAndCteListParse) {
  // The parser depth limit stays; only the tree-depth check after the
  // parse is lifted, since a left-deep chain is 10,000 levels deep.
  ComplexityGuardOptions limits;
  // Resetting leaves this limit without a value, while the other limits keep their defaults. The
  // same object serves both parses in this test, so the CTE list below is read under the same
  // settings as the chain.
  limits.max_ast_depth.reset();
  // The first operand stands outside the loop because it has no operator before it. With it the
  // text ends up with 10,000 selects, numbered 0 to 9999, but one operator fewer.
  std::string chain = "SELECT 0";
  // Adds 9,999 operators; after two rounds the text is SELECT 0 UNION ALL SELECT 1 UNION ALL
  // SELECT 2. Using the same operator throughout matters, since a mixed-in INTERSECT would bind
  // tighter and move part of the chain into a right operand, where the walk below does not look.
  for (int i = 1; i < 10000; ++i) chain += " UNION ALL SELECT " + std::to_string(i);
  // Calls the parser directly instead of shape(), because the check needs the tree itself and not
  // its text. The result owns that tree and has to stay alive for as long as the pointer below
  // walks through it.
  auto r = parse_sql_for_dialect_type(chain, DialectType::Generic, limits);
  // ASSERT leaves the test at once on a failed parse, since the lines below read the statements
  // out of the result and a failed one has none to give. The parser's message is printed as the
  // reason.
  ASSERT_TRUE(r.ok()) << r.error().message;
  // The whole chain has to come back as one statement. This also guards the index 0 used just
  // below, which would be out of range on an empty list.
  ASSERT_EQ(r->size(), 1u);
  // Counts set-operation nodes, not selects, so the value to expect is one less than the number of
  // operands.
  std::size_t links = 0;
  // A pointer rather than a reference, because it is moved from node to node. It starts at the
  // root, which is the last UNION ALL of the text, since the operator read last ends up outermost.
  const Expression* e = &(*r)[0];
  // Goes down with a loop, so the test itself uses no stack frame per level on a tree this deep.
  // It stops at the first node that is not a union, which in a left-deep chain is the select of 0.
  while (e->is(ExpressionKind::Union)) {
    // Counted before the step down, so the root union is included and the select that ends the
    // loop is not.
    ++links;
    // The kind check in the loop condition is what makes this cast valid. The left side holds
    // everything before the last operator: for operands 0, 1 and 2, the root has 2 on the right
    // and the union of 0 and 1 on the left, so two steps reach the select of 0.
    e = &e->as<ast::Union>().left;
  }
  // 10,000 operands need 9,999 operators, and finding them all along the left side proves the
  // shape as well as the number. A tree nested to the right would stop the walk after one step and
  // give 1.
  EXPECT_EQ(links, 9999u);

  // The second input grows sideways instead of down: its CTEs are siblings in one list. The first
  // is written outside the loop because the later ones each begin with a comma.
  std::string with = "WITH c0 AS (SELECT 0)";
  // Appends c1 to c9999, so the list reads WITH c0 AS (SELECT 0), c1 AS (SELECT 1) and so on. The
  // distinct names avoid any question of how a repeated CTE name is treated.
  for (int i = 1; i < 10000; ++i) with += ", c" + std::to_string(i) + " AS (SELECT " + std::to_string(i) + ")";
  // A WITH list needs a query to lead. This one is a plain select, which decides where the list is
  // found below. It names the last CTE the loop writes, so changing the loop bound means changing
  // this name too.
  with += " SELECT * FROM c9999";
  // The parser depth limit is still in force here, so a reader that spent a depth unit on each CTE
  // would have to get through 10,000 of them within that limit.
  auto w = parse_sql_for_dialect_type(with, DialectType::Generic, limits);
  // Leaves the test before the tree is read if the parse failed, as for the chain above.
  ASSERT_TRUE(w.ok()) << w.error().message;
  // The list hangs on the node of the query it leads, here a select. Were the main query a set
  // operation, the list would sit on that operation instead, as the WITH row that ends in a UNION
  // shows, and this cast would name the wrong kind. The reference points into the parse result,
  // which has to outlive it.
  const auto& sel = (*w)[0].as<ast::Select>();
  // The field is optional and is dereferenced on the next line, so a missing list has to end the
  // test here rather than merely be recorded.
  ASSERT_TRUE(sel.with.has_value());
  // c0 to c9999 make 10,000 entries, one more than the loop adds. The size shows that none was
  // dropped or merged; the entries themselves are not looked at.
  EXPECT_EQ(sel.with->ctes.size(), 10000u);
}

// Nesting that does recurse (derived tables, parenthesised operands) ends in
// the depth error, never in a stack overflow.
TEST(QueryDepth, DeepNestingEndsInDepthError) {
  // Only the parser's own depth limit applies, so the readers meet it.
  ComplexityGuardOptions limits;
  // The input opens 20,000 parentheses, so a limit on their number could refuse it first, and the
  // outcome would then lack the code this test looks for.
  limits.max_parenthesis_depth.reset();
  // Taken off for the same reason: with this limit and the one above out of the way, a refusal for
  // depth has to come from the limit inside the parser, which keeps its default value.
  limits.max_ast_depth.reset();
  // Each opener leads into nesting by a different way: a derived table in FROM, the right operand
  // of a set operation, and the right side of a JOIN. A reader that recursed without counting
  // depth would be caught by its own opener. All three end in one open parenthesis, so the same
  // closing text fits them. A new construct that recurses through parentheses can be added here if
  // it keeps to that form.
  for (const char* open : {"SELECT * FROM (", "SELECT 1 UNION (", "SELECT * FROM a JOIN ("}) {
    // Declared inside the loop, so each opener starts from an empty text and not from the input of
    // the one before.
    std::string sql;
    // Two rounds of the UNION opener give SELECT 1 UNION (SELECT 1 UNION ( and each further round
    // puts the next query one level deeper. The count has to stay well above the parser's depth
    // limit; if that limit were raised past it, the expected error would no longer appear.
    for (int i = 0; i < 20000; ++i) sql += open;
    // Gives the innermost parentheses a complete query, so the text does not break off or hold an
    // empty pair at its deepest point.
    sql += "SELECT 1";
    // Closes as many parentheses as were opened. The text is balanced, so depth and not a missing
    // parenthesis is what the parser has to object to.
    for (int i = 0; i < 20000; ++i) sql += ")";
    // Returning at all is part of the check: a stack overflow would end the process here instead
    // of giving a text to search. The limits go in as an argument because the two resets above
    // have to reach the parser.
    std::string out = parse_outcome(sql, "", limits);
    // Looks for the code anywhere in the text, so wording around it may change freely. A failure
    // prints the opener and at most 200 characters of the outcome; the input is left out, since
    // even the shortest opener, at 15 characters, makes more than 300,000 of them. EXPECT lets the
    // other openers still run.
    EXPECT_NE(out.find("E_GUARD_PARSER_DEPTH_EXCEEDED"), std::string::npos) << open << ": " << out.substr(0, 200);
  }
}

}  // namespace
}  // namespace varilex::testing
