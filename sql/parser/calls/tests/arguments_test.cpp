// The argument readers: named, aliased and annotated list items, the
// single-argument forms (TABLE/MODEL, lambdas, named statements) and the
// ClickHouse "* LIKE pattern" argument.
#include "sql/parser/calls/tests/calls_fixture.h"

namespace varilex::testing {
namespace {

// Checks how the call parser reads what stands between a function's parentheses, first as a whole
// comma-separated list and then as one argument. Each table row gives SQL, a dialect and the
// expected text; run_cases builds a new parser for each row, so no row depends on another. A
// successful read shows the tree plus the first unread token after REST, which pins where the
// cursor stopped as well as what was built. An error shows the column just past the offending
// token: in "a, b, )" the parenthesis is at column 7 and the message says 1:8.
const CallCase kArgumentList[] = {
    {R"x(a => 1, b := 2)x", "", R"x({"tuple":{"expressions":[{"named_argument":{"name":{"name":"a"},"value":{"literal":{"literal_type":"number","value":"1"}},"separator":"DArrow"}},{"named_argument":{"name":{"name":"b"},"value":{"literal":{"literal_type":"number","value":"2"}},"separator":"ColonEq"}}]}})x"},
    {R"x(a = 1)x", "", R"x({"tuple":{"expressions":[{"eq":{"left":{"column":{"name":{"name":"a"}}},"right":{"literal":{"literal_type":"number","value":"1"}}}}]}})x"},
    {R"x(x AS y)x", "", R"x({"tuple":{"expressions":[{"alias":{"this":{"column":{"name":{"name":"x"}}},"alias":{"name":"y"}}}]}})x"},
    {R"x(x AS ))x", "", R"x({"tuple":{"expressions":[{"column":{"name":{"name":"x"}}}]}} REST AS)x"},
    {R"x(a, b, ))x", "clickhouse", R"x({"tuple":{"expressions":[{"column":{"name":{"name":"a"}}},{"column":{"name":{"name":"b"}}}]}} REST ))x"},
    {R"x(a, b, ))x", "", R"x(ERR 1:8 Unexpected token: RParen)x"},
    {R"x(x AS y * 2)x", "clickhouse", R"x({"tuple":{"expressions":[{"mul":{"left":{"alias":{"this":{"column":{"name":{"name":"x"}}},"alias":{"name":"y"}}},"right":{"literal":{"literal_type":"number","value":"2"}}}}]}})x"},
    {R"x(x AS y * 2)x", "", R"x({"tuple":{"expressions":[{"alias":{"this":{"column":{"name":{"name":"x"}}},"alias":{"name":"y"}}}]}} REST *)x"},
    {R"x(x AS y - 1 - 2)x", "clickhouse", R"x({"tuple":{"expressions":[{"sub":{"left":{"alias":{"this":{"column":{"name":{"name":"x"}}},"alias":{"name":"y"}}},"right":{"sub":{"left":{"literal":{"literal_type":"number","value":"1"}},"right":{"literal":{"literal_type":"number","value":"2"}}}}}}]}})x"},
    {R"x(* LIKE '%id')x", "clickhouse", R"x({"tuple":{"expressions":[{"like":{"left":{"star":{}},"right":{"literal":{"literal_type":"string","value":"%id"}}}}]}})x"},
    {R"x(* ILIKE 'a%' EXCEPT (b))x", "clickhouse", R"x({"tuple":{"expressions":[{"i_like":{"left":{"star":{"except":[{"name":"b"}]}},"right":{"literal":{"literal_type":"string","value":"a%"}}}}]}})x"},
    {R"x(1 /* one */, x /* col */)x", "", R"x({"tuple":{"expressions":[{"annotated":{"this":{"literal":{"literal_type":"number","value":"1"}},"trailing_comments":["/* one */"]}},{"column":{"name":{"name":"x"},"trailing_comments":["/* col */"]}}]}})x"},
    {R"x(a =>)x", "", R"x(ERR 1:5 Unexpected token: FArrow)x"},
};

// The list reader leaves the closing parenthesis to its caller, so the trailing-comma row for
// ClickHouse ends in REST ). An AS with no name after it is handed back unread. Only => and :=
// make a named argument; a = 1 stays a comparison. In ClickHouse an alias may be the left operand
// of further arithmetic, while elsewhere the list stops at the operator. An EXCEPT written after
// the LIKE pattern still lands on the star, not on the pattern.
TEST(CallArguments, List) { run_cases(std::begin(kArgumentList), std::end(kArgumentList), read_argument_list); }

// The words TABLE and MODEL act as a prefix only when a name follows: "table => x" is a named
// argument, "model + 1" an addition, and the quoted 'model' a plain string. The prefix is stored
// in upper case whatever was written, as "Model m" shows. A typed lambda parameter needs
// lookahead: "x INT -> x + 1" keeps the type, but without the arrow the reader returns to just
// after x and leaves INT unread.
const CallCase kSingleArgument[] = {
    {R"x(TABLE t)x", "", R"x({"table_argument":{"prefix":"TABLE","this":{"table":{"name":{"name":"t"}}}}})x"},
    {R"x(Model m)x", "", R"x({"table_argument":{"prefix":"MODEL","this":{"table":{"name":{"name":"m"}}}}})x"},
    {R"x(table => x)x", "", R"x({"named_argument":{"name":{"name":"table"},"value":{"column":{"name":{"name":"x"}}},"separator":"DArrow"}})x"},
    {R"x(model ))x", "", R"x({"column":{"name":{"name":"model"}}} REST ))x"},
    {R"x(model + 1)x", "", R"x({"add":{"left":{"column":{"name":{"name":"model"}}},"right":{"literal":{"literal_type":"number","value":"1"}}}})x"},
    {R"x(x -> x + 1)x", "", R"x({"lambda":{"parameters":[{"name":"x"}],"body":{"add":{"left":{"column":{"name":{"name":"x"}}},"right":{"literal":{"literal_type":"number","value":"1"}}}}}})x"},
    // PostgreSQL has no lambdas: a name before "->" starts a JSON extraction.
    {R"x(j -> 'a')x", "postgres", R"x({"json_extract":{"this":{"column":{"name":{"name":"j"}}},"path":{"literal":{"literal_type":"string","value":"a"}},"arrow_syntax":true}})x"},
    {R"x(x INT -> x + 1)x", "", R"x({"lambda":{"parameters":[{"name":"x"}],"body":{"add":{"left":{"column":{"name":{"name":"x"}}},"right":{"literal":{"literal_type":"number","value":"1"}}}},"parameter_types":[{"data_type":"int"}]}})x"},
    {R"x(x INT)x", "", R"x({"column":{"name":{"name":"x"}}} REST INT)x"},
    // Snowflake types a parameter with any of its types; without the arrow
    // the name is read alone. Elsewhere only the common type words count.
    {R"x(x GEOGRAPHY -> x)x", "snowflake", R"x({"lambda":{"parameters":[{"name":"x"}],"body":{"column":{"name":{"name":"x"}}},"parameter_types":[{"data_type":"geography"}]}})x"},
    {R"x(x GEOGRAPHY)x", "snowflake", R"x({"column":{"name":{"name":"x"}}} REST GEOGRAPHY)x"},
    {R"x(x GEOGRAPHY -> x)x", "", R"x({"column":{"name":{"name":"x"}}} REST GEOGRAPHY)x"},
    {R"x(q => SELECT 1)x", "snowflake", R"x({"named_argument":{"name":{"name":"q"},"value":{"select":{"expressions":[{"literal":{"literal_type":"number","value":"1"}}]}},"separator":"DArrow"}})x"},
    {R"x(q => SELECT 1)x", "", R"x(ERR 1:12 Unexpected token: Select)x"},
    {R"x(VARIADIC arr)x", "postgres", R"x({"variadic":{"this":{"column":{"name":{"name":"arr"}}}}})x"},
    {R"x(x AS y ))x", "clickhouse", R"x({"alias":{"this":{"column":{"name":{"name":"x"}}},"alias":{"name":"y"}}} REST ))x"},
    {R"x(x AS y + 1)x", "clickhouse", R"x({"column":{"name":{"name":"x"}}} REST AS)x"},
    {R"x(x y ))x", "clickhouse", R"x({"alias":{"this":{"column":{"name":{"name":"x"}}},"alias":{"name":"y"}}} REST ))x"},
    {R"x('model' t)x", "", R"x({"literal":{"literal_type":"string","value":"model"}} REST t)x"},
};

// Here one argument is read without the list around it, so the alias rules differ from the list's.
// With ClickHouse, "x AS y )" yields an alias, yet "x AS y + 1" yields only x and leaves AS
// unread, where the list reader would build arithmetic on the alias.
TEST(CallArguments, Single) { run_cases(std::begin(kSingleArgument), std::end(kSingleArgument), parse_function_argument); }

}  // namespace
}  // namespace varilex::testing
