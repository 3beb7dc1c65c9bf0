// The aggregate family: COUNT, the typed aggregates, COUNT_IF, the string
// aggregates and the ARRAY, LIST and MAP calls.
#include "sql/parser/calls/tests/calls_fixture.h"

#include "sql/ast/generated/records_generic_functions.h"

namespace varilex::testing {
namespace {

// Checks the nodes built for aggregate and collection calls against tables of cases, each row
// giving the SQL, the dialect and the expected outcome as text. run_cases gets a table's bounds
// and read_expression, so these calls go through the whole expression reader, suffixes such as
// FILTER included. An outcome is the node as compact JSON with unset members left out; a failed
// reading is ERR with line, column and message; REST shows the token at which reading stopped when
// input is left over. The last test leaves the tables aside and looks at the source span of COUNT.
const CallCase kAggregates[] = {
    {R"x(COUNT(*))x", "", R"x({"count":{"star":true,"original_name":"COUNT"}})x"},
    {R"x(COUNT())x", "", R"x({"count":{"original_name":"COUNT"}})x"},
    {R"x(COUNT(DISTINCT a, b))x", "", R"x({"count":{"this":{"tuple":{"expressions":[{"column":{"name":{"name":"a"}}},{"column":{"name":{"name":"b"}}}]}},"distinct":true,"original_name":"COUNT"}})x"},
    {R"x(COUNT(a, b))x", "", R"x({"function":{"name":"COUNT","args":[{"column":{"name":{"name":"a"}}},{"column":{"name":{"name":"b"}}}]}})x"},
    {R"x(COUNT(a, b) FILTER (WHERE c))x", "snowflake", R"x({"aggregate_function":{"name":"COUNT","args":[{"column":{"name":{"name":"a"}}},{"column":{"name":{"name":"b"}}}],"filter":{"column":{"name":{"name":"c"}}}}})x"},
    {R"x(count(x))x", "", R"x({"count":{"this":{"column":{"name":{"name":"x"}}},"original_name":"count"}})x"},
    {R"x(COUNT(x) FILTER (WHERE y > 0) IGNORE NULLS)x", "", R"x({"count":{"this":{"column":{"name":{"name":"x"}}},"filter":{"gt":{"left":{"column":{"name":{"name":"y"}}},"right":{"literal":{"literal_type":"number","value":"0"}}}},"ignore_nulls":true,"original_name":"COUNT"}})x"},
    {R"x(COUNT(x IGNORE NULLS) RESPECT NULLS)x", "", R"x({"count":{"this":{"column":{"name":{"name":"x"}}},"ignore_nulls":true,"original_name":"COUNT"}} REST RESPECT)x"},
    {R"x(COUNT(x IGNORE))x", "", R"x({"count":{"this":{"column":{"name":{"name":"x"}}},"original_name":"COUNT"}})x"},
    {R"x(COUNT(x) IGNORE)x", "", R"x({"count":{"this":{"column":{"name":{"name":"x"}}},"original_name":"COUNT"}} REST IGNORE)x"},
    {R"x(COUNT(x AS y))x", "clickhouse", R"x({"count":{"this":{"alias":{"this":{"column":{"name":{"name":"x"}}},"alias":{"name":"y"}}},"original_name":"COUNT"}})x"},
    {R"x(COUNT(ALL x))x", "", R"x({"count":{"this":{"column":{"name":{"name":"x"}}},"original_name":"COUNT"}})x"},
    {R"x(SUM())x", "", R"x(ERR 1:6 SUM cannot have zero arguments)x"},
    {R"x(sum())x", "", R"x(ERR 1:6 SUM cannot have zero arguments)x"},
    {R"x(SUM())x", "clickhouse", R"x({"function":{"name":"SUM"}})x"},
    {R"x(SUM(DISTINCT) FILTER (WHERE a))x", "clickhouse", R"x({"aggregate_function":{"name":"SUM","distinct":true,"filter":{"column":{"name":{"name":"a"}}}}})x"},
    {R"x(MODE())x", "", R"x({"mode":{"this":{"null":null},"name":"MODE"}})x"},
    {R"x(MODE(DISTINCT))x", "", R"x({"mode":{"this":{"null":null},"distinct":true,"name":"MODE"}})x"},
    {R"x(ARRAY_AGG(DISTINCT x ORDER BY y DESC LIMIT 10))x", "", R"x({"array_agg":{"this":{"column":{"name":{"name":"x"}}},"distinct":true,"order_by":[{"this":{"column":{"name":{"name":"y"}}},"desc":true}],"name":"ARRAY_AGG","limit":{"literal":{"literal_type":"number","value":"10"}}}})x"},
    {R"x(ARRAY_AGG(x LIMIT 2, 3))x", "", R"x({"array_agg":{"this":{"column":{"name":{"name":"x"}}},"name":"ARRAY_AGG","limit":{"tuple":{"expressions":[{"literal":{"literal_type":"number","value":"2"}},{"literal":{"literal_type":"number","value":"3"}}]}}}})x"},
    {R"x(ANY_VALUE(x HAVING MAX y))x", "", R"x({"any_value":{"this":{"column":{"name":{"name":"x"}}},"name":"ANY_VALUE","having_max":[{"column":{"name":{"name":"y"}}},true]}})x"},
    {R"x(ANY_VALUE(x HAVING MIN y))x", "", R"x({"any_value":{"this":{"column":{"name":{"name":"x"}}},"name":"ANY_VALUE","having_max":[{"column":{"name":{"name":"y"}}},false]}})x"},
    {R"x(ANY_VALUE(x HAVING y))x", "", R"x(ERR 1:21 Expected MAX or MIN after HAVING in aggregate)x"},
    {R"x(FIRST(x, TRUE))x", "", R"x({"first":{"this":{"column":{"name":{"name":"x"}}},"name":"FIRST","ignore_nulls":true}})x"},
    {R"x(FIRST(x, FALSE))x", "", R"x({"function":{"name":"FIRST","args":[{"column":{"name":{"name":"x"}}},{"boolean":{}}]}})x"},
    {R"x(MIN(x, 3))x", "duckdb", R"x({"aggregate_function":{"name":"MIN","args":[{"column":{"name":{"name":"x"}}},{"literal":{"literal_type":"number","value":"3"}}]}})x"},
    {R"x(MAX(DISTINCT x, 3 ORDER BY y))x", "duckdb", R"x({"aggregate_function":{"name":"MAX","args":[{"column":{"name":{"name":"x"}}},{"literal":{"literal_type":"number","value":"3"}}],"distinct":true,"order_by":[{"this":{"column":{"name":{"name":"y"}}}}]}})x"},
    {R"x(MIN(x, 3))x", "", R"x({"function":{"name":"MIN","args":[{"column":{"name":{"name":"x"}}},{"literal":{"literal_type":"number","value":"3"}}]}})x"},
    {R"x(MIN(DISTINCT x, 3))x", "", R"x({"function":{"name":"MIN","args":[{"column":{"name":{"name":"x"}}},{"literal":{"literal_type":"number","value":"3"}}],"distinct":true}})x"},
    {R"x(EVERY(x))x", "", R"x({"logical_and":{"this":{"column":{"name":{"name":"x"}}},"name":"EVERY"}})x"},
    {R"x(EVERY())x", "", R"x(ERR 1:8 EVERY cannot have zero arguments)x"},
    {R"x(LOGICAL_OR(x))x", "", R"x({"logical_or":{"this":{"column":{"name":{"name":"x"}}},"name":"LOGICAL_OR"}})x"},
    {R"x(SUM(x AS y))x", "clickhouse", R"x({"sum":{"this":{"alias":{"this":{"column":{"name":{"name":"x"}}},"alias":{"name":"y"}}},"name":"SUM"}})x"},
    {R"x(AVG(x) FILTER (WHERE y) RESPECT NULLS)x", "", R"x({"avg":{"this":{"column":{"name":{"name":"x"}}},"filter":{"column":{"name":{"name":"y"}}},"name":"AVG","ignore_nulls":false}})x"},
    {R"x(COUNT_IF(x > 0))x", "", R"x({"count_if":{"this":{"gt":{"left":{"column":{"name":{"name":"x"}}},"right":{"literal":{"literal_type":"number","value":"0"}}}},"name":"COUNT_IF"}})x"},
    {R"x(COUNT_IF(DISTINCT x > 0) FILTER (WHERE y))x", "", R"x({"count_if":{"this":{"gt":{"left":{"column":{"name":{"name":"x"}}},"right":{"literal":{"literal_type":"number","value":"0"}}}},"distinct":true,"filter":{"column":{"name":{"name":"y"}}},"name":"COUNT_IF"}})x"},
    {R"x(COUNTIF(x))x", "", R"x({"count_if":{"this":{"column":{"name":{"name":"x"}}},"name":"COUNTIF"}})x"},
    {R"x(countIf(x, y > 1))x", "clickhouse", R"x({"combined_agg_func":{"this":{"identifier":{"name":"countIf"}},"expressions":[{"column":{"name":{"name":"x"}}},{"gt":{"left":{"column":{"name":{"name":"y"}}},"right":{"literal":{"literal_type":"number","value":"1"}}}}]}})x"},
    {R"x(countIf(x AS a, y))x", "clickhouse", R"x({"combined_agg_func":{"this":{"identifier":{"name":"countIf"}},"expressions":[{"alias":{"this":{"column":{"name":{"name":"x"}}},"alias":{"name":"a"}}},{"column":{"name":{"name":"y"}}}]}})x"},
    {R"x(countIf(x AS a))x", "clickhouse", R"x({"count_if":{"this":{"alias":{"this":{"column":{"name":{"name":"x"}}},"alias":{"name":"a"}}},"name":"countIf"}})x"},
    {R"x(countIf(x AS a + 1))x", "clickhouse", R"x(ERR 1:13 Expected RParen, got As ('AS') near [countIf(x AS a + 1])x"},
    {R"x(countIf(DISTINCT x, y))x", "clickhouse", R"x(ERR 1:23 Unsupported syntax: DISTINCT in countIf with several arguments)x"},
    {R"x(COUNT_IF(x, y))x", "postgres", R"x(ERR 1:12 Expected RParen, got Comma (',') near [COUNT_IF(x, y)])x"},
};

// The number of arguments decides the node. COUNT(DISTINCT a, b) stays a count over a tuple,
// COUNT(a, b) falls back to a plain function, and a FILTER after it makes that an
// aggregate_function. MIN(x, 3) is an aggregate_function in DuckDB and a plain function under the
// empty dialect. The NULL treatment has three states: AVG with RESPECT NULLS prints ignore_nulls
// as false, while a call with no treatment prints nothing. A treatment inside the parentheses
// wins: in COUNT(x IGNORE NULLS) RESPECT NULLS the outer words are left unread, hence REST
// RESPECT.
TEST(AggregateFamily, TypedAggregatesAndCount) { run_cases(std::begin(kAggregates), std::end(kAggregates), read_expression); }

// In MySQL several arguments of GROUP_CONCAT are joined: a, b becomes CONCAT(a, b) in this, and
// the separator comes only from SEPARATOR. The order of the parts matters: ORDER BY goes before
// SEPARATOR, and LIMIT may follow it. With ORDER BY after the separator the reader already expects
// the closing parenthesis and fails at ORDER. The comma left before ORDER BY in GROUP_CONCAT(a,
// ORDER BY c) is accepted and adds no argument.
const CallCase kStringAggregates[] = {
    {R"x(GROUP_CONCAT(a))x", "mysql", R"x({"group_concat":{"this":{"column":{"name":{"name":"a"}}}}})x"},
    {R"x(GROUP_CONCAT(a, b ORDER BY c SEPARATOR '-'))x", "mysql", R"x({"group_concat":{"this":{"function":{"name":"CONCAT","args":[{"column":{"name":{"name":"a"}}},{"column":{"name":{"name":"b"}}}]}},"separator":{"literal":{"literal_type":"string","value":"-"}},"order_by":[{"this":{"column":{"name":{"name":"c"}}}}]}})x"},
    // SQLite's and DuckDB's second argument is the separator.
    {R"x(GROUP_CONCAT(a, ';'))x", "sqlite", R"x({"group_concat":{"this":{"column":{"name":{"name":"a"}}},"separator":{"literal":{"literal_type":"string","value":";"}}}})x"},
    {R"x(GROUP_CONCAT(a, ';' ORDER BY c))x", "duckdb", R"x({"group_concat":{"this":{"column":{"name":{"name":"a"}}},"separator":{"literal":{"literal_type":"string","value":";"}},"order_by":[{"this":{"column":{"name":{"name":"c"}}}}]}})x"},
    {R"x(GROUP_CONCAT(a, ORDER BY c))x", "mysql", R"x({"group_concat":{"this":{"column":{"name":{"name":"a"}}},"order_by":[{"this":{"column":{"name":{"name":"c"}}}}]}})x"},
    {R"x(GROUP_CONCAT(a SEPARATOR ',' ORDER BY c))x", "mysql", R"x(ERR 1:35 Expected RParen, got Order ('ORDER') near [a SEPARATOR ',' ORDER BY c)])x"},
    {R"x(GROUP_CONCAT(DISTINCT a SEPARATOR ';' LIMIT 3))x", "mysql", R"x({"group_concat":{"this":{"column":{"name":{"name":"a"}}},"separator":{"literal":{"literal_type":"string","value":";"}},"distinct":true,"limit":{"literal":{"literal_type":"number","value":"3"}}}})x"},
    {R"x(STRING_AGG(x, ',' ORDER BY y DESC))x", "", R"x({"string_agg":{"this":{"column":{"name":{"name":"x"}}},"separator":{"literal":{"literal_type":"string","value":","}},"order_by":[{"this":{"column":{"name":{"name":"y"}}},"desc":true}]}})x"},
    {R"x(STRING_AGG(x ORDER BY y))x", "", R"x({"string_agg":{"this":{"column":{"name":{"name":"x"}}},"order_by":[{"this":{"column":{"name":{"name":"y"}}}}]}})x"},
    {R"x(STRING_AGG(x, ',') FILTER (WHERE z))x", "", R"x({"string_agg":{"this":{"column":{"name":{"name":"x"}}},"separator":{"literal":{"literal_type":"string","value":","}},"filter":{"column":{"name":{"name":"z"}}}}})x"},
    {R"x(LISTAGG(x, ',' ON OVERFLOW TRUNCATE '...' WITHOUT COUNT))x", "", R"x({"list_agg":{"this":{"column":{"name":{"name":"x"}}},"separator":{"literal":{"literal_type":"string","value":","}},"on_overflow":{"Truncate":{"filler":{"literal":{"literal_type":"string","value":"..."}}}}}})x"},
    {R"x(LISTAGG(x ON OVERFLOW TRUNCATE))x", "", R"x({"list_agg":{"this":{"column":{"name":{"name":"x"}}},"on_overflow":{"Truncate":{"with_count":true}}}})x"},
    {R"x(LISTAGG(x ON OVERFLOW ERROR))x", "", R"x({"list_agg":{"this":{"column":{"name":{"name":"x"}}},"on_overflow":"Error"}})x"},
    {R"x(LISTAGG(x on overflow error))x", "", R"x({"list_agg":{"this":{"column":{"name":{"name":"x"}}},"on_overflow":"Error"}})x"},
    {R"x(LISTAGG(x ON OVERFLOW TRUNCATE WITH COUNT))x", "", R"x({"list_agg":{"this":{"column":{"name":{"name":"x"}}},"on_overflow":{"Truncate":{"with_count":true}}}})x"},
    {R"x(LISTAGG(DISTINCT x, ',') WITHIN GROUP (ORDER BY y))x", "", R"x({"within_group":{"this":{"list_agg":{"this":{"column":{"name":{"name":"x"}}},"separator":{"literal":{"literal_type":"string","value":","}},"distinct":true}},"order_by":[{"this":{"column":{"name":{"name":"y"}}}}]}})x"},
    {R"x(LISTAGG(x ON foo))x", "", R"x(ERR 1:17 Expected RParen, got Var ('foo') near [(x ON foo)])x"},
};

// TRUNCATE in LISTAGG counts by default: with nothing after it, or with WITH COUNT, with_count is
// true, and WITHOUT COUNT leaves it unset, so it is not printed. ORDER BY inside STRING_AGG fills
// the aggregate's own order_by, whereas WITHIN GROUP wraps the finished list_agg in a within_group
// node that holds the ordering. FILTER is stored in the aggregate and adds no wrapper. The column
// of an error lies just past the offending token: in LISTAGG(x ON foo) the word foo covers columns
// 14 to 16, so 17 is reported.
TEST(AggregateFamily, StringAggregates) { run_cases(std::begin(kStringAggregates), std::end(kStringAggregates), read_expression); }

// The argument of ARRAY may be a query: one starting with SELECT or WITH, or a parenthesized one
// followed by LIMIT, OFFSET or UNION. A second parenthesis alone does not decide it, as ARRAY((1,
// 2)) must still give a tuple. In ARRAY((SELECT x FROM t) LIMIT 5 OFFSET 2 ROWS) the limit and
// offset belong to the subquery node, not to the call. In Materialize a query argument changes the
// node itself: MAP becomes to_map and LIST becomes list. ARRAY() and MAP() without arguments are
// plain functions, not errors.
const CallCase kCollections[] = {
    {R"x(ARRAY(SELECT x FROM t))x", "", R"x({"function":{"name":"ARRAY","args":[{"select":{"expressions":[{"column":{"name":{"name":"x"}}}],"from":{"expressions":[{"table":{"name":{"name":"t"}}}]}}}]}})x"},
    {R"x(ARRAY((SELECT x FROM t) LIMIT 5 OFFSET 2 ROWS))x", "", R"x({"function":{"name":"ARRAY","args":[{"subquery":{"this":{"select":{"expressions":[{"column":{"name":{"name":"x"}}}],"from":{"expressions":[{"table":{"name":{"name":"t"}}}]}}},"limit":{"this":{"literal":{"literal_type":"number","value":"5"}}},"offset":{"this":{"literal":{"literal_type":"number","value":"2"}},"rows":true}}}]}})x"},
    {R"x(ARRAY(WITH w AS (SELECT c FROM u) SELECT c FROM w))x", "", R"x({"function":{"name":"ARRAY","args":[{"select":{"expressions":[{"column":{"name":{"name":"c"}}}],"from":{"expressions":[{"table":{"name":{"name":"w"}}}]},"with":{"ctes":[{"alias":{"name":"w"},"this":{"select":{"expressions":[{"column":{"name":{"name":"c"}}}],"from":{"expressions":[{"table":{"name":{"name":"u"}}}]}}},"alias_first":true}]}}}]}})x"},
    {R"x(ARRAY((SELECT 1) UNION ALL (SELECT 2)))x", "", R"x({"function":{"name":"ARRAY","args":[{"union":{"left":{"subquery":{"this":{"select":{"expressions":[{"literal":{"literal_type":"number","value":"1"}}]}}}},"right":{"subquery":{"this":{"select":{"expressions":[{"literal":{"literal_type":"number","value":"2"}}]}}}},"all":true}}]}})x"},
    {R"x(ARRAY((1, 2)))x", "", R"x({"function":{"name":"ARRAY","args":[{"tuple":{"expressions":[{"literal":{"literal_type":"number","value":"1"}},{"literal":{"literal_type":"number","value":"2"}}]}}]}})x"},
    {R"x(ARRAY())x", "", R"x({"function":{"name":"ARRAY"}})x"},
    {R"x(MAP())x", "", R"x({"function":{"name":"MAP"}})x"},
    {R"x(MAP(SELECT k, v FROM t))x", "materialize", R"x({"to_map":{"this":{"select":{"expressions":[{"column":{"name":{"name":"k"}}},{"column":{"name":{"name":"v"}}}],"from":{"expressions":[{"table":{"name":{"name":"t"}}}]}}}}})x"},
    {R"x(LIST(SELECT x FROM t))x", "materialize", R"x({"list":{"expressions":[{"select":{"expressions":[{"column":{"name":{"name":"x"}}}],"from":{"expressions":[{"table":{"name":{"name":"t"}}}]}}}]}})x"},
    {R"x(MAP('a', 1))x", "", R"x({"function":{"name":"MAP","args":[{"literal":{"literal_type":"string","value":"a"}},{"literal":{"literal_type":"number","value":"1"}}]}})x"},
    {R"x(LIST(x))x", "", R"x({"function":{"name":"LIST","args":[{"column":{"name":{"name":"x"}}}]}})x"},
    {R"x(LIST(x))x", "duckdb", R"x({"aggregate_function":{"name":"LIST","args":[{"column":{"name":{"name":"x"}}}]}})x"},
    {R"x(LIST(DISTINCT x))x", "", R"x({"aggregate_function":{"name":"LIST","args":[{"column":{"name":{"name":"x"}}}],"distinct":true}})x"},
    {R"x(LIST(x ORDER BY y))x", "", R"x({"aggregate_function":{"name":"LIST","args":[{"column":{"name":{"name":"x"}}}],"order_by":[{"this":{"column":{"name":{"name":"y"}}}}]}})x"},
    {R"x(LIST(x LIMIT 3))x", "", R"x({"aggregate_function":{"name":"LIST","args":[{"column":{"name":{"name":"x"}}}],"limit":{"literal":{"literal_type":"number","value":"3"}}}})x"},
    {R"x(LIST(x) FILTER (WHERE y))x", "", R"x({"aggregate_function":{"name":"LIST","args":[{"column":{"name":{"name":"x"}}}],"filter":{"column":{"name":{"name":"y"}}}}})x"},
    {R"x(LIST(x ORDER y))x", "", R"x(ERR 1:15 Expected By, got Var ('y') near [(x ORDER y)])x"},
};

// LIST(x) is a plain function under the empty dialect and an aggregate_function in DuckDB. Under
// the empty dialect anything that makes sense only for an aggregate, be it DISTINCT, ORDER BY,
// LIMIT or a FILTER after the call, also turns it into an aggregate_function. A change to that
// choice has to keep the bare LIST(x) rows apart. Once ORDER is read, BY is required: LIST(x ORDER
// y) fails at y instead of taking ORDER as a name.
TEST(AggregateFamily, CollectionCalls) { run_cases(std::begin(kCollections), std::end(kCollections), read_expression); }

// COUNT's span runs from the name to the last token the node covers.
TEST(AggregateFamily, CountSpan) {
  // Each case is the text with the expected start and end, as offsets from zero with the end just
  // past the last character. count(x) has eight characters, so it runs from 0 to 8. In the second
  // case two leading spaces move the start to 2, and the filter's closing parenthesis, the last of
  // 27 characters, puts the end at 27. In the third the span takes in IGNORE NULLS, ending at 21
  // rather than at 8, where the call's parentheses close.
  const std::tuple<std::string_view, std::uint64_t, std::uint64_t> cases[] = {
      {"count(x)", 0, 8}, {"  COUNT(*) FILTER (WHERE y)", 2, 27}, {"COUNT(x) IGNORE NULLS", 0, 21}};
  for (const auto& [sql, start, end] : cases) {
    Parser p = parser_for(sql, "");
    auto r = parse_expression(p);
    // ASSERT leaves the whole test, not just this round of the loop: r is dereferenced next, which
    // needs a successful reading.
    ASSERT_TRUE(r.ok()) << sql;
    const auto* c = r->get_if<ast::CountFunc>();
    // get_if gives null when the node is not a CountFunc, and the span may be unset, so both are
    // checked before the offsets are read.
    ASSERT_TRUE(c && c->span) << sql;
    // Start and end are compared with EXPECT, so one run reports both when both are off and still
    // goes on to the remaining cases.
    EXPECT_EQ(c->span->start(), start) << sql;
    EXPECT_EQ(c->span->end(), end) << sql;
  }
}

}  // namespace
}  // namespace varilex::testing
