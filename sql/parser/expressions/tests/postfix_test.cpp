// What follows a value: the operator casts, the JSON arrow operators and
// their operand, SingleStore's double-colon extraction, COLLATE, the
// outer-join mark, member access, brackets and slices, the operand's own
// forms (absolute value, PRIOR, typed literals) and the colon JSON path.
#include <gtest/gtest.h>

#include "sql/parser/expressions/tests/expr_fixture.h"
#include "sql/parser/core/tests/token_fixture.h"

#include "sql/ast/generated/records_function_calls.h"
#include "sql/ast/generated/records_literals.h"

namespace varilex {
namespace {

using namespace testing;

// One row of the table below. All three fields are plain C strings filled by position, so swapping
// two of them still compiles and shows up only as a failing row; keep the order dialect, SQL,
// expected text. The rows hold string literals, which live for the whole program, so storing bare
// pointers needs no ownership.
struct Case {
  // Handed to expr as it stands, which passes it on to parser_for. The same SQL may appear in
  // several rows under different names here, and those groups are what pin down the points where
  // dialects part ways.
  const char* dialect;
  const char* sql;
  // The whole line that read_with renders, compared character for character, so key order and
  // left-out default fields count. For a failure the column is the end offset of the reported
  // token plus one: in "x[1, 2]" the comma sits at offset 3, its span is [3,4), and the line says
  // 1:5. When the input ends too early the last real token is reported, as for "j::", where the
  // span [1,3) is that of the double colon.
  const char* expected;
};

// Sends each row through parse_expression, so it checks the postfix readers together with
// everything that runs before them, such as name and call reading. The later tests call single
// postfix readers on a value made by hand instead, and the same text can give another tree there:
// "b.c" read from text is a column with a table, while ".c" applied to a finished column is a dot
// node.
TEST(Postfix, CastsPathsBracketsAndOperandForms) {
  // Raw strings with their own delimiters let SQL and JSON stand here unescaped. A backslash in an
  // expected text is therefore a real character of the JSON: the path a["x y"] appears as a[\"x
  // y\"] because the JSON writer escapes its quotes. A row ending in "rest:" states where the
  // expression stops and which token is left for the caller, which matters as much as the tree,
  // since taking one token too many would break the statement around it.
  const Case cases[] = {
      {"", R"sql(x::INT::TEXT)sql", R"js({"cast":{"this":{"cast":{"this":{"column":{"name":{"name":"x"}}},"to":{"data_type":"int"},"double_colon_syntax":true}},"to":{"data_type":"text"},"double_colon_syntax":true}})js"},
      {"", R"sql(x::$INT)sql", R"js({"cast":{"this":{"column":{"name":{"name":"x"}}},"to":{"data_type":"int"},"double_colon_syntax":true}})js"},
      {"singlestore", R"sql(x::INT)sql", R"js({"function":{"name":"JSON_EXTRACT_JSON","args":[{"column":{"name":{"name":"x"}}},{"literal":{"literal_type":"string","value":"INT"}}]}})js"},
      {"singlestore", R"sql(j::a::$b)sql", R"js({"function":{"name":"JSON_EXTRACT_STRING","args":[{"function":{"name":"JSON_EXTRACT_JSON","args":[{"column":{"name":{"name":"j"}}},{"literal":{"literal_type":"string","value":"a"}}]}},{"literal":{"literal_type":"string","value":"b"}}]}})js"},
      {"singlestore", R"sql(j::?x)sql", R"js({"function":{"name":"JSON_EXTRACT_JSON","args":[{"column":{"name":{"name":"j"}}},{"literal":{"literal_type":"string","value":"?x"}}]}})js"},
      {"singlestore", R"sql(j::1)sql", R"js({"function":{"name":"JSON_EXTRACT_JSON","args":[{"column":{"name":{"name":"j"}}},{"literal":{"literal_type":"string","value":"1"}}]}})js"},
      {"singlestore", R"sql(j::$1)sql", R"js(ERR 1:6 [4,5) Expected identifier after ::$)js"},
      {"singlestore", R"sql(j::)sql", R"js(ERR 1:4 [1,3) Expected identifier after ::)js"},
      {"singlestore", R"sql(x :> INT)sql", R"js({"cast":{"this":{"column":{"name":{"name":"x"}}},"to":{"data_type":"int"}}})js"},
      {"singlestore", R"sql(x !:> INT)sql", R"js({"try_cast":{"this":{"column":{"name":{"name":"x"}}},"to":{"data_type":"int"}}})js"},
      {"", R"sql(x ?:: INT)sql", R"js({"try_cast":{"this":{"column":{"name":{"name":"x"}}},"to":{"data_type":"int"},"double_colon_syntax":true}})js"},
      {"clickhouse", R"sql(f -> x)sql", R"js({"lambda":{"parameters":[{"name":"f"}],"body":{"column":{"name":{"name":"x"}}}}})js"},
      {"", R"sql(a -> 'b')sql", R"js({"json_extract":{"this":{"column":{"name":{"name":"a"}}},"path":{"literal":{"literal_type":"string","value":"b"}},"arrow_syntax":true}})js"},
      {"", R"sql(a ->> 'b')sql", R"js({"json_extract_scalar":{"this":{"column":{"name":{"name":"a"}}},"path":{"literal":{"literal_type":"string","value":"b"}},"arrow_syntax":true}})js"},
      {"postgres", R"sql(a #> '{a,b}')sql", R"js({"json_extract_path":{"this":{"column":{"name":{"name":"a"}}},"paths":[{"literal":{"literal_type":"string","value":"{a,b}"}}]}})js"},
      {"postgres", R"sql(a #> ('x'))sql", R"js({"json_extract_path":{"this":{"column":{"name":{"name":"a"}}},"paths":[{"paren":{"this":{"literal":{"literal_type":"string","value":"x"}}}}]}})js"},
      {"postgres", R"sql(a #>> '{a}')sql", R"js({"json_extract_scalar":{"this":{"column":{"name":{"name":"a"}}},"path":{"literal":{"literal_type":"string","value":"{a}"}},"hash_arrow_syntax":true}})js"},
      {"postgres", R"sql(a -> -1)sql", R"js({"json_extract":{"this":{"column":{"name":{"name":"a"}}},"path":{"neg":{"this":{"literal":{"literal_type":"number","value":"1"}}}},"arrow_syntax":true}})js"},
      // Read as a suffix, the arrow takes one path operand; PostgreSQL reads
      // it as an operator whose right operand is any tighter expression.
      {"redshift", R"sql(a -> - x)sql", R"js(ERR 1:7 [5,6) Unexpected token in JSON path: Dash)js"},
      {"postgres", R"sql(a -> - x)sql", R"js({"json_extract":{"this":{"column":{"name":{"name":"a"}}},"path":{"neg":{"this":{"column":{"name":{"name":"x"}}}}},"arrow_syntax":true}})js"},
      {"postgres", R"sql(a -> b.c)sql", R"js({"json_extract":{"this":{"column":{"name":{"name":"a"}}},"path":{"column":{"name":{"name":"c"},"table":{"name":"b"}}},"arrow_syntax":true}})js"},
      {"redshift", R"sql(a -> b.from)sql", R"js({"json_extract":{"this":{"column":{"name":{"name":"a"}}},"path":{"column":{"name":{"name":"b"}}},"arrow_syntax":true}} | rest: From)js"},
      {"postgres", R"sql(a -> b.from)sql", R"js({"json_extract":{"this":{"column":{"name":{"name":"a"}}},"path":{"column":{"name":{"name":"from"},"table":{"name":"b"}}},"arrow_syntax":true}})js"},
      {"postgres", R"sql(a -> (x || y))sql", R"js({"json_extract":{"this":{"column":{"name":{"name":"a"}}},"path":{"paren":{"this":{"concat":{"left":{"column":{"name":{"name":"x"}}},"right":{"column":{"name":{"name":"y"}}}}}}},"arrow_syntax":true}})js"},
      {"postgres", R"sql(a -> [])sql", R"js({"json_extract":{"this":{"column":{"name":{"name":"a"}}},"path":{"array_func":{"bracket_notation":true}},"arrow_syntax":true}})js"},
      {"postgres", R"sql(a -> [1, 2,])sql", R"js({"json_extract":{"this":{"column":{"name":{"name":"a"}}},"path":{"array_func":{"expressions":[{"literal":{"literal_type":"number","value":"1"}},{"literal":{"literal_type":"number","value":"2"}}],"bracket_notation":true}},"arrow_syntax":true}})js"},
      {"postgres", R"sql(a -> 0)sql", R"js({"json_extract":{"this":{"column":{"name":{"name":"a"}}},"path":{"literal":{"literal_type":"number","value":"0"}},"arrow_syntax":true}})js"},
      {"redshift", R"sql(a -> ,)sql", R"js(ERR 1:7 [5,6) Unexpected token in JSON path: Comma)js"},
      {"postgres", R"sql(a -> ,)sql", R"js(ERR 1:7 [5,6) Unexpected token: Comma)js"},
      // PostgreSQL ranks the arrows with "||", below "::", unary minus and
      // the arithmetic, grouping from the left.
      {"postgres", R"sql(a -> 'k'::text)sql", R"js({"json_extract":{"this":{"column":{"name":{"name":"a"}}},"path":{"cast":{"this":{"literal":{"literal_type":"string","value":"k"}},"to":{"data_type":"text"},"double_colon_syntax":true}},"arrow_syntax":true}})js"},
      // DuckDB's "->" ranks with "||" against what stands before it and
      // takes the whole expression after it, but a next arrow; its "->>"
      // as PostgreSQL's.
      {"duckdb", R"sql(a -> 'k'::text)sql", R"js({"json_extract":{"this":{"column":{"name":{"name":"a"}}},"path":{"cast":{"this":{"literal":{"literal_type":"string","value":"k"}},"to":{"data_type":"text"},"double_colon_syntax":true}},"arrow_syntax":true}})js"},
      {"duckdb", R"sql(a -> 'k' = b)sql", R"js({"json_extract":{"this":{"column":{"name":{"name":"a"}}},"path":{"eq":{"left":{"literal":{"literal_type":"string","value":"k"}},"right":{"column":{"name":{"name":"b"}}}}},"arrow_syntax":true}})js"},
      {"duckdb", R"sql(a OR b -> 'k')sql", R"js({"or":{"left":{"column":{"name":{"name":"a"}}},"right":{"json_extract":{"this":{"column":{"name":{"name":"b"}}},"path":{"literal":{"literal_type":"string","value":"k"}},"arrow_syntax":true}}}})js"},
      {"duckdb", R"sql(a ->> 'k' = b)sql", R"js({"eq":{"left":{"json_extract_scalar":{"this":{"column":{"name":{"name":"a"}}},"path":{"literal":{"literal_type":"string","value":"k"}},"arrow_syntax":true}},"right":{"column":{"name":{"name":"b"}}}}})js"},
      {"duckdb", R"sql(a -> 'k' ->> 'l')sql", R"js({"json_extract_scalar":{"this":{"json_extract":{"this":{"column":{"name":{"name":"a"}}},"path":{"literal":{"literal_type":"string","value":"k"}},"arrow_syntax":true}},"path":{"literal":{"literal_type":"string","value":"l"}},"arrow_syntax":true}})js"},
      {"duckdb", R"sql('1' = a -> 'k')sql", R"js({"eq":{"left":{"literal":{"literal_type":"string","value":"1"}},"right":{"json_extract":{"this":{"column":{"name":{"name":"a"}}},"path":{"literal":{"literal_type":"string","value":"k"}},"arrow_syntax":true}}}})js"},
      {"duckdb", R"sql(a ->> 'k' || b)sql", R"js({"concat":{"left":{"json_extract_scalar":{"this":{"column":{"name":{"name":"a"}}},"path":{"literal":{"literal_type":"string","value":"k"}},"arrow_syntax":true}},"right":{"column":{"name":{"name":"b"}}}}})js"},
      {"duckdb", R"sql(a -> 'k' OR b)sql", R"js({"json_extract":{"this":{"column":{"name":{"name":"a"}}},"path":{"or":{"left":{"literal":{"literal_type":"string","value":"k"}},"right":{"column":{"name":{"name":"b"}}}}},"arrow_syntax":true}})js"},
      {"duckdb", R"sql(@ a & b)sql", R"js({"bitwise_and":{"left":{"abs":{"this":{"column":{"name":{"name":"a"}}}}},"right":{"column":{"name":{"name":"b"}}}}})js"},
      {"duckdb", R"sql(a -> 'k' -> 'l')sql", R"js({"json_extract":{"this":{"json_extract":{"this":{"column":{"name":{"name":"a"}}},"path":{"literal":{"literal_type":"string","value":"k"}},"arrow_syntax":true}},"path":{"literal":{"literal_type":"string","value":"l"}},"arrow_syntax":true}})js"},
      {"postgres", R"sql(-a #>> 'k')sql", R"js({"json_extract_scalar":{"this":{"neg":{"this":{"column":{"name":{"name":"a"}}}}},"path":{"literal":{"literal_type":"string","value":"k"}},"hash_arrow_syntax":true}})js"},
      {"postgres", R"sql(a || b #> c)sql", R"js({"json_extract_path":{"this":{"concat":{"left":{"column":{"name":{"name":"a"}}},"right":{"column":{"name":{"name":"b"}}}}},"paths":[{"column":{"name":{"name":"c"}}}]}})js"},
      {"postgres", R"sql(a -> 'k' || b)sql", R"js({"concat":{"left":{"json_extract":{"this":{"column":{"name":{"name":"a"}}},"path":{"literal":{"literal_type":"string","value":"k"}},"arrow_syntax":true}},"right":{"column":{"name":{"name":"b"}}}}})js"},
      {"postgres", R"sql(a -> 'k' = b)sql", R"js({"eq":{"left":{"json_extract":{"this":{"column":{"name":{"name":"a"}}},"path":{"literal":{"literal_type":"string","value":"k"}},"arrow_syntax":true}},"right":{"column":{"name":{"name":"b"}}}}})js"},
      {"oracle", R"sql(t.c(+) = 1)sql", R"js({"eq":{"left":{"column":{"name":{"name":"c"},"table":{"name":"t"},"join_mark":true}},"right":{"literal":{"literal_type":"number","value":"1"}}}})js"},
      {"oracle", R"sql(t.c(+)::INT)sql", R"js({"cast":{"this":{"column":{"name":{"name":"c"},"table":{"name":"t"},"join_mark":true}},"to":{"data_type":"int"},"double_colon_syntax":true}})js"},
      // Unqualified, the mark gives the same column as the qualified form
      // in the dialects that have the mark; a name before "(+1)" is still a
      // call.
      {"oracle", R"sql(c(+) = 1)sql", R"js({"eq":{"left":{"column":{"name":{"name":"c"},"join_mark":true}},"right":{"literal":{"literal_type":"number","value":"1"}}}})js"},
      {"oracle", R"sql("user"(+))sql", R"js({"column":{"name":{"name":"user","quoted":true},"join_mark":true}})js"},
      // A name the function table knows is still a legal column there, and
      // "(+)" is never an argument list: the mark is read.
      {"oracle", R"sql(COUNT(+))sql", R"js({"column":{"name":{"name":"COUNT"},"join_mark":true}})js"},
      {"oracle", R"sql(year(+))sql", R"js({"column":{"name":{"name":"year"},"join_mark":true}})js"},
      {"oracle", R"sql(rank(+))sql", R"js({"column":{"name":{"name":"rank"},"join_mark":true}})js"},
      {"oracle", R"sql(count(+))sql", R"js({"column":{"name":{"name":"count"},"join_mark":true}})js"},
      {"redshift", R"sql(year(+))sql", R"js({"column":{"name":{"name":"year"},"join_mark":true}})js"},
      {"redshift", R"sql(count(+))sql", R"js({"column":{"name":{"name":"count"},"join_mark":true}})js"},
      {"redshift", R"sql(rank(+))sql", R"js({"column":{"name":{"name":"rank"},"join_mark":true}})js"},
      {"redshift", R"sql(abs(+))sql", R"js({"column":{"name":{"name":"abs"},"join_mark":true}})js"},
      // Elsewhere, and after a name read as a call without parentheses
      // (USER, SYSDATE, CURRENT_DATE), "(+)" is a call missing its argument.
      {"", R"sql(c (+))sql", R"js(ERR 1:6 [4,5) Unexpected token: RParen)js"},
      {"postgres", R"sql(w(+))sql", R"js(ERR 1:5 [3,4) Unexpected token: RParen)js"},
      {"postgres", R"sql(year(+))sql", R"js(ERR 1:8 [6,7) Unexpected token: RParen)js"},
      {"postgres", R"sql(user(+))sql", R"js(ERR 1:8 [6,7) Unexpected token: RParen)js"},
      {"oracle", R"sql(user(+))sql", R"js(ERR 1:8 [6,7) Unexpected token: RParen)js"},
      {"redshift", R"sql(user(+))sql", R"js(ERR 1:8 [6,7) Unexpected token: RParen)js"},
      {"oracle", R"sql(sysdate(+))sql", R"js(ERR 1:11 [9,10) Unexpected token: RParen)js"},
      {"redshift", R"sql(sysdate(+))sql", R"js(ERR 1:11 [9,10) Unexpected token: RParen)js"},
      {"oracle", R"sql(current_date(+))sql", R"js(ERR 1:16 [14,15) Unexpected token: RParen)js"},
      {"redshift", R"sql("c"(+))sql", R"js({"column":{"name":{"name":"c","quoted":true},"join_mark":true}})js"},
      {"oracle", R"sql(c(+)::INT)sql", R"js({"cast":{"this":{"column":{"name":{"name":"c"},"join_mark":true}},"to":{"data_type":"int"},"double_colon_syntax":true}})js"},
      {"oracle", R"sql(f(+1))sql", R"js({"function":{"name":"f","args":[{"literal":{"literal_type":"number","value":"1"}}]}})js"},
      {"", R"sql((1)(+))sql", R"js({"paren":{"this":{"literal":{"literal_type":"number","value":"1"}}}} | rest: LParen)js"},
      {"", R"sql(x COLLATE "C")sql", R"js({"collation":{"this":{"column":{"name":{"name":"x"}}},"collation":"C","double_quoted":true}})js"},
      {"", R"sql(x COLLATE 'C')sql", R"js({"collation":{"this":{"column":{"name":{"name":"x"}}},"collation":"C","quoted":true}})js"},
      {"", R"sql(x COLLATE C)sql", R"js({"collation":{"this":{"column":{"name":{"name":"x"}}},"collation":"C"}})js"},
      {"clickhouse", R"sql(j.a[])sql", R"js({"j_s_o_n_cast":{"this":{"column":{"name":{"name":"a"},"table":{"name":"j"}}},"to":{"data_type":"array","element_type":{"data_type":"json"}}}})js"},
      {"clickhouse", R"sql(x[][])sql", R"js({"j_s_o_n_cast":{"this":{"column":{"name":{"name":"x"}}},"to":{"data_type":"array","element_type":{"data_type":"array","element_type":{"data_type":"json"}}}}})js"},
      {"clickhouse", R"sql(x.:`Array(String)`)sql", R"js({"j_s_o_n_cast":{"this":{"column":{"name":{"name":"x"}}},"to":{"data_type":"array","element_type":{"data_type":"custom","name":"String"}}}})js"},
      {"clickhouse", R"sql(x.:``)sql", R"js({"j_s_o_n_cast":{"this":{"column":{"name":{"name":"x"}}},"to":{"data_type":"custom","name":""}}})js"},
      {"clickhouse", R"sql(x.:String)sql", R"js({"j_s_o_n_cast":{"this":{"column":{"name":{"name":"x"}}},"to":{"data_type":"custom","name":"String"}}})js"},
      {"", R"sql(x[])sql", R"js({"subscript":{"this":{"column":{"name":{"name":"x"}}},"index":{"null":null}}})js"},
      {"", R"sql(x[1])sql", R"js({"subscript":{"this":{"column":{"name":{"name":"x"}}},"index":{"literal":{"literal_type":"number","value":"1"}}}})js"},
      {"", R"sql(x[1:2])sql", R"js({"array_slice":{"this":{"column":{"name":{"name":"x"}}},"start":{"literal":{"literal_type":"number","value":"1"}},"end":{"literal":{"literal_type":"number","value":"2"}}}})js"},
      {"", R"sql(x[:2])sql", R"js({"array_slice":{"this":{"column":{"name":{"name":"x"}}},"end":{"literal":{"literal_type":"number","value":"2"}}}})js"},
      {"", R"sql(x[:])sql", R"js({"array_slice":{"this":{"column":{"name":{"name":"x"}}}}})js"},
      {"", R"sql(x[1:2:])sql", R"js({"array_slice":{"this":{"column":{"name":{"name":"x"}}},"start":{"literal":{"literal_type":"number","value":"1"}},"end":{"literal":{"literal_type":"number","value":"2"}}}})js"},
      {"", R"sql(x[1:2:3])sql", R"js({"subscript":{"this":{"column":{"name":{"name":"x"}}},"index":{"slice":{"this":{"literal":{"literal_type":"number","value":"1"}},"expression":{"literal":{"literal_type":"number","value":"2"}},"step":{"literal":{"literal_type":"number","value":"3"}}}}}})js"},
      {"", R"sql(x[: :2])sql", R"js({"subscript":{"this":{"column":{"name":{"name":"x"}}},"index":{"slice":{"step":{"literal":{"literal_type":"number","value":"2"}}}}}})js"},
      {"", R"sql(x[-:])sql", R"js({"array_slice":{"this":{"column":{"name":{"name":"x"}}},"start":{"neg":{"this":{"literal":{"literal_type":"number","value":"1"}}}}}})js"},
      {"", R"sql(x[-1])sql", R"js({"subscript":{"this":{"column":{"name":{"name":"x"}}},"index":{"neg":{"this":{"literal":{"literal_type":"number","value":"1"}}}}}})js"},
      {"", R"sql(x[1, 2])sql", R"js(ERR 1:5 [3,4) Expected RBracket, got Comma (',') near [x[1, 2]])js"},
      {"", R"sql(x[1 +])sql", R"js(ERR 1:7 [5,6) Unexpected token: RBracket)js"},
      {"", R"sql(x[a AND b])sql", R"js({"subscript":{"this":{"column":{"name":{"name":"x"}}},"index":{"and":{"left":{"column":{"name":{"name":"a"}}},"right":{"column":{"name":{"name":"b"}}}}}}})js"},
      {"", R"sql(x::INT[1].f)sql", R"js({"dot":{"this":{"subscript":{"this":{"cast":{"this":{"column":{"name":{"name":"x"}}},"to":{"data_type":"int"},"double_colon_syntax":true}},"index":{"literal":{"literal_type":"number","value":"1"}}}},"field":{"name":"f"}}})js"},
      {"", R"sql(ARRAY[1, 2])sql", R"js({"array_func":{"expressions":[{"literal":{"literal_type":"number","value":"1"}},{"literal":{"literal_type":"number","value":"2"}}]}})js"},
      {"", R"sql("Array"[1])sql", R"js({"array_func":{"expressions":[{"literal":{"literal_type":"number","value":"1"}}]}})js"},
      {"", R"sql(array[])sql", R"js({"array_func":{}})js"},
      {"", R"sql(ARRAY[1][2])sql", R"js({"subscript":{"this":{"array_func":{"expressions":[{"literal":{"literal_type":"number","value":"1"}}]}},"index":{"literal":{"literal_type":"number","value":"2"}}}})js"},
      {"oracle", R"sql(array[1])sql", R"js({"array_func":{"expressions":[{"literal":{"literal_type":"number","value":"1"}}]}})js"},
      {"", R"sql(LIST[1])sql", R"js({"array_func":{"expressions":[{"literal":{"literal_type":"number","value":"1"}}],"use_list_keyword":true}})js"},
      {"", R"sql(t.array[1])sql", R"js({"subscript":{"this":{"column":{"name":{"name":"array"},"table":{"name":"t"}}},"index":{"literal":{"literal_type":"number","value":"1"}}}})js"},
      {"materialize", R"sql(MAP['a' => 1, 'b' => 2])sql", R"js({"to_map":{"this":{"struct":{"fields":[[null,{"property_e_q":{"left":{"literal":{"literal_type":"string","value":"a"}},"right":{"literal":{"literal_type":"number","value":"1"}}}}],[null,{"property_e_q":{"left":{"literal":{"literal_type":"string","value":"b"}},"right":{"literal":{"literal_type":"number","value":"2"}}}}]]}}}})js"},
      {"materialize", R"sql(MAP[])sql", R"js({"to_map":{"this":{"struct":{}}}})js"},
      {"materialize", R"sql(MAP['a', 1])sql", R"js(ERR 1:9 [7,8) Expected FArrow, got Comma (',') near [MAP['a', 1]])js"},
      {"", R"sql(MAP[k, v])sql", R"js({"function":{"name":"MAP","args":[{"column":{"name":{"name":"k"}}},{"column":{"name":{"name":"v"}}}],"use_bracket_syntax":true}})js"},
      {"clickhouse", R"sql(map[1])sql", R"js({"subscript":{"this":{"column":{"name":{"name":"map"}}},"index":{"literal":{"literal_type":"number","value":"1"}}}})js"},
      {"", R"sql((x).1)sql", R"js({"dot":{"this":{"paren":{"this":{"column":{"name":{"name":"x"}}}}},"field":{"name":"1"}}})js"},
      {"", R"sql((x).f(1))sql", R"js({"method_call":{"this":{"paren":{"this":{"column":{"name":{"name":"x"}}}}},"method":{"name":"f"},"args":[{"literal":{"literal_type":"number","value":"1"}}]}})js"},
      {"", R"sql((x)."f"(1))sql", R"js({"dot":{"this":{"paren":{"this":{"column":{"name":{"name":"x"}}}}},"field":{"name":"f","quoted":true}}} | rest: LParen)js"},
      {"", R"sql((x).f.g)sql", R"js({"dot":{"this":{"dot":{"this":{"paren":{"this":{"column":{"name":{"name":"x"}}}}},"field":{"name":"f"}}},"field":{"name":"g"}}})js"},
      {"", R"sql((x).*)sql", R"js({"dot":{"this":{"paren":{"this":{"column":{"name":{"name":"x"}}}}},"field":{"name":"*"}}})js"},
      {"", R"sql((x).)sql", R"js(ERR 1:5 [3,4) Expected field name after dot)js"},
      // PostgreSQL: "@x" is one variable token whose absolute value takes no
      // operator, while a lone "@" ranks with the symbolic operators: it
      // takes the arithmetic after it, not "||", "&" or an arrow.
      {"postgres", R"sql(@x)sql", R"js({"abs":{"this":{"column":{"name":{"name":"x"}}}}})js"},
      {"postgres", R"sql(@x + 1)sql", R"js({"add":{"left":{"abs":{"this":{"column":{"name":{"name":"x"}}}}},"right":{"literal":{"literal_type":"number","value":"1"}}}})js"},
      {"postgres", R"sql(@ x + 1)sql", R"js({"abs":{"this":{"add":{"left":{"column":{"name":{"name":"x"}}},"right":{"literal":{"literal_type":"number","value":"1"}}}}}})js"},
      {"postgres", R"sql(@ x -> 'k')sql", R"js({"json_extract":{"this":{"abs":{"this":{"column":{"name":{"name":"x"}}}}},"path":{"literal":{"literal_type":"string","value":"k"}},"arrow_syntax":true}})js"},
      {"postgres", R"sql(@ x || y)sql", R"js({"concat":{"left":{"abs":{"this":{"column":{"name":{"name":"x"}}}}},"right":{"column":{"name":{"name":"y"}}}}})js"},
      {"duckdb", R"sql(@ x ->> 'k')sql", R"js({"json_extract_scalar":{"this":{"abs":{"this":{"column":{"name":{"name":"x"}}}}},"path":{"literal":{"literal_type":"string","value":"k"}},"arrow_syntax":true}})js"},
      {"duckdb", R"sql(@x + 1)sql", R"js({"abs":{"this":{"add":{"left":{"column":{"name":{"name":"x"}}},"right":{"literal":{"literal_type":"number","value":"1"}}}}}})js"},
      {"duckdb", R"sql(@x = 1)sql", R"js({"eq":{"left":{"abs":{"this":{"column":{"name":{"name":"x"}}}}},"right":{"literal":{"literal_type":"number","value":"1"}}}})js"},
      {"duckdb", R"sql(@x * 2 MOD 3)sql", R"js({"mod":{"left":{"abs":{"this":{"mul":{"left":{"column":{"name":{"name":"x"}}},"right":{"literal":{"literal_type":"number","value":"2"}}}}}},"right":{"literal":{"literal_type":"number","value":"3"}}}})js"},
      {"duckdb", R"sql(@x & 1)sql", R"js({"bitwise_and":{"left":{"abs":{"this":{"column":{"name":{"name":"x"}}}}},"right":{"literal":{"literal_type":"number","value":"1"}}}})js"},
      {"duckdb", R"sql(@x + 2 * 3)sql", R"js({"abs":{"this":{"add":{"left":{"column":{"name":{"name":"x"}}},"right":{"mul":{"left":{"literal":{"literal_type":"number","value":"2"}},"right":{"literal":{"literal_type":"number","value":"3"}}}}}}}})js"},
      // Elsewhere a lone "@" is absolute value only before "(" or "-".
      {"mysql", R"sql(@(x))sql", R"js({"abs":{"this":{"paren":{"this":{"column":{"name":{"name":"x"}}}}}}})js"},
      {"mysql", R"sql(@-5)sql", R"js({"abs":{"this":{"neg":{"this":{"literal":{"literal_type":"number","value":"5"}}}}}})js"},
      {"oracle", R"sql(PRIOR id)sql", R"js({"prior":{"this":{"column":{"name":{"name":"id"}}}}})js"},
      {"oracle", R"sql(PRIOR)sql", R"js({"column":{"name":{"name":"PRIOR"}}})js"},
      {"oracle", R"sql(PRIOR, x)sql", R"js({"column":{"name":{"name":"PRIOR"}}} | rest: Comma)js"},
      {"", R"sql(inet '10.0.0.1')sql", R"js({"cast":{"this":{"literal":{"literal_type":"string","value":"10.0.0.1"}},"to":{"data_type":"custom","name":"INET"}}})js"},
      {"", R"sql(JSON '{}')sql", R"js({"parse_json":{"this":{"literal":{"literal_type":"string","value":"{}"}}}})js"},
      {"", R"sql(jsonb '{}')sql", R"js({"parse_json":{"this":{"literal":{"literal_type":"string","value":"{}"}}}})js"},
      {"", R"sql(POINT 5)sql", R"js({"column":{"name":{"name":"POINT"}}} | rest: Number)js"},
      {"", R"sql(INT 5)sql", R"js({"cast":{"this":{"literal":{"literal_type":"number","value":"5"}},"to":{"data_type":"int"}}})js"},
      {"", R"sql(INTEGER '5')sql", R"js({"cast":{"this":{"literal":{"literal_type":"string","value":"5"}},"to":{"data_type":"int","integer_spelling":true}}})js"},
      {"", R"sql(REAL '1.5')sql", R"js({"cast":{"this":{"literal":{"literal_type":"string","value":"1.5"}},"to":{"data_type":"float","real_spelling":true}}})js"},
      {"", R"sql(STRING 'a')sql", R"js({"cast":{"this":{"literal":{"literal_type":"string","value":"a"}},"to":{"data_type":"text"}}})js"},
      {"", R"sql(VARCHAR2 'x')sql", R"js({"column":{"name":{"name":"VARCHAR2"}}} | rest: String)js"},
      {"postgres", R"sql(INT 5)sql", R"js({"column":{"name":{"name":"INT"}}} | rest: Number)js"},
      {"duckdb", R"sql(UINT8 '5')sql", R"js({"cast":{"this":{"literal":{"literal_type":"string","value":"5"}},"to":{"data_type":"uint8"}}})js"},
      {"", R"sql(UINT8 '5')sql", R"js({"column":{"name":{"name":"UINT8"}}} | rest: String)js"},
      {"", R"sql(m!attr)sql", R"js({"model_attribute":{"this":{"column":{"name":{"name":"m"}}},"expression":{"column":{"name":{"name":"attr"}}}}})js"},
      {"", R"sql(m!p!q)sql", R"js({"model_attribute":{"this":{"model_attribute":{"this":{"column":{"name":{"name":"m"}}},"expression":{"column":{"name":{"name":"p"}}}}},"expression":{"column":{"name":{"name":"q"}}}}})js"},
      {"teradata", R"sql((d) (FORMAT 'YYYY-MM-DD'))sql", R"js({"format_phrase":{"this":{"paren":{"this":{"column":{"name":{"name":"d"}}}}},"format":"YYYY-MM-DD"}})js"},
      {"", R"sql((d) (FORMAT 'YYYY'))sql", R"js({"paren":{"this":{"column":{"name":{"name":"d"}}}}} | rest: LParen)js"},
      {"snowflake", R"sql(v:a.b)sql", R"js({"j_s_o_n_extract":{"this":{"column":{"name":{"name":"v"}}},"expression":{"literal":{"literal_type":"string","value":"a.b"}},"variant_extract":{"boolean":{"value":true}}}})js"},
      {"snowflake", R"sql(v:a[0].b)sql", R"js({"j_s_o_n_extract":{"this":{"column":{"name":{"name":"v"}}},"expression":{"literal":{"literal_type":"string","value":"a[0].b"}},"variant_extract":{"boolean":{"value":true}}}})js"},
      {"snowflake", R"sql(v:a['x y'])sql", R"js({"j_s_o_n_extract":{"this":{"column":{"name":{"name":"v"}}},"expression":{"literal":{"literal_type":"string","value":"a[\"x y\"]"}},"variant_extract":{"boolean":{"value":true}}}})js"},
      {"snowflake", R"sql(v:a['k'])sql", R"js({"j_s_o_n_extract":{"this":{"column":{"name":{"name":"v"}}},"expression":{"literal":{"literal_type":"string","value":"a.k"}},"variant_extract":{"boolean":{"value":true}}}})js"},
      {"databricks", R"sql(v:a['k'])sql", R"js({"j_s_o_n_extract":{"this":{"column":{"name":{"name":"v"}}},"expression":{"literal":{"literal_type":"string","value":"a[\"k\"]"}},"variant_extract":{"boolean":{"value":true}}}})js"},
      {"", R"sql(v:a:b)sql", R"js({"j_s_o_n_extract":{"this":{"column":{"name":{"name":"v"}}},"expression":{"literal":{"literal_type":"string","value":"a.b"}},"variant_extract":{"boolean":{"value":true}}}})js"},
      {"", R"sql(v:[0])sql", R"js({"j_s_o_n_extract":{"this":{"column":{"name":{"name":"v"}}},"expression":{"literal":{"literal_type":"string","value":"[0]"}},"variant_extract":{"boolean":{"value":true}}}})js"},
      {"", R"sql(v:a[*])sql", R"js({"j_s_o_n_extract":{"this":{"column":{"name":{"name":"v"}}},"expression":{"literal":{"literal_type":"string","value":"a[*]"}},"variant_extract":{"boolean":{"value":true}}}})js"},
      {"", R"sql(1:x)sql", R"js({"literal":{"literal_type":"number","value":"1"}} | rest: Colon)js"},
      {"", R"sql(v:1)sql", R"js({"column":{"name":{"name":"v"}}} | rest: Colon)js"},
      {"", R"sql(v:from.select)sql", R"js({"j_s_o_n_extract":{"this":{"column":{"name":{"name":"v"}}},"expression":{"literal":{"literal_type":"string","value":"from.select"}},"variant_extract":{"boolean":{"value":true}}}})js"},
      {"", R"sql(v:a[])sql", R"js({"j_s_o_n_extract":{"this":{"column":{"name":{"name":"v"}}},"expression":{"literal":{"literal_type":"string","value":"a[]"}},"variant_extract":{"boolean":{"value":true}}}})js"},
      {"snowflake", R"sql(v:a[])sql", R"js(ERR 1:6 [4,5) Unexpected token: RBracket)js"},
      {"snowflake", R"sql(v:a[b])sql", R"js({"subscript":{"this":{"j_s_o_n_extract":{"this":{"column":{"name":{"name":"v"}}},"expression":{"literal":{"literal_type":"string","value":"a"}},"variant_extract":{"boolean":{"value":true}}}},"index":{"column":{"name":{"name":"b"}}}}})js"},
      {"", R"sql(v:a[b])sql", R"js({"j_s_o_n_extract":{"this":{"column":{"name":{"name":"v"}}},"expression":{"literal":{"literal_type":"string","value":"a[b]"}},"variant_extract":{"boolean":{"value":true}}}})js"},
      {"snowflake", R"sql(v:[x])sql", R"js({"subscript":{"this":{"j_s_o_n_extract":{"this":{"column":{"name":{"name":"v"}}},"expression":{"literal":{"literal_type":"string","value":""}},"variant_extract":{"boolean":{"value":true}}}},"index":{"column":{"name":{"name":"x"}}}}})js"},
      {"snowflake", R"sql(v:a[x].c.d)sql", R"js({"j_s_o_n_extract":{"this":{"subscript":{"this":{"j_s_o_n_extract":{"this":{"column":{"name":{"name":"v"}}},"expression":{"literal":{"literal_type":"string","value":"a"}},"variant_extract":{"boolean":{"value":true}}}},"index":{"column":{"name":{"name":"x"}}}}},"expression":{"literal":{"literal_type":"string","value":"c.d"}},"variant_extract":{"boolean":{"value":true}}}})js"},
      {"snowflake", R"sql(v:a::string)sql", R"js({"cast":{"this":{"j_s_o_n_extract":{"this":{"column":{"name":{"name":"v"}}},"expression":{"literal":{"literal_type":"string","value":"a"}},"variant_extract":{"boolean":{"value":true}}}},"to":{"data_type":"string"},"double_colon_syntax":true}})js"},
      {"duckdb", R"sql(v:a)sql", R"js({"column":{"name":{"name":"v"}}} | rest: Colon)js"},
      {"clickhouse", R"sql(v:a)sql", R"js({"column":{"name":{"name":"v"}}} | rest: Colon)js"},
      // T-SQL has no colon path: its colon ends a label or parts a JSON key
      // from its value.
      {"tsql", R"sql(v:a)sql", R"js({"column":{"name":{"name":"v"}}} | rest: Colon)js"},
      {"fabric", R"sql(v:a)sql", R"js({"column":{"name":{"name":"v"}}} | rest: Colon)js"},
      {"", R"sql(v:"k""x")sql", R"js({"j_s_o_n_extract":{"this":{"column":{"name":{"name":"v"}}},"expression":{"literal":{"literal_type":"string","value":"[\"k\\\"x\"]"}},"variant_extract":{"boolean":{"value":true}}}})js"},
      {"snowflake", R"sql(v:"a b")sql", R"js({"j_s_o_n_extract":{"this":{"column":{"name":{"name":"v"}}},"expression":{"literal":{"literal_type":"string","value":"[\"a b\"]"}},"variant_extract":{"boolean":{"value":true}}}})js"},
      {"snowflake", R"sql(v:"a""b c")sql", R"js({"j_s_o_n_extract":{"this":{"column":{"name":{"name":"v"}}},"expression":{"literal":{"literal_type":"string","value":"[\"a\"\"b c\"]"}},"variant_extract":{"boolean":{"value":true}}}})js"},
      {"", R"sql(v:a.)sql", R"js(ERR 1:5 [3,4) Expected identifier after . in JSON path)js"},
      {"", R"sql(v::a)sql", R"js({"cast":{"this":{"column":{"name":{"name":"v"}}},"to":{"data_type":"custom","name":"A"},"double_colon_syntax":true}})js"},
  };
  // EXPECT rather than ASSERT lets the remaining rows run after a failure, so one change in the
  // parser shows all the rows it touches. The message needs the dialect as well as the SQL,
  // because texts such as "v:a" occur under several dialects. The left side is a std::string, so
  // the comparison with the C string is by content, not by address.
  for (const auto& c : cases) EXPECT_EQ(expr(c.sql, c.dialect), c.expected) << c.dialect << ": " << c.sql;
}

// Makes the column node that a postfix reader would be handed, without parsing anything for it.
// The arguments run from the inside out, the opposite of SQL order: column("x", "db") stands for
// db.x. With no table argument the column stays unqualified, and its JSON then has no table key.
Expression column(const char* name, const char* table = nullptr) {
  ast::Column c;
  c.name.name = name;
  // The qualifier is stored as an unquoted identifier. The node has no place in any source text,
  // which does not disturb the comparisons because the expected texts are matched after spans have
  // been removed.
  if (table) c.table = ast::Identifier{table, false, {}, {}};
  return Expression::make(ExpressionKind::Column, std::move(c));
}

// The postfix loop applied to `value`, reading `rest`.
std::string after(Expression value, std::string_view rest, std::string_view dialect = "") {
  // The text holds just what follows the value, so error offsets count from the start of `rest`
  // and not from the value: in ".)" the parenthesis has span [1,2). The lambda moves `value` out,
  // which is sound because read_with calls its reader once; a helper that called it twice would
  // pass an emptied node the second time. Taking `value` by copy leaves the caller's own node
  // untouched.
  return read_with(rest, dialect, [&](Parser& p) { return parse_json_path_access(p, std::move(value)); });
}

// Applies dots to a column that is already complete, so each field has to come out as a dot, a
// method call or a schema function. Going through parse_expression would hide this, since there a
// name, a dot and another name are first joined into one qualified column.
TEST(MemberAccess, FieldsMethodsAndStars) {
  // What column("x") looks like once rendered. It is spliced into the expected trees below as the
  // receiver, so it must stay in step with the value that is passed to the reader.
  const std::string x = R"js({"column":{"name":{"name":"x"}}})js";
  // The tokenizer reads ".1" as one number; a dot before a number token
  // comes from dialects that split them.
  auto dot_number = [&](std::vector<TokSpec> rest) {
    // The parser is built from a token list instead of text, so read_with, which starts from text,
    // cannot be used. The lines that follow repeat its rendering by hand and must keep the same
    // format, or the expectations in this test would mix two notations.
    Parser p = make_parser(rest);
    auto r = parse_json_path_access(p, column("x"));
    std::string out = r.ok() ? without_spans(compact_json(*r)) : error_of(r);
    // The leftover token is named only after a success. A failed read stops wherever the error
    // arose, so its cursor says nothing about where the expression ends.
    if (r.ok() && !p.at_end()) out += " | rest: " + std::string(token_type_name(p.tokens[p.cursor].token_type));
    return out;
  };
  // The digits of the number token become the field's name as text: the field is "1", not a
  // numeric literal or a subscript.
  EXPECT_EQ(dot_number({{TokenType::Dot, "."}, {TokenType::Number, "1", 0}}),
            R"js({"dot":{"this":)js" + x + R"js(,"field":{"name":"1"}}})js");
  // A number field is never a method name here, so the parenthesis after it is left unread. An
  // unquoted word in the same place would take the parenthesis as its argument list, as the ".f(1,
  // 2)" cases below do.
  EXPECT_EQ(dot_number({{TokenType::Dot, "."}, {TokenType::Number, "1", 0}, {TokenType::LParen, "(", 0}}),
            R"js({"dot":{"this":)js" + x + R"js(,"field":{"name":"1"}}} | rest: LParen)js");
  // Quoting the field has the same effect as a number: it is stored with its quoted flag and the
  // parenthesis stays for the caller. This matches the row (x)."f"(1) of the table, so the rule
  // does not depend on whether the receiver is a column or a parenthesised value.
  EXPECT_EQ(after(column("x"), ".\"f\"(1)"),
            R"js({"dot":{"this":)js" + x + R"js(,"field":{"name":"f","quoted":true}}} | rest: LParen)js");
  // A dotted call on a name is a function of a schema, but where the
  // dialect calls methods of a value that way (DuckDB, T-SQL, Oracle).
  EXPECT_EQ(after(column("x"), ".f(1, 2)"),
            R"js({"function":{"name":"x.f","args":[{"literal":{"literal_type":"number","value":"1"}},{"literal":{"literal_type":"number","value":"2"}}]}})js");
  // The same text as in the case above, but the receiver stays a node of its own under "this"
  // instead of being folded into the name "x.f". The folding needs a receiver that is a name: in
  // the table, (x).f(1) is a method call even without a dialect that calls methods this way.
  EXPECT_EQ(after(column("x"), ".f(1, 2)", "duckdb"),
            R"js({"method_call":{"this":)js" + x + R"js(,"method":{"name":"f"},"args":[{"literal":{"literal_type":"number","value":"1"}},{"literal":{"literal_type":"number","value":"2"}}]}})js");
  // The joined name follows SQL order, qualifier, column, then field, giving db.x.f, although the
  // helper takes the column name first. The receiver disappears from the tree, and its parts
  // survive only inside the function's name.
  EXPECT_EQ(after(column("x", "db"), ".f(1)", "snowflake"),
            R"js({"function":{"name":"db.x.f","args":[{"literal":{"literal_type":"number","value":"1"}}]}})js");
  // After a dot a keyword is an ordinary field name. Without this the SELECT token would end the
  // expression or fail, and columns named after keywords could not be reached.
  EXPECT_EQ(after(column("x"), ".select"), R"js({"dot":{"this":)js" + x + R"js(,"field":{"name":"select"}}})js");
  // Each pass of the loop wraps the result of the one before, so the first field ends up
  // innermost: x.f is built first and then becomes the receiver of g. Grouping from the right
  // would give g a receiver that was never written.
  EXPECT_EQ(after(column("x"), ".f.g"),
            R"js({"dot":{"this":{"dot":{"this":)js" + x + R"js(,"field":{"name":"f"}}},"field":{"name":"g"}}})js");
  // The error is placed on the token that stands where a name was due. The parenthesis has offsets
  // 1 to 2, hence column 3.
  EXPECT_EQ(after(column("x"), ".)"), "ERR 1:3 [1,2) Expected field name after dot");
  // With nothing after the dot there is no such token, so the error falls back to the dot itself,
  // offsets 0 to 1 and column 2, instead of pointing past the end of the text.
  EXPECT_EQ(after(column("x"), "."), "ERR 1:2 [0,1) Expected field name after dot");
}

// A dotted call on a plain name is folded into one function name anyway, so an upper-case prefix
// alone would not show that SAFE gets special treatment. The cases therefore vary the case of the
// letters, the dialect and the position of the word.
TEST(MemberAccess, BigQuerySafePrefixBecomesAFunctionName) {
  EXPECT_EQ(after(column("SAFE"), ".DIVIDE(a, b)", "bigquery"),
            R"js({"function":{"name":"SAFE.DIVIDE","args":[{"column":{"name":{"name":"a"}}},{"column":{"name":{"name":"b"}}}]}})js");
  // This is the case that tells the two rules apart. The prefix is recognised in any case and
  // written back as SAFE, while Divide keeps its spelling; plain folding would have given
  // "Safe.Divide".
  EXPECT_EQ(after(column("Safe"), ".Divide(a)", "bigquery"),
            R"js({"function":{"name":"SAFE.Divide","args":[{"column":{"name":{"name":"a"}}}]}})js");
  // Outside BigQuery the word has no special standing. DuckDB calls methods of a value with a dot,
  // so SAFE is read as a column and DIVIDE as a method on it, exactly as x and f are in the test
  // above.
  EXPECT_EQ(after(column("SAFE"), ".DIVIDE(a)", "duckdb"),
            R"js({"method_call":{"this":{"column":{"name":{"name":"SAFE"}}},"method":{"name":"DIVIDE"},"args":[{"column":{"name":{"name":"a"}}}]}})js");
  // SAFE only as the first part: t.safe.f is the function f of t.safe.
  EXPECT_EQ(after(column("safe", "t"), ".f(x)", "bigquery"),
            R"js({"function":{"name":"t.safe.f","args":[{"column":{"name":{"name":"x"}}}]}})js");
}

// A star after a dot turns a column into the table of a star node, and that node then collects the
// modifiers after it. The cases check which modifiers may follow in which order, which of them
// need parentheses, and what happens when a modifier has nowhere to be stored.
TEST(MemberAccess, QualifiedStarsAndTheirModifiers) {
  // The name first read as a column is reinterpreted: t becomes the star's table and no column
  // node is left in the tree.
  EXPECT_EQ(after(column("t"), ".*"), R"js({"star":{"table":{"name":"t"}}})js");
  // Both parts of the qualified name go into one identifier with a dot inside, "s.t". The star
  // holds a single table identifier, so code that needs the schema apart from the table cannot
  // take it from a separate field.
  EXPECT_EQ(after(column("t", "s"), ".*"), R"js({"star":{"table":{"name":"s.t"}}})js");
  // A call is not a table name, so there is no table to put on a star node. The star becomes a
  // field named "*" of a dot, the same shape that (x).* gives in the table of cases, and code that
  // looks for stars has to know both shapes.
  EXPECT_EQ(after(Expression::make(ExpressionKind::Function, ast::Function{"f", {}, false, {}, false, false, false, {}, {}}), ".*"),
            R"js({"dot":{"this":{"function":{"name":"f"}},"field":{"name":"*"}}})js");
  // A list name's qualifier is kept apart from it, one entry per name (none
  // for an unqualified one); a quoted name holding a dot is one name.
  EXPECT_EQ(after(column("t"), ".* EXCEPT (a, t.b)"),
            R"js({"star":{"table":{"name":"t"},"except":[{"name":"a"},{"name":"b"}],"except_tables":[[],[{"name":"t"}]]}})js");
  // The last part is the excluded name and the parts before it form its qualifier, in written
  // order and with their quoted flags. The two lists run in parallel: entry i of except_tables
  // belongs to entry i of except, which is why the unqualified "a" in the case above still has an
  // empty entry.
  EXPECT_EQ(after(column("t"), ".* EXCEPT (s.\"T\".b)"),
            R"js({"star":{"table":{"name":"t"},"except":[{"name":"b"}],"except_tables":[[{"name":"s"},{"name":"T","quoted":true}]]}})js");
  // With no qualified name in the list, except_tables is left out altogether instead of being
  // filled with empty entries. A reader must therefore accept a missing list as well as one as
  // long as except.
  EXPECT_EQ(after(column("t"), ".* EXCEPT (\"t.b\")"),
            R"js({"star":{"table":{"name":"t"},"except":[{"name":"t.b","quoted":true}]}})js");
  // STRICT is consumed between EXCEPT and its list and leaves no mark, so the tree is the one
  // EXCEPT (a) gives.
  EXPECT_EQ(after(column("t"), ".* EXCEPT STRICT (a)"), R"js({"star":{"table":{"name":"t"},"except":[{"name":"a"}]}})js");
  // REPLACE insists on its parentheses and fails at the first token that is not one: x has offsets
  // 11 to 12, hence column 13. Failing here is what keeps the word from being taken as an alias or
  // left behind as unread text.
  EXPECT_EQ(after(column("t"), ".* REPLACE x + 1 AS x"), "ERR 1:13 [11,12) Expected LParen after REPLACE");
  // RENAME, unlike REPLACE, takes a single pair without parentheses. The pair is stored as old
  // name first, new name second, in a list of one, so both spellings end in the same shape.
  EXPECT_EQ(after(column("t"), ".* RENAME a AS b"), R"js({"star":{"table":{"name":"t"},"rename":[[{"name":"a"},{"name":"b"}]]}})js");
  // Outside ClickHouse the modifiers come in a fixed order. Once RENAME has been read, EXCEPT no
  // longer belongs to the star and is left for the caller, where it may have another meaning, such
  // as the set operation between two queries.
  EXPECT_EQ(after(column("t"), ".* RENAME (a AS b) EXCEPT (c)"),
            R"js({"star":{"table":{"name":"t"},"rename":[[{"name":"a"},{"name":"b"}]]}} | rest: Except)js");
  // ClickHouse allows the list without parentheses, and then the comma continues it: b is a second
  // excluded name, not the next item of whatever list the star stands in.
  EXPECT_EQ(after(column("t"), ".* EXCEPT a, b", "clickhouse"), R"js({"star":{"table":{"name":"t"},"except":[{"name":"a"},{"name":"b"}]}})js");
  // APPLY is not a field of the star. It wraps the star, so the outermost node is now "apply", and
  // the star with its table sits under "this".
  EXPECT_EQ(after(column("t"), ".* APPLY(sum)", "clickhouse"),
            R"js({"apply":{"this":{"star":{"table":{"name":"t"}}},"expression":{"column":{"name":{"name":"sum"}}}}})js");
  // A transformer list the star can hold is kept on it; one it cannot hold
  // (after APPLY) is refused instead of being dropped.
  EXPECT_EQ(after(column("t"), ".* REPLACE (x AS y) EXCEPT (a)", "clickhouse"),
            R"js({"star":{"table":{"name":"t"},"except":[{"name":"a"}],"replace":[{"this":{"column":{"name":{"name":"x"}}},"alias":{"name":"y"}}]}})js");
  // The outer node is an apply by the time EXCEPT is met, and it has no list to hold the names.
  // The error points at the word EXCEPT, offsets 14 to 20, so the reader sees which transformer
  // was turned down.
  EXPECT_EQ(after(column("t"), ".* APPLY(sum) EXCEPT (a)", "clickhouse"),
            "ERR 1:21 [14,20) Unsupported syntax: EXCEPT column transformer");
}

// ClickHouse lets a sign or mark stand between the dot and the field. No new node kind is needed
// for this: the mark is joined to the text after it and the result is stored as an ordinary field
// name.
TEST(MemberAccess, ClickHouseTupleAndSubcolumnFields) {
  // Minus and number are two tokens that merge into the one name "-1". A writer that prints the
  // field name as it stands gives back the source form.
  EXPECT_EQ(after(column("t"), ".-1", "clickhouse"), R"js({"dot":{"this":{"column":{"name":{"name":"t"}}},"field":{"name":"-1"}}})js");
  // The caret is kept as part of the name in the same way, so code that compares field names must
  // not expect "a" here.
  EXPECT_EQ(after(column("j"), ".^a", "clickhouse"), R"js({"dot":{"this":{"column":{"name":{"name":"j"}}},"field":{"name":"^a"}}})js");
  // The minus form needs a number behind it. With a word there the error points at the minus,
  // offsets 1 to 2, and not at the x: the minus is what could not begin a field name.
  EXPECT_EQ(after(column("t"), ".-x", "clickhouse"), "ERR 1:3 [1,2) Expected field name after dot");
  // The same text that ClickHouse accepts three lines up fails without that dialect, at the same
  // token, which shows that the signed form is gated by dialect.
  EXPECT_EQ(after(column("t"), ".-1"), "ERR 1:3 [1,2) Expected field name after dot");
  // ".:" is one token to the tokenizer (a JSON cast); a dot and a colon
  // apart are the sub-column form.
  auto colon_field = [](std::vector<TokSpec> rest) {
    // The dialect has to be given as an enumerator here, since the parser is made from tokens and
    // no dialect name passes through the text fixture.
    Parser p = make_parser(rest, DialectType::ClickHouse);
    auto r = parse_json_path_access(p, column("j"));
    // Unlike dot_number above, this helper adds no note on leftover tokens, so the two
    // expectations below speak for the tree alone.
    return r.ok() ? without_spans(compact_json(*r)) : error_of(r);
  };
  // A colon with no name after it is still a complete field, named ":". The name is optional,
  // unlike the number after a minus.
  EXPECT_EQ(colon_field({{TokenType::Dot, "."}, {TokenType::Colon, ":"}}),
            R"js({"dot":{"this":{"column":{"name":{"name":"j"}}},"field":{"name":":"}}})js");
  // With an identifier behind the colon the two are joined without a gap into ":name", again as
  // one unquoted field name.
  EXPECT_EQ(colon_field({{TokenType::Dot, "."}, {TokenType::Colon, ":"}, {TokenType::Identifier, "name", 0}}),
            R"js({"dot":{"this":{"column":{"name":{"name":"j"}}},"field":{"name":":name"}}})js");
}

// The mark "(+)" changes a flag on an existing column and makes no node of its own, so a value
// that is not a column has nowhere to keep it. Two readers can meet the mark, the postfix loop and
// parse_operand_suffixes, and they have to agree on this.
TEST(OuterJoinMark, OnlyColumnsTakeIt) {
  // The loop takes the mark and then stops before the double colon: casts are not its work. The
  // table row c(+)::INT for Oracle shows the full parser adding the cast around the marked column.
  // The mark is taken here without naming a dialect, because the value is already a column; from
  // text, "c (+)" would be tried as a call first.
  EXPECT_EQ(after(column("a"), "(+)::INT"),
            R"js({"column":{"name":{"name":"a"},"join_mark":true}} | rest: DColon)js");
  // Kept const and used by both checks below. The helper copies it, so the second check starts
  // from the same unmarked call as the first.
  const Expression call = Expression::make(ExpressionKind::Function, ast::Function{"f", {}, false, {}, false, false, false, {}, {}});
  // The call comes back unchanged and the opening parenthesis is still unread. Looking ahead for
  // the mark must not move the cursor when the mark is refused, or the caller would find the text
  // already half consumed.
  EXPECT_EQ(after(call, "(+)"), R"js({"function":{"name":"f"}} | rest: LParen)js");
  // The second entry point gives the same refusal. It is called through read_with directly because
  // the helper `after` is tied to the postfix loop.
  EXPECT_EQ(read_with("(+)", "", [&](Parser& p) { return parse_operand_suffixes(p, call); }),
            R"js({"function":{"name":"f"}} | rest: LParen)js");
  // The counterpart to the line above: same reader, same text, but a column as the value, so the
  // mark is consumed to its end and nothing is left over.
  EXPECT_EQ(read_with("(+)", "", [&](Parser& p) { return parse_operand_suffixes(p, column("c")); }),
            R"js({"column":{"name":{"name":"c"},"join_mark":true}})js");
}

// Calls the reader of a single arrow operand directly. This reader takes less than a full
// expression, and the table above shows the difference from outside: after an arrow, Redshift
// reports a comma as an unexpected token in a JSON path, while PostgreSQL, which reads a whole
// right operand there, reports it without mentioning a path.
TEST(ArrowOperand, RestrictedOperands) {
  auto operand = [](std::string_view sql) {
    return read_with(sql, "postgres", [](Parser& p) { return parse_arrow_path_operand(p); });
  };
  // A single number token that carries its type inside its text. Building it by hand makes sure
  // the reader sees one token and has to split the text itself, whatever the tokenizer would do
  // with the same characters.
  Parser typed = make_parser({{TokenType::Number, "1::BIGINT"}});
  auto cast = parse_arrow_path_operand(typed);
  // ASSERT, not EXPECT, because the next line dereferences the result, which must not happen after
  // a failure.
  ASSERT_TRUE(cast.ok());
  // The text is cut at the double colon: "1" becomes the literal and BIGINT the type. The node is
  // a try_cast without the double_colon_syntax flag that a cast written with "::" as a token has.
  // The JSON is compared as it comes, without removing spans, so the expected text also says that
  // none is written for these nodes.
  EXPECT_EQ(compact_json(*cast), R"js({"try_cast":{"this":{"literal":{"literal_type":"number","value":"1"}},"to":{"data_type":"big_int"}}})js");
  // No leftover token is reported, so the dot has been consumed although no name follows it, and
  // the operand is the bare column. The postfix loop is stricter and fails on a dot with nothing
  // behind it.
  EXPECT_EQ(operand("b."), R"js({"column":{"name":{"name":"b"}}})js");
  // Empty text leaves no real token to blame, so the error names Eof and has zeros for its line,
  // column and span, instead of falling back to an earlier token as other errors at the end of the
  // input do.
  EXPECT_EQ(operand(""), "ERR 0:0 [0,0) Unexpected token in JSON path: Eof");
}

// parse_slice_tail reads what may follow the first bound inside brackets: a colon and an end, then
// a second colon and a step. It is tested without a start and without the surrounding brackets, so
// each expected tree holds just the parts this reader supplies.
TEST(SliceTail, EndAndStep) {
  auto tail = [](std::string_view sql) {
    // The return type is spelled out because the lambda leaves in three ways: with an error from
    // the macro, with a null node and with the slice. Deduction could not bring these to one type,
    // and read_with needs a result it can ask for ok().
    return read_with(sql, "", [](Parser& p) -> ParseResult<Expression> {
      // The reader may succeed without finding a slice, so `s` is an optional inside a result:
      // failure and absence are kept apart. The std::nullopt argument says that no start was read
      // before the colon, which is why none of the slices below has a "this" key.
      VANTREL_ASSIGN_OR_RETURN(auto s, parse_slice_tail(p, std::nullopt));
      // Turns the absent slice into a null node so that it can be rendered as JSON. In the
      // expected texts, null therefore means that no tail was found, not that a NULL was read.
      if (!s) return Expression::empty(ExpressionKind::Null);
      return std::move(*s);
    });
  };
  // The closing bracket is not consumed. Checking it is left to the caller that opened the
  // bracket, which can then report a mismatch in its own words.
  EXPECT_EQ(tail(":2]"), R"js({"slice":{"expression":{"literal":{"literal_type":"number","value":"2"}}}} | rest: RBracket)js");
  // A minus with a colon right after it stands for the bound -1, written in the tree as a negated
  // literal 1. The second colon then introduces the step 2. The row x[-:] of the table shows the
  // same shorthand in the place of the start.
  EXPECT_EQ(tail(":-:2]"),
            R"js({"slice":{"expression":{"neg":{"this":{"literal":{"literal_type":"number","value":"1"}}}},"step":{"literal":{"literal_type":"number","value":"2"}}}} | rest: RBracket)js");
  // The end bound is read by something narrower than a full expression: b is taken and the plus is
  // left, so the slice is complete before the arithmetic. Letting the bound take all of "b + 1"
  // would change this expected text.
  EXPECT_EQ(tail(":b + 1]"), R"js({"slice":{"expression":{"column":{"name":{"name":"b"}}}}} | rest: Plus)js");
  // With no colon in front there is no tail. The bracket is still the next token, so asking for a
  // tail costs the caller nothing and it can go on as for a plain subscript.
  EXPECT_EQ(tail("]"), R"js({"null":null} | rest: RBracket)js");
}

}  // namespace
}  // namespace varilex
