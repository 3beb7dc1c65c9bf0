#include <gtest/gtest.h>

#include "sql/parser/queries/tests/query_fixture.h"

namespace varilex::testing {
namespace {

// FROM lists, table factors with their suffixes, and joins.
TEST(QueryShapes, FromListsFactorsAndJoins) {
  const ShapeCase cases[] = {
    {"SELECT * FROM a, b AS x, (SELECT 1) s", "",
     R"J({"select":{"expressions":[{"star":{}}],"from":{"expressions":[{"table":{"name":{"name":"a"}}},{"table":{"name":{"name":"b"},"alias":{"name":"x"},"alias_explicit_as":true}},{"subquery":{"this":{"select":{"expressions":[{"literal":{"literal_type":"number","value":"1"}}]}},"alias":{"name":"s"}}}]}}})J"},
    {"SELECT * FROM a, WHERE x > 1", "",
     R"J({"select":{"expressions":[{"star":{}}],"from":{"expressions":[{"table":{"name":{"name":"a"}}}]},"where_clause":{"this":{"gt":{"left":{"column":{"name":{"name":"x"}}},"right":{"literal":{"literal_type":"number","value":"1"}}}}}}})J"},
    {"SELECT * FROM a AS t (x, y)", "",
     R"J({"select":{"expressions":[{"star":{}}],"from":{"expressions":[{"table":{"name":{"name":"a"},"alias":{"name":"t"},"alias_explicit_as":true,"column_aliases":[{"name":"x"},{"name":"y"}]}}]}}})J"},
    {"SELECT * FROM ONLY a", "",
     R"J({"select":{"expressions":[{"star":{}}],"from":{"expressions":[{"table":{"name":{"name":"a"},"only":true}}]}}})J"},
    {"SELECT * FROM a JOIN b ON a.x = b.x LEFT OUTER JOIN c USING (id)", "",
     R"J({"select":{"expressions":[{"star":{}}],"from":{"expressions":[{"table":{"name":{"name":"a"}}}]},"joins":[{"this":{"table":{"name":{"name":"b"}}},"on":{"eq":{"left":{"column":{"name":{"name":"x"},"table":{"name":"a"}}},"right":{"column":{"name":{"name":"x"},"table":{"name":"b"}}}}},"kind":"Inner","nesting_group":0},{"this":{"table":{"name":{"name":"c"}}},"using":[{"name":"id"}],"kind":"Left","use_outer_keyword":true,"nesting_group":0}]}})J"},
    {"SELECT * FROM a CROSS JOIN b NATURAL FULL OUTER JOIN c", "",
     R"J({"select":{"expressions":[{"star":{}}],"from":{"expressions":[{"table":{"name":{"name":"a"}}}]},"joins":[{"this":{"table":{"name":{"name":"b"}}},"kind":"Cross","nesting_group":0},{"this":{"table":{"name":{"name":"c"}}},"kind":"NaturalFull","use_outer_keyword":true,"nesting_group":0}]}})J"},
    {"SELECT * FROM a CROSS APPLY f(a.x) OUTER APPLY g(a.y)", "tsql",
     R"J({"select":{"expressions":[{"star":{}}],"from":{"expressions":[{"table":{"name":{"name":"a"}}}]},"joins":[{"this":{"function":{"name":"f","args":[{"column":{"name":{"name":"x"},"table":{"name":"a"}}}]}},"kind":"CrossApply","nesting_group":0},{"this":{"function":{"name":"g","args":[{"column":{"name":{"name":"y"},"table":{"name":"a"}}}]}},"kind":"OuterApply","use_outer_keyword":true,"nesting_group":0}]}})J"},
    {"SELECT * FROM a INNER HASH JOIN b ON a.x = b.x", "tsql",
     R"J({"select":{"expressions":[{"star":{}}],"from":{"expressions":[{"table":{"name":{"name":"a"}}}]},"joins":[{"this":{"table":{"name":{"name":"b"}}},"on":{"eq":{"left":{"column":{"name":{"name":"x"},"table":{"name":"a"}}},"right":{"column":{"name":{"name":"x"},"table":{"name":"b"}}}}},"kind":"Inner","use_inner_keyword":true,"join_hint":"HASH","nesting_group":0}]}})J"},
    {"SELECT * FROM a ASOF LEFT JOIN b ON a.t >= b.t", "duckdb",
     R"J({"select":{"expressions":[{"star":{}}],"from":{"expressions":[{"table":{"name":{"name":"a"}}}]},"joins":[{"this":{"table":{"name":{"name":"b"}}},"on":{"gte":{"left":{"column":{"name":{"name":"t"},"table":{"name":"a"}}},"right":{"column":{"name":{"name":"t"},"table":{"name":"b"}}}}},"kind":"AsOfLeft","nesting_group":0}]}})J"},
    // DIRECTED alone before JOIN: an inner join, directed; not an alias of a.
    {"SELECT * FROM a DIRECTED JOIN b", "snowflake",
     R"J({"select":{"expressions":[{"star":{}}],"from":{"expressions":[{"table":{"name":{"name":"a"}}}]},"joins":[{"this":{"table":{"name":{"name":"b"}}},"kind":"Inner","nesting_group":0,"directed":true}]}})J"},
    {"SELECT * FROM a directed", "snowflake",
     R"J({"select":{"expressions":[{"star":{}}],"from":{"expressions":[{"table":{"name":{"name":"a"},"alias":{"name":"directed"}}}]}}})J"},
    {"SELECT * FROM a POSITIONAL JOIN b", "duckdb",
     R"J({"select":{"expressions":[{"star":{}}],"from":{"expressions":[{"table":{"name":{"name":"a"}}}]},"joins":[{"this":{"table":{"name":{"name":"b"}}},"kind":"Positional","nesting_group":0}]}})J"},
    {"SELECT * FROM a ASOF JOIN b MATCH_CONDITION (a.t >= b.t) ON a.id = b.id", "snowflake",
     R"J({"select":{"expressions":[{"star":{}}],"from":{"expressions":[{"table":{"name":{"name":"a"}}}]},"joins":[{"this":{"table":{"name":{"name":"b"}}},"on":{"eq":{"left":{"column":{"name":{"name":"id"},"table":{"name":"a"}}},"right":{"column":{"name":{"name":"id"},"table":{"name":"b"}}}}},"kind":"AsOf","match_condition":{"gte":{"left":{"column":{"name":{"name":"t"},"table":{"name":"a"}}},"right":{"column":{"name":{"name":"t"},"table":{"name":"b"}}}}},"nesting_group":0}]}})J"},
    {"SELECT * FROM a GLOBAL ANY LEFT JOIN b USING id", "clickhouse",
     R"J({"select":{"expressions":[{"star":{}}],"from":{"expressions":[{"table":{"name":{"name":"a"}}}]},"joins":[{"this":{"table":{"name":{"name":"b"}}},"using":[{"name":"id"}],"kind":"Left","join_hint":"GLOBAL ANY","nesting_group":0}]}})J"},
    {"SELECT * FROM a ARRAY JOIN arr AS x, [1, 2] AS y", "clickhouse",
     R"J({"select":{"expressions":[{"star":{}}],"from":{"expressions":[{"table":{"name":{"name":"a"}}}]},"joins":[{"this":{"tuple":{"expressions":[{"alias":{"this":{"column":{"name":{"name":"arr"}}},"alias":{"name":"x"}}},{"alias":{"this":{"array_func":{"expressions":[{"literal":{"literal_type":"number","value":"1"}},{"literal":{"literal_type":"number","value":"2"}}],"bracket_notation":true}},"alias":{"name":"y"}}}]}},"kind":"Array","nesting_group":0}]}})J"},
    {"SELECT * FROM a FINAL", "clickhouse",
     R"J({"select":{"expressions":[{"star":{}}],"from":{"expressions":[{"table":{"name":{"name":"a"},"final_":true}}]}}})J"},
    {"SELECT * FROM a JOIN b JOIN c ON p ON q", "",
     R"J({"select":{"expressions":[{"star":{}}],"from":{"expressions":[{"table":{"name":{"name":"a"}}}]},"joins":[{"this":{"table":{"name":{"name":"b"}}},"on":{"column":{"name":{"name":"q"}}},"kind":"Inner","deferred_condition":true,"nesting_group":0},{"this":{"table":{"name":{"name":"c"}}},"on":{"column":{"name":{"name":"p"}}},"kind":"Inner","nesting_group":0}]}})J"},
    {"SELECT x JOIN t ON c", "",
     R"J({"select":{"expressions":[{"column":{"name":{"name":"x"}}}],"joins":[{"this":{"table":{"name":{"name":"t"}}},"on":{"column":{"name":{"name":"c"}}},"kind":"Inner","nesting_group":0}]}})J"},
    {"SELECT * FROM (a JOIN b ON a.x = b.x) AS j", "",
     R"J({"select":{"expressions":[{"star":{}}],"from":{"expressions":[{"joined_table":{"left":{"table":{"name":{"name":"a"}}},"joins":[{"this":{"table":{"name":{"name":"b"}}},"on":{"eq":{"left":{"column":{"name":{"name":"x"},"table":{"name":"a"}}},"right":{"column":{"name":{"name":"x"},"table":{"name":"b"}}}}},"kind":"Inner","nesting_group":0}],"alias":{"name":"j"}}}]}}})J"},
    {"SELECT * FROM (VALUES (1), (2)) AS v (n)", "",
     R"J({"select":{"expressions":[{"star":{}}],"from":{"expressions":[{"subquery":{"this":{"values":{"expressions":[{"expressions":[{"literal":{"literal_type":"number","value":"1"}}]},{"expressions":[{"literal":{"literal_type":"number","value":"2"}}]}]}},"alias":{"name":"v"},"column_aliases":[{"name":"n"}],"alias_explicit_as":true,"alias_keyword":"AS"}}]}}})J"},
    {"SELECT * FROM generate_series(1, 3) AS g", "",
     R"J({"select":{"expressions":[{"star":{}}],"from":{"expressions":[{"alias":{"this":{"function":{"name":"generate_series","args":[{"literal":{"literal_type":"number","value":"1"}},{"literal":{"literal_type":"number","value":"3"}}]}},"alias":{"name":"g"},"alias_explicit_as":true,"alias_keyword":"AS"}}]}}})J"},
    {"SELECT * FROM LATERAL (SELECT 1) AS l", "",
     R"J({"select":{"expressions":[{"star":{}}],"from":{"expressions":[{"subquery":{"this":{"select":{"expressions":[{"literal":{"literal_type":"number","value":"1"}}]}},"alias":{"name":"l"},"alias_explicit_as":true,"alias_keyword":"AS","lateral":true}}]}}})J"},
    {"SELECT * FROM a LEFT SEMI JOIN b ON a.x = b.x", "",
     R"J({"select":{"expressions":[{"star":{}}],"from":{"expressions":[{"table":{"name":{"name":"a"}}}]},"joins":[{"this":{"table":{"name":{"name":"b"}}},"on":{"eq":{"left":{"column":{"name":{"name":"x"},"table":{"name":"a"}}},"right":{"column":{"name":{"name":"x"},"table":{"name":"b"}}}}},"kind":"LeftSemi","nesting_group":0}]}})J"},
    // the hint stands before SEMI; NATURAL CROSS is ClickHouse's natural join
    {"SELECT * FROM a LEFT LOOP SEMI JOIN b ON a.x = b.x", "tsql",
     R"J({"select":{"expressions":[{"star":{}}],"from":{"expressions":[{"table":{"name":{"name":"a"}}}]},"joins":[{"this":{"table":{"name":{"name":"b"}}},"on":{"eq":{"left":{"column":{"name":{"name":"x"},"table":{"name":"a"}}},"right":{"column":{"name":{"name":"x"},"table":{"name":"b"}}}}},"kind":"LeftSemi","join_hint":"LOOP","nesting_group":0}]}})J"},
    {"SELECT * FROM a NATURAL CROSS JOIN b", "clickhouse",
     R"J({"select":{"expressions":[{"star":{}}],"from":{"expressions":[{"table":{"name":{"name":"a"}}}]},"joins":[{"this":{"table":{"name":{"name":"b"}}},"kind":"Natural","nesting_group":0}]}})J"},
    {"SELECT * FROM a at, b", "",
     R"J({"select":{"expressions":[{"star":{}}],"from":{"expressions":[{"table":{"name":{"name":"a"},"alias":{"name":"at"}}},{"table":{"name":{"name":"b"}}}]}}})J"},
    {"SELECT * FROM a x LEFT UNION SELECT 1", "",
     R"J({"union":{"left":{"select":{"expressions":[{"star":{}}],"from":{"expressions":[{"table":{"name":{"name":"a"},"alias":{"name":"x"}}}]}}},"right":{"select":{"expressions":[{"literal":{"literal_type":"number","value":"1"}}]}},"side":"LEFT"}})J"},
    {"SELECT * FROM (SELECT 1) AS s AT(TIMESTAMP => '2020-01-01')", "snowflake",
     R"J(ERR Unsupported syntax: AT time travel)J"},
    {"SELECT * FROM a JOIN b ON a.x = b.x PIVOT (SUM(v) FOR k IN ('x'))", "",
     R"J({"select":{"expressions":[{"star":{}}],"from":{"expressions":[{"table":{"name":{"name":"a"}}}]},"joins":[{"this":{"table":{"name":{"name":"b"}}},"on":{"eq":{"left":{"column":{"name":{"name":"x"},"table":{"name":"a"}}},"right":{"column":{"name":{"name":"x"},"table":{"name":"b"}}}}},"kind":"Inner","pivots":[{"pivot":{"this":{"null":null},"expressions":[{"sum":{"this":{"column":{"name":{"name":"v"}}},"name":"SUM"}}],"fields":[{"in":{"this":{"column":{"name":{"name":"k"}}},"expressions":[{"literal":{"literal_type":"string","value":"x"}}]}}]}}],"nesting_group":0}]}})J"},
  };
  for (const auto& c : cases) EXPECT_EQ(shape(c.sql, c.dialect), c.expected) << c.sql;
}

}  // namespace
}  // namespace varilex::testing
