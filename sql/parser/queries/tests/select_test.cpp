#include <gtest/gtest.h>

#include "sql/parser/queries/tests/query_fixture.h"

namespace varilex::testing {
namespace {

// Head, clause sequence, ordering and row limits of one SELECT.
TEST(QueryShapes, SelectHeadAndClauses) {
  const ShapeCase cases[] = {
    {"SELECT 1", "",
     R"J({"select":{"expressions":[{"literal":{"literal_type":"number","value":"1"}}]}})J"},
    {"SELECT TOP 5 DISTINCT a FROM t", "",
     R"J({"select":{"expressions":[{"column":{"name":{"name":"a"}}}],"from":{"expressions":[{"table":{"name":{"name":"t"}}}]},"distinct":true,"top":{"this":{"literal":{"literal_type":"number","value":"5"}}}}})J"},
    {"SELECT TOP (5) PERCENT WITH TIES a FROM t", "tsql",
     R"J({"select":{"expressions":[{"column":{"name":{"name":"a"}}}],"from":{"expressions":[{"table":{"name":{"name":"t"}}}]},"top":{"this":{"literal":{"literal_type":"number","value":"5"}},"percent":true,"with_ties":true,"parenthesized":true}}})J"},
    {"SELECT DISTINCT ON (a, b) a, b, c FROM t", "",
     R"J({"select":{"expressions":[{"column":{"name":{"name":"a"}}},{"column":{"name":{"name":"b"}}},{"column":{"name":{"name":"c"}}}],"from":{"expressions":[{"table":{"name":{"name":"t"}}}]},"distinct":true,"distinct_on":[{"column":{"name":{"name":"a"}}},{"column":{"name":{"name":"b"}}}]}})J"},
    {"SELECT UNIQUE a FROM t", "oracle",
     R"J({"select":{"expressions":[{"column":{"name":{"name":"a"}}}],"from":{"expressions":[{"table":{"name":{"name":"t"}}}]},"distinct":true}})J"},
    {"SELECT SQL_CALC_FOUND_ROWS sql_no_cache a FROM t", "mysql",
     R"J({"select":{"expressions":[{"column":{"name":{"name":"a"}}}],"from":{"expressions":[{"table":{"name":{"name":"t"}}}]},"operation_modifiers":["SQL_CALC_FOUND_ROWS","SQL_NO_CACHE"]}})J"},
    {"SELECT AS STRUCT 1 AS x", "bigquery",
     R"J({"select":{"expressions":[{"alias":{"this":{"literal":{"literal_type":"number","value":"1"}},"alias":{"name":"x"},"alias_explicit_as":true}}],"kind":"STRUCT"}})J"},
    {"SELECT a x, b AS \"y\", c AS 'z' FROM t", "mysql",
     R"J({"select":{"expressions":[{"alias":{"this":{"column":{"name":{"name":"a"}}},"alias":{"name":"x"}}},{"alias":{"this":{"column":{"name":{"name":"b"}}},"alias":{"name":"y","quoted":true},"alias_explicit_as":true}},{"alias":{"this":{"column":{"name":{"name":"c"}}},"alias":{"name":"z","quoted":true},"alias_explicit_as":true}}],"from":{"expressions":[{"table":{"name":{"name":"t"}}}]}}})J"},
    {"SELECT a INTO TEMP t FROM s", "",
     R"J({"select":{"expressions":[{"column":{"name":{"name":"a"}}}],"from":{"expressions":[{"table":{"name":{"name":"s"}}}]},"into":{"this":{"table":{"name":{"name":"t"}}},"temporary":true}}})J"},
    {"SELECT a, b INTO x, y FROM s", "",
     R"J({"select":{"expressions":[{"column":{"name":{"name":"a"}}},{"column":{"name":{"name":"b"}}}],"from":{"expressions":[{"table":{"name":{"name":"s"}}}]},"into":{"this":{"null":null},"expressions":[{"table":{"name":{"name":"x"}}},{"column":{"name":{"name":"y"}}}]}}})J"},
    {"SELECT a BULK COLLECT INTO u, w FROM t", "oracle",
     R"J({"select":{"expressions":[{"column":{"name":{"name":"a"}}}],"from":{"expressions":[{"table":{"name":{"name":"t"}}}]},"into":{"this":{"null":null},"bulk_collect":true,"expressions":[{"column":{"name":{"name":"u"}}},{"column":{"name":{"name":"w"}}}]}}})J"},
    {"SELECT a FROM t START WITH a = 1 CONNECT BY NOCYCLE PRIOR b = c", "oracle",
     R"J({"select":{"expressions":[{"column":{"name":{"name":"a"}}}],"from":{"expressions":[{"table":{"name":{"name":"t"}}}]},"connect":{"start":{"eq":{"left":{"column":{"name":{"name":"a"}}},"right":{"literal":{"literal_type":"number","value":"1"}}}},"connect":{"eq":{"left":{"prior":{"this":{"column":{"name":{"name":"b"}}}}},"right":{"column":{"name":{"name":"c"}}}}},"nocycle":true}}})J"},
    {"SELECT a FROM t START WITH a = 1 ORDER BY a", "oracle",
     R"J(ERR START WITH without CONNECT BY)J"},
    {"SELECT count() FROM t WITH TOTALS", "clickhouse",
     R"J({"select":{"expressions":[{"count":{"original_name":"count"}}],"from":{"expressions":[{"table":{"name":{"name":"t"}}}]},"group_by":{"totals":true}}})J"},
    {"SELECT a FROM t GROUP BY a HAVING count(*) > 1 QUALIFY x = 1", "",
     R"J({"select":{"expressions":[{"column":{"name":{"name":"a"}}}],"from":{"expressions":[{"table":{"name":{"name":"t"}}}]},"group_by":{"expressions":[{"column":{"name":{"name":"a"}}}]},"having":{"this":{"gt":{"left":{"count":{"star":true,"original_name":"count"}},"right":{"literal":{"literal_type":"number","value":"1"}}}}},"qualify":{"this":{"eq":{"left":{"column":{"name":{"name":"x"}}},"right":{"literal":{"literal_type":"number","value":"1"}}}}}}})J"},
    {"SELECT a FROM t WINDOW w AS (PARTITION BY a) QUALIFY x = 1", "",
     R"J({"select":{"expressions":[{"column":{"name":{"name":"a"}}}],"from":{"expressions":[{"table":{"name":{"name":"t"}}}]},"qualify":{"this":{"eq":{"left":{"column":{"name":{"name":"x"}}},"right":{"literal":{"literal_type":"number","value":"1"}}}}},"windows":[{"name":{"name":"w"},"spec":{"partition_by":[{"column":{"name":{"name":"a"}}}]}}],"qualify_after_window":true}})J"},
    {"SELECT a FROM t ORDER BY a DESC NULLS FIRST, b ASC", "",
     R"J({"select":{"expressions":[{"column":{"name":{"name":"a"}}}],"from":{"expressions":[{"table":{"name":{"name":"t"}}}]},"order_by":{"expressions":[{"this":{"column":{"name":{"name":"a"}}},"desc":true,"nulls_first":true},{"this":{"column":{"name":{"name":"b"}}},"explicit_asc":true}]}}})J"},
    {"SELECT a FROM t ORDER SIBLINGS BY a", "oracle",
     R"J({"select":{"expressions":[{"column":{"name":{"name":"a"}}}],"from":{"expressions":[{"table":{"name":{"name":"t"}}}]},"order_by":{"expressions":[{"this":{"column":{"name":{"name":"a"}}}}],"siblings":true}}})J"},
    {"SELECT a FROM t LIMIT 10 OFFSET 5 ROWS", "",
     R"J({"select":{"expressions":[{"column":{"name":{"name":"a"}}}],"from":{"expressions":[{"table":{"name":{"name":"t"}}}]},"limit":{"this":{"literal":{"literal_type":"number","value":"10"}}},"offset":{"this":{"literal":{"literal_type":"number","value":"5"}},"rows":true}}})J"},
    {"SELECT a FROM t LIMIT 5, 10", "mysql",
     R"J({"select":{"expressions":[{"column":{"name":{"name":"a"}}}],"from":{"expressions":[{"table":{"name":{"name":"t"}}}]},"limit":{"this":{"literal":{"literal_type":"number","value":"10"}}},"offset":{"this":{"literal":{"literal_type":"number","value":"5"}}}}})J"},
    {"SELECT a FROM t OFFSET 5 LIMIT 10", "",
     R"J({"select":{"expressions":[{"column":{"name":{"name":"a"}}}],"from":{"expressions":[{"table":{"name":{"name":"t"}}}]},"limit":{"this":{"literal":{"literal_type":"number","value":"10"}}},"offset":{"this":{"literal":{"literal_type":"number","value":"5"}}}}})J"},
    {"SELECT a FROM t LIMIT 10 PERCENT", "",
     R"J({"select":{"expressions":[{"column":{"name":{"name":"a"}}}],"from":{"expressions":[{"table":{"name":{"name":"t"}}}]},"limit":{"this":{"literal":{"literal_type":"number","value":"10"}},"percent":true}}})J"},
    // A number the clause does not end after is still read as an operand
    // that a percent mark may follow, or as the start of an expression.
    {"SELECT a FROM t LIMIT 10 %", "",
     R"J({"select":{"expressions":[{"column":{"name":{"name":"a"}}}],"from":{"expressions":[{"table":{"name":{"name":"t"}}}]},"limit":{"this":{"literal":{"literal_type":"number","value":"10"}},"percent":true}}})J"},
    {"SELECT a FROM t LIMIT 10 % 3", "",
     R"J({"select":{"expressions":[{"column":{"name":{"name":"a"}}}],"from":{"expressions":[{"table":{"name":{"name":"t"}}}]},"limit":{"this":{"mod":{"left":{"literal":{"literal_type":"number","value":"10"}},"right":{"literal":{"literal_type":"number","value":"3"}}}}}}})J"},
    {"SELECT a FROM t LIMIT 10 + 1 OFFSET 2", "",
     R"J({"select":{"expressions":[{"column":{"name":{"name":"a"}}}],"from":{"expressions":[{"table":{"name":{"name":"t"}}}]},"limit":{"this":{"add":{"left":{"literal":{"literal_type":"number","value":"10"}},"right":{"literal":{"literal_type":"number","value":"1"}}}}},"offset":{"this":{"literal":{"literal_type":"number","value":"2"}}}}})J"},
    {"SELECT a FROM t LIMIT 10 WITH TIES", "",
     R"J(ERR Unsupported syntax: LIMIT ... WITH TIES)J"},
    {"SELECT a FROM t LIMIT 2 BY a", "clickhouse",
     R"J({"select":{"expressions":[{"column":{"name":{"name":"a"}}}],"from":{"expressions":[{"table":{"name":{"name":"t"}}}]},"limit":{"this":{"literal":{"literal_type":"number","value":"2"}}},"limit_by":[{"column":{"name":{"name":"a"}}}]}})J"},
    // The second LIMIT applies to the rows of the LIMIT ... BY query.
    {"SELECT a FROM t LIMIT 2 BY a LIMIT 10", "clickhouse",
     R"J({"select":{"expressions":[{"star":{}}],"from":{"expressions":[{"subquery":{"this":{"select":{"expressions":[{"column":{"name":{"name":"a"}}}],"from":{"expressions":[{"table":{"name":{"name":"t"}}}]},"limit":{"this":{"literal":{"literal_type":"number","value":"2"}}},"limit_by":[{"column":{"name":{"name":"a"}}}]}}}}]},"limit":{"this":{"literal":{"literal_type":"number","value":"10"}}}}})J"},
    {"SELECT a FROM t LIMIT 2 BY", "clickhouse",
     R"J(ERR Unexpected end of input)J"},
    {"SELECT a FROM t FETCH FIRST 5 ROWS WITH TIES", "",
     R"J({"select":{"expressions":[{"column":{"name":{"name":"a"}}}],"from":{"expressions":[{"table":{"name":{"name":"t"}}}]},"fetch":{"direction":"FIRST","count":{"literal":{"literal_type":"number","value":"5"}},"rows":true,"with_ties":true}}})J"},
    {"SELECT a FROM t FOR BROWSE", "tsql",
     R"J({"select":{"expressions":[{"column":{"name":{"name":"a"}}}],"from":{"expressions":[{"table":{"name":{"name":"t"}}}]},"option":"FOR BROWSE"}})J"},
    {"SELECT a FROM t ORDER BY a WITH FILL FROM 1 TO 10 STEP 1", "clickhouse",
     R"J({"select":{"expressions":[{"column":{"name":{"name":"a"}}}],"from":{"expressions":[{"table":{"name":{"name":"t"}}}]},"order_by":{"expressions":[{"this":{"column":{"name":{"name":"a"}}},"with_fill":{"from_":{"literal":{"literal_type":"number","value":"1"}},"to":{"literal":{"literal_type":"number","value":"10"}},"step":{"literal":{"literal_type":"number","value":"1"}}}}]}}})J"},
    // INTERPOLATE: a name, or a name AS its value; several as a tuple; alone
    // (every column filled) the empty tuple, as the empty list.
    {"SELECT a FROM t ORDER BY a WITH FILL INTERPOLATE (b AS b + 1)", "clickhouse",
     R"J({"select":{"expressions":[{"column":{"name":{"name":"a"}}}],"from":{"expressions":[{"table":{"name":{"name":"t"}}}]},"order_by":{"expressions":[{"this":{"column":{"name":{"name":"a"}}},"with_fill":{"interpolate":{"alias":{"this":{"add":{"left":{"column":{"name":{"name":"b"}}},"right":{"literal":{"literal_type":"number","value":"1"}}}},"alias":{"name":"b"}}}}}]}}})J"},
    {"SELECT a FROM t ORDER BY a WITH FILL TO 5 INTERPOLATE (b AS b + 1, \"c\")", "clickhouse",
     R"J({"select":{"expressions":[{"column":{"name":{"name":"a"}}}],"from":{"expressions":[{"table":{"name":{"name":"t"}}}]},"order_by":{"expressions":[{"this":{"column":{"name":{"name":"a"}}},"with_fill":{"to":{"literal":{"literal_type":"number","value":"5"}},"interpolate":{"tuple":{"expressions":[{"alias":{"this":{"add":{"left":{"column":{"name":{"name":"b"}}},"right":{"literal":{"literal_type":"number","value":"1"}}}},"alias":{"name":"b"}}},{"identifier":{"name":"c","quoted":true}}]}}}}]}}})J"},
    {"SELECT a FROM t ORDER BY a WITH FILL INTERPOLATE", "clickhouse", R"J({"select":{"expressions":[{"column":{"name":{"name":"a"}}}],"from":{"expressions":[{"table":{"name":{"name":"t"}}}]},"order_by":{"expressions":[{"this":{"column":{"name":{"name":"a"}}},"with_fill":{"interpolate":{"tuple":{}}}}]}}})J"},
    {"SELECT a FROM t ORDER BY a WITH FILL INTERPOLATE ()", "clickhouse", R"J({"select":{"expressions":[{"column":{"name":{"name":"a"}}}],"from":{"expressions":[{"table":{"name":{"name":"t"}}}]},"order_by":{"expressions":[{"this":{"column":{"name":{"name":"a"}}},"with_fill":{"interpolate":{"tuple":{}}}}]}}})J"},
    {"SELECT a FROM t ORDER BY a WITH FILL INTERPOLATE (b c)", "clickhouse", "ERR Expected RParen, got Var ('c') near [INTERPOLATE (b c)]"},
    {"SELECT a FROM t ORDER BY a WITH FILL INTERPOLATE (1)", "clickhouse", "ERR Expected identifier, got Number"},
    {"SELECT a FROM t DISTRIBUTE BY a SORT BY a", "hive",
     R"J({"select":{"expressions":[{"column":{"name":{"name":"a"}}}],"from":{"expressions":[{"table":{"name":{"name":"t"}}}]},"distribute_by":{"expressions":[{"column":{"name":{"name":"a"}}}]},"sort_by":{"expressions":[{"this":{"column":{"name":{"name":"a"}}}}]}}})J"},
    {"SELECT a, FROM t", "",
     R"J({"select":{"expressions":[{"column":{"name":{"name":"a"}}}],"from":{"expressions":[{"table":{"name":{"name":"t"}}}]}}})J"},
    {"SELECT a, FROM t", "snowflake",
     R"J({"select":{"expressions":[{"column":{"name":{"name":"a"}}}],"from":{"expressions":[{"table":{"name":{"name":"t"}}}]}}})J"},
    // The comment after the dangling comma has no item to follow: it is
    // kept after the statement.
    {"SELECT 1 AS x, -- c", "",
     R"J({"annotated":{"this":{"select":{"expressions":[{"alias":{"this":{"literal":{"literal_type":"number","value":"1"}},"alias":{"name":"x"},"alias_explicit_as":true}}]}},"trailing_comments":[" c"]}})J"},
  };
  for (const auto& c : cases) EXPECT_EQ(shape(c.sql, c.dialect), c.expected) << c.sql;
}

// A FROM-first query reads its clauses with the readers of SELECT: the same
// clause text gives the same tree either way (grouping forms, comments on
// the clause keywords, ordering and row-limit forms included).
TEST(QueryShapes, FromFirstClausesReadAsInSelect) {
  struct Case {
    const char* clauses;
    const char* dialect;
  };
  const Case cases[] = {
      {"WHERE a > 1", "duckdb"},
      {"PREWHERE a = 1 WHERE b = 2", "clickhouse"},
      {"GROUP BY ALL", "duckdb"},
      {"GROUP BY GROUPING SETS ((a), ())", "duckdb"},
      {"GROUP BY ROLLUP (a, b), c", "duckdb"},
      {"GROUP BY a WITH ROLLUP", "mysql"},
      {"GROUP BY a\n/* keep */ HAVING count(*) > 1", "duckdb"},
      {"ORDER BY a DESC NULLS LAST, b", "duckdb"},
      {"LIMIT 10 PERCENT", "duckdb"},
      {"LIMIT 5, 10", "mysql"},
      {"LIMIT 10 OFFSET 5 ROWS", "duckdb"},
  };
  for (const auto& c : cases) {
    const std::string clauses = c.clauses;
    const std::string select_form = shape("SELECT a FROM t " + clauses, c.dialect);
    const std::string from_first = shape("FROM t SELECT a " + clauses, c.dialect);
    EXPECT_EQ(select_form.rfind("ERR", 0), std::string::npos) << clauses << ": " << select_form;
    EXPECT_EQ(from_first, select_form) << clauses;
  }
  // The comments before HAVING stay on the clause.
  EXPECT_NE(shape("FROM t SELECT a GROUP BY a\n/* keep */ HAVING count(*) > 1", "duckdb").find(R"("comments":["/* keep */"])"),
            std::string::npos);
}

// Star items keep their EXCEPT/REPLACE lists; ClickHouse keyword columns.
TEST(QueryShapes, StarItemsAndClickHouseColumns) {
  const ShapeCase cases[] = {
    {"SELECT * EXCEPT (a) REPLACE (x + 1 AS x) FROM t", "clickhouse",
     R"J({"select":{"expressions":[{"star":{"except":[{"name":"a"}],"replace":[{"this":{"add":{"left":{"column":{"name":{"name":"x"}}},"right":{"literal":{"literal_type":"number","value":"1"}}}},"alias":{"name":"x"}}]}}],"from":{"expressions":[{"table":{"name":{"name":"t"}}}]}}})J"},
    {"SELECT * EXCEPT a FROM t", "clickhouse",
     R"J({"select":{"expressions":[{"star":{"except":[{"name":"a"}]}}],"from":{"expressions":[{"table":{"name":{"name":"t"}}}]}}})J"},
    {"SELECT t.* REPLACE (1 AS y) FROM t", "clickhouse",
     R"J({"select":{"expressions":[{"star":{"table":{"name":"t"},"replace":[{"this":{"literal":{"literal_type":"number","value":"1"}},"alias":{"name":"y"}}]}}],"from":{"expressions":[{"table":{"name":{"name":"t"}}}]}}})J"},
    {"SELECT * EXCEPT (a) REPLACE (1 AS y) FROM t", "bigquery",
     R"J({"select":{"expressions":[{"star":{"except":[{"name":"a"}],"replace":[{"this":{"literal":{"literal_type":"number","value":"1"}},"alias":{"name":"y"}}]}}],"from":{"expressions":[{"table":{"name":{"name":"t"}}}]}}})J"},
    {"SELECT * APPLY(sum) FROM t", "clickhouse",
     R"J({"select":{"expressions":[{"apply":{"this":{"star":{}},"expression":{"column":{"name":{"name":"sum"}}}}}],"from":{"expressions":[{"table":{"name":{"name":"t"}}}]}}})J"},
    {"SELECT from FROM t", "clickhouse",
     R"J({"select":{"expressions":[{"column":{"name":{"name":"from"}}}],"from":{"expressions":[{"table":{"name":{"name":"t"}}}]}}})J"},
  };
  for (const auto& c : cases) EXPECT_EQ(shape(c.sql, c.dialect), c.expected) << c.sql;
}

}  // namespace
}  // namespace varilex::testing
