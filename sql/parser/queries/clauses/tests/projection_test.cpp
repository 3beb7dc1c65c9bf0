#include "sql/parser/queries/clauses/tests/clause_fixture.h"

namespace varilex::testing {
namespace {

#define COL(n) R"J({"column":{"name":{"name":")J" n R"J("}}})J"

TEST(ProjectionAliases, FormsAndStopWords) {
  const ShapeCase cases[] = {
    {"SELECT a b FROM t", "", R"J("expressions":[{"alias":{"this":)J" COL("a") R"J(,"alias":{"name":"b"}}}])J"},
    // NOT is an operator: no alias, and the statement is refused.
    {"SELECT x NOT FROM t", "", "ERR Invalid expression / Unexpected token"},
    {"SELECT a left FROM t", "", R"J({"alias":{"this":)J" COL("a") R"J(,"alias":{"name":"left"}}})J"},
    {"SELECT a overlaps FROM t", "", R"J({"alias":{"this":)J" COL("a") R"J(,"alias":{"name":"overlaps"}}})J"},
    // GROUP BY and ORDER BY words after an item are clauses, never aliases.
    {"SELECT a group by a", "", R"J("group_by":{"expressions":[)J" COL("a") "]}"},
    {"SELECT a FROM t WINDOW w AS (ORDER BY a)", "", R"J("expressions":[)J" COL("a") "]"},
    // Right after an item too: WINDOW before a name starts the clause.
    {"SELECT a WINDOW w AS (ORDER BY a)", "", R"J({"select":{"expressions":[)J" COL("a") R"J(],"windows":[{"name":{"name":"w"})J"},
    // Column-list form, also without its ")".
    {"SELECT a AS (x, y)", "",
     R"J({"alias":{"this":)J" COL("a") R"J(,"alias":{"name":""},"column_aliases":[{"name":"x"},{"name":"y"}],"alias_explicit_as":true}})J"},
    {"SELECT a AS (x, y", "", R"J("column_aliases":[{"name":"x"},{"name":"y"}],"alias_explicit_as":true)J"},
    // String aliases: implicit in MySQL, SQLite, T-SQL and Fabric; after AS
    // also in DuckDB; elsewhere a string is no name.
    {"SELECT a 'b'", "mysql", R"J({"alias":{"this":)J" COL("a") R"J(,"alias":{"name":"b","quoted":true}}})J"},
    {"SELECT a 'b'", "postgres", "ERR Invalid expression / Unexpected token"},
    {"SELECT a AS 'b'", "duckdb", R"J("alias":{"name":"b","quoted":true},"alias_explicit_as":true)J"},
    {"SELECT a AS 'b'", "postgres", "ERR Expected identifier, got String"},
    {"SELECT a AS ''", "duckdb", R"J({"select":{"expressions":[)J" COL("a") "]}}"},
    {"SELECT a AS /* k */ ''", "duckdb", R"J({"annotated":{"this":)J" COL("a") R"J(,"trailing_comments":["/* k */"]}})J"},
    // The AS keyword as written is kept in ClickHouse only.
    {"SELECT a as b", "clickhouse", R"J("alias":{"name":"b"},"alias_explicit_as":true,"alias_keyword":"as"})J"},
    {"SELECT a as b", "postgres", R"J("alias":{"name":"b"},"alias_explicit_as":true}})J"},
    // Prefix form name: value.
    {"SELECT x: 1 + 2", "",
     R"J({"alias":{"this":{"add":{"left":{"literal":{"literal_type":"number","value":"1"}},"right":{"literal":{"literal_type":"number","value":"2"}}}},"alias":{"name":"x"}}})J"},
    {"SELECT t.x: 1", "", "ERR Invalid expression / Unexpected token"},
    // Hive and Spark take LIMIT as a name; elsewhere it is the clause.
    {"SELECT a limit FROM t", "hive", R"J({"alias":{"this":)J" COL("a") R"J(,"alias":{"name":"limit"}}})J"},
    {"SELECT a LIMIT 10", "postgres", R"J("limit":{"this":{"literal":{"literal_type":"number","value":"10"}}})J"},
    {"SELECT a PARALLEL WITH SELECT b", "clickhouse", R"J({"select":{"expressions":[)J" COL("a") "]}} ; "},
    {"SELECT 1 FULL OUTER UNION SELECT 2", "duckdb", R"J("side":"FULL","kind":"OUTER")J"},
  };
  expect_shapes(cases);
}

TEST(ProjectionStars, ClickHouseTransformers) {
  const ShapeCase cases[] = {
    {"SELECT * EXCEPT (a) FROM t", "", R"J({"star":{"except":[{"name":"a"}]}})J"},
    {"SELECT * EXCEPT (a) REPLACE (b + 1 AS b) FROM t", "clickhouse",
     R"J({"star":{"except":[{"name":"a"}],"replace":[{"this":{"add":{)J"},
    {"SELECT * APPLY(sum) APPLY(toString) FROM t", "clickhouse",
     R"J({"apply":{"this":{"apply":{"this":{"star":{}},"expression":)J" COL("sum") R"J(}},"expression":)J" COL("toString") "}}"},
    {"SELECT * IS NOT NULL FROM t", "clickhouse", R"J({"is_null":{"this":{"star":{}},"not":true}})J"},
    {"SELECT * + 1 FROM t", "clickhouse", R"J({"add":{"left":{"star":{}},"right":{"literal":{"literal_type":"number","value":"1"}}}})J"},
    // Lists after APPLY or a COLUMNS matcher have no field to go to.
    {"SELECT * APPLY(f) EXCEPT (a) FROM t", "clickhouse", "ERR Unsupported syntax: EXCEPT, EXCLUDE or REPLACE after APPLY or COLUMNS"},
    {"SELECT COLUMNS('a') EXCEPT (x) FROM t", "clickhouse", "ERR Unsupported syntax: EXCEPT, EXCLUDE or REPLACE after APPLY or COLUMNS"},
    {"SELECT * APPLY(f) FROM a EXCEPT SELECT 1", "clickhouse", R"J({"except":)J"},
  };
  expect_shapes(cases);
}

// Clauses whose readers live with the table factors are reached from the
// SELECT at their place in the clause order.
TEST(SelectClauseOrder, LateralViewsAndQuerySample) {
  const ShapeCase cases[] = {
    {"SELECT a FROM t LATERAL VIEW explode(xs) e AS x WHERE a = 1", "hive",
     R"J("lateral_views":[{"this":{"explode":{"this":)J" COL("xs") R"J(}},"table_alias":{"name":"e"},"column_aliases":[{"name":"x"}]}],"where_clause":)J"},
    {"SELECT * FROM t USING SAMPLE 10 PERCENT", "duckdb", R"J(]},"sample":{"method":"System")J"},
  };
  expect_shapes(cases);
}

}  // namespace
}  // namespace varilex::testing
