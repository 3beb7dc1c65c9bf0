// Readers of the primary folder used by the query and call parsers: PIVOT
// and UNPIVOT bodies, XMLTABLE and OPENJSON, table-function arguments and
// POSITION.
#include <gtest/gtest.h>

#include "sql/parser/primary/tests/primary_fixture.h"

#include "sql/ast/generated/records_operators.h"

namespace varilex::testing {
namespace {

// The aggregates are plain user functions here: the cases are about the PIVOT
// body, not about the aggregate nodes that known names become.
const Case kPivotBody[] = {
    {R"x((FOO(x) FOR y IN (1, 2)))x", "", R"x({"pivot":{"this":{"null":null},"expressions":[{"function":{"name":"FOO","args":[{"column":{"name":{"name":"x","span":{"start":5,"end":6,"line":1,"column":7}},"span":{"start":5,"end":6,"line":1,"column":7}}}]}}],"fields":[{"in":{"this":{"column":{"name":{"name":"y","span":{"start":12,"end":13,"line":1,"column":14}},"span":{"start":12,"end":13,"line":1,"column":14}}},"expressions":[{"literal":{"literal_type":"number","value":"1"}},{"literal":{"literal_type":"number","value":"2"}}]}}]}})x"},
    {R"x((FOO(x) AS s, BAR(x) a FOR y IN ('p' AS p)))x", "", R"x({"pivot":{"this":{"null":null},"expressions":[{"alias":{"this":{"function":{"name":"FOO","args":[{"column":{"name":{"name":"x","span":{"start":5,"end":6,"line":1,"column":7}},"span":{"start":5,"end":6,"line":1,"column":7}}}]}},"alias":{"name":"s"}}},{"alias":{"this":{"function":{"name":"BAR","args":[{"column":{"name":{"name":"x","span":{"start":18,"end":19,"line":1,"column":20}},"span":{"start":18,"end":19,"line":1,"column":20}}}]}},"alias":{"name":"a"}}}],"fields":[{"in":{"this":{"column":{"name":{"name":"y","span":{"start":27,"end":28,"line":1,"column":29}},"span":{"start":27,"end":28,"line":1,"column":29}}},"expressions":[{"pivot_alias":{"this":{"literal":{"literal_type":"string","value":"p"}},"alias":{"column":{"name":{"name":"p","span":{"start":40,"end":41,"line":1,"column":42}},"span":{"start":40,"end":41,"line":1,"column":42}}}}}]}}]}})x"},
    {R"x((FOO(x), FOR y IN (1)))x", "", R"x({"pivot":{"this":{"null":null},"expressions":[{"function":{"name":"FOO","args":[{"column":{"name":{"name":"x","span":{"start":5,"end":6,"line":1,"column":7}},"span":{"start":5,"end":6,"line":1,"column":7}}}]}}],"fields":[{"in":{"this":{"column":{"name":{"name":"y","span":{"start":13,"end":14,"line":1,"column":15}},"span":{"start":13,"end":14,"line":1,"column":15}}},"expressions":[{"literal":{"literal_type":"number","value":"1"}}]}}]}})x"},
    {R"x((FOR y IN (1)))x", "", R"x({"pivot":{"this":{"null":null},"fields":[{"in":{"this":{"column":{"name":{"name":"y","span":{"start":5,"end":6,"line":1,"column":7}},"span":{"start":5,"end":6,"line":1,"column":7}}},"expressions":[{"literal":{"literal_type":"number","value":"1"}}]}}]}})x"},
    {R"x((FOO(x) FOR y IN (1, )))x", "", R"x({"pivot":{"this":{"null":null},"expressions":[{"function":{"name":"FOO","args":[{"column":{"name":{"name":"x","span":{"start":5,"end":6,"line":1,"column":7}},"span":{"start":5,"end":6,"line":1,"column":7}}}]}}],"fields":[{"in":{"this":{"column":{"name":{"name":"y","span":{"start":12,"end":13,"line":1,"column":14}},"span":{"start":12,"end":13,"line":1,"column":14}}},"expressions":[{"literal":{"literal_type":"number","value":"1"}}]}}]}})x"},
    {R"x((FOO(x) FOR y IN ()))x", "", R"x({"pivot":{"this":{"null":null},"expressions":[{"function":{"name":"FOO","args":[{"column":{"name":{"name":"x","span":{"start":5,"end":6,"line":1,"column":7}},"span":{"start":5,"end":6,"line":1,"column":7}}}]}}],"fields":[{"in":{"this":{"column":{"name":{"name":"y","span":{"start":12,"end":13,"line":1,"column":14}},"span":{"start":12,"end":13,"line":1,"column":14}}}}}]}})x"},
    {R"x((FOO(x) FOR y IN (ANY ORDER BY y)))x", "", R"x({"pivot":{"this":{"null":null},"expressions":[{"function":{"name":"FOO","args":[{"column":{"name":{"name":"x","span":{"start":5,"end":6,"line":1,"column":7}},"span":{"start":5,"end":6,"line":1,"column":7}}}]}}],"fields":[{"in":{"this":{"column":{"name":{"name":"y","span":{"start":12,"end":13,"line":1,"column":14}},"span":{"start":12,"end":13,"line":1,"column":14}}},"expressions":[{"pivot_any":{"this":{"order_by":{"expressions":[{"this":{"column":{"name":{"name":"y","span":{"start":31,"end":32,"line":1,"column":33}},"span":{"start":31,"end":32,"line":1,"column":33}}}}]}}}}]}}]}})x"},
    {R"x((FOO(x) FOR y IN (ANY)))x", "", R"x({"pivot":{"this":{"null":null},"expressions":[{"function":{"name":"FOO","args":[{"column":{"name":{"name":"x","span":{"start":5,"end":6,"line":1,"column":7}},"span":{"start":5,"end":6,"line":1,"column":7}}}]}}],"fields":[{"in":{"this":{"column":{"name":{"name":"y","span":{"start":12,"end":13,"line":1,"column":14}},"span":{"start":12,"end":13,"line":1,"column":14}}},"expressions":[{"pivot_any":{}}]}}]}})x"},
    {R"x((FOO(x) FOR y IN z))x", "", R"x({"pivot":{"this":{"null":null},"expressions":[{"function":{"name":"FOO","args":[{"column":{"name":{"name":"x","span":{"start":5,"end":6,"line":1,"column":7}},"span":{"start":5,"end":6,"line":1,"column":7}}}]}}],"fields":[{"in":{"this":{"column":{"name":{"name":"y","span":{"start":12,"end":13,"line":1,"column":14}},"span":{"start":12,"end":13,"line":1,"column":14}}},"query":{"identifier":{"name":"z","span":{"start":17,"end":18,"line":1,"column":19}}},"is_field":true}}]}})x"},
    {R"x((FOO(x) FOR y IN 1))x", "", R"x(ERR 1:19 [17,18) Expected RParen, got Number ('1') near [FOR y IN 1)])x"},
    {R"x((FOO(x) FOR a IN (1) FOR b IN (2)))x", "", R"x({"pivot":{"this":{"null":null},"expressions":[{"function":{"name":"FOO","args":[{"column":{"name":{"name":"x","span":{"start":5,"end":6,"line":1,"column":7}},"span":{"start":5,"end":6,"line":1,"column":7}}}]}}],"fields":[{"in":{"this":{"column":{"name":{"name":"a","span":{"start":12,"end":13,"line":1,"column":14}},"span":{"start":12,"end":13,"line":1,"column":14}}},"expressions":[{"literal":{"literal_type":"number","value":"1"}}]}},{"in":{"this":{"column":{"name":{"name":"b","span":{"start":25,"end":26,"line":1,"column":27}},"span":{"start":25,"end":26,"line":1,"column":27}}},"expressions":[{"literal":{"literal_type":"number","value":"2"}}]}}]}})x"},
    {R"x((FOO(x) FOR y IN (1) DEFAULT ON NULL (0)))x", "oracle", R"x({"pivot":{"this":{"null":null},"expressions":[{"function":{"name":"FOO","args":[{"column":{"name":{"name":"x","span":{"start":5,"end":6,"line":1,"column":7}},"span":{"start":5,"end":6,"line":1,"column":7}}}]}}],"fields":[{"in":{"this":{"column":{"name":{"name":"y","span":{"start":12,"end":13,"line":1,"column":14}},"span":{"start":12,"end":13,"line":1,"column":14}}},"expressions":[{"literal":{"literal_type":"number","value":"1"}}]}}],"default_on_null":{"literal":{"literal_type":"number","value":"0"}}}})x"},
    // DEFAULT ON NULL must carry its value: without it the words would be
    // read and lost, so the "(" is required.
    {R"x((FOO(x) FOR y IN (1) DEFAULT ON NULL 0))x", "oracle", R"x(ERR 1:39 [37,38) Expected LParen, got Number ('0') near [DEFAULT ON NULL 0)])x"},
    {R"x((FOO(x) FOR y IN (1) DEFAULT ON NULL))x", "oracle", R"x(ERR 1:38 [36,37) Expected LParen, got RParen (')') near [DEFAULT ON NULL)])x"},
    {R"x((FOO(x) FOR y IN (1 AS)))x", "", R"x(ERR 1:24 [22,23) Expected expression after AS in PIVOT/UNPIVOT IN clause)x"},
    {R"x((FOO(x) FOR y IN (1 +)))x", "", R"x(ERR 1:20 [18,19) Expected RParen, got Number ('1') near [y IN (1 +))])x"},
    {R"x((FOO(x) FOR y IN (1) GROUP BY g))x", "", R"x({"pivot":{"this":{"null":null},"expressions":[{"function":{"name":"FOO","args":[{"column":{"name":{"name":"x","span":{"start":5,"end":6,"line":1,"column":7}},"span":{"start":5,"end":6,"line":1,"column":7}}}]}}],"fields":[{"in":{"this":{"column":{"name":{"name":"y","span":{"start":12,"end":13,"line":1,"column":14}},"span":{"start":12,"end":13,"line":1,"column":14}}},"expressions":[{"literal":{"literal_type":"number","value":"1"}}]}}],"group":{"group":{"expressions":[{"column":{"name":{"name":"g","span":{"start":30,"end":31,"line":1,"column":32}},"span":{"start":30,"end":31,"line":1,"column":32}}}]}}}})x"},
};

// The rows fix the lenient edges of the body. A comma left before FOR or before the closing
// parenthesis is accepted, and a missing aggregate list or an empty IN list drops the expressions
// key from the JSON. A bare name after IN goes into query with is_field set, not into a
// one-element list, while a bare number there is an error. Two FOR clauses give two entries in
// fields, in source order. For (1 +) the error names the 1 at [18,19), not the plus sign, so the
// cursor is back at the start of the element when the parenthesis is demanded.
TEST(PrimaryReaders, PivotBody) {
  // The reader answers an expression outright, while optional_reader_outcome tests and unwraps an
  // optional inside the result, so as_optional bridges the two. The default Expression() stands
  // where a caller would pass the relation being pivoted, and it prints as a null "this" in each
  // expected tree. Rows are compared with EXPECT_EQ, which does not stop the test, so one run
  // shows every row that differs.
  run_reader_cases(std::begin(kPivotBody), std::end(kPivotBody), [](Parser& p) { return as_optional([](Parser& q) { return parse_pivot_body(q, Expression()); })(p); });
}

// The NULLS words in front have three outcomes: EXCLUDE prints include_nulls false, INCLUDE prints
// true, and with neither the key is absent, so "not said" must stay distinct from false. For value
// columns in parentheses, (p1, p2) puts p1 in value_column and p2 in extra_value_columns and sets
// value_column_parenthesized. In the IN list, (a, b) becomes a tuple whose names carry no span,
// while (a) becomes a paren whose column does carry one, so the two expected texts differ in more
// than the node name.
const Case kUnpivotBody[] = {
    {R"x(EXCLUDE NULLS (v FOR n IN (a, b)))x", "", R"x({"unpivot":{"this":{"null":null},"value_column":{"name":"v","span":{"start":15,"end":16,"line":1,"column":17}},"name_column":{"name":"n","span":{"start":21,"end":22,"line":1,"column":23}},"columns":[{"column":{"name":{"name":"a","span":{"start":27,"end":28,"line":1,"column":29}},"span":{"start":27,"end":28,"line":1,"column":29}}},{"column":{"name":{"name":"b","span":{"start":30,"end":31,"line":1,"column":32}},"span":{"start":30,"end":31,"line":1,"column":32}}}],"include_nulls":false}})x"},
    {R"x(INCLUDE NULLS (v FOR n IN (a)))x", "", R"x({"unpivot":{"this":{"null":null},"value_column":{"name":"v","span":{"start":15,"end":16,"line":1,"column":17}},"name_column":{"name":"n","span":{"start":21,"end":22,"line":1,"column":23}},"columns":[{"column":{"name":{"name":"a","span":{"start":27,"end":28,"line":1,"column":29}},"span":{"start":27,"end":28,"line":1,"column":29}}}],"include_nulls":true}})x"},
    {R"x(((p1, p2) FOR n IN ((a, b) AS 'x', (c, d) AS 'y')))x", "", R"x({"unpivot":{"this":{"null":null},"value_column":{"name":"p1"},"name_column":{"name":"n","span":{"start":14,"end":15,"line":1,"column":16}},"columns":[{"pivot_alias":{"this":{"tuple":{"expressions":[{"column":{"name":{"name":"a"}}},{"column":{"name":{"name":"b"}}}]}},"alias":{"literal":{"literal_type":"string","value":"x"}}}},{"pivot_alias":{"this":{"tuple":{"expressions":[{"column":{"name":{"name":"c"}}},{"column":{"name":{"name":"d"}}}]}},"alias":{"literal":{"literal_type":"string","value":"y"}}}}],"value_column_parenthesized":true,"extra_value_columns":[{"name":"p2","span":{"start":6,"end":8,"line":1,"column":9}}]}})x"},
    {R"x((v FOR n IN ((a))))x", "", R"x({"unpivot":{"this":{"null":null},"value_column":{"name":"v","span":{"start":1,"end":2,"line":1,"column":3}},"name_column":{"name":"n","span":{"start":7,"end":8,"line":1,"column":9}},"columns":[{"paren":{"this":{"column":{"name":{"name":"a","span":{"start":14,"end":15,"line":1,"column":16}},"span":{"start":14,"end":15,"line":1,"column":16}}}}}]}})x"},
    {R"x((v FOR n IN (a AS)))x", "", R"x(ERR 1:19 [17,18) Expected expression after AS in UNPIVOT IN clause)x"},
    {R"x((v FOR n IN (a, )))x", "", R"x({"unpivot":{"this":{"null":null},"value_column":{"name":"v","span":{"start":1,"end":2,"line":1,"column":3}},"name_column":{"name":"n","span":{"start":7,"end":8,"line":1,"column":9}},"columns":[{"column":{"name":{"name":"a","span":{"start":13,"end":14,"line":1,"column":15}},"span":{"start":13,"end":14,"line":1,"column":15}}}]}})x"},
    {R"x((v n IN (a)))x", "", R"x(ERR 1:5 [3,4) Expected For, got Var ('n') near [(v n IN (a])x"},
};

// Error rows pin the position as well as the words. The column counts from one and lies just past
// the token: in (v n IN (a)) the n covers [3,4) and is reported as 1:5, which is the end offset
// plus one. Spans inside the trees follow the same rule, such as the n at [21,22) with column 23.
// Inserting one character into a row's SQL therefore shifts start, end and column of everything
// after it in the expected text.
TEST(PrimaryReaders, UnpivotBody) {
  // As with PIVOT, the reader has no "nothing" answer and gets an empty relation. Unread tokens
  // would be appended after REST, so a tree without that suffix also proves that the reader
  // consumed its own closing parenthesis. A new reader that stops earlier would fail here even if
  // its tree were right.
  run_reader_cases(std::begin(kUnpivotBody), std::end(kUnpivotBody), [](Parser& p) { return as_optional([](Parser& q) { return parse_unpivot_body(q, Expression()); })(p); });
}

// The input starts behind the opening parenthesis of the call, and the closing one is left for the
// caller, which is why rows containing it end in REST ). PASSING gives a tuple even for the single
// x. BY VALUE is accepted but leaves no mark in the tree, whereas RETURNING SEQUENCE BY REF sets
// by_ref. Both PASSING and COLUMNS may be missing: '/r' followed by the parenthesis gives a node
// with only "this". Column definitions keep their order, a before b.
const Case kXmlTable[] = {
    {R"x('/r' PASSING x COLUMNS a INT)x", "", R"x({"x_m_l_table":{"this":{"literal":{"literal_type":"string","value":"/r"}},"passing":{"tuple":{"expressions":[{"column":{"name":{"name":"x","span":{"start":13,"end":14,"line":1,"column":15}},"span":{"start":13,"end":14,"line":1,"column":15}}}]}},"columns":[{"column_def":{"name":{"name":"a","span":{"start":23,"end":24,"line":1,"column":25}},"data_type":{"data_type":"int"}}}]}})x"},
    {R"x('/r' PASSING BY VALUE x, y RETURNING SEQUENCE BY REF COLUMNS a INT, b TEXT)x", "", R"x({"x_m_l_table":{"this":{"literal":{"literal_type":"string","value":"/r"}},"passing":{"tuple":{"expressions":[{"column":{"name":{"name":"x","span":{"start":22,"end":23,"line":1,"column":24}},"span":{"start":22,"end":23,"line":1,"column":24}}},{"column":{"name":{"name":"y","span":{"start":25,"end":26,"line":1,"column":27}},"span":{"start":25,"end":26,"line":1,"column":27}}}]}},"columns":[{"column_def":{"name":{"name":"a","span":{"start":61,"end":62,"line":1,"column":63}},"data_type":{"data_type":"int"}}},{"column_def":{"name":{"name":"b","span":{"start":68,"end":69,"line":1,"column":70}},"data_type":{"data_type":"text"}}}],"by_ref":{"boolean":{"value":true}}}})x"},
    {R"x('/r' PASSING x))x", "", R"x({"x_m_l_table":{"this":{"literal":{"literal_type":"string","value":"/r"}},"passing":{"tuple":{"expressions":[{"column":{"name":{"name":"x","span":{"start":13,"end":14,"line":1,"column":15}},"span":{"start":13,"end":14,"line":1,"column":15}}}]}}}} REST ))x"},
    {R"x('/r'))x", "", R"x({"x_m_l_table":{"this":{"literal":{"literal_type":"string","value":"/r"}}}} REST ))x"},
    {R"x(x COLUMNS a INT)x", "", R"x(NOTHING REST x)x"},
    {R"x('/r' PASSING 'columns')x", "", R"x({"x_m_l_table":{"this":{"literal":{"literal_type":"string","value":"/r"}}}} REST columns)x"},
};

TEST(PrimaryReaders, XmlTable) {
  // No as_optional is needed, because this reader can itself answer nothing. For x COLUMNS a INT
  // the result is ok but its optional is empty, so the outcome is NOTHING followed by the token
  // under the cursor. REST x shows that x was not consumed, which leaves a caller free to read the
  // same tokens another way.
  run_reader_cases(std::begin(kXmlTable), std::end(kXmlTable), [](Parser& p) { return parse_xmltable_args(p); });
}

// Here too the input starts inside the call, but this reader takes the closing parenthesis itself,
// since the WITH list comes after it; no row ends in REST. WITH () gives the same tree as no WITH
// at all, and a trailing comma in the list is accepted. A column may carry a type, then a path
// string, then AS JSON: doc NVARCHAR(MAX) '$.doc' AS JSON sets data_type, path and as_json. After
// AS only JSON will do, so AS x fails at the x, [18,19).
const Case kOpenJson[] = {
    {R"x(j))x", "tsql", R"x({"open_j_s_o_n":{"this":{"column":{"name":{"name":"j","span":{"start":0,"end":1,"line":1,"column":2}},"span":{"start":0,"end":1,"line":1,"column":2}}}}})x"},
    {R"x(j, '$.a') WITH (id INT '$.id', doc NVARCHAR(MAX) '$.doc' AS JSON))x", "tsql", R"x({"open_j_s_o_n":{"this":{"column":{"name":{"name":"j","span":{"start":0,"end":1,"line":1,"column":2}},"span":{"start":0,"end":1,"line":1,"column":2}}},"path":{"literal":{"literal_type":"string","value":"$.a"}},"expressions":[{"open_j_s_o_n_column_def":{"this":{"identifier":{"name":"id","span":{"start":16,"end":18,"line":1,"column":19}}},"kind":"","path":{"literal":{"literal_type":"string","value":"$.id"}},"data_type":{"data_type":"int"}}},{"open_j_s_o_n_column_def":{"this":{"identifier":{"name":"doc","span":{"start":31,"end":34,"line":1,"column":35}}},"kind":"","path":{"literal":{"literal_type":"string","value":"$.doc"}},"as_json":{"boolean":{"value":true}},"data_type":{"data_type":"custom","name":"NVARCHAR(MAX)"}}}]}})x"},
    {R"x(j) WITH ())x", "tsql", R"x({"open_j_s_o_n":{"this":{"column":{"name":{"name":"j","span":{"start":0,"end":1,"line":1,"column":2}},"span":{"start":0,"end":1,"line":1,"column":2}}}}})x"},
    {R"x(j) WITH (a INT,))x", "tsql", R"x({"open_j_s_o_n":{"this":{"column":{"name":{"name":"j","span":{"start":0,"end":1,"line":1,"column":2}},"span":{"start":0,"end":1,"line":1,"column":2}}},"expressions":[{"open_j_s_o_n_column_def":{"this":{"identifier":{"name":"a","span":{"start":9,"end":10,"line":1,"column":11}}},"kind":"","data_type":{"data_type":"int"}}}]}})x"},
    {R"x(j) WITH (a INT AS x))x", "tsql", R"x(ERR 1:20 [18,19) Expected JSON after AS in OPENJSON column)x"},
};

TEST(PrimaryReaders, OpenJson) {
  // The rows run under tsql, and the dialect reaches the reader through the Parser that
  // optional_reader_outcome builds for each row. No state passes from one row to the next, so rows
  // can be added or reordered freely. The wrapper is needed because the reader answers a plain
  // expression.
  run_reader_cases(std::begin(kOpenJson), std::end(kOpenJson), [](Parser& p) { return as_optional([](Parser& q) { return parse_openjson_with_clause(q); })(p); });
}

// The closing parenthesis stays unread, so an empty argument list gives an empty tuple and REST ).
// The words TABLE and MODEL turn the name behind them into a table argument, with the prefix in
// upper case even for table t, and db.t is split into schema and name. An alias may be a word, a
// quoted name, which sets quoted, or a number. Under oracle, x DEFAULT 0 ON CONVERSION ERROR is
// kept as raw SQL text, and DEFAULT without ON is an error; under the default dialect the list
// simply stops before DEFAULT.
const Case kTableFunctionArguments[] = {
    {R"x())x", "", R"x({"tuple":{}} REST ))x"},
    {R"x(TABLE db.t, 1))x", "", R"x({"tuple":{"expressions":[{"table_argument":{"prefix":"TABLE","this":{"table":{"name":{"name":"t","span":{"start":9,"end":10,"line":1,"column":11}},"schema":{"name":"db","span":{"start":6,"end":8,"line":1,"column":9}}}}}},{"literal":{"literal_type":"number","value":"1"}}]}} REST ))x"},
    {R"x(table t))x", "", R"x({"tuple":{"expressions":[{"table_argument":{"prefix":"TABLE","this":{"table":{"name":{"name":"t","span":{"start":6,"end":7,"line":1,"column":8}}}}}}]}} REST ))x"},
    {R"x(MODEL m))x", "bigquery", R"x({"tuple":{"expressions":[{"table_argument":{"prefix":"MODEL","this":{"table":{"name":{"name":"m","span":{"start":6,"end":7,"line":1,"column":8}}}}}}]}} REST ))x"},
    {R"x(a AS b))x", "", R"x({"tuple":{"expressions":[{"alias":{"this":{"column":{"name":{"name":"a","span":{"start":0,"end":1,"line":1,"column":2}},"span":{"start":0,"end":1,"line":1,"column":2}}},"alias":{"name":"b"}}}]}} REST ))x"},
    {R"x(a AS "q"))x", "", R"x({"tuple":{"expressions":[{"alias":{"this":{"column":{"name":{"name":"a","span":{"start":0,"end":1,"line":1,"column":2}},"span":{"start":0,"end":1,"line":1,"column":2}}},"alias":{"name":"q","quoted":true}}}]}} REST ))x"},
    {R"x(a AS 1))x", "", R"x({"tuple":{"expressions":[{"alias":{"this":{"column":{"name":{"name":"a","span":{"start":0,"end":1,"line":1,"column":2}},"span":{"start":0,"end":1,"line":1,"column":2}}},"alias":{"name":"1"}}}]}} REST ))x"},
    {R"x(x DEFAULT 0 ON CONVERSION ERROR, 'fmt'))x", "oracle", R"x({"tuple":{"expressions":[{"raw":{"sql":"x DEFAULT 0 ON CONVERSION ERROR"}},{"literal":{"literal_type":"string","value":"fmt"}}]}} REST ))x"},
    {R"x(x DEFAULT 0, 'fmt'))x", "oracle", R"x(ERR 1:13 [11,12) Expected On, got Comma (',') near [x DEFAULT 0, 'fmt')])x"},
    {R"x(x DEFAULT 0))x", "", R"x({"tuple":{"expressions":[{"column":{"name":{"name":"x","span":{"start":0,"end":1,"line":1,"column":2}},"span":{"start":0,"end":1,"line":1,"column":2}}}]}} REST DEFAULT)x"},
};

TEST(PrimaryReaders, TableFunctionArguments) {
  // The reader answers a list, which the case tables cannot print, so the list is moved into a
  // Tuple node and takes the argument order with it. The explicit return type is required: one
  // path returns the result of make_err and the other an Expression, and a lambda cannot deduce
  // one type from both. The error must be checked before *l is used, because a failed result holds
  // no list.
  run_reader_cases(std::begin(kTableFunctionArguments), std::end(kTableFunctionArguments), [](Parser& p) { return as_optional([](Parser& q) -> ParseResult<Expression> { auto l = parse_table_function_arguments(q); if (!l.ok()) return vantrel::make_err(std::move(l).error()); return Expression::make(ExpressionKind::Tuple, ast::Tuple{std::move(*l)}); })(p); });
}

// The order of the comma form depends on the dialect. By default 'b', 'abc' means search for b in
// abc, so "this" is abc and substr is b; under clickhouse the same text gives "this" b and substr
// abc. The IN form reads like the default order. The third and fourth arguments become position
// and occurrence, and a fifth is refused at its own token, [18,19). A single argument still fills
// both fields by default, but only "this" under clickhouse.
const Case kPosition[] = {
    {R"x('b' IN 'abc')x", "", R"x({"str_position":{"this":{"literal":{"literal_type":"string","value":"abc"}},"substr":{"literal":{"literal_type":"string","value":"b"}}}})x"},
    {R"x('b', 'abc')x", "", R"x({"str_position":{"this":{"literal":{"literal_type":"string","value":"abc"}},"substr":{"literal":{"literal_type":"string","value":"b"}}}})x"},
    {R"x('b', 'abc')x", "clickhouse", R"x({"str_position":{"this":{"literal":{"literal_type":"string","value":"b"}},"substr":{"literal":{"literal_type":"string","value":"abc"}}}})x"},
    {R"x('b', 'abc', 2)x", "", R"x({"str_position":{"this":{"literal":{"literal_type":"string","value":"abc"}},"substr":{"literal":{"literal_type":"string","value":"b"}},"position":{"literal":{"literal_type":"number","value":"2"}}}})x"},
    {R"x('b', 'abc', 2, 3)x", "", R"x({"str_position":{"this":{"literal":{"literal_type":"string","value":"abc"}},"substr":{"literal":{"literal_type":"string","value":"b"}},"position":{"literal":{"literal_type":"number","value":"2"}},"occurrence":{"literal":{"literal_type":"number","value":"3"}}}})x"},
    {R"x('b', 'abc', 2, 3, 4)x", "", R"x(ERR 1:20 [18,19) Expected at most four arguments in POSITION)x"},
    {R"x('b')x", "", R"x({"str_position":{"this":{"literal":{"literal_type":"string","value":""}},"substr":{"literal":{"literal_type":"string","value":"b"}}}})x"},
    {R"x('b')x", "clickhouse", R"x({"str_position":{"this":{"literal":{"literal_type":"string","value":"b"}}}})x"},
    {R"x('b' IN)x", "", R"x(ERR 1:7 [4,6) Expected expression after IN in POSITION)x"},
    {R"x())x", "", R"x(NOTHING REST ))x"},
};

// The row 'b' IN shows where an error lands when the input ends too soon: with no token left to
// point at, it takes the span of the last one, IN at [4,6), and so column 7.
TEST(PrimaryReaders, Position) {
  // The reader is passed without as_optional because an empty list is a valid "nothing" for it: a
  // closing parenthesis at once gives NOTHING and is still there for the caller. That differs from
  // the table-function arguments above, where the same input gives an empty tuple.
  run_reader_cases(std::begin(kPosition), std::end(kPosition), [](Parser& p) { return parse_position_arguments(p); });
}

}  // namespace
}  // namespace varilex::testing
