// Call suffixes (WITHIN GROUP, FILTER, KEEP, OVER, the Oracle interval
// qualifier, ClickHouse NULL treatment), the OVER clause, and the
// expressions led by a name.
#include "sql/parser/calls/tests/calls_fixture.h"

namespace varilex::testing {
namespace {

// Checks what may follow a call or a leading name, and how the tree grows around it. A suffix
// either wraps the node read so far, as WITHIN GROUP and OVER do, or changes that node, as IGNORE
// NULLS does, so the order of the suffixes shows in the nesting. The second table looks inside the
// OVER clause, and the third covers expressions that begin with a name, where dialect, quoting and
// the next token decide between column, function, lambda and others. The three tables run through
// run_cases with read_expression.
const CallCase kSuffixes[] = {
    {R"x(MAX(sal) KEEP (DENSE_RANK LAST ORDER BY hired) OVER (PARTITION BY dept))x", "oracle", R"x({"window_function":{"this":{"max":{"this":{"column":{"name":{"name":"sal"}}},"name":"MAX"}},"over":{"partition_by":[{"column":{"name":{"name":"dept"}}}]},"keep":{"order_by":[{"this":{"column":{"name":{"name":"hired"}}}}]}}})x"},
    {R"x(MIN(x) KEEP (DENSE_RANK FIRST ORDER BY y))x", "oracle", R"x({"window_function":{"this":{"min":{"this":{"column":{"name":{"name":"x"}}},"name":"MIN"}},"over":{},"keep":{"first":true,"order_by":[{"this":{"column":{"name":{"name":"y"}}}}]}}})x"},
    {R"x(MIN(x) keep (dense_rank first order by y))x", "oracle", R"x({"window_function":{"this":{"min":{"this":{"column":{"name":{"name":"x"}}},"name":"MIN"}},"over":{},"keep":{"first":true,"order_by":[{"this":{"column":{"name":{"name":"y"}}}}]}}})x"},
    {R"x(MIN(x) KEEP (RANK FIRST ORDER BY y))x", "oracle", R"x(ERR 1:18 Expected DENSE_RANK in KEEP clause)x"},
    {R"x(MIN(x) KEEP (DENSE_RANK ORDER BY y))x", "oracle", R"x(ERR 1:30 Expected FIRST or LAST in KEEP clause)x"},
    {R"x(LISTAGG(x, ',') WITHIN GROUP (ORDER BY x DESC NULLS LAST))x", "", R"x({"within_group":{"this":{"list_agg":{"this":{"column":{"name":{"name":"x"}}},"separator":{"literal":{"literal_type":"string","value":","}}}},"order_by":[{"this":{"column":{"name":{"name":"x"}}},"desc":true,"nulls_first":false}]}})x"},
    {R"x(LISTAGG(x, ',') WITHIN GROUP (ORDER BY x NULLS))x", "", R"x(ERR 1:48 Expected FIRST or LAST after NULLS)x"},
    {R"x(percentile_cont(0.5) WITHIN GROUP (ORDER BY x) FILTER (WHERE y))x", "", R"x({"filter":{"this":{"within_group":{"this":{"aggregate_function":{"name":"percentile_cont","args":[{"literal":{"literal_type":"number","value":"0.5"}}]}},"order_by":[{"this":{"column":{"name":{"name":"x"}}}}]}},"expression":{"column":{"name":{"name":"y"}}}}})x"},
    {R"x((a - b) DAY(9) TO SECOND(3))x", "oracle", R"x({"interval":{"this":{"paren":{"this":{"sub":{"left":{"column":{"name":{"name":"a"}}},"right":{"column":{"name":{"name":"b"}}}}}}},"unit":{"type":"expr_span","this":{"anonymous":{"this":{"identifier":{"name":"DAY"}},"expressions":[{"literal":{"literal_type":"number","value":"9"}}]}},"expression":{"anonymous":{"this":{"identifier":{"name":"SECOND"}},"expressions":[{"literal":{"literal_type":"number","value":"3"}}]}}}}})x"},
    {R"x((a - b) day to second)x", "oracle", R"x({"interval":{"this":{"paren":{"this":{"sub":{"left":{"column":{"name":{"name":"a"}}},"right":{"column":{"name":{"name":"b"}}}}}}},"unit":{"type":"expr_span","this":{"var":{"this":"DAY"}},"expression":{"var":{"this":"SECOND"}}}}})x"},
    {R"x((a - b) DAY)x", "oracle", R"x({"paren":{"this":{"sub":{"left":{"column":{"name":{"name":"a"}}},"right":{"column":{"name":{"name":"b"}}}}}}} REST DAY)x"},
    {R"x((a - b) DAY(9 TO SECOND)x", "oracle", R"x(ERR 1:17 Expected RParen, got To ('TO') near [DAY(9 TO SECOND])x"},
    {R"x(f(x) IGNORE NULLS OVER ())x", "clickhouse", R"x({"window_function":{"this":{"aggregate_function":{"name":"f","args":[{"column":{"name":{"name":"x"}}}],"ignore_nulls":true}},"over":{}}})x"},
    {R"x(sum(x) OVER (PARTITION BY g))x", "", R"x({"window_function":{"this":{"sum":{"this":{"column":{"name":{"name":"x"}}},"name":"sum"}},"over":{"partition_by":[{"column":{"name":{"name":"g"}}}]}}})x"},
};

// KEEP without OVER still gives a window_function, with an empty over, so an empty over does not
// prove that OVER was written. FILTER after WITHIN GROUP becomes a filter node around the
// within_group node, unlike a FILTER right after CORR(a, b), which goes into the aggregate's own
// field. The interval qualifier needs TO: for (a - b) DAY the parser must leave DAY unread, which
// the row shows as REST DAY. Once DAY(9 has been read, a missing parenthesis is an error and no
// longer a reason to step back. Plain day becomes a var, DAY(9) an anonymous call holding the 9.
TEST(CallSuffix, Forms) { run_cases(std::begin(kSuffixes), std::end(kSuffixes), read_expression); }

// A bare name after OVER and a name at the start of the parentheses both land in window_name. In
// the second case the parser must look at the token after the name: w before ORDER is a window
// name, but x before + is not, and the error then points at x (column 12, reported as 1:13) and
// not at the plus sign. DISTRIBUTE BY and SORT BY share the fields partition_by and order_by, so
// the tree does not record which wording was used.
const CallCase kOver[] = {
    {R"x(f(x) OVER w)x", "", R"x({"window_function":{"this":{"function":{"name":"f","args":[{"column":{"name":{"name":"x"}}}]}},"over":{"window_name":{"name":"w"}}}})x"},
    {R"x(f(x) OVER ())x", "", R"x({"window_function":{"this":{"function":{"name":"f","args":[{"column":{"name":{"name":"x"}}}]}},"over":{}}})x"},
    {R"x(f(x) OVER 5)x", "", R"x(ERR 1:12 Expected identifier, got Number)x"},
    {R"x(f(x) OVER (w ORDER BY x))x", "", R"x({"window_function":{"this":{"function":{"name":"f","args":[{"column":{"name":{"name":"x"}}}]}},"over":{"window_name":{"name":"w"},"order_by":[{"this":{"column":{"name":{"name":"x"}}}}]}}})x"},
    {R"x(f(x) OVER (x + 1))x", "", R"x(ERR 1:13 Expected RParen, got Var ('x') near [) OVER (x + 1)])x"},
    {R"x(f(x) OVER (DISTRIBUTE BY a SORT BY b))x", "", R"x({"window_function":{"this":{"function":{"name":"f","args":[{"column":{"name":{"name":"x"}}}]}},"over":{"partition_by":[{"column":{"name":{"name":"a"}}}],"order_by":[{"this":{"column":{"name":{"name":"b"}}}}]}}})x"},
    {R"x(f(x) OVER (ORDER BY a DESC NULLS FIRST, b))x", "", R"x({"window_function":{"this":{"function":{"name":"f","args":[{"column":{"name":{"name":"x"}}}]}},"over":{"order_by":[{"this":{"column":{"name":{"name":"a"}}},"desc":true,"nulls_first":true},{"this":{"column":{"name":{"name":"b"}}}}]}}})x"},
    {R"x(f(x) OVER (ORDER BY n DESC COLLATE german_ci))x", "", R"x({"window_function":{"this":{"function":{"name":"f","args":[{"column":{"name":{"name":"x"}}}]}},"over":{"order_by":[{"this":{"collation":{"this":{"column":{"name":{"name":"n"}}},"collation":"german_ci"}},"desc":true}]}}})x"},
    {R"x(f(x) OVER (ORDER BY n COLLATE))x", "", R"x(ERR 1:31 Expected identifier, got RParen)x"},
    {R"x(f(x) OVER (ORDER BY d WITH FILL FROM 1 TO 10 STEP 1))x", "clickhouse", R"x({"window_function":{"this":{"function":{"name":"f","args":[{"column":{"name":{"name":"x"}}}]}},"over":{"order_by":[{"this":{"column":{"name":{"name":"d"}}},"with_fill":{"from_":{"literal":{"literal_type":"number","value":"1"}},"to":{"literal":{"literal_type":"number","value":"10"}},"step":{"literal":{"literal_type":"number","value":"1"}}}}]}}})x"},
    {R"x(f(x) OVER (ORDER BY d WITH FILL INTERPOLATE (v, w)))x", "clickhouse", R"x({"window_function":{"this":{"function":{"name":"f","args":[{"column":{"name":{"name":"x"}}}]}},"over":{"order_by":[{"this":{"column":{"name":{"name":"d"}}},"with_fill":{"interpolate":{"tuple":{"expressions":[{"column":{"name":{"name":"v"}}},{"column":{"name":{"name":"w"}}}]}}}}]}}})x"},
    {R"x(f(x) OVER (ORDER BY d WITH FILL))x", "", R"x(ERR 1:27 Expected RParen, got With ('WITH') near [ORDER BY d WITH FILL)])x"},
};

// Sort modifiers belong to a single key: in ORDER BY a DESC NULLS FIRST, b the second key has
// neither desc nor nulls_first. COLLATE is accepted after DESC, yet it wraps the key expression in
// a collation node while desc stays on the sort entry, so the parser has to go back to a key it
// has already read. WITH FILL is taken under clickhouse; with no dialect the list ends at d and
// WITH is an error. The names after INTERPOLATE form one tuple, not a list of entries.
TEST(CallSuffix, Over) { run_cases(std::begin(kOver), std::end(kOver), read_expression); }

// The same word can give different nodes. now without parentheses is a function with no_parens
// set, now() lacks that flag, and now.x makes it a table name. Quoting turns the special meaning
// off, as "now" and "rownum" show. The dialect matters too: user is a function under postgres and
// a column with no dialect. Oracle's pseudocolumns match in any letter case, as RowId shows, but
// as whole words: levels stays a column although it begins with LEVEL. The arrow is a lambda under
// duckdb, and under postgres a JSON access whose path takes in all of x + 1.
const CallCase kNameLed[] = {
    {R"x(now)x", "", R"x({"function":{"name":"now","no_parens":true}})x"},
    {R"x(now())x", "", R"x({"function":{"name":"now"}})x"},
    {R"x(now.x)x", "", R"x({"column":{"name":{"name":"x"},"table":{"name":"now"}}})x"},
    {R"x(current_timestamp)x", "clickhouse", R"x({"column":{"name":{"name":"current_timestamp"}}})x"},
    {R"x("now")x", "", R"x({"column":{"name":{"name":"now","quoted":true}}})x"},
    {R"x(user)x", "postgres", R"x({"function":{"name":"user","no_parens":true}})x"},
    {R"x(user)x", "", R"x({"column":{"name":{"name":"user"}}})x"},
    {R"x(rownum)x", "oracle", R"x({"pseudocolumn":{"kind":"Rownum"}})x"},
    {R"x("rownum")x", "oracle", R"x({"column":{"name":{"name":"rownum","quoted":true}}})x"},
    {R"x(RowId)x", "oracle", R"x({"pseudocolumn":{"kind":"Rowid"}})x"},
    {R"x(levels)x", "oracle", R"x({"column":{"name":{"name":"levels"}}})x"},
    {R"x(x -> x + 1)x", "duckdb", R"x({"lambda":{"parameters":[{"name":"x"}],"body":{"add":{"left":{"column":{"name":{"name":"x"}}},"right":{"literal":{"literal_type":"number","value":"1"}}}}}})x"},
    {R"x(x -> x + 1)x", "postgres", R"x({"json_extract":{"this":{"column":{"name":{"name":"x"}}},"path":{"add":{"left":{"column":{"name":{"name":"x"}}},"right":{"literal":{"literal_type":"number","value":"1"}}}},"arrow_syntax":true}})x"},
    {R"x(t.*)x", "", R"x({"star":{"table":{"name":"t"}}})x"},
    {R"x(t.* APPLY(sum) EXCEPT (a, b))x", "clickhouse", R"x(ERR 1:22 Unsupported syntax: EXCEPT after APPLY)x"},
    {R"x(t.* EXCEPT (a, b) REPLACE (a + 1 AS a))x", "clickhouse", R"x({"star":{"table":{"name":"t"},"except":[{"name":"a"},{"name":"b"}],"replace":[{"this":{"add":{"left":{"column":{"name":{"name":"a"}}},"right":{"literal":{"literal_type":"number","value":"1"}}}},"alias":{"name":"a"}}]}})x"},
    {R"x(t.* REPLACE (a + 1))x", "clickhouse", R"x(ERR 1:20 Expected As, got RParen (')') near [a + 1)])x"},
    {R"x(t.1)x", "", R"x({"dot":{"this":{"column":{"name":{"name":"t"}}},"field":{"name":"1"}}})x"},
    {R"x(t.^a)x", "clickhouse", R"x({"dot":{"this":{"column":{"name":{"name":"t"}}},"field":{"name":"^a"}}})x"},
    {R"x(t.-1)x", "clickhouse", R"x({"dot":{"this":{"column":{"name":{"name":"t"}}},"field":{"name":"-1"}}})x"},
    {R"x(a.b(+))x", "", R"x({"column":{"name":{"name":"b"},"table":{"name":"a"},"join_mark":true}})x"},
    {R"x(a.b(1, 2))x", "", R"x({"function":{"name":"a.b","args":[{"literal":{"literal_type":"number","value":"1"}},{"literal":{"literal_type":"number","value":"2"}}]}})x"},
    {R"x(a.b(1, 2))x", "duckdb", R"x({"method_call":{"this":{"column":{"name":{"name":"a"}}},"method":{"name":"b"},"args":[{"literal":{"literal_type":"number","value":"1"}},{"literal":{"literal_type":"number","value":"2"}}]}})x"},
    {R"x("a".b(1))x", "", R"x({"method_call":{"this":{"column":{"name":{"name":"a","quoted":true}}},"method":{"name":"b"},"args":[{"literal":{"literal_type":"number","value":"1"}}]}})x"},
    {R"x(SAFE.divide(1, 2))x", "bigquery", R"x({"function":{"name":"SAFE.divide","args":[{"literal":{"literal_type":"number","value":"1"}},{"literal":{"literal_type":"number","value":"2"}}]}})x"},
    {R"x(IDENTIFIER('f')(1))x", "snowflake", R"x({"function":{"name":"IDENTIFIER('f')","args":[{"literal":{"literal_type":"number","value":"1"}}]}})x"},
    {R"x(x (FORMAT 'YYYY'))x", "teradata", R"x({"format_phrase":{"this":{"column":{"name":{"name":"x"}}},"format":"YYYY"}})x"},
    {R"x(a.)x", "", R"x(ERR 1:3 Expected identifier, got end of input)x"},
};

// A dotted call has two shapes. With no dialect a.b(1, 2) is one function named a.b; under duckdb
// it is a method_call on column a. A quoted first part gives the method form even with no dialect,
// since a joined name would lose the quoting. Star modifiers depend on order: EXCEPT then REPLACE
// is accepted, EXCEPT after APPLY is refused. Under clickhouse the sign in t.^a and t.-1 becomes
// part of the field name. In IDENTIFIER('f')(1) the first pair of parentheses belongs to the
// function name and the second holds the arguments.
TEST(NameLed, Forms) { run_cases(std::begin(kNameLed), std::end(kNameLed), read_expression); }

}  // namespace
}  // namespace varilex::testing
