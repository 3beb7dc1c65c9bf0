// The JSON family read directly: scalar and query functions with their
// option clauses, JSON_TABLE, the constructors and the aggregates.
#include "sql/parser/calls/special/tests/special_fixture.h"

namespace varilex::testing {
namespace {

// Checks the JSON call readers by table. Each row holds a call, a dialect field and the expected
// outcome: the syntax tree written as JSON, or ERR with line, column and message. The three tests
// hand their table's bounds and read_special_call to run_cases, so a new case needs only a new
// row. Expected trees are spelled out in full, which means that renaming a node field or rewording
// an error shows up here. The tables cover scalar and query functions, then JSON_TABLE, then
// constructors and aggregates.
const CallCase kScalarAndQuery[] = {
    {R"x(json_keys(x))x", "", R"x({"json_keys":{"this":{"column":{"name":{"name":"x"}}}}})x"},
    {R"x(json_keys(x, '$.a'))x", "", R"x({"function":{"name":"json_keys","args":[{"column":{"name":{"name":"x"}}},{"literal":{"literal_type":"string","value":"$.a"}}]}})x"},
    {R"x(TO_JSON(x AS y))x", "clickhouse", R"x({"to_json":{"this":{"alias":{"this":{"column":{"name":{"name":"x"}}},"alias":{"name":"y"}}}}})x"},
    {R"x(TO_JSON(x AS y))x", "", R"x(ERR 1:13 Expected RParen, got As ('AS') near [TO_JSON(x AS y)])x"},
    {R"x(JSON_VALUE(doc))x", "", R"x({"json_value":{"this":{"column":{"name":{"name":"doc"}}},"path":{"literal":{"literal_type":"string","value":"$"}}}})x"},
    {R"x(JSON_QUERY(doc, '$.a' WITH CONDITIONAL ARRAY WRAPPER OMIT QUOTES ON SCALAR STRING NULL ON ERROR RETURNING VARCHAR))x", "", R"x({"json_query":{"this":{"column":{"name":{"name":"doc"}}},"path":{"literal":{"literal_type":"string","value":"$.a"}},"returning":{"data_type":"var_char"},"wrapper_option":"WITH CONDITIONAL ARRAY WRAPPER","quotes_option":"OMIT QUOTES","on_scalar_string":true,"on_error":"NULL ON ERROR"}})x"},
    {R"x(json_query(doc, '$.a' error on error with wrapper keep quotes))x", "", R"x({"json_query":{"this":{"column":{"name":{"name":"doc"}}},"path":{"literal":{"literal_type":"string","value":"$.a"}},"wrapper_option":"WITH WRAPPER","quotes_option":"KEEP QUOTES","on_error":"ERROR ON ERROR"}})x"},
    {R"x(JSON_QUERY(doc, '$.a' NULL ON ERROR ERROR ON ERROR))x", "", R"x(ERR 1:52 Unsupported syntax: repeated ON ERROR clause in JSON_QUERY)x"},
    {R"x(JSON_VALUE(doc, '$.a' RETURNING INT RETURNING TEXT))x", "", R"x(ERR 1:46 Unsupported syntax: repeated RETURNING clause in JSON_VALUE)x"},
    {R"x(JSON_VALUE(doc, '$.a' DEFAULT 0 ON EMPTY))x", "", R"x(ERR 1:30 Expected RParen, got Default ('DEFAULT') near [doc, '$.a' DEFAULT 0 ON EMPTY])x"},
    {R"x(JSON_EXTRACT(doc, '$.a', '$.b'))x", "", R"x({"function":{"name":"JSON_EXTRACT","args":[{"column":{"name":{"name":"doc"}}},{"literal":{"literal_type":"string","value":"$.a"}},{"literal":{"literal_type":"string","value":"$.b"}}]}})x"},
    {R"x(JSON_EXTRACT(doc, '$.a', RETURNING))x", "", R"x({"function":{"name":"JSON_EXTRACT","args":[{"column":{"name":{"name":"doc"}}},{"literal":{"literal_type":"string","value":"$.a"}},{"column":{"name":{"name":"RETURNING"}}}]}})x"},
    {R"x(JSON_EXTRACT(doc, '$.a', '$.b') EMITS (a INT))x", "", R"x({"function":{"name":"JSON_EXTRACT","args":[{"column":{"name":{"name":"doc"}}},{"literal":{"literal_type":"string","value":"$.a"}},{"literal":{"literal_type":"string","value":"$.b"}}]}} REST EMITS)x"},
    {R"x(JSON_EXTRACT(doc, '$.a', '$.b') EMITS x)x", "exasol", R"x(ERR 1:40 Unsupported syntax: EMITS without a column list)x"},
    {R"x(JSON_EXTRACT_SCALAR(doc, '$.a'))x", "", R"x({"json_extract_scalar":{"this":{"column":{"name":{"name":"doc"}}},"path":{"literal":{"literal_type":"string","value":"$.a"}}}})x"},
    {R"x(JSON_VALUE(doc, '$.a')x", "", R"x(ERR 1:22 Expected RParen, got end of input ('') near [doc, '$.a'])x"},
};

// The rows fix several choices of the readers. JSON_VALUE(doc) gets the path "$" filled in.
// JSON_QUERY takes its clauses in more than one order: ERROR ON ERROR may stand before WITH
// WRAPPER, although another row has the ON ERROR clause after the quotes option. JSON_EXTRACT with
// more than one path becomes a plain function under its written name, and there RETURNING in an
// argument position is read as an ordinary column.
TEST(JsonFamily, ScalarAndQuery) {
  // Error columns point just past the current token: in TO_JSON(x AS y) the AS fills columns 11
  // and 12, and the row expects 1:13. This also shows when a repeated clause is noticed. The
  // second RETURNING is reported at that word, which ends at column 45, giving 1:46, before its
  // type is read. The second ON ERROR clause is read whole first, so its error stands at the
  // closing parenthesis in column 51, giving 1:52.
  run_cases(std::begin(kScalarAndQuery), std::end(kScalarAndQuery), read_special_call);
}

// JSON_TABLE() is accepted and holds a Null node as its document. The path must be a literal: the
// bare p is refused where ")" is expected. NULL and ERROR may each open either handling clause, so
// the word after ON decides the field: a lone ERROR ON EMPTY fills empty_handling and leaves
// error_handling out. The rows with both clauses put ON ERROR first. EMPTY cannot open a clause
// and is refused. A column's type is kept as text, "INT", not as a type node.
const CallCase kJsonTable[] = {
    {R"x(JSON_TABLE())x", "", R"x({"j_s_o_n_table":{"this":{"null":null}}})x"},
    {R"x(JSON_TABLE(doc, '$'))x", "", R"x({"j_s_o_n_table":{"this":{"column":{"name":{"name":"doc"}}},"path":{"literal":{"literal_type":"string","value":"$"}}}})x"},
    {R"x(JSON_TABLE(doc FORMAT JSON, '$' ERROR ON ERROR NULL ON EMPTY))x", "", R"x({"j_s_o_n_table":{"this":{"j_s_o_n_format":{"this":{"column":{"name":{"name":"doc"}}}}},"path":{"literal":{"literal_type":"string","value":"$"}},"error_handling":{"var":{"this":"ERROR ON ERROR"}},"empty_handling":{"var":{"this":"NULL ON EMPTY"}}}})x"},
    {R"x(JSON_TABLE(doc, '$' ERROR ON EMPTY))x", "", R"x({"j_s_o_n_table":{"this":{"column":{"name":{"name":"doc"}}},"path":{"literal":{"literal_type":"string","value":"$"}},"empty_handling":{"var":{"this":"ERROR ON EMPTY"}}}})x"},
    {R"x(JSON_TABLE(doc, '$' NULL ON ERROR ERROR ON EMPTY))x", "", R"x({"j_s_o_n_table":{"this":{"column":{"name":{"name":"doc"}}},"path":{"literal":{"literal_type":"string","value":"$"}},"error_handling":{"var":{"this":"NULL ON ERROR"}},"empty_handling":{"var":{"this":"ERROR ON EMPTY"}}}})x"},
    {R"x(JSON_TABLE(doc, '$' COLUMNS (a INT PATH '$.a')))x", "mysql", R"x({"j_s_o_n_table":{"this":{"column":{"name":{"name":"doc"}}},"schema":{"j_s_o_n_schema":{"expressions":[{"j_s_o_n_column_def":{"this":{"identifier":{"name":"a"}},"kind":"INT","path":{"literal":{"literal_type":"string","value":"$.a"}}}}]}},"path":{"literal":{"literal_type":"string","value":"$"}}}})x"},
    {R"x(JSON_TABLE(doc, p))x", "", R"x(ERR 1:18 Expected RParen, got Var ('p') near [(doc, p)])x"},
    {R"x(JSON_TABLE(doc, '$' EMPTY ON ERROR))x", "", R"x(ERR 1:26 Expected RParen, got Var ('EMPTY') near [doc, '$' EMPTY ON ERROR)])x"},
};

// FORMAT JSON after the document wraps only that operand in its own node, leaving the path and the
// handling clauses on the table node. The row with COLUMNS is the one that yields a schema, and
// its column path '$.a' is stored apart from the table path '$'.
TEST(JsonFamily, JsonTable) { run_cases(std::begin(kJsonTable), std::end(kJsonTable), read_special_call); }

// JSON_OBJECT takes ":", VALUE or a comma between key and value, but IS only after KEY: 'a' IS 1
// fails while KEY 'c' IS 3 is read. FORMAT JSON is accepted on a value after VALUE and refused on
// one after a comma. A bare NULL or ABSENT means the same as with ON NULL. Clause order matters:
// ABSENT ON NULL after WITH UNIQUE KEYS is an error, as is NULL ON NULL after STRICT in
// JSON_ARRAY. JSON_ARRAY(1, ) is read with a Null node as its second element.
const CallCase kConstructors[] = {
    {R"x(JSON_OBJECT())x", "", R"x({"json_object":{}})x"},
    {R"x(JSON_OBJECT(*))x", "", R"x({"json_object":{"star":true}})x"},
    {R"x(JSON_OBJECT('a' : 1, KEY 'b' VALUE 2, KEY 'c' IS 3))x", "", R"x({"json_object":{"pairs":[[{"literal":{"literal_type":"string","value":"a"}},{"literal":{"literal_type":"number","value":"1"}}],[{"literal":{"literal_type":"string","value":"b"}},{"literal":{"literal_type":"number","value":"2"}}],[{"literal":{"literal_type":"string","value":"c"}},{"literal":{"literal_type":"number","value":"3"}}]]}})x"},
    {R"x(JSON_OBJECT('a' IS 1))x", "", R"x(ERR 1:19 Expected value expression in JSON_OBJECT)x"},
    {R"x(JSON_OBJECT('a', 1, 'b', 2))x", "", R"x({"json_object":{"pairs":[[{"literal":{"literal_type":"string","value":"a"}},{"literal":{"literal_type":"number","value":"1"}}],[{"literal":{"literal_type":"string","value":"b"}},{"literal":{"literal_type":"number","value":"2"}}]]}})x"},
    {R"x(JSON_OBJECT('a' VALUE x FORMAT JSON))x", "", R"x({"json_object":{"pairs":[[{"literal":{"literal_type":"string","value":"a"}},{"j_s_o_n_format":{"this":{"column":{"name":{"name":"x"}}}}}]]}})x"},
    {R"x(JSON_OBJECT('a', x FORMAT JSON))x", "", R"x(ERR 1:26 Expected RParen, got Format ('FORMAT') near ['a', x FORMAT JSON)])x"},
    {R"x(JSON_OBJECT('a'))x", "", R"x(ERR 1:17 Expected value expression in JSON_OBJECT)x"},
    {R"x(JSON_OBJECT('a' VALUE))x", "", R"x(ERR 1:23 Expected value expression in JSON_OBJECT)x"},
    {R"x(JSON_OBJECT(k VALUE v NULL))x", "", R"x({"json_object":{"pairs":[[{"column":{"name":{"name":"k"}}},{"column":{"name":{"name":"v"}}}]],"null_handling":"NullOnNull"}})x"},
    {R"x(JSON_OBJECT(k VALUE v NULL ON NULL))x", "", R"x({"json_object":{"pairs":[[{"column":{"name":{"name":"k"}}},{"column":{"name":{"name":"v"}}}]],"null_handling":"NullOnNull"}})x"},
    {R"x(JSON_OBJECT(k VALUE v ABSENT))x", "", R"x({"json_object":{"pairs":[[{"column":{"name":{"name":"k"}}},{"column":{"name":{"name":"v"}}}]],"null_handling":"AbsentOnNull"}})x"},
    {R"x(JSON_OBJECT(k VALUE v WITH UNIQUE KEYS))x", "", R"x({"json_object":{"pairs":[[{"column":{"name":{"name":"k"}}},{"column":{"name":{"name":"v"}}}]],"with_unique_keys":true}})x"},
    {R"x(JSON_OBJECT(k VALUE v WITHOUT UNIQUE KEYS))x", "", R"x(ERR 1:30 Expected RParen, got Var ('WITHOUT') near [k VALUE v WITHOUT UNIQUE KEYS)])x"},
    {R"x(JSON_OBJECT(k VALUE v WITH UNIQUE KEYS ABSENT ON NULL))x", "", R"x(ERR 1:46 Expected RParen, got Var ('ABSENT') near [WITH UNIQUE KEYS ABSENT ON NULL)])x"},
    {R"x(JSON_OBJECT(k, v ENCODING UTF8))x", "", R"x(ERR 1:26 Expected RParen, got Var ('ENCODING') near [k, v ENCODING UTF8)])x"},
    {R"x(JSON_OBJECT(k : v RETURNING VARCHAR(100) FORMAT JSON ENCODING UTF8))x", "", R"x({"json_object":{"pairs":[[{"column":{"name":{"name":"k"}}},{"column":{"name":{"name":"v"}}}]],"returning_type":{"data_type":"var_char","length":100},"format_json":true,"encoding":"UTF8"}})x"},
    {R"x(JSON_ARRAY())x", "", R"x({"j_s_o_n_array":{}})x"},
    {R"x(JSON_ARRAY(1, 2 FORMAT JSON ABSENT ON NULL RETURNING VARCHAR STRICT))x", "", R"x({"j_s_o_n_array":{"expressions":[{"literal":{"literal_type":"number","value":"1"}},{"j_s_o_n_format":{"this":{"literal":{"literal_type":"number","value":"2"}}}}],"null_handling":{"var":{"this":"ABSENT ON NULL"}},"return_type":{"data_type":{"data_type":"var_char"}},"strict":{"boolean":{"value":true}}}})x"},
    {R"x(JSON_ARRAY(1, ))x", "", R"x({"j_s_o_n_array":{"expressions":[{"literal":{"literal_type":"number","value":"1"}},{"null":null}]}})x"},
    {R"x(JSON_ARRAY(1 STRICT NULL ON NULL))x", "", R"x(ERR 1:25 Expected RParen, got Null ('NULL') near [(1 STRICT NULL ON NULL)])x"},
    {R"x(JSON_ARRAYAGG(x ORDER BY y DESC, z NULL ON NULL))x", "", R"x({"j_s_o_n_array_agg":{"this":{"column":{"name":{"name":"x"}}},"order":{"order_by":{"expressions":[{"this":{"column":{"name":{"name":"y"}}},"desc":true},{"this":{"column":{"name":{"name":"z"}}}}]}},"null_handling":{"var":{"this":"NULL ON NULL"}}}})x"},
    {R"x(JSON_ARRAYAGG(x ORDER y))x", "", R"x({"j_s_o_n_array_agg":{"this":{"column":{"name":{"name":"x"}}},"order":{"order_by":{"expressions":[{"this":{"column":{"name":{"name":"y"}}}}]}}}})x"},
    {R"x(JSON_OBJECTAGG(KEY k VALUE v))x", "", R"x({"j_s_o_n_object_agg":{"expressions":[{"j_s_o_n_key_value":{"this":{"column":{"name":{"name":"k"}}},"expression":{"column":{"name":{"name":"v"}}}}}]}})x"},
    {R"x(JSON_OBJECTAGG(k, v))x", "", R"x({"j_s_o_n_object_agg":{"expressions":[{"j_s_o_n_key_value":{"this":{"column":{"name":{"name":"k"}}},"expression":{"column":{"name":{"name":"v"}}}}}]}})x"},
    {R"x(JSON_OBJECTAGG(k, v WITHOUT UNIQUE KEYS RETURNING JSON))x", "", R"x({"j_s_o_n_object_agg":{"expressions":[{"j_s_o_n_key_value":{"this":{"column":{"name":{"name":"k"}}},"expression":{"column":{"name":{"name":"v"}}}}}],"unique_keys":{"boolean":{}},"return_type":{"data_type":{"data_type":"json"}}}})x"},
    {R"x(JSON_OBJECTAGG(k::TEXT VALUE v))x", "postgres", R"x({"j_s_o_n_object_agg":{"expressions":[{"j_s_o_n_key_value":{"this":{"cast":{"this":{"column":{"name":{"name":"k"}}},"to":{"data_type":"text"},"double_colon_syntax":true}},"expression":{"column":{"name":{"name":"v"}}}}}]}})x"},
    // A key computed with operators is read whole, up to its separator.
    {R"x(JSON_OBJECTAGG(a + b : c))x", "tsql", R"x({"j_s_o_n_object_agg":{"expressions":[{"j_s_o_n_key_value":{"this":{"add":{"left":{"column":{"name":{"name":"a"}}},"right":{"column":{"name":{"name":"b"}}}}},"expression":{"column":{"name":{"name":"c"}}}}}]}})x"},
    {R"x(JSON_OBJECTAGG(a + b, c))x", "mysql", R"x({"j_s_o_n_object_agg":{"expressions":[{"j_s_o_n_key_value":{"this":{"add":{"left":{"column":{"name":{"name":"a"}}},"right":{"column":{"name":{"name":"b"}}}}},"expression":{"column":{"name":{"name":"c"}}}}}]}})x"},
    {R"x(JSON_OBJECTAGG(KEY a * 2 VALUE c))x", "", R"x({"j_s_o_n_object_agg":{"expressions":[{"j_s_o_n_key_value":{"this":{"mul":{"left":{"column":{"name":{"name":"a"}}},"right":{"literal":{"literal_type":"number","value":"2"}}}},"expression":{"column":{"name":{"name":"c"}}}}}]}})x"},
    {R"x(JSON_OBJECTAGG(k : v))x", "tsql", R"x({"j_s_o_n_object_agg":{"expressions":[{"j_s_o_n_key_value":{"this":{"column":{"name":{"name":"k"}}},"expression":{"column":{"name":{"name":"v"}}}}}]}})x"},
    {R"x(JSON_OBJECTAGG(t.k : v WITH UNIQUE))x", "", R"x({"j_s_o_n_object_agg":{"expressions":[{"j_s_o_n_key_value":{"this":{"dot":{"this":{"column":{"name":{"name":"t"}}},"field":{"name":"k"}}},"expression":{"column":{"name":{"name":"v"}}}}}],"unique_keys":{"boolean":{"value":true}}}})x"},
};

// The aggregates differ from the constructors in ways that are easy to unify by mistake. WITHOUT
// UNIQUE KEYS is an error in JSON_OBJECT, while JSON_OBJECTAGG accepts it and stores a boolean
// node whose value is not printed; WITH UNIQUE prints true, even without KEYS. JSON_OBJECT keeps
// its pairs as two-element lists, JSON_OBJECTAGG as a key-value node. In JSON_ARRAYAGG the BY
// after ORDER may be left out and gives the same kind of order node.
TEST(JsonFamily, ConstructorsAndAggregates) {
  // Separators must not be confused with operators inside a key. In k::TEXT VALUE v the double
  // colon is a cast that belongs to the key, while the single colon in t.k : v ends it. The type
  // after RETURNING is also stored in two shapes: directly in JSON_OBJECT's returning_type, with
  // the length 100 beside it, but inside a type node in the return_type of JSON_ARRAY and
  // JSON_OBJECTAGG.
  run_cases(std::begin(kConstructors), std::end(kConstructors), read_special_call);
}

}  // namespace
}  // namespace varilex::testing
