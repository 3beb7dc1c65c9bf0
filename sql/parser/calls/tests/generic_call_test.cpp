// The generic call: argument forms, aggregate extras inside the
// parentheses, WITHIN GROUP, FILTER, NULL treatment and the node kind; and
// the name dispatch in front of it.
#include "sql/parser/calls/tests/calls_fixture.h"

namespace varilex::testing {
namespace {

// Checks how a complete function call becomes a tree node, reading each row through the ordinary
// expression parser. The name and dialect choose between a node of its own and the generic call,
// whose argument list, inner clauses and suffixes then settle the final kind. Later tables cover
// that choice, names whose meaning depends on the dialect, and ClickHouse's special forms. The
// last test nests calls thousands deep, to show that the input guard stops them by default and
// that the parser copes when the guard is lifted.
const CallCase kGeneric[] = {
    {R"x(f())x", "", R"x({"function":{"name":"f"}})x"},
    {R"x(collect_list())x", "", R"x({"aggregate_function":{"name":"collect_list"}})x"},
    {R"x(my_udf(DISTINCT a))x", "", R"x({"function":{"name":"my_udf","args":[{"column":{"name":{"name":"a"}}}],"distinct":true}})x"},
    {R"x(my_udf(distinct))x", "", R"x({"function":{"name":"my_udf","args":[{"column":{"name":{"name":"distinct"}}}]}})x"},
    {R"x(my_udf(distinct, 1))x", "", R"x({"function":{"name":"my_udf","args":[{"column":{"name":{"name":"distinct"}}},{"literal":{"literal_type":"number","value":"1"}}]}})x"},
    {R"x(my_udf(a) FILTER (WHERE a > 0))x", "", R"x({"aggregate_function":{"name":"my_udf","args":[{"column":{"name":{"name":"a"}}}],"filter":{"gt":{"left":{"column":{"name":{"name":"a"}}},"right":{"literal":{"literal_type":"number","value":"0"}}}}}})x"},
    {R"x(my_udf(a) FILTER (a > 0))x", "", R"x({"aggregate_function":{"name":"my_udf","args":[{"column":{"name":{"name":"a"}}}],"filter":{"gt":{"left":{"column":{"name":{"name":"a"}}},"right":{"literal":{"literal_type":"number","value":"0"}}}}}})x"},
    {R"x(my_udf(a) IGNORE NULLS)x", "", R"x({"aggregate_function":{"name":"my_udf","args":[{"column":{"name":{"name":"a"}}}],"ignore_nulls":true}})x"},
    {R"x(collect_list(x, ',' ORDER BY y LIMIT 3))x", "", R"x({"aggregate_function":{"name":"collect_list","args":[{"column":{"name":{"name":"x"}}},{"literal":{"literal_type":"string","value":","}}],"order_by":[{"this":{"column":{"name":{"name":"y"}}}}],"limit":{"literal":{"literal_type":"number","value":"3"}}}})x"},
    {R"x(collect_set(x IGNORE NULLS))x", "", R"x({"aggregate_function":{"name":"collect_set","args":[{"column":{"name":{"name":"x"}}}],"ignore_nulls":true}})x"},
    {R"x(collect_set(x RESPECT NULLS))x", "", R"x({"aggregate_function":{"name":"collect_set","args":[{"column":{"name":{"name":"x"}}}],"ignore_nulls":false}})x"},
    {R"x(arbitrary(ALL x))x", "", R"x({"aggregate_function":{"name":"arbitrary","args":[{"column":{"name":{"name":"x"}}}]}})x"},
    {R"x(f(x ORDER BY y))x", "", R"x(ERR 1:10 Expected RParen, got Order ('ORDER') near [f(x ORDER BY y)])x"},
    {R"x(percentile_cont(0.5) WITHIN GROUP (ORDER BY x))x", "", R"x({"within_group":{"this":{"aggregate_function":{"name":"percentile_cont","args":[{"literal":{"literal_type":"number","value":"0.5"}}]}},"order_by":[{"this":{"column":{"name":{"name":"x"}}}}]}})x"},
    {R"x(product(x))x", "duckdb", R"x({"aggregate_function":{"name":"product","args":[{"column":{"name":{"name":"x"}}}]}})x"},
    {R"x(product(x))x", "", R"x({"function":{"name":"product","args":[{"column":{"name":{"name":"x"}}}]}})x"},
    {R"x(f(x SETTINGS a = 1, b = 'y'))x", "clickhouse", R"x({"function":{"name":"f","args":[{"column":{"name":{"name":"x"}}}]}})x"},
    {R"x(f(* LIKE 'a%'))x", "clickhouse", R"x({"function":{"name":"f","args":[{"like":{"left":{"star":{}},"right":{"literal":{"literal_type":"string","value":"a%"}}}}]}})x"},
    {R"x(f(* LIKE 'a%', 2))x", "clickhouse", R"x(ERR 1:15 Expected RParen, got Comma (',') near [* LIKE 'a%', 2)])x"},
    {R"x(f(*))x", "", R"x({"function":{"name":"f","args":[{"star":{}}]}})x"},
    {R"x(f(* EXCEPT (a), 1))x", "", R"x({"function":{"name":"f","args":[{"star":{"except":[{"name":"a"}]}},{"literal":{"literal_type":"number","value":"1"}}]}})x"},
    {R"x(arbitrary(*) /* c */)x", "", R"x({"aggregate_function":{"name":"arbitrary","args":[{"star":{}}]}})x"},
    {R"x(f(1) /* c */)x", "", R"x({"function":{"name":"f","args":[{"literal":{"literal_type":"number","value":"1"}}],"trailing_comments":["/* c */"]}})x"},
    {R"x(f(1)x", "", R"x(ERR 1:4 Expected RParen, got end of input ('') near [f(1])x"},
};

// A call becomes an aggregate_function either by its name, as with collect_list, or by a suffix:
// FILTER or IGNORE NULLS turns my_udf into one, while DISTINCT only sets a flag. The word distinct
// is itself a column when a closing parenthesis or a comma follows. ORDER BY inside the
// parentheses is refused for a plain f. RESPECT NULLS is stored as ignore_nulls false, which keeps
// it distinct from a call that says nothing.
TEST(GenericCall, Forms) { run_cases(std::begin(kGeneric), std::end(kGeneric), read_expression); }

// A recognised name gets its own node when its arguments fit, but names differ in what happens
// when they do not. SIN takes exactly one argument and reports an error at the comma of SIN(1, 2).
// With BigQuery, ROUND with three arguments and SAFE_DIVIDE with one fall back to a generic
// function that keeps every argument and the written name. TIME_TO_TIME_STR has no node of its own
// here and is rewritten as a cast to text.
const CallCase kDispatch[] = {
    {R"x(SIN(x))x", "", R"x({"sin":{"this":{"column":{"name":{"name":"x"}}}}})x"},
    {R"x(SIN(1, 2))x", "", R"x(ERR 1:7 Expected RParen, got Comma (',') near [SIN(1, 2)])x"},
    {R"x(ABS(x AS y))x", "clickhouse", R"x({"abs":{"this":{"alias":{"this":{"column":{"name":{"name":"x"}}},"alias":{"name":"y"}}}}})x"},
    {R"x(ABS(x AS y))x", "", R"x(ERR 1:9 Expected RParen, got As ('AS') near [ABS(x AS y)])x"},
    {R"x(ROUND(x))x", "bigquery", R"x({"round":{"this":{"column":{"name":{"name":"x"}}}}})x"},
    {R"x(ROUND(x, 2, 3))x", "bigquery", R"x({"function":{"name":"ROUND","args":[{"column":{"name":{"name":"x"}}},{"literal":{"literal_type":"number","value":"2"}},{"literal":{"literal_type":"number","value":"3"}}]}})x"},
    {R"x(SAFE_DIVIDE(a, b))x", "bigquery", R"x({"safe_divide":{"this":{"column":{"name":{"name":"a"}}},"expression":{"column":{"name":{"name":"b"}}}}})x"},
    {R"x(SAFE_DIVIDE(a))x", "bigquery", R"x({"function":{"name":"SAFE_DIVIDE","args":[{"column":{"name":{"name":"a"}}}]}})x"},
    {R"x(TIMESTAMP('2020-01-01', 'UTC'))x", "bigquery", R"x({"timestamp":{"this":{"literal":{"literal_type":"string","value":"2020-01-01"}},"zone":{"literal":{"literal_type":"string","value":"UTC"}},"with_tz":true}})x"},
    {R"x(TIME_TO_TIME_STR(t))x", "", R"x({"cast":{"this":{"column":{"name":{"name":"t"}}},"to":{"data_type":"text"}}})x"},
    {R"x(bitAnd(a, b))x", "clickhouse", R"x({"function":{"name":"bitAnd","args":[{"column":{"name":{"name":"a"}}},{"column":{"name":{"name":"b"}}}]}})x"},
};

// Calls one dialect means otherwise than another under the same name.
const CallCase kDialectMeanings[] = {
    // DuckDB's REGEXP_MATCHES is a test of any part; PostgreSQL's gives the
    // captured texts of each match.
    {R"x(regexp_matches(s, 'a'))x", "duckdb", R"x({"regexp_like":{"this":{"column":{"name":{"name":"s"}}},"pattern":{"literal":{"literal_type":"string","value":"a"}}}})x"},
    {R"x(regexp_matches(s, 'a', 'i'))x", "duckdb", R"x({"regexp_like":{"this":{"column":{"name":{"name":"s"}}},"pattern":{"literal":{"literal_type":"string","value":"a"}},"flags":{"literal":{"literal_type":"string","value":"i"}}}})x"},
    {R"x(regexp_matches(s, 'a'))x", "postgres", R"x({"function":{"name":"regexp_matches","args":[{"column":{"name":{"name":"s"}}},{"literal":{"literal_type":"string","value":"a"}}]}})x"},
    {R"x(regexp_full_match(s, 'a', 'i'))x", "duckdb", R"x({"regexp_full_match":{"this":{"column":{"name":{"name":"s"}}},"expression":{"literal":{"literal_type":"string","value":"a"}},"options":[{"literal":{"literal_type":"string","value":"i"}}]}})x"},
    {R"x(regexp_full_match(s))x", "duckdb", R"x({"function":{"name":"regexp_full_match","args":[{"column":{"name":{"name":"s"}}}]}})x"},
    // ClickHouse's length counts the bytes of a text, the elements of an
    // array; CHAR_LENGTH counts characters.
    {R"x(length(s))x", "clickhouse", R"x({"byte_length":{"this":{"column":{"name":{"name":"s"}}}}})x"},
    {R"x(char_length(s))x", "clickhouse", R"x({"length":{"this":{"column":{"name":{"name":"s"}}}}})x"},
    {R"x(length(s))x", "duckdb", R"x({"length":{"this":{"column":{"name":{"name":"s"}}}}})x"},
};

// The same spelling must produce different nodes, because later stages see the node and not the
// source dialect's habits. With DuckDB, regexp_matches becomes regexp_like, and a third argument
// goes to flags; with PostgreSQL it stays a generic call. When too few arguments are given, as in
// regexp_full_match(s), the special meaning is dropped and the call is kept as written.
// ClickHouse's length maps to byte_length, so its char_length is the one that yields the plain
// length node.
TEST(GenericCall, DialectMeanings) {
  run_cases(std::begin(kDialectMeanings), std::end(kDialectMeanings), read_expression);
}

// Overlay gets its own node only for the full keyword form, PLACING then FROM with an optional
// FOR. Mixed forms such as "s, r FROM 2 FOR 1" become a generic call with the operands in written
// order, and overlayUTF8 stays generic even with all the keywords. In a parametric call the first
// parentheses supply params and the second the arguments: quantile(0.5)(x) has 0.5 in params and x
// in expressions, and f(1)() has no expressions at all.
const CallCase kClickHouseForms[] = {
    {R"x(overlay('abc' PLACING 'x' FROM 2))x", "clickhouse", R"x({"overlay":{"this":{"literal":{"literal_type":"string","value":"abc"}},"replacement":{"literal":{"literal_type":"string","value":"x"}},"from":{"literal":{"literal_type":"number","value":"2"}}}})x"},
    {R"x(overlay('abc' PLACING 'x' FROM 2 FOR 1))x", "clickhouse", R"x({"overlay":{"this":{"literal":{"literal_type":"string","value":"abc"}},"replacement":{"literal":{"literal_type":"string","value":"x"}},"from":{"literal":{"literal_type":"number","value":"2"}},"length":{"literal":{"literal_type":"number","value":"1"}}}})x"},
    {R"x(overlayUTF8('abc' PLACING 'x' FROM 2 FOR 1))x", "clickhouse", R"x({"function":{"name":"overlayUTF8","args":[{"literal":{"literal_type":"string","value":"abc"}},{"literal":{"literal_type":"string","value":"x"}},{"literal":{"literal_type":"number","value":"2"}},{"literal":{"literal_type":"number","value":"1"}}]}})x"},
    {R"x(overlay(s, r, 2, 1))x", "clickhouse", R"x({"function":{"name":"overlay","args":[{"column":{"name":{"name":"s"}}},{"column":{"name":{"name":"r"}}},{"literal":{"literal_type":"number","value":"2"}},{"literal":{"literal_type":"number","value":"1"}}]}})x"},
    {R"x(overlay(s, r FROM 2 FOR 1))x", "clickhouse", R"x({"function":{"name":"overlay","args":[{"column":{"name":{"name":"s"}}},{"column":{"name":{"name":"r"}}},{"literal":{"literal_type":"number","value":"2"}},{"literal":{"literal_type":"number","value":"1"}}]}})x"},
    {R"x(overlay(s PLACING r, 2))x", "clickhouse", R"x({"function":{"name":"overlay","args":[{"column":{"name":{"name":"s"}}},{"column":{"name":{"name":"r"}}},{"literal":{"literal_type":"number","value":"2"}}]}})x"},
    {R"x(overlay())x", "clickhouse", R"x({"function":{"name":"overlay"}})x"},
    {R"x(quantile(0.5)(x))x", "clickhouse", R"x({"combined_parameterized_agg":{"this":{"identifier":{"name":"quantile"}},"expressions":[{"column":{"name":{"name":"x"}}}],"params":[{"literal":{"literal_type":"number","value":"0.5"}}]}})x"},
    {R"x(quantiles(0.5, 0.9)(DISTINCT x))x", "clickhouse", R"x(ERR 1:29 Unsupported syntax: DISTINCT in a parametric call)x"},
    {R"x(f(DISTINCT 1)(x))x", "clickhouse", R"x(ERR 1:15 Unsupported syntax: DISTINCT in a parametric call)x"},
    {R"x(f(1)())x", "clickhouse", R"x({"combined_parameterized_agg":{"this":{"identifier":{"name":"f"}},"params":[{"literal":{"literal_type":"number","value":"1"}}]}})x"},
    // accurateCastOrNull(x, 'T'): the cast that gives NULL on failure, its
    // type read from the string; a type Nullable cannot hold, a string that
    // is no type, or another dialect leaves the call.
    {R"x(accurateCastOrNull(x, 'Date') /* c */)x", "clickhouse", R"x({"try_cast":{"this":{"column":{"name":{"name":"x"}}},"to":{"data_type":"date"},"trailing_comments":["/* c */"]}})x"},
    {R"x(accurateCastOrNull(x, 'Nullable(Int32)'))x", "clickhouse", R"x({"try_cast":{"this":{"column":{"name":{"name":"x"}}},"to":{"data_type":"nullable","inner":{"data_type":"int"}}}})x"},
    {R"x(accurateCastOrNull(x, 'Map(String, Int32)'))x", "clickhouse", R"x({"function":{"name":"accurateCastOrNull","args":[{"column":{"name":{"name":"x"}}},{"literal":{"literal_type":"string","value":"Map(String, Int32)"}}]}})x"},
    {R"x(accurateCastOrNull(x, 'a b'))x", "clickhouse", R"x({"function":{"name":"accurateCastOrNull","args":[{"column":{"name":{"name":"x"}}},{"literal":{"literal_type":"string","value":"a b"}}]}})x"},
    {R"x(accurateCastOrNull(x, 'Date'))x", "", R"x({"function":{"name":"accurateCastOrNull","args":[{"column":{"name":{"name":"x"}}},{"literal":{"literal_type":"string","value":"Date"}}]}})x"},
    {R"x(f(x) FILTER (WHERE y)(z))x", "clickhouse", R"x({"aggregate_function":{"name":"f","args":[{"column":{"name":{"name":"x"}}}],"filter":{"column":{"name":{"name":"y"}}}}} REST ()x"},
};

// DISTINCT is refused in either list of a parametric call, but at different points. In the second
// list the error is at DISTINCT itself. In the first it can be raised only once another
// parenthesis opens, since f(DISTINCT 1) alone is an ordinary call; hence column 15 for f(DISTINCT
// 1)(x), just past the second opening parenthesis. A call that already carries FILTER takes no
// second list, so that parenthesis stays unread.
TEST(GenericCall, ClickHouseForms) { run_cases(std::begin(kClickHouseForms), std::end(kClickHouseForms), read_expression); }

// ClickHouse's bitAnd row also pins that a generic call keeps the letter case of its name.
TEST(GenericCall, Dispatch) { run_cases(std::begin(kDispatch), std::end(kDispatch), read_expression); }

// Deeply nested calls and windows end in a value or the depth error, never
// in a crash.
TEST(GenericCall, DeepNestingIsBounded) {
  struct Shape {
    std::string_view open, close;
  };
  // Each shape recurses by a different route: plain arguments, a window's PARTITION BY, and the
  // value of a named argument. The last two open two nested parentheses per repetition, so their
  // close strings hold two as well.
  for (Shape shape : {Shape{"f(", ")"}, Shape{"sum(x) OVER (PARTITION BY f(", "))"}, Shape{"g(a => h(", "))"}}) {
    std::string sql = "SELECT ";
    // At 5000 repetitions the plain shape nests 5000 calls, and the named-argument shape 10000.
    for (int i = 0; i < 5000; ++i) sql += shape.open;
    sql += "1";
    // One close string serves every level, so simple repetition balances the openings without
    // reversing anything.
    for (int i = 0; i < 5000; ++i) sql += shape.close;
    // The input check stops such nesting early by default.
    std::string out = parse_outcome(sql);
    // The output must mention a guard code, so an unrelated syntax error would not satisfy this
    // check. The message is cut to 200 characters because the statement and its result can be
    // huge.
    EXPECT_NE(out.find("E_GUARD_"), std::string::npos) << shape.open << " " << out.substr(0, 200);
    // Without limits the parser itself must get through on grown stacks.
    out = parse_outcome(sql, "", ComplexityGuardOptions::unlimited());
    // With the limits off, success means the absence of any error text, so a depth error from the
    // parser fails here too.
    EXPECT_EQ(out.find("ERR"), std::string::npos) << shape.open << " " << out.substr(0, 200);
  }
  // The counterpart to the guard check: 50 nested calls must still parse under the default limits,
  // so tightening those limits too far would fail here.
  std::string sql;
  for (int i = 0; i < 50; ++i) sql += "f(";
  sql += "1";
  for (int i = 0; i < 50; ++i) sql += ")";
  EXPECT_EQ(parse_outcome("SELECT " + sql).find("ERR"), std::string::npos);
}

}  // namespace
}  // namespace varilex::testing
