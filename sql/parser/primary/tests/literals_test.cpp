// Literals, parameters, typed date and time literals and keyword tokens used
// as names, read as whole expressions.
#include <gtest/gtest.h>

#include "sql/parser/primary/tests/primary_fixture.h"

namespace varilex::testing {
namespace {
// Tables of SQL snippets are parsed as single expressions and checked against an exact text
// result. A row holds the input, the dialect and the expected output: a JSON tree, an error line
// starting with ERR, or a tree followed by REST and an unread token. Spans in the trees are
// half-open offsets from 0, while line and column give the position just past the end, so k in
// t3.k has start 3, end 4 and column 5. The x in the raw string delimiters lets inputs hold quotes
// and parentheses, but an input containing )x" would end its string early.
const Case kStringLiterals[] = {
    {R"x('x')x", "", R"x({"literal":{"literal_type":"string","value":"x"}})x"},
    {R"x('a' 'b' 'c')x", "", R"x({"function":{"name":"CONCAT","args":[{"literal":{"literal_type":"string","value":"a"}},{"literal":{"literal_type":"string","value":"b"}},{"literal":{"literal_type":"string","value":"c"}}]}})x"},
    {R"x('a' /* c */ 'b')x", "", R"x({"function":{"name":"CONCAT","args":[{"annotated":{"this":{"literal":{"literal_type":"string","value":"a"}},"trailing_comments":["/* c */"]}},{"literal":{"literal_type":"string","value":"b"}}]}})x"},
    {R"x(N'x')x", "", R"x({"literal":{"literal_type":"national_string","value":"x"}})x"},
    {R"x(x'1F')x", "", R"x({"literal":{"literal_type":"hex_string","value":"1F"}})x"},
    {R"x($$body$$)x", "postgres", R"x({"literal":{"literal_type":"dollar_string","value":"body"}})x"},
    {R"x("""t""")x", "bigquery", R"x({"literal":{"literal_type":"triple_quoted_string","value":["t","\""]}})x"},
    {R"x('''t''')x", "bigquery", R"x({"literal":{"literal_type":"triple_quoted_string","value":["t","'"]}})x"},
    {R"x(U&'d\0061t' UESCAPE '\')x", "postgres", R"x({"unicode_string":{"this":{"literal":{"literal_type":"string","value":"d\\0061t"}},"escape":{"literal":{"literal_type":"string","value":"\\"}}}})x"},
    {R"x(U&'x')x", "postgres", R"x({"unicode_string":{"this":{"literal":{"literal_type":"string","value":"x"}}}})x"},
};

// Adjacent strings give one flat CONCAT with an argument per piece, not nested pairs, and a
// comment between two pieces stays with the piece before it. Prefixes such as N and x move into
// literal_type, so the value keeps only the text between the quotes. Triple-quoted values are a
// pair of text and quote character, which keeps the two spellings apart. Unicode escapes are not
// decoded: \0061 survives as written, and escape appears in the tree only when UESCAPE was given.
TEST(Primary, StringLiterals) { run_expression_cases(std::begin(kStringLiterals), std::end(kStringLiterals)); }

// Number values are kept as source text rather than converted, so 1.5e3 keeps its exponent and
// 1_000_000 its underscores. A Databricks suffix is cut from the value and survives only as the
// target type of the cast: 7D becomes 7 cast to double. BD has to be taken as one two-letter
// suffix, since 10BD must leave 10 cast to decimal and not a double.
const Case kNumberLiterals[] = {
    {R"x(42)x", "", R"x({"literal":{"literal_type":"number","value":"42"}})x"},
    {R"x(1.5e3)x", "", R"x({"literal":{"literal_type":"number","value":"1.5e3"}})x"},
    {R"x(1_000_000)x", "clickhouse", R"x({"literal":{"literal_type":"number","value":"1_000_000"}})x"},
    {R"x(1_000_000)x", "", R"x({"literal":{"literal_type":"number","value":"1_000_000"}})x"},
    // Type suffixes become casts.
    {R"x(7D)x", "databricks", R"x({"cast":{"this":{"literal":{"literal_type":"number","value":"7"}},"to":{"data_type":"double"}}})x"},
    {R"x(10BD)x", "databricks", R"x({"cast":{"this":{"literal":{"literal_type":"number","value":"10"}},"to":{"data_type":"decimal"}}})x"},
    {R"x(5L)x", "databricks", R"x({"cast":{"this":{"literal":{"literal_type":"number","value":"5"}},"to":{"data_type":"big_int"}}})x"},
    {R"x(2S)x", "databricks", R"x({"cast":{"this":{"literal":{"literal_type":"number","value":"2"}},"to":{"data_type":"small_int"}}})x"},
    {R"x(3Y)x", "databricks", R"x({"cast":{"this":{"literal":{"literal_type":"number","value":"3"}},"to":{"data_type":"tiny_int"}}})x"},
    {R"x(1.5F)x", "databricks", R"x({"cast":{"this":{"literal":{"literal_type":"number","value":"1.5"}},"to":{"data_type":"float"}}})x"},
};

// The array bounds are taken from the table itself, here and in the other tests, so a new row is
// run without a count to update.
TEST(Primary, NumberLiterals) { run_expression_cases(std::begin(kNumberLiterals), std::end(kNumberLiterals)); }

// A false value is left out of the tree, so false prints an empty boolean object while TRUE prints
// value as true. The same habit explains why flags such as quoted or join_mark show up in other
// tables only when they are set. Null prints a bare null instead of an object.
const Case kBooleans[] = {
    {R"x(TRUE)x", "", R"x({"boolean":{"value":true}})x"},
    {R"x(false)x", "", R"x({"boolean":{}})x"},
    {R"x(null)x", "", R"x({"null":null})x"},
};

TEST(Primary, Booleans) { run_expression_cases(std::begin(kBooleans), std::end(kBooleans)); }

// The style field records which marker was used, and digits fill index where a word fills name.
// The number 4294967296 is 2 to the power 32, one more than an unsigned 32-bit integer can hold,
// and it must be reported rather than wrapped to 0. In MySQL, @ before a quoted name is a
// parameter, but plain @v is a column whose name includes the sign. Dotted system variables are
// joined into one name. The s after %(name) may be missing, yet a lone %S fails because the letter
// must be lower case. The ?::INT row proves that a cast can still follow a placeholder.
const Case kParameters[] = {
    {R"x(:1)x", "", R"x({"parameter":{"index":1,"style":"Colon"}})x"},
    {R"x(:name)x", "", R"x({"parameter":{"name":"name","style":"Colon"}})x"},
    {R"x(:"quoted")x", "", R"x({"parameter":{"name":"quoted","style":"Colon","quoted":true}})x"},
    {R"x(:4294967296)x", "", R"x(ERR 1:12 [1,11) Invalid colon parameter: :4294967296)x"},
    {R"x(:from)x", "", R"x(ERR 1:6 [1,5) Expected parameter name after :)x"},
    {R"x(:)x", "", R"x(ERR 1:2 [0,1) Expected parameter name after :)x"},
    {R"x(@'x')x", "mysql", R"x({"parameter":{"name":"x","style":"At","string_quoted":true}})x"},
    {R"x(@`v`)x", "mysql", R"x({"parameter":{"name":"v","style":"At","quoted":true}})x"},
    {R"x(@v)x", "mysql", R"x({"column":{"name":{"name":"@v","span":{"start":0,"end":2,"line":1,"column":3}},"span":{"start":0,"end":2,"line":1,"column":3}}})x"},
    {R"x(@@global.max_connections)x", "mysql", R"x({"parameter":{"name":"global.max_connections","style":"DoubleAt"}})x"},
    {R"x(@@session.)x", "", R"x(ERR 1:11 [9,10) Expected variable name after @@)x"},
    {R"x(@@)x", "", R"x(ERR 1:3 [0,2) Expected variable name after @@)x"},
    {R"x(${var:default})x", "", R"x({"parameter":{"name":"var","style":"DollarBrace","expression":"default"}})x"},
    {R"x(${var})x", "", R"x({"parameter":{"name":"var","style":"DollarBrace"}})x"},
    {R"x(${1})x", "", R"x(ERR 1:4 [2,3) Expected identifier after ${)x"},
    {R"x($1)x", "postgres", R"x({"parameter":{"index":1,"style":"Dollar"}})x"},
    {R"x($name)x", "", R"x({"parameter":{"name":"name","style":"Dollar"}})x"},
    {R"x($)x", "", R"x(ERR 1:2 [0,1) Expected number or identifier after $)x"},
    {R"x(%s)x", "", R"x({"parameter":{"style":"Percent"}})x"},
    {R"x(%(name)s)x", "", R"x({"parameter":{"name":"name","style":"Percent"}})x"},
    {R"x(%(name))x", "", R"x({"parameter":{"name":"name","style":"Percent"}})x"},
    {R"x(%S)x", "", R"x(ERR 1:2 [0,1) Expected 's' or '(' after % for parameter)x"},
    {R"x(%(1)s)x", "", R"x(ERR 1:4 [2,3) Expected parameter name after %()x"},
    {R"x(?)x", "", R"x({"placeholder":{}})x"},
    {R"x(?::INT)x", "duckdb", R"x({"cast":{"this":{"placeholder":{}},"to":{"data_type":"int"},"double_colon_syntax":true}})x"},
};

// Error rows read as line, column, offset range and message. The range covers the offending token
// when there is one, as in :from with [1,5), and otherwise falls back to the last token read: a
// lone colon gives [0,1), and @@session. points at its final dot with [9,10).
TEST(Primary, Parameters) { run_expression_cases(std::begin(kParameters), std::end(kParameters)); }

// What follows the type word decides the result: a string makes a typed value, a parenthesis a
// call, and nothing at all a column. TIMESTAMP(6) is settled only after the closing parenthesis:
// with a string next, 6 is the precision of a cast, and without one it is a plain function
// argument. Zoned forms become casts with timezone set, since the plain timestamp literal shows no
// zone. A type with its zone clause but no string stays a data type, and Oracle's local zone form
// folds the precision into a custom name. The text in the quotes is not checked, as
// timestamp_tz(6) 'x' shows.
const Case kTypedLiterals[] = {
    {R"x(DATE '2024-01-01')x", "postgres", R"x({"literal":{"literal_type":"date","value":"2024-01-01"}})x"},
    {R"x(DATE '2024-01-01')x", "", R"x({"literal":{"literal_type":"date","value":"2024-01-01"}})x"},
    {R"x(date)x", "postgres", R"x({"column":{"name":{"name":"date","span":{"start":0,"end":4,"line":1,"column":5}}}})x"},
    {R"x(date(ts))x", "postgres", R"x({"function":{"name":"date","args":[{"column":{"name":{"name":"ts","span":{"start":5,"end":7,"line":1,"column":8}},"span":{"start":5,"end":7,"line":1,"column":8}}}]}})x"},
    {R"x(TIME '10:00')x", "", R"x({"literal":{"literal_type":"time","value":"10:00"}})x"},
    {R"x(time)x", "postgres", R"x({"column":{"name":{"name":"time","span":{"start":0,"end":4,"line":1,"column":5}}}})x"},
    {R"x(TIMESTAMP '2020-01-01')x", "postgres", R"x({"literal":{"literal_type":"timestamp","value":"2020-01-01"}})x"},
    {R"x(TIMESTAMP '2020-01-01')x", "", R"x({"literal":{"literal_type":"timestamp","value":"2020-01-01"}})x"},
    // BigQuery's TIMESTAMP is a point in time: the literal is a cast to the
    // zoned type; its DATETIME literal stays the civil one (below).
    {R"x(TIMESTAMP '2020-01-01 10:00:00')x", "bigquery", R"x({"cast":{"this":{"literal":{"literal_type":"string","value":"2020-01-01 10:00:00"}},"to":{"data_type":"timestamp","timezone":true}}})x"},
    {R"x(TIMESTAMP(6) '2020-01-01 00:00:00')x", "postgres", R"x({"cast":{"this":{"literal":{"literal_type":"string","value":"2020-01-01 00:00:00"}},"to":{"data_type":"timestamp","precision":6}}})x"},
    {R"x(TIMESTAMP(6))x", "postgres", R"x({"function":{"name":"TIMESTAMP","args":[{"literal":{"literal_type":"number","value":"6"}}]}})x"},
    {R"x(TIMESTAMP(col, 'UTC'))x", "postgres", R"x({"function":{"name":"TIMESTAMP","args":[{"column":{"name":{"name":"col","span":{"start":10,"end":13,"line":1,"column":14}},"span":{"start":10,"end":13,"line":1,"column":14}}},{"literal":{"literal_type":"string","value":"UTC"}}]}})x"},
    {R"x(TIMESTAMP WITH TIME ZONE '2020-01-01')x", "postgres", R"x({"cast":{"this":{"literal":{"literal_type":"string","value":"2020-01-01"}},"to":{"data_type":"timestamp","timezone":true}}})x"},
    {R"x(TIMESTAMP WITHOUT TIME ZONE)x", "postgres", R"x({"data_type":{"data_type":"timestamp"}})x"},
    {R"x(TIMESTAMP(3) WITH LOCAL TIME ZONE)x", "oracle", R"x({"data_type":{"data_type":"custom","name":"TIMESTAMPLTZ(3)"}})x"},
    {R"x(timestamp)x", "postgres", R"x({"column":{"name":{"name":"timestamp","span":{"start":0,"end":9,"line":1,"column":10}},"span":{"start":0,"end":9,"line":1,"column":10}}})x"},
    {R"x(TIMESTAMPTZ '2024-01-01 00:00:00+00')x", "postgres", R"x({"cast":{"this":{"literal":{"literal_type":"string","value":"2024-01-01 00:00:00+00"}},"to":{"data_type":"timestamp","timezone":true}}})x"},
    {R"x(timestamp_tz(6) 'x')x", "snowflake", R"x({"cast":{"this":{"literal":{"literal_type":"string","value":"x"}},"to":{"data_type":"timestamp","precision":6,"timezone":true}}})x"},
    {R"x(TIMESTAMPTZ(3))x", "snowflake", R"x({"column":{"name":{"name":"TIMESTAMPTZ","span":{"start":0,"end":11,"line":1,"column":12}}}} REST ()x"},
    {R"x(DATETIME '2020-01-01 10:00')x", "bigquery", R"x({"literal":{"literal_type":"datetime","value":"2020-01-01 10:00"}})x"},
    {R"x(DATETIME(x))x", "bigquery", R"x({"function":{"name":"DATETIME","args":[{"column":{"name":{"name":"x","span":{"start":9,"end":10,"line":1,"column":11}},"span":{"start":9,"end":10,"line":1,"column":11}}}]}})x"},
    {R"x(datetime)x", "bigquery", R"x({"column":{"name":{"name":"datetime","span":{"start":0,"end":8,"line":1,"column":9}},"span":{"start":0,"end":8,"line":1,"column":9}}})x"},
    {R"x(INTERVAL)x", "", R"x({"identifier":{"name":"INTERVAL","span":{"start":0,"end":8,"line":1,"column":9}}})x"},
};

// Bare date and time carry a span on the inner name only, while bare timestamp and datetime carry
// it on the column as well. Bare INTERVAL gives an identifier rather than a column. The comparison
// is on exact text, so these differences count.
TEST(Primary, TypedLiterals) { run_expression_cases(std::begin(kTypedLiterals), std::end(kTypedLiterals)); }

// Spans of quoted names include the quotes though the name does not: "K" covers 4 to 7. A type
// name before a string is a cast, but decimal(10, 2) with no string after it is a call. MySQL's
// binary also works as a prefix on any column, and is itself a column when alone. A character set
// introducer needs a recognised name, in either case, and a string or hex string after it;
// otherwise the word is a column. VARIADIC takes in || but stops at =, so VARIADIC a = b compares
// the variadic a with b.
const Case kNameLedForms[] = {
    // A qualified column spans its qualifier, the dot and its name.
    {R"x(t3.k)x", "", R"x({"column":{"name":{"name":"k","span":{"start":3,"end":4,"line":1,"column":5}},"table":{"name":"t3","span":{"start":0,"end":2,"line":1,"column":3}},"span":{"start":0,"end":4,"line":1,"column":5}}})x"},
    {R"x("T"."K")x", "postgres", R"x({"column":{"name":{"name":"K","quoted":true,"span":{"start":4,"end":7,"line":1,"column":8}},"table":{"name":"T","quoted":true,"span":{"start":0,"end":3,"line":1,"column":4}},"span":{"start":0,"end":7,"line":1,"column":8}}})x"},
    {R"x(t . k)x", "", R"x({"column":{"name":{"name":"k","span":{"start":4,"end":5,"line":1,"column":6}},"table":{"name":"t","span":{"start":0,"end":1,"line":1,"column":2}},"span":{"start":0,"end":5,"line":1,"column":6}}})x"},
    {R"x(decimal '1.5')x", "", R"x({"cast":{"this":{"literal":{"literal_type":"string","value":"1.5"}},"to":{"data_type":"decimal"}}})x"},
    {R"x(BIGNUMERIC '1')x", "bigquery", R"x({"cast":{"this":{"literal":{"literal_type":"string","value":"1"}},"to":{"data_type":"decimal"}}})x"},
    {R"x(decimal(10, 2))x", "", R"x({"function":{"name":"decimal","args":[{"literal":{"literal_type":"number","value":"10"}},{"literal":{"literal_type":"number","value":"2"}}]}})x"},
    {R"x(binary 'abc')x", "mysql", R"x({"cast":{"this":{"literal":{"literal_type":"string","value":"abc"}},"to":{"data_type":"binary"}}})x"},
    {R"x(binary x)x", "mysql", R"x({"cast":{"this":{"column":{"name":{"name":"x","span":{"start":7,"end":8,"line":1,"column":9}},"span":{"start":7,"end":8,"line":1,"column":9}}},"to":{"data_type":"binary"}}})x"},
    {R"x(binary)x", "mysql", R"x({"column":{"name":{"name":"binary","span":{"start":0,"end":6,"line":1,"column":7}},"span":{"start":0,"end":6,"line":1,"column":7}}})x"},
    {R"x(_utf8mb4'abc')x", "mysql", R"x({"introducer":{"this":{"column":{"name":{"name":"_utf8mb4"}}},"expression":{"literal":{"literal_type":"string","value":"abc"}}}})x"},
    {R"x(_UTF8MB4 X'41')x", "mysql", R"x({"introducer":{"this":{"column":{"name":{"name":"_UTF8MB4"}}},"expression":{"literal":{"literal_type":"hex_string","value":"41"}}}})x"},
    {R"x(_utf8 123)x", "mysql", R"x({"column":{"name":{"name":"_utf8","span":{"start":0,"end":5,"line":1,"column":6}},"span":{"start":0,"end":5,"line":1,"column":6}}} REST 123)x"},
    {R"x(_foo 'x')x", "mysql", R"x({"column":{"name":{"name":"_foo","span":{"start":0,"end":4,"line":1,"column":5}},"span":{"start":0,"end":4,"line":1,"column":5}}} REST x)x"},
    {R"x(_utf8mb4'abc')x", "postgres", R"x({"column":{"name":{"name":"_utf8mb4","span":{"start":0,"end":8,"line":1,"column":9}},"span":{"start":0,"end":8,"line":1,"column":9}}} REST abc)x"},
    {R"x(VARIADIC arr)x", "postgres", R"x({"variadic":{"this":{"column":{"name":{"name":"arr","span":{"start":9,"end":12,"line":1,"column":13}},"span":{"start":9,"end":12,"line":1,"column":13}}}}})x"},
    {R"x(VARIADIC a || b)x", "postgres", R"x({"variadic":{"this":{"concat":{"left":{"column":{"name":{"name":"a","span":{"start":9,"end":10,"line":1,"column":11}},"span":{"start":9,"end":10,"line":1,"column":11}}},"right":{"column":{"name":{"name":"b","span":{"start":14,"end":15,"line":1,"column":16}},"span":{"start":14,"end":15,"line":1,"column":16}}}}}}})x"},
    {R"x(VARIADIC a = b)x", "postgres", R"x({"eq":{"left":{"variadic":{"this":{"column":{"name":{"name":"a","span":{"start":9,"end":10,"line":1,"column":11}},"span":{"start":9,"end":10,"line":1,"column":11}}}}},"right":{"column":{"name":{"name":"b","span":{"start":13,"end":14,"line":1,"column":15}},"span":{"start":13,"end":14,"line":1,"column":15}}}}})x"},
    {R"x(variadic)x", "mysql", R"x({"column":{"name":{"name":"variadic","span":{"start":0,"end":8,"line":1,"column":9}},"span":{"start":0,"end":8,"line":1,"column":9}}})x"},
};

// REST shows the first token left unread, without its quotes: _foo 'x' stops after the column and
// leaves x. These rows pin down that the parser stops there instead of failing or swallowing the
// token.
TEST(Primary, NameLedForms) { run_expression_cases(std::begin(kNameLedForms), std::end(kNameLedForms)); }

// A following dot turns even case, left or from into a table qualifier, and a following
// parenthesis turns words such as insert or format into function names, with the source spelling
// kept. The dialect matters for except: ClickHouse accepts it as a call or a column, while the row
// with no dialect named rejects it at the keyword itself, [0,6). Oracle's (+) sets join_mark but
// does not widen the span, which still ends at 7 after id. Empty input has no token to point at,
// so its error sits at 0:0.
const Case kKeywordsAsNames[] = {
    {R"x())x", "", R"x(ERR 1:2 [0,1) Unexpected token: RParen)x"},
    {R"x()x", "", R"x(ERR 0:0 [0,0) Unexpected end of input)x"},
    {R"x(case.x)x", "", R"x({"column":{"name":{"name":"x","span":{"start":5,"end":6,"line":1,"column":7}},"table":{"name":"case","span":{"start":0,"end":4,"line":1,"column":5}},"span":{"start":0,"end":6,"line":1,"column":7}}})x"},
    {R"x(top.*)x", "tsql", R"x({"star":{"table":{"name":"top","span":{"start":0,"end":3,"line":1,"column":4}},"span":{"start":0,"end":5,"line":1,"column":6}}})x"},
    {R"x(left.id (+))x", "oracle", R"x({"column":{"name":{"name":"id","span":{"start":5,"end":7,"line":1,"column":8}},"table":{"name":"left","span":{"start":0,"end":4,"line":1,"column":5}},"join_mark":true,"span":{"start":0,"end":7,"line":1,"column":8}}})x"},
    {R"x(left.id)x", "postgres", R"x({"column":{"name":{"name":"id","span":{"start":5,"end":7,"line":1,"column":8}},"table":{"name":"left","span":{"start":0,"end":4,"line":1,"column":5}},"span":{"start":0,"end":7,"line":1,"column":8}}})x"},
    {R"x(next(a, b))x", "", R"x({"function":{"name":"next","args":[{"column":{"name":{"name":"a","span":{"start":5,"end":6,"line":1,"column":7}},"span":{"start":5,"end":6,"line":1,"column":7}}},{"column":{"name":{"name":"b","span":{"start":8,"end":9,"line":1,"column":10}},"span":{"start":8,"end":9,"line":1,"column":10}}}]}})x"},
    // RLIKE(s, pattern) is the match itself; another count of arguments a call.
    {R"x(rlike(a, 'x'))x", "", R"x({"regexp_like":{"this":{"column":{"name":{"name":"a","span":{"start":6,"end":7,"line":1,"column":8}},"span":{"start":6,"end":7,"line":1,"column":8}}},"pattern":{"literal":{"literal_type":"string","value":"x"}}}})x"},
    {R"x(rlike(a))x", "", R"x({"function":{"name":"rlike","args":[{"column":{"name":{"name":"a","span":{"start":6,"end":7,"line":1,"column":8}},"span":{"start":6,"end":7,"line":1,"column":8}}}]}})x"},
    {R"x(insert(s, 1, 2, 'x'))x", "mysql", R"x({"function":{"name":"insert","args":[{"column":{"name":{"name":"s","span":{"start":7,"end":8,"line":1,"column":9}},"span":{"start":7,"end":8,"line":1,"column":9}}},{"literal":{"literal_type":"number","value":"1"}},{"literal":{"literal_type":"number","value":"2"}},{"literal":{"literal_type":"string","value":"x"}}]}})x"},
    {R"x(except(a))x", "clickhouse", R"x({"function":{"name":"except","args":[{"column":{"name":{"name":"a","span":{"start":7,"end":8,"line":1,"column":9}},"span":{"start":7,"end":8,"line":1,"column":9}}}]}})x"},
    {R"x(except(a))x", "", R"x(ERR 1:7 [0,6) Unexpected token: Except)x"},
    {R"x(except)x", "clickhouse", R"x({"column":{"name":{"name":"except"}}})x"},
    {R"x(from.x)x", "clickhouse", R"x({"column":{"name":{"name":"x","span":{"start":5,"end":6,"line":1,"column":7}},"table":{"name":"from","span":{"start":0,"end":4,"line":1,"column":5}},"span":{"start":0,"end":6,"line":1,"column":7}}})x"},
    {R"x(format(x))x", "", R"x({"function":{"name":"format","args":[{"column":{"name":{"name":"x","span":{"start":7,"end":8,"line":1,"column":9}},"span":{"start":7,"end":8,"line":1,"column":9}}}]}})x"},
    {R"x(replace.a)x", "", R"x({"column":{"name":{"name":"a","span":{"start":8,"end":9,"line":1,"column":10}},"table":{"name":"replace","span":{"start":0,"end":7,"line":1,"column":8}},"span":{"start":0,"end":9,"line":1,"column":10}}})x"},
    {R"x(all)x", "", R"x({"column":{"name":{"name":"all","span":{"start":0,"end":3,"line":1,"column":4}},"span":{"start":0,"end":3,"line":1,"column":4}}})x"},
};

// Some keyword columns print no span at all, as bare except does, whereas bare all has one on both
// the name and the column. A change in how names are built from keywords will show up here first
// as a span difference.
TEST(Primary, KeywordsAsNames) { run_expression_cases(std::begin(kKeywordsAsNames), std::end(kKeywordsAsNames)); }

}  // namespace
}  // namespace varilex::testing
