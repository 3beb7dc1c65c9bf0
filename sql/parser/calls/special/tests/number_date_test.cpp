// Conversions, rounding and random numbers, and the date calls.
#include "sql/parser/calls/special/tests/special_fixture.h"

namespace varilex::testing {
namespace {

// Pins the trees that the special call readers build for conversions, numeric functions and date
// calls, and the errors they give for malformed ones. A row holds the call text, a dialect name
// that may be empty, and the expected rendering, either JSON or a line starting with ERR; the test
// after a table runs its rows through read_special_call. The fixture consumes the name and the
// opening parenthesis, so a reader starts at the first argument. Dialect, argument count and
// separators decide between a dedicated node and a plain function node.
const CallCase kConversions[] = {
    {R"x(CONVERT(VARCHAR(10), d, 120))x", "tsql", R"x({"function":{"name":"CONVERT","args":[{"data_type":{"data_type":"var_char","length":10}},{"column":{"name":{"name":"d"}}},{"literal":{"literal_type":"number","value":"120"}}]}})x"},
    {R"x(TRY_CONVERT(INT, x))x", "tsql", R"x({"function":{"name":"TRY_CONVERT","args":[{"data_type":{"data_type":"int"}},{"column":{"name":{"name":"x"}}}]}})x"},
    {R"x(CONVERT(NVARCHAR(50), x))x", "tsql", R"x({"function":{"name":"CONVERT","args":[{"data_type":{"data_type":"custom","name":"NVARCHAR(50)"}},{"column":{"name":{"name":"x"}}}]}})x"},
    {R"x(CONVERT(NCHAR, x))x", "tsql", R"x({"function":{"name":"CONVERT","args":[{"data_type":{"data_type":"custom","name":"NCHAR"}},{"column":{"name":{"name":"x"}}}]}})x"},
    {R"x(CONVERT(x))x", "tsql", R"x({"function":{"name":"CONVERT","args":[{"column":{"name":{"name":"x"}}}]}})x"},
    {R"x(convert(s USING utf8mb4))x", "mysql", R"x({"cast":{"this":{"column":{"name":{"name":"s"}}},"to":{"data_type":"character_set","name":"utf8mb4"}}})x"},
    {R"x(TRY_CONVERT(s USING utf8mb4))x", "mysql", R"x({"try_cast":{"this":{"column":{"name":{"name":"s"}}},"to":{"data_type":"character_set","name":"utf8mb4"}}})x"},
    {R"x(CONVERT(a, b, c))x", "mysql", R"x({"function":{"name":"CONVERT","args":[{"column":{"name":{"name":"a"}}},{"column":{"name":{"name":"b"}}},{"column":{"name":{"name":"c"}}}]}})x"},
    {R"x(CONVERT(a b))x", "mysql", R"x(ERR 1:12 Expected RParen, got Var ('b') near [CONVERT(a b)])x"},
    {R"x(TO_NUMBER(s, 10, 2))x", "snowflake", R"x({"to_number":{"this":{"column":{"name":{"name":"s"}}},"precision":{"literal":{"literal_type":"number","value":"10"}},"scale":{"literal":{"literal_type":"number","value":"2"}}}})x"},
    {R"x(TO_NUMBER(s, '999.99', 10, 2))x", "snowflake", R"x({"to_number":{"this":{"column":{"name":{"name":"s"}}},"format":{"literal":{"literal_type":"string","value":"999.99"}},"precision":{"literal":{"literal_type":"number","value":"10"}},"scale":{"literal":{"literal_type":"number","value":"2"}}}})x"},
    {R"x(TO_NUMBER(s, 10, 2))x", "oracle", R"x({"to_number":{"this":{"column":{"name":{"name":"s"}}},"format":{"literal":{"literal_type":"number","value":"10"}},"precision":{"literal":{"literal_type":"number","value":"2"}}}})x"},
    // Without arguments the value converted is NULL.
    {R"x(TO_NUMBER())x", "", R"x({"to_number":{"this":{"null":null}}})x"},
    {R"x(TRY_TO_DECIMAL(s))x", "snowflake", R"x({"to_number":{"this":{"column":{"name":{"name":"s"}}},"safe":{"boolean":{"value":true}}}})x"},
    {R"x(to_number(s, 'f', 1, 2, 3))x", "", R"x({"function":{"name":"to_number","args":[{"column":{"name":{"name":"s"}}},{"literal":{"literal_type":"string","value":"f"}},{"literal":{"literal_type":"number","value":"1"}},{"literal":{"literal_type":"number","value":"2"}},{"literal":{"literal_type":"number","value":"3"}}]}})x"},
};

// TO_NUMBER places its operands by dialect: for (s, 10, 2) snowflake stores 10 as precision and 2
// as scale, while oracle stores 10 as format and 2 as precision. A fifth operand has no slot, so
// that call stays a plain function with its name as written. In tsql, VARCHAR(10) becomes a typed
// length of 10, but NVARCHAR(50) and NCHAR are kept as custom types holding their text. USING in
// mysql turns CONVERT into a cast to a character set.
TEST(SpecialCalls, Conversions) { run_cases(std::begin(kConversions), std::end(kConversions), read_special_call); }

// CEIL and FLOOR take either a decimals operand or a TO unit, not both, and they refuse the mix
// differently: CEIL expects the closing parenthesis, FLOOR reports unsupported syntax. After TO a
// word or a ? parameter is accepted, but the number 5 is not. When a comma follows TO directly,
// the unit is absent and the 2 becomes decimals. With three plain operands CEIL fails, whereas
// floor falls back to a function node.
const CallCase kNumbers[] = {
    {R"x(CEIL(x))x", "", R"x({"ceil":{"this":{"column":{"name":{"name":"x"}}}}})x"},
    {R"x(CEILING(x, 2))x", "", R"x({"ceil":{"this":{"column":{"name":{"name":"x"}}},"decimals":{"literal":{"literal_type":"number","value":"2"}}}})x"},
    {R"x(CEIL(ts TO DAY))x", "", R"x({"ceil":{"this":{"column":{"name":{"name":"ts"}}},"to":{"var":{"this":"DAY"}}}})x"},
    {R"x(CEIL(ts TO ?))x", "", R"x({"ceil":{"this":{"column":{"name":{"name":"ts"}}},"to":{"parameter":{"name":"?","style":"Question"}}}})x"},
    {R"x(CEIL(x TO 5))x", "", R"x(ERR 1:12 Expected RParen, got Number ('5') near [(x TO 5)])x"},
    {R"x(CEIL(x TO, 2))x", "", R"x({"ceil":{"this":{"column":{"name":{"name":"x"}}},"decimals":{"literal":{"literal_type":"number","value":"2"}}}})x"},
    {R"x(CEIL(x TO DAY, 2))x", "", R"x(ERR 1:15 Expected RParen, got Comma (',') near [x TO DAY, 2)])x"},
    {R"x(CEIL(a, b, c))x", "", R"x(ERR 1:11 Expected RParen, got Comma (',') near [a, b, c)])x"},
    {R"x(floor(a, b, c))x", "", R"x({"function":{"name":"floor","args":[{"column":{"name":{"name":"a"}}},{"column":{"name":{"name":"b"}}},{"column":{"name":{"name":"c"}}}]}})x"},
    {R"x(FLOOR(x TO DAY))x", "", R"x({"floor":{"this":{"column":{"name":{"name":"x"}}},"to":{"var":{"this":"DAY"}}}})x"},
    {R"x(FLOOR(x TO DAY, 2))x", "", R"x(ERR 1:16 Unsupported syntax: FLOOR with TO and further arguments)x"},
    {R"x(RAND())x", "", R"x({"rand":{}})x"},
    {R"x(RANDOM())x", "", R"x({"random":null})x"},
    {R"x(RAND(42))x", "", R"x({"rand":{"seed":{"literal":{"literal_type":"number","value":"42"}}}})x"},
    {R"x(RANDOM(42))x", "", R"x({"rand":{"seed":{"literal":{"literal_type":"number","value":"42"}}}})x"},
    {R"x(RANDOM(1, 10))x", "", R"x({"rand":{"lower":{"literal":{"literal_type":"number","value":"1"}},"upper":{"literal":{"literal_type":"number","value":"10"}}}})x"},
    {R"x(RAND(1, 10))x", "", R"x(ERR 1:8 Expected RParen, got Comma (',') near [RAND(1, 10)])x"},
};

// One operand is a seed for both RAND and RANDOM. Two operands are bounds for RANDOM only, so (1,
// 10) gives lower 1 and upper 10, while RAND stops at the comma. The column in an ERR row is one
// past the last character of the token concerned: in CEIL(x TO 5) the 5 stands in column 11 and
// the error says 1:12. Renaming anything in a call text therefore shifts its expected column.
TEST(SpecialCalls, Numbers) { run_cases(std::begin(kNumbers), std::end(kNumbers), read_special_call); }

// DATEDIFF with a unit and two dates swaps them: (day, a, b) gives this = b and expression = a.
// With two or four operands it stays a function in written order, and the first operand is a
// column, not a unit. DATEADD reads its first operand as a unit and needs a comma after it,
// whereas DATE_ADD(d, 1) reads d as a column.
const CallCase kDates[] = {
    {R"x(DATEADD(day, 1, d))x", "snowflake", R"x({"function":{"name":"DATEADD","args":[{"var":{"this":"day"}},{"literal":{"literal_type":"number","value":"1"}},{"column":{"name":{"name":"d"}}}]}})x"},
    {R"x(DATEADD(day, 1, d))x", "tsql", R"x({"function":{"name":"DATEADD","args":[{"var":{"this":"day"}},{"literal":{"literal_type":"number","value":"1"}},{"column":{"name":{"name":"d"}}}]}})x"},
    {R"x(DATE_ADD(d, 1))x", "", R"x({"function":{"name":"DATE_ADD","args":[{"column":{"name":{"name":"d"}}},{"literal":{"literal_type":"number","value":"1"}}]}})x"},
    {R"x(DATEADD(d))x", "", R"x(ERR 1:11 Expected Comma, got RParen (')') near [DATEADD(d)])x"},
    {R"x(DATEDIFF(day, a, b))x", "snowflake", R"x({"date_diff":{"this":{"column":{"name":{"name":"b"}}},"expression":{"column":{"name":{"name":"a"}}},"unit":"Day"}})x"},
    {R"x(DATEDIFF(a, b))x", "snowflake", R"x({"function":{"name":"DATEDIFF","args":[{"column":{"name":{"name":"a"}}},{"column":{"name":{"name":"b"}}}]}})x"},
    {R"x(DATEDIFF(x, a, b, c))x", "snowflake", R"x({"function":{"name":"DATEDIFF","args":[{"column":{"name":{"name":"x"}}},{"column":{"name":{"name":"a"}}},{"column":{"name":{"name":"b"}}},{"column":{"name":{"name":"c"}}}]}})x"},
    {R"x(dateDiff('day', a AS x, b))x", "clickhouse", R"x({"function":{"name":"dateDiff","args":[{"literal":{"literal_type":"string","value":"day"}},{"alias":{"this":{"column":{"name":{"name":"a"}}},"alias":{"name":"x"}}},{"column":{"name":{"name":"b"}}}]}})x"},
    {R"x(DATE_PART(year FROM d))x", "", R"x({"function":{"name":"DATE_PART","args":[{"column":{"name":{"name":"year"}}},{"column":{"name":{"name":"d"}}}]}})x"},
    {R"x(DATEPART(yy, d))x", "tsql", R"x({"function":{"name":"DATE_PART","args":[{"var":{"this":"YEAR"}},{"column":{"name":{"name":"d"}}}]}})x"},
    {R"x(date_part(year, d))x", "snowflake", R"x({"function":{"name":"DATE_PART","args":[{"var":{"this":"year"}},{"column":{"name":{"name":"d"}}}]}})x"},
    {R"x(DATE_PART(year d))x", "", R"x(ERR 1:17 Expected FROM or comma in DATE_PART)x"},
    {R"x(LAST_DAY(d))x", "", R"x({"last_day":{"this":{"column":{"name":{"name":"d"}}}}})x"},
    {R"x(LAST_DAY(d, MONTH))x", "", R"x({"last_day":{"this":{"column":{"name":{"name":"d"}}},"unit":"Month"}})x"},
    {R"x(DateFromParts(2024, 1, 2))x", "tsql", R"x({"function":{"name":"DateFromParts","args":[{"literal":{"literal_type":"number","value":"2024"}},{"literal":{"literal_type":"number","value":"1"}},{"literal":{"literal_type":"number","value":"2"}}]}})x"},
    {R"x(EXTRACT(YEAR FROM d))x", "", R"x({"extract":{"this":{"column":{"name":{"name":"d"}}},"field":"Year"}})x"},
    {R"x(EXTRACT(YEAR, d))x", "", R"x({"extract":{"this":{"column":{"name":{"name":"d"}}},"field":"Year"}})x"},
    {R"x(EXTRACT('year' FROM d))x", "", R"x({"extract":{"this":{"column":{"name":{"name":"d"}}},"field":"Year"}})x"},
    {R"x(EXTRACT(WEEK(monday) FROM d))x", "", R"x({"extract":{"this":{"column":{"name":{"name":"d"}}},"field":{"WeekWithModifier":"monday"}}})x"},
    {R"x(EXTRACT(YEAR d))x", "", R"x(ERR 1:15 Expected FROM or comma after EXTRACT field)x"},
    {R"x(EXTRACT('abc', '[a-z]'))x", "", R"x({"function":{"name":"EXTRACT","args":[{"literal":{"literal_type":"string","value":"abc"}},{"literal":{"literal_type":"string","value":"[a-z]"}}]}})x"},
    {R"x(extract(s, '[0-9]+'))x", "clickhouse", R"x({"function":{"name":"extract","args":[{"column":{"name":{"name":"s"}}},{"literal":{"literal_type":"string","value":"[0-9]+"}}]}})x"},
    {R"x(extract(YEAR FROM d))x", "clickhouse", R"x({"extract":{"this":{"column":{"name":{"name":"d"}}},"field":"Year"}})x"},
    {R"x(extract(a AS b))x", "clickhouse", R"x({"function":{"name":"extract","args":[{"alias":{"this":{"column":{"name":{"name":"a"}}},"alias":{"name":"b"}}}]}})x"},
    {R"x(extract(YEAR, d))x", "clickhouse", R"x({"function":{"name":"extract","args":[{"column":{"name":{"name":"YEAR"}}},{"column":{"name":{"name":"d"}}}]}})x"},
};

// EXTRACT has two meanings, a date field and a pattern search. By default a bare field name works
// with FROM or a comma, and two strings such as 'abc', '[a-z]' give a function. In clickhouse the
// comma form is a function even for YEAR, which then becomes a column; FROM still selects the
// field. DATE_PART with a comma keeps the unit as a word: snowflake leaves year as written, tsql
// expands yy to YEAR.
TEST(SpecialCalls, Dates) { run_cases(std::begin(kDates), std::end(kDates), read_special_call); }

}  // namespace
}  // namespace varilex::testing
