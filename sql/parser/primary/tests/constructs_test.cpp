// Bracketed, braced, parenthesised and keyword-led primaries: arrays, maps,
// tuples, lambdas, subqueries, CASE, CAST, EXISTS, ROW, LAMBDA, APPROXIMATE
// and IF.
#include <gtest/gtest.h>

#include "sql/parser/primary/tests/primary_fixture.h"

namespace varilex::testing {
namespace {

const Case kCase[] = {
    {R"x(CASE WHEN a THEN 1 END)x", "", R"x({"case":{"whens":[[{"column":{"name":{"name":"a","span":{"start":10,"end":11,"line":1,"column":12}},"span":{"start":10,"end":11,"line":1,"column":12}}},{"literal":{"literal_type":"number","value":"1"}}]]}})x"},
    {R"x(CASE x WHEN 1 THEN 'a' ELSE 'b' END)x", "", R"x({"case":{"operand":{"column":{"name":{"name":"x","span":{"start":5,"end":6,"line":1,"column":7}},"span":{"start":5,"end":6,"line":1,"column":7}}},"whens":[[{"literal":{"literal_type":"number","value":"1"}},{"literal":{"literal_type":"string","value":"a"}}]],"else_":{"literal":{"literal_type":"string","value":"b"}}}})x"},
    {R"x(CASE x END)x", "", R"x({"case":{"operand":{"column":{"name":{"name":"x","span":{"start":5,"end":6,"line":1,"column":7}},"span":{"start":5,"end":6,"line":1,"column":7}}}}})x"},
    {R"x(CASE WHEN a THEN 1)x", "", R"x(ERR 1:19 [17,18) Expected End, got end of input ('') near [a THEN 1])x"},
    {R"x(CASE WHEN a 1 END)x", "", R"x(ERR 1:14 [12,13) Expected Then, got Number ('1') near [CASE WHEN a 1 END])x"},
    {R"x(CASE WHEN a THEN 1 AS one END)x", "clickhouse", R"x({"case":{"whens":[[{"column":{"name":{"name":"a","span":{"start":10,"end":11,"line":1,"column":12}},"span":{"start":10,"end":11,"line":1,"column":12}}},{"alias":{"this":{"literal":{"literal_type":"number","value":"1"}},"alias":{"name":"one"}}}]]}})x"},
    {R"x(CASE WHEN a THEN 1 AS one END)x", "", R"x(ERR 1:22 [19,21) Expected End, got As ('AS') near [a THEN 1 AS one END])x"},
    {R"x(CASE /* c */ WHEN a THEN 1 END)x", "", R"x({"case":{"whens":[[{"column":{"name":{"name":"a","span":{"start":18,"end":19,"line":1,"column":20}},"span":{"start":18,"end":19,"line":1,"column":20}}},{"literal":{"literal_type":"number","value":"1"}}]],"comments":["/* c */"]}})x"},
};

// Each entry of whens is a pair of condition and result. CASE x END is accepted with an operand
// and no branches, so a missing WHEN is not an error, but a missing END is. When input runs out,
// the error sits on the last token read: in CASE WHEN a THEN 1 that is the 1 at [17,18). A wrong
// token in the middle is reported at its own place, as with the 1 at [12,13) where THEN was
// expected. An alias on a branch result is read in ClickHouse, while the second alias row stops at
// AS.
TEST(Primary, Case) { run_expression_cases(std::begin(kCase), std::end(kCase)); }

// The plain, safe and try spellings share a layout but have different node keys, so a consumer can
// tell them apart. A format may follow FORMAT or a comma, and both give the same format field;
// parentheses around the format string leave no trace. AT TIME ZONE wraps the format literal and
// not the cast, so 'UTC' ends up inside format. Teradata's form with a format and no type still
// needs a target, which is the data type unknown. In ClickHouse a comma and a string produce
// cast_to_str_type, whose target is a literal and not a data type.
const Case kCast[] = {
    {R"x(CAST(a AS INT))x", "", R"x({"cast":{"this":{"column":{"name":{"name":"a","span":{"start":5,"end":6,"line":1,"column":7}},"span":{"start":5,"end":6,"line":1,"column":7}}},"to":{"data_type":"int"}}})x"},
    {R"x(SAFE_CAST(a AS DATE FORMAT 'YYYY'))x", "bigquery", R"x({"safe_cast":{"this":{"column":{"name":{"name":"a","span":{"start":10,"end":11,"line":1,"column":12}},"span":{"start":10,"end":11,"line":1,"column":12}}},"to":{"data_type":"date"},"format":{"literal":{"literal_type":"string","value":"YYYY"}}}})x"},
    {R"x(TRY_CAST(a AS INT))x", "snowflake", R"x({"try_cast":{"this":{"column":{"name":{"name":"a","span":{"start":9,"end":10,"line":1,"column":11}},"span":{"start":9,"end":10,"line":1,"column":11}}},"to":{"data_type":"int"}}})x"},
    {R"x(CAST(a AS DATE FORMAT 'YYYY-MM-DD' AT TIME ZONE 'UTC'))x", "bigquery", R"x({"cast":{"this":{"column":{"name":{"name":"a","span":{"start":5,"end":6,"line":1,"column":7}},"span":{"start":5,"end":6,"line":1,"column":7}}},"to":{"data_type":"date"},"format":{"at_time_zone":{"this":{"literal":{"literal_type":"string","value":"YYYY-MM-DD"}},"zone":{"literal":{"literal_type":"string","value":"UTC"}}}}}})x"},
    {R"x(CAST(a AS DATE FORMAT ('YYYY')))x", "bigquery", R"x({"cast":{"this":{"column":{"name":{"name":"a","span":{"start":5,"end":6,"line":1,"column":7}},"span":{"start":5,"end":6,"line":1,"column":7}}},"to":{"data_type":"date"},"format":{"literal":{"literal_type":"string","value":"YYYY"}}}})x"},
    {R"x(CAST(a AS INT DEFAULT 0 ON CONVERSION ERROR))x", "oracle", R"x({"cast":{"this":{"column":{"name":{"name":"a","span":{"start":5,"end":6,"line":1,"column":7}},"span":{"start":5,"end":6,"line":1,"column":7}}},"to":{"data_type":"int"},"default":{"literal":{"literal_type":"number","value":"0"}}}})x"},
    {R"x(CAST(a AS INT DEFAULT 0))x", "oracle", R"x(ERR 1:25 [23,24) Expected ON CONVERSION ERROR)x"},
    {R"x(CAST(a AS DATE, 'YYYY'))x", "", R"x({"cast":{"this":{"column":{"name":{"name":"a","span":{"start":5,"end":6,"line":1,"column":7}},"span":{"start":5,"end":6,"line":1,"column":7}}},"to":{"data_type":"date"},"format":{"literal":{"literal_type":"string","value":"YYYY"}}}})x"},
    {R"x(CAST(a AS FORMAT 'YYYY'))x", "teradata", R"x({"cast":{"this":{"column":{"name":{"name":"a","span":{"start":5,"end":6,"line":1,"column":7}},"span":{"start":5,"end":6,"line":1,"column":7}}},"to":{"data_type":"unknown"},"format":{"literal":{"literal_type":"string","value":"YYYY"}}}})x"},
    {R"x(CAST(a, 'String'))x", "clickhouse", R"x({"cast_to_str_type":{"this":{"column":{"name":{"name":"a","span":{"start":5,"end":6,"line":1,"column":7}},"span":{"start":5,"end":6,"line":1,"column":7}}},"to":{"literal":{"literal_type":"string","value":"String"}}}})x"},
    {R"x(CAST(c ? 1 : 2 AS Int8))x", "clickhouse", R"x({"cast":{"this":{"if_func":{"condition":{"column":{"name":{"name":"c","span":{"start":5,"end":6,"line":1,"column":7}},"span":{"start":5,"end":6,"line":1,"column":7}}},"true_value":{"literal":{"literal_type":"number","value":"1"}},"false_value":{"literal":{"literal_type":"number","value":"2"}}}},"to":{"data_type":"tiny_int"}}})x"},
    {R"x(CAST(c ? : 2 AS Int8))x", "clickhouse", R"x(ERR 1:11 [9,10) Expected true expression after ? in ClickHouse ternary)x"},
    {R"x(CAST(c ? 1 AS Int8))x", "clickhouse", R"x({"cast":{"this":{"if_func":{"condition":{"column":{"name":{"name":"c","span":{"start":5,"end":6,"line":1,"column":7}},"span":{"start":5,"end":6,"line":1,"column":7}}},"true_value":{"literal":{"literal_type":"number","value":"1"}},"false_value":{"null":null}}},"to":{"data_type":"tiny_int"}}})x"},
    {R"x(CAST(a = b AS BOOLEAN))x", "", R"x({"cast":{"this":{"eq":{"left":{"column":{"name":{"name":"a","span":{"start":5,"end":6,"line":1,"column":7}},"span":{"start":5,"end":6,"line":1,"column":7}}},"right":{"column":{"name":{"name":"b","span":{"start":9,"end":10,"line":1,"column":11}},"span":{"start":9,"end":10,"line":1,"column":11}}}}},"to":{"data_type":"boolean"}}})x"},
    {R"x(CAST a)x", "", R"x(ERR 1:7 [5,6) Expected LParen, got Var ('a') near [CAST a])x"},
    {R"x(CAST(a INT))x", "", R"x(ERR 1:11 [7,10) Expected As, got Var ('INT') near [CAST(a INT)])x"},
    {R"x(CAST(a AS INT) /* c */)x", "", R"x({"cast":{"this":{"column":{"name":{"name":"a","span":{"start":5,"end":6,"line":1,"column":7}},"span":{"start":5,"end":6,"line":1,"column":7}}},"to":{"data_type":"int"},"trailing_comments":["/* c */"]}})x"},
};

// The operand is a full expression, so a = b becomes an eq node under the cast. For ClickHouse the
// ternary is an if_func, and leaving out the colon part gives an explicit null as false_value,
// whereas leaving out the middle part is an error at the colon, [9,10). Oracle's DEFAULT demands
// the whole ON CONVERSION ERROR tail: without it the error lands on the closing parenthesis at
// [23,24), not on the 0 before it. A comment after the closing parenthesis belongs to the cast as
// trailing_comments, not to the column inside it.
TEST(Primary, Cast) { run_expression_cases(std::begin(kCast), std::end(kCast)); }

// An empty pair gives an array with bracket_notation and no expressions key. One trailing comma is
// tolerated, so [1, 2, ] has two elements, but a leading comma is refused at [1,2). FOR directly
// after the first element turns the brackets into a comprehension node in place of an array.
// There, expression holds the loop variable, and this holds the value produced. A second loop name
// becomes position, and IF adds a condition: [x FOR x, i IN t IF i > 1] fills all five fields,
// with i > 1 stored as a gt node.
const Case kBrackets[] = {
    {R"x([])x", "", R"x({"array_func":{"bracket_notation":true}})x"},
    {R"x([1, 2, ])x", "", R"x({"array_func":{"expressions":[{"literal":{"literal_type":"number","value":"1"}},{"literal":{"literal_type":"number","value":"2"}}],"bracket_notation":true}})x"},
    {R"x([, 1])x", "", R"x(ERR 1:3 [1,2) Unexpected token: Comma)x"},
    {R"x([[1, 2], [3]])x", "", R"x({"array_func":{"expressions":[{"array_func":{"expressions":[{"literal":{"literal_type":"number","value":"1"}},{"literal":{"literal_type":"number","value":"2"}}],"bracket_notation":true}},{"array_func":{"expressions":[{"literal":{"literal_type":"number","value":"3"}}],"bracket_notation":true}}],"bracket_notation":true}})x"},
    {R"x([1 2])x", "", R"x(ERR 1:5 [3,4) Expected RBracket, got Number ('2') near [[1 2]])x"},
    {R"x([x FOR x IN t])x", "", R"x({"comprehension":{"this":{"column":{"name":{"name":"x","span":{"start":1,"end":2,"line":1,"column":3}},"span":{"start":1,"end":2,"line":1,"column":3}}},"expression":{"column":{"name":{"name":"x","span":{"start":7,"end":8,"line":1,"column":9}},"span":{"start":7,"end":8,"line":1,"column":9}}},"iterator":{"column":{"name":{"name":"t","span":{"start":12,"end":13,"line":1,"column":14}},"span":{"start":12,"end":13,"line":1,"column":14}}}}})x"},
    {R"x([x FOR x, i IN t IF i > 1])x", "", R"x({"comprehension":{"this":{"column":{"name":{"name":"x","span":{"start":1,"end":2,"line":1,"column":3}},"span":{"start":1,"end":2,"line":1,"column":3}}},"expression":{"column":{"name":{"name":"x","span":{"start":7,"end":8,"line":1,"column":9}},"span":{"start":7,"end":8,"line":1,"column":9}}},"position":{"column":{"name":{"name":"i","span":{"start":10,"end":11,"line":1,"column":12}},"span":{"start":10,"end":11,"line":1,"column":12}}},"iterator":{"column":{"name":{"name":"t","span":{"start":15,"end":16,"line":1,"column":17}},"span":{"start":15,"end":16,"line":1,"column":17}}},"condition":{"gt":{"left":{"column":{"name":{"name":"i","span":{"start":20,"end":21,"line":1,"column":22}},"span":{"start":20,"end":21,"line":1,"column":22}}},"right":{"literal":{"literal_type":"number","value":"1"}}}}}})x"},
    {R"x([1, x FOR x IN t])x", "", R"x(ERR 1:10 [6,9) Expected RBracket, got For ('FOR') near [1, x FOR x IN t])x"},
    {R"x([x FOR x t])x", "", R"x(ERR 1:11 [9,10) Expected IN in comprehension)x"},
    {R"x([[x FOR x IN t]])x", "", R"x({"array_func":{"expressions":[{"comprehension":{"this":{"column":{"name":{"name":"x","span":{"start":2,"end":3,"line":1,"column":4}},"span":{"start":2,"end":3,"line":1,"column":4}}},"expression":{"column":{"name":{"name":"x","span":{"start":8,"end":9,"line":1,"column":10}},"span":{"start":8,"end":9,"line":1,"column":10}}},"iterator":{"column":{"name":{"name":"t","span":{"start":13,"end":14,"line":1,"column":15}},"span":{"start":13,"end":14,"line":1,"column":15}}}}}],"bracket_notation":true}})x"},
    {R"x([a AS x, b])x", "clickhouse", R"x({"array_func":{"expressions":[{"alias":{"this":{"column":{"name":{"name":"a","span":{"start":1,"end":2,"line":1,"column":3}},"span":{"start":1,"end":2,"line":1,"column":3}}},"alias":{"name":"x"}}},{"column":{"name":{"name":"b","span":{"start":9,"end":10,"line":1,"column":11}},"span":{"start":9,"end":10,"line":1,"column":11}}}],"bracket_notation":true}})x"},
    {R"x([a AS])x", "clickhouse", R"x(ERR 1:6 [3,5) Expected RBracket, got As ('AS') near [[a AS]])x"},
};

// A comprehension has to be the sole content of its brackets: in [1, x FOR x IN t] a comma has
// already made the list an array, so FOR at [6,9) is an unexpected token. Doubling the brackets is
// different, because the inner pair is a complete comprehension and the outer pair is an array
// holding it. A missing IN is reported at the token found in its place, the t at [9,10).
// ClickHouse elements may carry aliases, but AS without a name is not consumed, so the message
// complains about AS at [3,5) and not about the bracket after it.
TEST(Primary, Brackets) { run_expression_cases(std::begin(kBrackets), std::end(kBrackets)); }

// Map entries are stored as two parallel lists, so keys[i] belongs to values[i]; {'a': 1, 'b': 2,}
// gives a, b and 1, 2, and the final comma adds nothing. The ODBC escapes share the opening brace
// with maps. The words fn, d, t and ts are matched without regard to case, and the result is an
// ordinary function, date, time or timestamp node that no longer shows the braces. A consumer of
// the tree therefore sees no difference between {FN now()} and a plain call node named now without
// arguments.
const Case kBraces[] = {
    {R"x({})x", "", R"x({"map_func":{"curly_brace_syntax":true}})x"},
    {R"x({'a': 1, 'b': 2,})x", "", R"x({"map_func":{"keys":[{"literal":{"literal_type":"string","value":"a"}},{"literal":{"literal_type":"string","value":"b"}}],"values":[{"literal":{"literal_type":"number","value":"1"}},{"literal":{"literal_type":"number","value":"2"}}],"curly_brace_syntax":true}})x"},
    {R"x({'a' 1})x", "", R"x(ERR 1:7 [5,6) Expected Colon, got Number ('1') near [{'a' 1}])x"},
    {R"x({fn ucase('a')})x", "", R"x({"function":{"name":"ucase","args":[{"literal":{"literal_type":"string","value":"a"}}]}})x"},
    {R"x({FN now()})x", "", R"x({"function":{"name":"now"}})x"},
    {R"x({d '2024-01-01'})x", "", R"x({"date":{"this":{"literal":{"literal_type":"string","value":"2024-01-01"}}}})x"},
    {R"x({T '10:00'})x", "", R"x({"time":{"this":{"literal":{"literal_type":"string","value":"10:00"}}}})x"},
    {R"x({ts '2024-01-01 10:00'})x", "", R"x({"timestamp":{"this":{"literal":{"literal_type":"string","value":"2024-01-01 10:00"}}}})x"},
    {R"x({d 5})x", "", R"x(ERR 1:5 [3,4) Expected Colon, got Number ('5') near [{d 5}])x"},
    {R"x({*})x", "", R"x({"braced_wildcard":{"star":{"span":{"start":1,"end":2,"line":1,"column":3}}}})x"},
    {R"x({* ILIKE 'a%'})x", "", R"x({"braced_wildcard":{"i_like":{"left":{"star":{}},"right":{"literal":{"literal_type":"string","value":"a%"}}}}})x"},
    {R"x({t.*})x", "", R"x({"braced_wildcard":{"star":{"table":{"name":"t","span":{"start":1,"end":2,"line":1,"column":3}},"span":{"start":1,"end":4,"line":1,"column":5}}}})x"},
    {R"x({p: UInt32})x", "clickhouse", R"x({"parameter":{"name":"p","style":"Brace","expression":"UInt32"}})x"},
};

// What follows the escape word decides the reading. In {d 5} no string follows, so d is taken as a
// map key and the parser then wants a colon, with the error on the 5 at [3,4). A star makes a
// braced_wildcard: {t.*} carries the table name, and its span [1,4) covers all three tokens, while
// the star under ILIKE has no span at all. In ClickHouse a name, a colon and a type form a
// parameter with style Brace, and the type is kept as the text UInt32 instead of being parsed into
// a data type node.
TEST(Primary, Braces) { run_expression_cases(std::begin(kBraces), std::end(kBraces)); }

// A typed constructor becomes a cast around an untyped one, so array<int>[1, 2] and ARRAY<INT>(1,
// 2) give identical trees and the choice of brackets is lost. An empty argument list still yields
// the cast, with an array node that has no expressions. Without any argument list, as in STRUCT<a
// INT>, the result is the bare data type. Struct fields are pairs whose first slot is null in the
// shown row, although the value has an alias: the name a sits in the alias node in the second slot
// and again in the target type.
const Case kTypedConstructors[] = {
    // BigQuery's INT is its INT64, the BIGINT type.
    {R"x(array<int>[1, 2])x", "bigquery", R"x({"cast":{"this":{"array":{"expressions":[{"literal":{"literal_type":"number","value":"1"}},{"literal":{"literal_type":"number","value":"2"}}]}},"to":{"data_type":"array","element_type":{"data_type":"big_int"}}}})x"},
    {R"x(ARRAY<INT>(1, 2))x", "bigquery", R"x({"cast":{"this":{"array":{"expressions":[{"literal":{"literal_type":"number","value":"1"}},{"literal":{"literal_type":"number","value":"2"}}]}},"to":{"data_type":"array","element_type":{"data_type":"big_int"}}}})x"},
    {R"x(ARRAY<INT>())x", "bigquery", R"x({"cast":{"this":{"array":{}},"to":{"data_type":"array","element_type":{"data_type":"big_int"}}}})x"},
    {R"x(ARRAY<INT>(1, 2,))x", "bigquery", R"x(ERR 1:18 [16,17) Unexpected token: RParen)x"},
    {R"x(STRUCT<a INT>)x", "bigquery", R"x({"data_type":{"data_type":"struct","fields":[{"name":"a","data_type":{"data_type":"big_int"}}]}})x"},
    {R"x(STRUCT<a INT>(1 AS a))x", "bigquery", R"x({"cast":{"this":{"struct":{"fields":[[null,{"alias":{"this":{"literal":{"literal_type":"number","value":"1"}},"alias":{"name":"a"}}}]]}},"to":{"data_type":"struct","fields":[{"name":"a","data_type":{"data_type":"big_int"}}]}}})x"},
    {R"x(MAP {'a': 1,})x", "duckdb", R"x({"map_func":{"keys":[{"literal":{"literal_type":"string","value":"a"}}],"values":[{"literal":{"literal_type":"number","value":"1"}}],"curly_brace_syntax":true,"with_map_keyword":true}})x"},
    {R"x(MAP {})x", "duckdb", R"x({"map_func":{"curly_brace_syntax":true,"with_map_keyword":true}})x"},
    {R"x(MAP<INT, INT>(1, 2))x", "spark", R"x(ERR 1:15 [13,14) Unsupported syntax: MAP<...>(...) constructor)x"},
    {R"x(array(1, 2))x", "", R"x({"function":{"name":"array","args":[{"literal":{"literal_type":"number","value":"1"}},{"literal":{"literal_type":"number","value":"2"}}]}})x"},
};

// Trailing commas depend on the form: MAP {'a': 1,} is accepted, but ARRAY<INT>(1, 2,) fails on
// the closing parenthesis at [16,17), where another value was due. The DuckDB map differs from a
// plain braced map only by with_map_keyword, which records that the word was written. A typed MAP
// with parentheses is refused with a message of its own at the opening parenthesis, [13,14), after
// its type has been read, so it does not fall back to a function call. An untyped array(1, 2)
// stays a generic function whose name keeps its lower-case spelling.
TEST(Primary, TypedConstructors) { run_expression_cases(std::begin(kTypedConstructors), std::end(kTypedConstructors)); }

// An opening parenthesis can start a tuple, a grouping, a lambda or a query, and what comes after
// the first element or the closing parenthesis decides. A comma makes a tuple even when nothing
// follows it: (a) is a paren node, (a,) a tuple of one. An arrow of either form after () gives a
// lambda without parameters. A list that mixes names with other values before an arrow, such as
// (a, 1), cannot supply parameters, so the whole text is kept as raw SQL. A comment inside the
// parentheses belongs to the column before it.
const Case kParenthesized[] = {
    {R"x(())x", "", R"x({"tuple":{}})x"},
    {R"x(() -> 1)x", "", R"x({"lambda":{"body":{"literal":{"literal_type":"number","value":"1"}}}})x"},
    {R"x(() => 1)x", "", R"x({"lambda":{"body":{"literal":{"literal_type":"number","value":"1"}}}})x"},
    {R"x((a))x", "", R"x({"paren":{"this":{"column":{"name":{"name":"a","span":{"start":1,"end":2,"line":1,"column":3}},"span":{"start":1,"end":2,"line":1,"column":3}}}}})x"},
    {R"x(((1)))x", "", R"x({"paren":{"this":{"paren":{"this":{"literal":{"literal_type":"number","value":"1"}}}}}})x"},
    {R"x((a /* x */))x", "", R"x({"paren":{"this":{"column":{"name":{"name":"a","span":{"start":1,"end":2,"line":1,"column":3}},"trailing_comments":["/* x */"],"span":{"start":1,"end":2,"line":1,"column":3}}}}})x"},
    {R"x((a,))x", "", R"x({"tuple":{"expressions":[{"column":{"name":{"name":"a","span":{"start":1,"end":2,"line":1,"column":3}},"span":{"start":1,"end":2,"line":1,"column":3}}}]}})x"},
    {R"x((a, b,))x", "", R"x({"tuple":{"expressions":[{"column":{"name":{"name":"a","span":{"start":1,"end":2,"line":1,"column":3}},"span":{"start":1,"end":2,"line":1,"column":3}}},{"column":{"name":{"name":"b","span":{"start":4,"end":5,"line":1,"column":6}},"span":{"start":4,"end":5,"line":1,"column":6}}}]}})x"},
    {R"x((a, b) -> a + b)x", "", R"x({"lambda":{"parameters":[{"name":"a","span":{"start":1,"end":2,"line":1,"column":3}},{"name":"b","span":{"start":4,"end":5,"line":1,"column":6}}],"body":{"add":{"left":{"column":{"name":{"name":"a","span":{"start":10,"end":11,"line":1,"column":12}},"span":{"start":10,"end":11,"line":1,"column":12}}},"right":{"column":{"name":{"name":"b","span":{"start":14,"end":15,"line":1,"column":16}},"span":{"start":14,"end":15,"line":1,"column":16}}}}}}})x"},
    {R"x((t.a, b) -> 1)x", "", R"x({"lambda":{"parameters":[{"name":"a","span":{"start":3,"end":4,"line":1,"column":5}},{"name":"b","span":{"start":6,"end":7,"line":1,"column":8}}],"body":{"literal":{"literal_type":"number","value":"1"}}}})x"},
    // Non-ASCII source: the raw text is cut at character offsets.
    {R"x(/* é */ ('é', 1) -> 2)x", "", R"x({"raw":{"sql":"('é', 1) -> 2"}})x"},
    {R"x((a, 1) -> 2)x", "", R"x({"raw":{"sql":"(a, 1) -> 2"}})x"},
    {R"x((x) -> x)x", "", R"x({"lambda":{"parameters":[{"name":"x","span":{"start":1,"end":2,"line":1,"column":3}}],"body":{"column":{"name":{"name":"x","span":{"start":7,"end":8,"line":1,"column":9}},"span":{"start":7,"end":8,"line":1,"column":9}}}}})x"},
    // No name in the parentheses: no lambda, the arrow is the JSON one.
    {R"x((1) -> 2)x", "", R"x({"json_extract":{"this":{"paren":{"this":{"literal":{"literal_type":"number","value":"1"}}}},"path":{"literal":{"literal_type":"number","value":"2"}},"arrow_syntax":true}})x"},
    {R"x((1) -> 2)x", "clickhouse", R"x(ERR 1:9 [7,8) Expected identifier as lambda parameter)x"},
    {R"x((col) -> 'k')x", "duckdb", R"x({"lambda":{"parameters":[{"name":"col","span":{"start":1,"end":4,"line":1,"column":5}}],"body":{"literal":{"literal_type":"string","value":"k"}}}})x"},
    // PostgreSQL has no lambdas: its "->" is the JSON operator.
    {R"x((col) -> 'k')x", "postgres", R"x({"json_extract":{"this":{"paren":{"this":{"column":{"name":{"name":"col","span":{"start":1,"end":4,"line":1,"column":5}},"span":{"start":1,"end":4,"line":1,"column":5}}}}},"path":{"literal":{"literal_type":"string","value":"k"}},"arrow_syntax":true}})x"},
    {R"x((x -> x + 1))x", "clickhouse", R"x({"paren":{"this":{"lambda":{"parameters":[{"name":"x","span":{"start":1,"end":2,"line":1,"column":3}}],"body":{"add":{"left":{"column":{"name":{"name":"x","span":{"start":6,"end":7,"line":1,"column":8}},"span":{"start":6,"end":7,"line":1,"column":8}}},"right":{"literal":{"literal_type":"number","value":"1"}}}}}}}})x"},
    {R"x((a, b) -> a)x", "clickhouse", R"x({"lambda":{"parameters":[{"name":"a","span":{"start":1,"end":2,"line":1,"column":3}},{"name":"b","span":{"start":4,"end":5,"line":1,"column":6}}],"body":{"column":{"name":{"name":"a","span":{"start":10,"end":11,"line":1,"column":12}},"span":{"start":10,"end":11,"line":1,"column":12}}}}})x"},
    {R"x((x INT, y INT) -> x > y)x", "snowflake", R"x({"lambda":{"parameters":[{"name":"x","span":{"start":1,"end":2,"line":1,"column":3}},{"name":"y","span":{"start":8,"end":9,"line":1,"column":10}}],"body":{"gt":{"left":{"column":{"name":{"name":"x","span":{"start":18,"end":19,"line":1,"column":20}},"span":{"start":18,"end":19,"line":1,"column":20}}},"right":{"column":{"name":{"name":"y","span":{"start":22,"end":23,"line":1,"column":24}},"span":{"start":22,"end":23,"line":1,"column":24}}}}},"parameter_types":[{"data_type":"int"},{"data_type":"int"}]}})x"},
    {R"x((a, b VARCHAR) -> a)x", "snowflake", R"x({"lambda":{"parameters":[{"name":"a","span":{"start":1,"end":2,"line":1,"column":3}},{"name":"b","span":{"start":4,"end":5,"line":1,"column":6}}],"body":{"column":{"name":{"name":"a","span":{"start":18,"end":19,"line":1,"column":20}},"span":{"start":18,"end":19,"line":1,"column":20}}},"parameter_types":[null,{"data_type":"var_char"}]}})x"},
    {R"x(("x" DATE) -> 1)x", "snowflake", R"x({"lambda":{"parameters":[{"name":"x","quoted":true,"span":{"start":1,"end":4,"line":1,"column":5}}],"body":{"literal":{"literal_type":"number","value":"1"}},"parameter_types":[{"data_type":"date"}]}})x"},
    {R"x((x INT))x", "snowflake", R"x(ERR 1:7 [3,6) Expected RParen, got Var ('INT') near [(x INT)])x"},
    {R"x((x INT, 1) -> 2)x", "snowflake", R"x(ERR 1:7 [3,6) Expected RParen, got Var ('INT') near [(x INT, 1)])x"},
    {R"x((a AS b))x", "", R"x({"paren":{"this":{"alias":{"this":{"column":{"name":{"name":"a","span":{"start":1,"end":2,"line":1,"column":3}},"span":{"start":1,"end":2,"line":1,"column":3}}},"alias":{"name":"b","span":{"start":6,"end":7,"line":1,"column":8}}}}}})x"},
    {R"x(((a) AS b, c))x", "", R"x({"tuple":{"expressions":[{"alias":{"this":{"paren":{"this":{"column":{"name":{"name":"a","span":{"start":2,"end":3,"line":1,"column":4}},"span":{"start":2,"end":3,"line":1,"column":4}}}}},"alias":{"name":"b","span":{"start":8,"end":9,"line":1,"column":10}}}},{"column":{"name":{"name":"c","span":{"start":11,"end":12,"line":1,"column":13}},"span":{"start":11,"end":12,"line":1,"column":13}}}]}})x"},
    {R"x((1, 2) AS t)x", "", R"x({"alias":{"this":{"tuple":{"expressions":[{"literal":{"literal_type":"number","value":"1"}},{"literal":{"literal_type":"number","value":"2"}}]}},"alias":{"name":"t"}}})x"},
    {R"x((SELECT 1))x", "", R"x({"subquery":{"this":{"select":{"expressions":[{"literal":{"literal_type":"number","value":"1"}}]}}}})x"},
    {R"x((SELECT 1) /* c */)x", "", R"x({"subquery":{"this":{"select":{"expressions":[{"literal":{"literal_type":"number","value":"1"}}]}},"trailing_comments":["/* c */"]}})x"},
    // (VALUES (1)) is a subquery of rows; in MySQL, whose rows say ROW,
    // (VALUES(b)) is the call of ON DUPLICATE KEY UPDATE.
    {R"x((VALUES (1)))x", "postgres", R"x({"subquery":{"this":{"values":{"expressions":[{"expressions":[{"literal":{"literal_type":"number","value":"1"}}]}]}}}})x"},
    {R"x((VALUES ROW(1)))x", "mysql", R"x({"subquery":{"this":{"values":{"expressions":[{"expressions":[{"literal":{"literal_type":"number","value":"1"}}]}]}}}})x"},
    {R"x((VALUES(b) + 1))x", "mysql", R"x({"paren":{"this":{"add":{"left":{"function":{"name":"VALUES","args":[{"column":{"name":{"name":"b","span":{"start":8,"end":9,"line":1,"column":10}},"span":{"start":8,"end":9,"line":1,"column":10}}}]}},"right":{"literal":{"literal_type":"number","value":"1"}}}}}})x"},
    {R"x((1, 2)x", "", R"x(ERR 1:6 [4,5) Expected RParen, got end of input ('') near [1, 2])x"},
    {R"x((explain syntax select 1))x", "clickhouse", R"x({"subquery":{"this":{"command":{"this":"explain syntax select 1"}}}})x"},
    {R"x((explain))x", "clickhouse", R"x({"paren":{"this":{"column":{"name":{"name":"explain","span":{"start":1,"end":8,"line":1,"column":9}},"span":{"start":1,"end":8,"line":1,"column":9}}}}})x"},
};

// Snowflake parameter types line up with parameters by index, so (a, b VARCHAR) stores null for a
// and var_char for b; the untyped lambdas above have no such list. Types are read only as part of
// a valid lambda: (x INT) without an arrow, and (x INT, 1) before one, both fail at INT, [3,6), as
// an ordinary parenthesis would. Aliases are allowed on elements inside and on the tuple as a
// whole. In ClickHouse (explain) alone is a column, while explain with more words behind it is a
// command kept as text inside a subquery.
TEST(Primary, Parenthesized) { run_expression_cases(std::begin(kParenthesized), std::end(kParenthesized)); }

// The query directly inside the parentheses becomes the child of exists, with no subquery node
// between them; a second pair of parentheses adds one. So EXISTS (SELECT 1) holds a select and
// exists ((select 1)) holds a subquery holding a select. The same word with two arguments is a
// function call whose name is stored in upper case, and ROW is normalised likewise, row() giving
// the name ROW without args. The duplicate shapes for VALUES show that row lists follow the same
// nesting rule as SELECT.
const Case kExistsRowLambda[] = {
    {R"x(EXISTS (SELECT 1))x", "", R"x({"exists":{"this":{"select":{"expressions":[{"literal":{"literal_type":"number","value":"1"}}]}}}})x"},
    {R"x(exists ((select 1)))x", "", R"x({"exists":{"this":{"subquery":{"this":{"select":{"expressions":[{"literal":{"literal_type":"number","value":"1"}}]}}}}}})x"},
    {R"x(exists(arr, x))x", "", R"x({"function":{"name":"EXISTS","args":[{"column":{"name":{"name":"arr","span":{"start":7,"end":10,"line":1,"column":11}},"span":{"start":7,"end":10,"line":1,"column":11}}},{"column":{"name":{"name":"x","span":{"start":12,"end":13,"line":1,"column":14}},"span":{"start":12,"end":13,"line":1,"column":14}}}]}})x"},
    // Rows in EXISTS's parentheses are its query, also in pairs of their own.
    {R"x(EXISTS (VALUES (1)))x", "postgres", R"x({"exists":{"this":{"values":{"expressions":[{"expressions":[{"literal":{"literal_type":"number","value":"1"}}]}]}}}})x"},
    {R"x(exists ((values (1), (2))))x", "duckdb", R"x({"exists":{"this":{"subquery":{"this":{"values":{"expressions":[{"expressions":[{"literal":{"literal_type":"number","value":"1"}}]},{"expressions":[{"literal":{"literal_type":"number","value":"2"}}]}]}}}}}})x"},
    {R"x(EXISTS (VALUES ROW(1, 2)))x", "mysql", R"x({"exists":{"this":{"values":{"expressions":[{"expressions":[{"literal":{"literal_type":"number","value":"1"}},{"literal":{"literal_type":"number","value":"2"}}]}]}}}})x"},
    {R"x(EXISTS (x))x", "", R"x(ERR 1:11 [9,10) Expected Comma, got RParen (')') near [EXISTS (x)])x"},
    {R"x(exists)x", "clickhouse", R"x({"identifier":{"name":"exists","span":{"start":0,"end":6,"line":1,"column":7}}})x"},
    {R"x(ROW(1, 'a'))x", "", R"x({"function":{"name":"ROW","args":[{"literal":{"literal_type":"number","value":"1"}},{"literal":{"literal_type":"string","value":"a"}}]}})x"},
    {R"x(row())x", "", R"x({"function":{"name":"ROW"}})x"},
    {R"x(LAMBDA x, y: x + y)x", "duckdb", R"x({"lambda":{"parameters":[{"name":"x","span":{"start":7,"end":8,"line":1,"column":9}},{"name":"y","span":{"start":10,"end":11,"line":1,"column":12}}],"body":{"add":{"left":{"column":{"name":{"name":"x","span":{"start":13,"end":14,"line":1,"column":15}},"span":{"start":13,"end":14,"line":1,"column":15}}},"right":{"column":{"name":{"name":"y","span":{"start":17,"end":18,"line":1,"column":19}},"span":{"start":17,"end":18,"line":1,"column":19}}}}},"colon":true}})x"},
    {R"x(LAMBDA "x": 1)x", "duckdb", R"x({"lambda":{"parameters":[{"name":"x","quoted":true,"span":{"start":7,"end":10,"line":1,"column":11}}],"body":{"literal":{"literal_type":"number","value":"1"}},"colon":true}})x"},
    {R"x(LAMBDA x,: x)x", "duckdb", R"x({"lambda":{"parameters":[{"name":"x","span":{"start":7,"end":8,"line":1,"column":9}}],"body":{"column":{"name":{"name":"x","span":{"start":11,"end":12,"line":1,"column":13}},"span":{"start":11,"end":12,"line":1,"column":13}}},"colon":true}})x"},
    {R"x(LAMBDA: 1)x", "duckdb", R"x(ERR 1:8 [6,7) LAMBDA requires at least one parameter)x"},
    {R"x(LAMBDA x x)x", "duckdb", R"x(ERR 1:11 [9,10) Expected ':' after LAMBDA parameters)x"},
};

// EXISTS (x) is neither a query nor a call with two arguments, so the parser asks for a comma at
// the closing parenthesis, [9,10). A bare exists in ClickHouse is an identifier node, not a
// column. The LAMBDA keyword form sets colon to true, which separates it from arrow lambdas that
// have the same parameters and body. A comma before the colon is tolerated, so LAMBDA x,: x has
// one parameter. An empty parameter list is refused at the colon, [6,7), and a missing colon is
// refused at the token found instead, the second x at [9,10).
TEST(Primary, ExistsRowLambda) { run_expression_cases(std::begin(kExistsRowLambda), std::end(kExistsRowLambda)); }

// APPROXIMATE is merged with the function name after it into one upper-case name separated by a
// space, so any code that looks functions up by name has to expect APPROXIMATE PERCENTILE_CONT as
// a whole. WITHIN GROUP wraps that function: this holds the call and order_by holds the sort keys,
// with desc set to true for the descending one. The name is normalised although the first row is
// written in lower case, while the column x keeps its spelling and its offsets [56,57) in the
// original text. Empty parentheses give a call without args, and no wrapper appears when WITHIN is
// absent.
const Case kApproximate[] = {
    {R"x(approximate percentile_cont(0.5) within group (order by x desc))x", "redshift", R"x({"within_group":{"this":{"function":{"name":"APPROXIMATE PERCENTILE_CONT","args":[{"literal":{"literal_type":"number","value":"0.5"}}]}},"order_by":[{"this":{"column":{"name":{"name":"x","span":{"start":56,"end":57,"line":1,"column":58}},"span":{"start":56,"end":57,"line":1,"column":58}}},"desc":true}]}})x"},
    {R"x(APPROXIMATE PERCENTILE_DISC())x", "redshift", R"x({"function":{"name":"APPROXIMATE PERCENTILE_DISC"}})x"},
    {R"x(approximate x)x", "redshift", R"x({"column":{"name":{"name":"approximate","span":{"start":0,"end":11,"line":1,"column":12}},"span":{"start":0,"end":11,"line":1,"column":12}}} REST x)x"},
    {R"x(approximate, y)x", "redshift", R"x(ERR 1:13 [11,12) Unexpected token: Comma)x"},
    {R"x(APPROXIMATE PERCENTILE_DISC(0.5) WITHIN x)x", "redshift", R"x(ERR 1:42 [40,41) Expected Group, got Var ('x') near [0.5) WITHIN x])x"},
};

// These rows fix where the parser may still back out. Followed by the plain word x, approximate is
// an ordinary column, its lower-case spelling intact, and x is left over as REST. Followed by a
// comma, the outcome is an error at the comma, [11,12). Once the call has been read, WITHIN
// commits the parser: the x at [40,41) is reported because Group was expected, and WITHIN is not
// handed back as an unread token. A change that adds lookahead here would turn such an error row
// into a tree with REST.
TEST(Primary, Approximate) { run_expression_cases(std::begin(kApproximate), std::end(kApproximate)); }

// Keyword and call forms both end in if_func, with condition, true_value and false_value. Only the
// call form records original_name, as IF in upper case even though the row writes it in lower
// case, so a writer can tell which form it came from. ELSE is optional, and without it false_value
// is missing from the tree; this differs from the ClickHouse ternary in the cast table, where an
// explicit null is stored. END is optional as well: IF a THEN b ends with the input and still
// gives a complete node.
const Case kIfForms[] = {
    {R"x(IF a > 1 THEN 'x' ELSE 'y' END)x", "snowflake", R"x({"if_func":{"condition":{"gt":{"left":{"column":{"name":{"name":"a","span":{"start":3,"end":4,"line":1,"column":5}},"span":{"start":3,"end":4,"line":1,"column":5}}},"right":{"literal":{"literal_type":"number","value":"1"}}}},"true_value":{"literal":{"literal_type":"string","value":"x"}},"false_value":{"literal":{"literal_type":"string","value":"y"}}}})x"},
    {R"x(IF a THEN b)x", "snowflake", R"x({"if_func":{"condition":{"column":{"name":{"name":"a","span":{"start":3,"end":4,"line":1,"column":5}},"span":{"start":3,"end":4,"line":1,"column":5}}},"true_value":{"column":{"name":{"name":"b","span":{"start":10,"end":11,"line":1,"column":12}},"span":{"start":10,"end":11,"line":1,"column":12}}}}})x"},
    {R"x(if(a, 1, 2))x", "mysql", R"x({"if_func":{"condition":{"column":{"name":{"name":"a","span":{"start":3,"end":4,"line":1,"column":5}},"span":{"start":3,"end":4,"line":1,"column":5}}},"true_value":{"literal":{"literal_type":"number","value":"1"}},"false_value":{"literal":{"literal_type":"number","value":"2"}},"original_name":"IF"}})x"},
    {R"x(IF a)x", "snowflake", R"x({"column":{"name":{"name":"IF","span":{"start":0,"end":2,"line":1,"column":3}},"span":{"start":0,"end":2,"line":1,"column":3}}} REST a)x"},
};

// THEN is what makes the keyword form. In IF a there is none, so the parser falls back to treating
// IF as a column name with the span [0,2) and leaves a unread. The column keeps its upper-case
// spelling, because it is cut from the source and not rebuilt from a keyword. The fallback gives a
// tree with REST rather than an error, so a caller that needs the whole input consumed has to
// check for leftover tokens itself. The same outcome is expected for T-SQL in the next table.
TEST(Primary, IfForms) { run_expression_cases(std::begin(kIfForms), std::end(kIfForms)); }

// Star rows come first. EXCLUDE fills the except list of the star, while a star joined to COLUMNS
// with parentheses becomes a columns node with unpack set to true. Without the parentheses COLUMNS
// is not consumed and the plain star is returned. The T-SQL rows turn an IF statement into a
// command that keeps its text, with one exception: an OBJECT_ID test for a table that exists,
// followed by DROP TABLE, becomes drop_table with if_exists. The arguments of OBJECT_ID survive as
// raw text, quotes included, so 'dbo.t', 'U' can be written out again.
const Case kStarAndTsqlIf[] = {
    {R"x(*)x", "", R"x({"star":{"span":{"start":0,"end":1,"line":1,"column":2}}})x"},
    {R"x(* EXCLUDE (a))x", "duckdb", R"x({"star":{"except":[{"name":"a","span":{"start":11,"end":12,"line":1,"column":13}}],"span":{"start":0,"end":1,"line":1,"column":2}}})x"},
    {R"x(*COLUMNS('a.*'))x", "duckdb", R"x({"columns":{"this":{"literal":{"literal_type":"string","value":"a.*"}},"unpack":{"boolean":{"value":true}}}})x"},
    {R"x(*COLUMNS(*))x", "duckdb", R"x({"columns":{"this":{"star":{}},"unpack":{"boolean":{"value":true}}}})x"},
    {R"x(*COLUMNS(x)x", "duckdb", R"x(ERR 1:11 [9,10) Expected RParen, got end of input ('') near [COLUMNS(x])x"},
    {R"x(* COLUMNS)x", "duckdb", R"x({"star":{"span":{"start":0,"end":1,"line":1,"column":2}}} REST COLUMNS)x"},
    {R"x(IF (x = 'é') SELECT 1; SELECT 2)x", "tsql", R"x({"command":{"this":"IF (x = 'é') SELECT 1"}} REST ;)x"},
    {R"x(IF (x > 1) SELECT 1; SELECT 2)x", "tsql", R"x({"command":{"this":"IF (x > 1) SELECT 1"}} REST ;)x"},
    {R"x(IF ( a ) )x", "tsql", R"x({"command":{"this":"IF (a) "}})x"},
    {R"x(IF (a)x", "tsql", R"x({"command":{"this":"IF (a) "}})x"},
    {R"x(IF (1), 2)x", "tsql", R"x({"command":{"this":"IF (1) , 2"}})x"},
    {R"x(IF (a) OR (b) SELECT 1)x", "tsql", R"x({"command":{"this":"IF (a) OR (b) SELECT 1"}})x"},
    {R"x(IF OBJECT_ID('dbo.t', 'U') IS NOT NULL DROP TABLE dbo.t)x", "tsql", R"x({"drop_table":{"names":[{"name":{"name":"t","span":{"start":54,"end":55,"line":1,"column":56}},"schema":{"name":"dbo","span":{"start":50,"end":53,"line":1,"column":54}}}],"if_exists":true,"object_id_args":"'dbo.t', 'U'"}})x"},
    {R"x(IF OBJECT_ID('t') IS NOT NULL BEGIN DROP TABLE t, u; END)x", "tsql", R"x({"drop_table":{"names":[{"name":{"name":"t","span":{"start":47,"end":48,"line":1,"column":49}}},{"name":{"name":"u","span":{"start":50,"end":51,"line":1,"column":52}}}],"if_exists":true,"object_id_args":"'t'"}})x"},
    {R"x(IF OBJECT_ID('t') IS NOT NULL DROP TABLE t;)x", "tsql", R"x({"drop_table":{"names":[{"name":{"name":"t","span":{"start":41,"end":42,"line":1,"column":43}}}],"if_exists":true,"object_id_args":"'t'"}} REST ;)x"},
    // The writer's form of the guard reads back as the guard.
    {R"x(IF NOT OBJECT_ID('t') IS NULL BEGIN DROP TABLE t; END)x", "tsql", R"x({"drop_table":{"names":[{"name":{"name":"t","span":{"start":47,"end":48,"line":1,"column":49}}}],"if_exists":true,"object_id_args":"'t'"}})x"},
    {R"x(IF NOT OBJECT_ID('t') IS NOT NULL DROP TABLE t)x", "tsql", R"x({"command":{"this":"IF NOT OBJECT_ID('t') IS NOT NULL DROP TABLE t"}})x"},
    // A condition without parentheses: the statement it governs is kept with
    // it, up to the ";" or the END of a block around the IF.
    {R"x(IF 1 = 1 DROP TABLE #t; SELECT 2)x", "tsql", R"x({"command":{"this":"IF 1 = 1 DROP TABLE #t"}} REST ;)x"},
    {R"x(IF 1 = 1 DROP TABLE #t END)x", "tsql", R"x({"command":{"this":"IF 1 = 1 DROP TABLE #t"}} REST END)x"},
    {R"x(IF (1 = 1) DROP TABLE #t END)x", "tsql", R"x({"command":{"this":"IF (1 = 1) DROP TABLE #t"}} REST END)x"},
    {R"x(IF @a = 1 BEGIN SELECT 1; SELECT 2; END ELSE SELECT 3; SELECT 4)x", "tsql", R"x({"command":{"this":"IF @a = 1 BEGIN SELECT 1; SELECT 2; END ELSE SELECT 3"}} REST ;)x"},
    {R"x(IF @a = 1 SELECT 1 ELSE IF @a = 2 SELECT 2 ELSE SELECT 3 END)x", "tsql", R"x({"command":{"this":"IF @a = 1 SELECT 1 ELSE IF @a = 2 SELECT 2 ELSE SELECT 3"}} REST END)x"},
    {R"x(IF 1 = 1 BEGIN TRAN)x", "tsql", R"x({"command":{"this":"IF 1 = 1 BEGIN TRAN"}})x"},
    // A governed statement that does not read is kept as text all the same.
    {R"x(IF 1 = 1 NOSUCH THING END)x", "tsql", R"x({"command":{"this":"IF 1 = 1 NOSUCH THING"}} REST END)x"},
    // No statement after the condition: no IF statement; THEN: the IF
    // expression.
    {R"x(IF a)x", "tsql", R"x({"column":{"name":{"name":"IF","span":{"start":0,"end":2,"line":1,"column":3}},"span":{"start":0,"end":2,"line":1,"column":3}}} REST a)x"},
    // Not the drop guard (the table is dropped when it does NOT exist): the
    // IF statement kept whole, its condition with it.
    {R"x(IF OBJECT_ID('t') IS NULL DROP TABLE t)x", "tsql", R"x({"command":{"this":"IF OBJECT_ID('t') IS NULL DROP TABLE t"}})x"},
};

// The command stops before the semicolon that ends the IF statement and leaves it as REST, but
// semicolons between BEGIN and END belong to the block, so the @a row runs on through ELSE SELECT
// 3. BEGIN TRAN does not open such a block and needs no END. When the condition is parenthesised,
// its text is rebuilt from tokens: IF ( a ) becomes IF (a) with a trailing space, and IF (1), 2
// gains a space before the comma. The guard is recognised with one negation only; IF NOT with IS
// NOT NULL stays a command.
TEST(Primary, StarAndTsqlIf) { run_expression_cases(std::begin(kStarAndTsqlIf), std::end(kStarAndTsqlIf)); }


// ((query)) before a set operator: the inner query's own ORDER BY, LIMIT and
// OFFSET stay with the inner query instead of moving to the set operation.
const Case kDoubledQueries[] = {
    {R"x(((SELECT a FROM t ORDER BY a LIMIT 1 OFFSET 2)) UNION SELECT b FROM u)x", "", R"x({"subquery":{"this":{"union":{"left":{"select":{"expressions":[{"column":{"name":{"name":"a","span":{"start":9,"end":10,"line":1,"column":11}},"span":{"start":9,"end":10,"line":1,"column":11}}}],"from":{"expressions":[{"table":{"name":{"name":"t","span":{"start":16,"end":17,"line":1,"column":18}}}}]},"order_by":{"expressions":[{"this":{"column":{"name":{"name":"a","span":{"start":27,"end":28,"line":1,"column":29}},"span":{"start":27,"end":28,"line":1,"column":29}}}}]},"limit":{"this":{"literal":{"literal_type":"number","value":"1"}}},"offset":{"this":{"literal":{"literal_type":"number","value":"2"}}}}},"right":{"select":{"expressions":[{"column":{"name":{"name":"b","span":{"start":61,"end":62,"line":1,"column":63}},"span":{"start":61,"end":62,"line":1,"column":63}}}],"from":{"expressions":[{"table":{"name":{"name":"u","span":{"start":68,"end":69,"line":1,"column":70}}}}]}}}}}}})x"},
    {R"x(((SELECT a FROM t LIMIT 1 OFFSET 2)) UNION ALL SELECT b FROM u ORDER BY 1 LIMIT 5 OFFSET 6)x", "", R"x({"subquery":{"this":{"union":{"left":{"select":{"expressions":[{"column":{"name":{"name":"a","span":{"start":9,"end":10,"line":1,"column":11}},"span":{"start":9,"end":10,"line":1,"column":11}}}],"from":{"expressions":[{"table":{"name":{"name":"t","span":{"start":16,"end":17,"line":1,"column":18}}}}]},"limit":{"this":{"literal":{"literal_type":"number","value":"1"}}},"offset":{"this":{"literal":{"literal_type":"number","value":"2"}}}}},"right":{"select":{"expressions":[{"column":{"name":{"name":"b","span":{"start":54,"end":55,"line":1,"column":56}},"span":{"start":54,"end":55,"line":1,"column":56}}}],"from":{"expressions":[{"table":{"name":{"name":"u","span":{"start":61,"end":62,"line":1,"column":63}}}}]}}},"all":true,"order_by":{"expressions":[{"this":{"literal":{"literal_type":"number","value":"1"}}}]},"limit":{"literal":{"literal_type":"number","value":"5"}},"offset":{"literal":{"literal_type":"number","value":"6"}}}}}})x"},
    {R"x(((((SELECT a))) UNION SELECT b))x", "", R"x({"paren":{"this":{"subquery":{"this":{"union":{"left":{"select":{"expressions":[{"column":{"name":{"name":"a","span":{"start":11,"end":12,"line":1,"column":13}},"span":{"start":11,"end":12,"line":1,"column":13}}}]}},"right":{"select":{"expressions":[{"column":{"name":{"name":"b","span":{"start":29,"end":30,"line":1,"column":31}},"span":{"start":29,"end":30,"line":1,"column":31}}}]}}}}}}}})x"},
    {R"x(((SELECT a FROM t)) UNION SELECT b FROM u)x", "", R"x({"subquery":{"this":{"union":{"left":{"select":{"expressions":[{"column":{"name":{"name":"a","span":{"start":9,"end":10,"line":1,"column":11}},"span":{"start":9,"end":10,"line":1,"column":11}}}],"from":{"expressions":[{"table":{"name":{"name":"t","span":{"start":16,"end":17,"line":1,"column":18}}}}]}}},"right":{"select":{"expressions":[{"column":{"name":{"name":"b","span":{"start":33,"end":34,"line":1,"column":35}},"span":{"start":33,"end":34,"line":1,"column":35}}}],"from":{"expressions":[{"table":{"name":{"name":"u","span":{"start":40,"end":41,"line":1,"column":42}}}}]}}}}}}})x"},
    {R"x(((SELECT a FROM t ORDER BY a DESC)) INTERSECT SELECT b FROM u)x", "postgres", R"x({"subquery":{"this":{"intersect":{"left":{"select":{"expressions":[{"column":{"name":{"name":"a","span":{"start":9,"end":10,"line":1,"column":11}},"span":{"start":9,"end":10,"line":1,"column":11}}}],"from":{"expressions":[{"table":{"name":{"name":"t","span":{"start":16,"end":17,"line":1,"column":18}}}}]},"order_by":{"expressions":[{"this":{"column":{"name":{"name":"a","span":{"start":27,"end":28,"line":1,"column":29}},"span":{"start":27,"end":28,"line":1,"column":29}}},"desc":true}]}}},"right":{"select":{"expressions":[{"column":{"name":{"name":"b","span":{"start":53,"end":54,"line":1,"column":55}},"span":{"start":53,"end":54,"line":1,"column":55}}}],"from":{"expressions":[{"table":{"name":{"name":"u","span":{"start":60,"end":61,"line":1,"column":62}}}}]}}}}}}})x"},
    {R"x(((SELECT a FROM t LIMIT 3)) EXCEPT SELECT b FROM u)x", "duckdb", R"x({"subquery":{"this":{"except":{"left":{"select":{"expressions":[{"column":{"name":{"name":"a","span":{"start":9,"end":10,"line":1,"column":11}},"span":{"start":9,"end":10,"line":1,"column":11}}}],"from":{"expressions":[{"table":{"name":{"name":"t","span":{"start":16,"end":17,"line":1,"column":18}}}}]},"limit":{"this":{"literal":{"literal_type":"number","value":"3"}}}}},"right":{"select":{"expressions":[{"column":{"name":{"name":"b","span":{"start":42,"end":43,"line":1,"column":44}},"span":{"start":42,"end":43,"line":1,"column":44}}}],"from":{"expressions":[{"table":{"name":{"name":"u","span":{"start":49,"end":50,"line":1,"column":51}}}}]}}}}}}})x"},
    {R"x(((SELECT a FROM t LIMIT 2, 1)) UNION SELECT b FROM u)x", "mysql", R"x({"subquery":{"this":{"union":{"left":{"select":{"expressions":[{"column":{"name":{"name":"a","span":{"start":9,"end":10,"line":1,"column":11}},"span":{"start":9,"end":10,"line":1,"column":11}}}],"from":{"expressions":[{"table":{"name":{"name":"t","span":{"start":16,"end":17,"line":1,"column":18}}}}]},"limit":{"this":{"literal":{"literal_type":"number","value":"1"}}},"offset":{"this":{"literal":{"literal_type":"number","value":"2"}}}}},"right":{"select":{"expressions":[{"column":{"name":{"name":"b","span":{"start":44,"end":45,"line":1,"column":46}},"span":{"start":44,"end":45,"line":1,"column":46}}}],"from":{"expressions":[{"table":{"name":{"name":"u","span":{"start":51,"end":52,"line":1,"column":53}}}}]}}}}}}})x"},
    {R"x(((SELECT a UNION SELECT b LIMIT 1 OFFSET 2)) UNION SELECT c)x", "", R"x({"subquery":{"this":{"union":{"left":{"union":{"left":{"select":{"expressions":[{"column":{"name":{"name":"a","span":{"start":9,"end":10,"line":1,"column":11}},"span":{"start":9,"end":10,"line":1,"column":11}}}]}},"right":{"select":{"expressions":[{"column":{"name":{"name":"b","span":{"start":24,"end":25,"line":1,"column":26}},"span":{"start":24,"end":25,"line":1,"column":26}}}]}},"limit":{"literal":{"literal_type":"number","value":"1"}},"offset":{"literal":{"literal_type":"number","value":"2"}}}},"right":{"select":{"expressions":[{"column":{"name":{"name":"c","span":{"start":58,"end":59,"line":1,"column":60}},"span":{"start":58,"end":59,"line":1,"column":60}}}]}}}}}})x"},
    {R"x(((SELECT TOP 1 a FROM t ORDER BY a)) UNION SELECT b FROM u)x", "tsql", R"x({"subquery":{"this":{"union":{"left":{"select":{"expressions":[{"column":{"name":{"name":"a","span":{"start":15,"end":16,"line":1,"column":17}},"span":{"start":15,"end":16,"line":1,"column":17}}}],"from":{"expressions":[{"table":{"name":{"name":"t","span":{"start":22,"end":23,"line":1,"column":24}}}}]},"order_by":{"expressions":[{"this":{"column":{"name":{"name":"a","span":{"start":33,"end":34,"line":1,"column":35}},"span":{"start":33,"end":34,"line":1,"column":35}}}}]},"top":{"this":{"literal":{"literal_type":"number","value":"1"}}}}},"right":{"select":{"expressions":[{"column":{"name":{"name":"b","span":{"start":50,"end":51,"line":1,"column":52}},"span":{"start":50,"end":51,"line":1,"column":52}}}],"from":{"expressions":[{"table":{"name":{"name":"u","span":{"start":57,"end":58,"line":1,"column":59}}}}]}}}}}}})x"},
    {R"x(((WITH c AS (SELECT 1 AS a) SELECT a FROM c ORDER BY a LIMIT 1)) UNION SELECT 2)x", "", R"x({"subquery":{"this":{"union":{"left":{"select":{"expressions":[{"column":{"name":{"name":"a","span":{"start":35,"end":36,"line":1,"column":37}},"span":{"start":35,"end":36,"line":1,"column":37}}}],"from":{"expressions":[{"table":{"name":{"name":"c","span":{"start":42,"end":43,"line":1,"column":44}}}}]},"order_by":{"expressions":[{"this":{"column":{"name":{"name":"a","span":{"start":53,"end":54,"line":1,"column":55}},"span":{"start":53,"end":54,"line":1,"column":55}}}}]},"limit":{"this":{"literal":{"literal_type":"number","value":"1"}}},"with":{"ctes":[{"alias":{"name":"c","span":{"start":7,"end":8,"line":1,"column":9}},"this":{"select":{"expressions":[{"alias":{"this":{"literal":{"literal_type":"number","value":"1"}},"alias":{"name":"a","span":{"start":25,"end":26,"line":1,"column":27}},"alias_explicit_as":true}}]}},"alias_first":true}]}}},"right":{"select":{"expressions":[{"literal":{"literal_type":"number","value":"2"}}]}}}}}})x"},
    {R"x(((FROM t LIMIT 1 OFFSET 2)) UNION SELECT 1)x", "duckdb", R"x({"subquery":{"this":{"union":{"left":{"select":{"expressions":[{"star":{}}],"from":{"expressions":[{"table":{"name":{"name":"t","span":{"start":7,"end":8,"line":1,"column":9}}}}]},"limit":{"this":{"literal":{"literal_type":"number","value":"1"}}},"offset":{"this":{"literal":{"literal_type":"number","value":"2"}}}}},"right":{"select":{"expressions":[{"literal":{"literal_type":"number","value":"1"}}]}}}}}})x"},
    {R"x(((SELECT a FROM t OFFSET 2 LIMIT 1)) UNION SELECT b FROM u)x", "", R"x({"subquery":{"this":{"union":{"left":{"select":{"expressions":[{"column":{"name":{"name":"a","span":{"start":9,"end":10,"line":1,"column":11}},"span":{"start":9,"end":10,"line":1,"column":11}}}],"from":{"expressions":[{"table":{"name":{"name":"t","span":{"start":16,"end":17,"line":1,"column":18}}}}]},"limit":{"this":{"literal":{"literal_type":"number","value":"1"}}},"offset":{"this":{"literal":{"literal_type":"number","value":"2"}}}}},"right":{"select":{"expressions":[{"column":{"name":{"name":"b","span":{"start":50,"end":51,"line":1,"column":52}},"span":{"start":50,"end":51,"line":1,"column":52}}}],"from":{"expressions":[{"table":{"name":{"name":"u","span":{"start":57,"end":58,"line":1,"column":59}}}}]}}}}}}})x"},
    {R"x(((SELECT a FROM t ORDER BY a FETCH FIRST 1 ROWS ONLY)) UNION SELECT b FROM u)x", "", R"x({"subquery":{"this":{"union":{"left":{"select":{"expressions":[{"column":{"name":{"name":"a","span":{"start":9,"end":10,"line":1,"column":11}},"span":{"start":9,"end":10,"line":1,"column":11}}}],"from":{"expressions":[{"table":{"name":{"name":"t","span":{"start":16,"end":17,"line":1,"column":18}}}}]},"order_by":{"expressions":[{"this":{"column":{"name":{"name":"a","span":{"start":27,"end":28,"line":1,"column":29}},"span":{"start":27,"end":28,"line":1,"column":29}}}}]},"fetch":{"direction":"FIRST","count":{"literal":{"literal_type":"number","value":"1"}},"rows":true}}},"right":{"select":{"expressions":[{"column":{"name":{"name":"b","span":{"start":68,"end":69,"line":1,"column":70}},"span":{"start":68,"end":69,"line":1,"column":70}}}],"from":{"expressions":[{"table":{"name":{"name":"u","span":{"start":75,"end":76,"line":1,"column":77}}}}]}}}}}}})x"},
    {R"x(((SELECT a FROM t LIMIT 1 OFFSET 2)) UNION)x", "", R"x(ERR 1:43 [37,42) Expected Select, got end of input ('') near [)) UNION])x"},
    {R"x(((SELECT a FROM t LIMIT 1 OFFSET 2)) AS x)x", "", R"x({"paren":{"this":{"subquery":{"this":{"select":{"expressions":[{"column":{"name":{"name":"a","span":{"start":9,"end":10,"line":1,"column":11}},"span":{"start":9,"end":10,"line":1,"column":11}}}],"from":{"expressions":[{"table":{"name":{"name":"t","span":{"start":16,"end":17,"line":1,"column":18}}}}]},"limit":{"this":{"literal":{"literal_type":"number","value":"1"}}},"offset":{"this":{"literal":{"literal_type":"number","value":"2"}}}}}}}}} REST AS)x"},
};

// The parentheses around the left query leave no node of their own: the tree is a subquery holding
// the set operation, whose left side is the select itself. A limit on a select sits under a this
// key, while the limit of a set operation is the literal directly, so the two are told apart by
// shape as well as by place. MySQL's LIMIT 2, 1 is stored as limit 1 and offset 2, and OFFSET
// before LIMIT gives the same fields as the usual order. Without a set operator, as before AS x,
// both pairs of parentheses remain as paren and subquery.
TEST(Primary, DoubledQueries) { run_expression_cases(std::begin(kDoubledQueries), std::end(kDoubledQueries)); }

// The same through the statement parser, with the suffixes that must be left
// for the caller: "(+)" after anything but a column and a NOT that starts
// none of its forms.
const Case kStatements[] = {
    {R"x(((SELECT a FROM t ORDER BY a LIMIT 1 OFFSET 2)) UNION SELECT b FROM u)x", "", R"x({"union":{"left":{"subquery":{"this":{"subquery":{"this":{"select":{"expressions":[{"column":{"name":{"name":"a","span":{"start":9,"end":10,"line":1,"column":11}},"span":{"start":9,"end":10,"line":1,"column":11}}}],"from":{"expressions":[{"table":{"name":{"name":"t","span":{"start":16,"end":17,"line":1,"column":18}}}}]},"order_by":{"expressions":[{"this":{"column":{"name":{"name":"a","span":{"start":27,"end":28,"line":1,"column":29}},"span":{"start":27,"end":28,"line":1,"column":29}}}}]},"limit":{"this":{"literal":{"literal_type":"number","value":"1"}}},"offset":{"this":{"literal":{"literal_type":"number","value":"2"}}}}}}}}},"right":{"select":{"expressions":[{"column":{"name":{"name":"b","span":{"start":61,"end":62,"line":1,"column":63}},"span":{"start":61,"end":62,"line":1,"column":63}}}],"from":{"expressions":[{"table":{"name":{"name":"u","span":{"start":68,"end":69,"line":1,"column":70}}}}]}}}}})x"},
    {R"x(SELECT * FROM v WHERE x IN (((SELECT a FROM t ORDER BY a LIMIT 1 OFFSET 2)) UNION SELECT b FROM u))x", "", R"x({"select":{"expressions":[{"star":{"span":{"start":7,"end":8,"line":1,"column":9}}}],"from":{"expressions":[{"table":{"name":{"name":"v","span":{"start":14,"end":15,"line":1,"column":16}}}}]},"where_clause":{"this":{"in":{"this":{"column":{"name":{"name":"x","span":{"start":22,"end":23,"line":1,"column":24}},"span":{"start":22,"end":23,"line":1,"column":24}}},"expressions":[{"subquery":{"this":{"union":{"left":{"select":{"expressions":[{"column":{"name":{"name":"a","span":{"start":37,"end":38,"line":1,"column":39}},"span":{"start":37,"end":38,"line":1,"column":39}}}],"from":{"expressions":[{"table":{"name":{"name":"t","span":{"start":44,"end":45,"line":1,"column":46}}}}]},"order_by":{"expressions":[{"this":{"column":{"name":{"name":"a","span":{"start":55,"end":56,"line":1,"column":57}},"span":{"start":55,"end":56,"line":1,"column":57}}}}]},"limit":{"this":{"literal":{"literal_type":"number","value":"1"}}},"offset":{"this":{"literal":{"literal_type":"number","value":"2"}}}}},"right":{"select":{"expressions":[{"column":{"name":{"name":"b","span":{"start":89,"end":90,"line":1,"column":91}},"span":{"start":89,"end":90,"line":1,"column":91}}}],"from":{"expressions":[{"table":{"name":{"name":"u","span":{"start":96,"end":97,"line":1,"column":98}}}}]}}}}}}}]}}}}})x"},
    {R"x(SELECT 1 FROM t, u WHERE t.c(+) = u.c)x", "oracle", R"x({"select":{"expressions":[{"literal":{"literal_type":"number","value":"1"}}],"from":{"expressions":[{"table":{"name":{"name":"t","span":{"start":14,"end":15,"line":1,"column":16}}}},{"table":{"name":{"name":"u","span":{"start":17,"end":18,"line":1,"column":19}}}}]},"where_clause":{"this":{"eq":{"left":{"column":{"name":{"name":"c","span":{"start":27,"end":28,"line":1,"column":29}},"table":{"name":"t","span":{"start":25,"end":26,"line":1,"column":27}},"join_mark":true,"span":{"start":25,"end":28,"line":1,"column":29}}},"right":{"column":{"name":{"name":"c","span":{"start":36,"end":37,"line":1,"column":38}},"table":{"name":"u","span":{"start":34,"end":35,"line":1,"column":36}},"span":{"start":34,"end":37,"line":1,"column":38}}}}}}}})x"},
    {R"x(SELECT 1 FROM t, u WHERE f(t.c)(+) = u.c)x", "oracle", R"x(ERR 1:33 [31,32) Invalid expression / Unexpected token)x"},
    {R"x(SELECT 1 FROM t, u WHERE (t.c)(+) = u.c)x", "oracle", R"x(ERR 1:32 [30,31) Invalid expression / Unexpected token)x"},
    {R"x(SELECT 1 FROM t, u WHERE 1(+) = u.c)x", "oracle", R"x(ERR 1:28 [26,27) Invalid expression / Unexpected token)x"},
    {R"x(SELECT 1 FROM t WHERE x NOT y)x", "", R"x(ERR 1:28 [24,27) Invalid expression / Unexpected token)x"},
    {R"x(SELECT 1 FROM t WHERE x NOT = 1)x", "", R"x(ERR 1:28 [24,27) Invalid expression / Unexpected token)x"},
    {R"x(SELECT 1 FROM t WHERE x NOT IS NULL)x", "", R"x(ERR 1:28 [24,27) Invalid expression / Unexpected token)x"},
    {R"x(SELECT 1 FROM t WHERE x NOT LIKE 'a%')x", "", R"x({"select":{"expressions":[{"literal":{"literal_type":"number","value":"1"}}],"from":{"expressions":[{"table":{"name":{"name":"t","span":{"start":14,"end":15,"line":1,"column":16}}}}]},"where_clause":{"this":{"like":{"negated":true,"left":{"column":{"name":{"name":"x","span":{"start":22,"end":23,"line":1,"column":24}},"span":{"start":22,"end":23,"line":1,"column":24}}},"right":{"literal":{"literal_type":"string","value":"a%"}}}}}}})x"},
};

// A statement that starts with doubled parentheses keeps both as nested subquery nodes under the
// left side of the union, and the union is the root. The expression tables expect the reverse, a
// subquery around a union with a bare select on its left, and that shape reappears here for the
// list after IN. Code that walks set operations must handle both. The rows with (+) accept the
// mark only directly after a column, where it sets join_mark; after a call, a parenthesis or a
// number the error is at the mark's opening parenthesis, for instance [31,32) after f(t.c).
TEST(Primary, ThroughTheStatementParser) {
  // The loop is written out because these rows go through parse_outcome and not through the
  // expression runner. Iterating over the array itself means that a new row needs no count to be
  // adjusted. Each row is independent, and their order carries no meaning. The NOT rows show the
  // effect of a suffix left unread: the expression ends after x, and since a statement must not
  // have such a leftover, NOT at [24,27) is reported. Before LIKE the same word is consumed and
  // stored as negated, so there the statement parses to its end.
  for (const Case& c : kStatements) {
    // Success and failure both come back as a string, which lets one comparison cover trees and
    // errors without a branch. The price is that the text must match exactly, including key order,
    // spans and the wording of messages. Shifting the SQL of a row by one character therefore
    // changes every offset and column behind that point: in the NOT rows x occupies [22,23), so
    // NOT begins at 24, and the reported column 28 is its end offset 27 plus one.
    std::string got = parse_outcome(c.sql, c.dialect);
    // EXPECT_EQ records a mismatch and goes on, so one run lists all the rows that a parser change
    // has affected; an assertion that returns would stop at the first. The streamed text adds the
    // SQL and the dialect, because every row fails on this same source line and could not be
    // identified otherwise.
    EXPECT_EQ(got, c.expected) << "case: " << c.sql << " [" << c.dialect << "]";
  }
}

}  // namespace
}  // namespace varilex::testing
