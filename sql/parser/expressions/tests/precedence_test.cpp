// Precedence and associativity of the operator levels across dialects,
// the boolean levels with their comments and rebalancing, the expression
// entry (":=", the ClickHouse ternary and APPLY) and the short entry forms.
#include <gtest/gtest.h>

#include "sql/parser/expressions/tests/expr_fixture.h"
#include "sql/parser/core/tests/token_fixture.h"

#include "sql/ast/generated/records_literals.h"
#include "sql/ast/generated/records_operators.h"

namespace varilex {
namespace {

using namespace testing;

// One table row: the text to parse and the exact string the parse must produce. The fields are
// plain pointers to string literals, so a row owns nothing and the tables can be const arrays.
struct Case {
  // The empty string selects the default dialect. The same SQL can appear under several names: "2
  // ^ 3" is a power in postgres, duckdb and redshift but a bitwise xor under "".
  const char* dialect;
  const char* sql;
  // Takes one of three forms: the JSON of the tree, that JSON followed by " | rest: " and the type
  // of the first token left over, or "ERR line:column [start,end) message". The offsets in an
  // error are those of the offending token, and the column is one past its end, counted from 1, so
  // [4,7) on the first line is reported as 1:8.
  const char* expected;
};

// Grouping is read from the nesting of the JSON: the operator nearest the root binds loosest. "a +
// b * 2 > 1 AND c" gives and, then gt, then add, then mul. Associativity shows in the side that
// nests: postgres "2 ^ 3 ^ 2" holds the inner power under "this", so it means (2 ^ 3) ^ 2, which
// is 64, and not 2 ^ (3 ^ 2), which is 512. "**" leans left in the same way.
TEST(OperatorLevels, PrecedenceAndAssociativityAcrossDialects) {
  // Some rows fix where parsing stops rather than how it groups. In the default dialect "ts AT
  // TIME ZONE 'a' * 2" leaves the star unread, because multiplication is tighter than the time
  // zone level and cannot resume after it. "a div" gives back the column with the word left over,
  // while "a mod" is an error. DuckDB reads "//" as integer division only when the slashes touch.
  // A ClickHouse ternary without ":" gets a null false value, and APPLY without parentheses is
  // left unread.
  const Case cases[] = {
      {"", R"sql(a + b * 2 > 1 AND c)sql", R"js({"and":{"left":{"gt":{"left":{"add":{"left":{"column":{"name":{"name":"a"}}},"right":{"mul":{"left":{"column":{"name":{"name":"b"}}},"right":{"literal":{"literal_type":"number","value":"2"}}}}}},"right":{"literal":{"literal_type":"number","value":"1"}}}},"right":{"column":{"name":{"name":"c"}}}}})js"},
      {"", R"sql(a OR b AND c)sql", R"js({"or":{"left":{"column":{"name":{"name":"a"}}},"right":{"and":{"left":{"column":{"name":{"name":"b"}}},"right":{"column":{"name":{"name":"c"}}}}}}})js"},
      {"", R"sql(a AND b OR c)sql", R"js({"or":{"left":{"and":{"left":{"column":{"name":{"name":"a"}}},"right":{"column":{"name":{"name":"b"}}}}},"right":{"column":{"name":{"name":"c"}}}}})js"},
      {"mysql", R"sql(a || b)sql", R"js({"or":{"left":{"column":{"name":{"name":"a"}}},"right":{"column":{"name":{"name":"b"}}}}})js"},
      {"solr", R"sql(a || b)sql", R"js({"or":{"left":{"column":{"name":{"name":"a"}}},"right":{"column":{"name":{"name":"b"}}}}})js"},
      {"postgres", R"sql(a || b)sql", R"js({"concat":{"left":{"column":{"name":{"name":"a"}}},"right":{"column":{"name":{"name":"b"}}}}})js"},
      {"", R"sql(a OR b OR c)sql", R"js({"or":{"left":{"or":{"left":{"column":{"name":{"name":"a"}}},"right":{"column":{"name":{"name":"b"}}}}},"right":{"column":{"name":{"name":"c"}}}}})js"},
      {"", R"sql(a OR b OR c OR d)sql", R"js({"or":{"left":{"or":{"left":{"column":{"name":{"name":"a"}}},"right":{"column":{"name":{"name":"b"}}}}},"right":{"or":{"left":{"column":{"name":{"name":"c"}}},"right":{"column":{"name":{"name":"d"}}}}}}})js"},
      {"", R"sql(a AND b AND c AND d AND e)sql", R"js({"and":{"left":{"and":{"left":{"and":{"left":{"column":{"name":{"name":"a"}}},"right":{"column":{"name":{"name":"b"}}}}},"right":{"and":{"left":{"column":{"name":{"name":"c"}}},"right":{"column":{"name":{"name":"d"}}}}}}},"right":{"column":{"name":{"name":"e"}}}}})js"},
      {"", R"sql((a OR b) OR c OR d)sql", R"js({"or":{"left":{"or":{"left":{"paren":{"this":{"or":{"left":{"column":{"name":{"name":"a"}}},"right":{"column":{"name":{"name":"b"}}}}}}},"right":{"column":{"name":{"name":"c"}}}}},"right":{"column":{"name":{"name":"d"}}}}})js"},
      {"", R"sql(a | b | c)sql", R"js({"bitwise_or":{"left":{"bitwise_or":{"left":{"column":{"name":{"name":"a"}}},"right":{"column":{"name":{"name":"b"}}}}},"right":{"column":{"name":{"name":"c"}}}}})js"},
      {"", R"sql(1 | 2 << 3)sql", R"js({"bitwise_or":{"left":{"literal":{"literal_type":"number","value":"1"}},"right":{"bitwise_left_shift":{"left":{"literal":{"literal_type":"number","value":"2"}},"right":{"literal":{"literal_type":"number","value":"3"}}}}}})js"},
      {"", R"sql(1 << 2 + 3)sql", R"js({"bitwise_left_shift":{"left":{"literal":{"literal_type":"number","value":"1"}},"right":{"add":{"left":{"literal":{"literal_type":"number","value":"2"}},"right":{"literal":{"literal_type":"number","value":"3"}}}}}})js"},
      {"", R"sql(a - b - c)sql", R"js({"sub":{"left":{"sub":{"left":{"column":{"name":{"name":"a"}}},"right":{"column":{"name":{"name":"b"}}}}},"right":{"column":{"name":{"name":"c"}}}}})js"},
      {"", R"sql(a + b * c)sql", R"js({"add":{"left":{"column":{"name":{"name":"a"}}},"right":{"mul":{"left":{"column":{"name":{"name":"b"}}},"right":{"column":{"name":{"name":"c"}}}}}}})js"},
      {"", R"sql(a ?? b ?? c)sql", R"js({"coalesce":{"expressions":[{"coalesce":{"expressions":[{"column":{"name":{"name":"a"}}},{"column":{"name":{"name":"b"}}}]}},{"column":{"name":{"name":"c"}}}]}})js"},
      {"postgres", R"sql(x <<->> y)sql", R"js({"raw":{"sql":"x <<->> y"}})js"},
      {"", R"sql(x <<->> y)sql", R"js(ERR 1:8 [4,7) Unexpected token: DArrow)js"},
      {"", R"sql(a >> b)sql", R"js({"bitwise_right_shift":{"left":{"column":{"name":{"name":"a"}}},"right":{"column":{"name":{"name":"b"}}}}})js"},
      {"", R"sql(a & b & c)sql", R"js({"bitwise_and":{"left":{"bitwise_and":{"left":{"column":{"name":{"name":"a"}}},"right":{"column":{"name":{"name":"b"}}}}},"right":{"column":{"name":{"name":"c"}}}}})js"},
      {"", R"sql(a & b + c)sql", R"js({"bitwise_and":{"left":{"column":{"name":{"name":"a"}}},"right":{"add":{"left":{"column":{"name":{"name":"b"}}},"right":{"column":{"name":{"name":"c"}}}}}}})js"},
      {"", R"sql(a + b & c)sql", R"js({"bitwise_and":{"left":{"add":{"left":{"column":{"name":{"name":"a"}}},"right":{"column":{"name":{"name":"b"}}}}},"right":{"column":{"name":{"name":"c"}}}}})js"},
      {"", R"sql(a ^ b & c)sql", R"js({"bitwise_xor":{"left":{"column":{"name":{"name":"a"}}},"right":{"bitwise_and":{"left":{"column":{"name":{"name":"b"}}},"right":{"column":{"name":{"name":"c"}}}}}}})js"},
      {"postgres", R"sql(a # b)sql", R"js({"bitwise_xor":{"left":{"column":{"name":{"name":"a"}}},"right":{"column":{"name":{"name":"b"}}}}})js"},
      {"postgres", R"sql(2 ^ 3 ^ 2)sql", R"js({"power":{"this":{"power":{"this":{"literal":{"literal_type":"number","value":"2"}},"expression":{"literal":{"literal_type":"number","value":"3"}}}},"expression":{"literal":{"literal_type":"number","value":"2"}}}})js"},
      {"duckdb", R"sql(2 ^ 3)sql", R"js({"power":{"this":{"literal":{"literal_type":"number","value":"2"}},"expression":{"literal":{"literal_type":"number","value":"3"}}}})js"},
      {"redshift", R"sql(2 ^ 3)sql", R"js({"power":{"this":{"literal":{"literal_type":"number","value":"2"}},"expression":{"literal":{"literal_type":"number","value":"3"}}}})js"},
      {"", R"sql(2 ^ 3)sql", R"js({"bitwise_xor":{"left":{"literal":{"literal_type":"number","value":"2"}},"right":{"literal":{"literal_type":"number","value":"3"}}}})js"},
      {"postgres", R"sql(2 ^ 3 # 1)sql", R"js({"bitwise_xor":{"left":{"power":{"this":{"literal":{"literal_type":"number","value":"2"}},"expression":{"literal":{"literal_type":"number","value":"3"}}}},"right":{"literal":{"literal_type":"number","value":"1"}}}})js"},
      {"duckdb", R"sql(ts AT TIME ZONE 'x' ^ 2)sql", R"js({"power":{"this":{"at_time_zone":{"this":{"column":{"name":{"name":"ts"}}},"zone":{"literal":{"literal_type":"string","value":"x"}}}},"expression":{"literal":{"literal_type":"number","value":"2"}}}})js"},
      {"", R"sql(2 ** 3 ** 2)sql", R"js({"power":{"this":{"power":{"this":{"literal":{"literal_type":"number","value":"2"}},"expression":{"literal":{"literal_type":"number","value":"3"}},"original_name":"**"}},"expression":{"literal":{"literal_type":"number","value":"2"}},"original_name":"**"}})js"},
      {"", R"sql(2 ** -1)sql", R"js({"power":{"this":{"literal":{"literal_type":"number","value":"2"}},"expression":{"neg":{"this":{"literal":{"literal_type":"number","value":"1"}}}},"original_name":"**"}})js"},
      {"", R"sql(- - 1)sql", R"js({"neg":{"this":{"neg":{"this":{"literal":{"literal_type":"number","value":"1"}}}}}})js"},
      {"", R"sql(+ 1)sql", R"js({"literal":{"literal_type":"number","value":"1"}})js"},
      {"", R"sql(- + 1)sql", R"js({"neg":{"this":{"literal":{"literal_type":"number","value":"1"}}}})js"},
      {"", R"sql(~ - a)sql", R"js({"bitwise_not":{"this":{"neg":{"this":{"column":{"name":{"name":"a"}}}}}}})js"},
      {"", R"sql(|/ 25)sql", R"js({"sqrt":{"this":{"literal":{"literal_type":"number","value":"25"}},"original_name":"|/"}})js"},
      {"", R"sql(||/ 27)sql", R"js({"cbrt":{"this":{"literal":{"literal_type":"number","value":"27"}},"original_name":"||/"}})js"},
      {"clickhouse", R"sql(NOT NOT a)sql", R"js({"not":{"this":{"not":{"this":{"column":{"name":{"name":"a"}}}}}}})js"},
      {"", R"sql(NOT NOT a)sql", R"js({"not":{"this":{"not":{"this":{"column":{"name":{"name":"a"}}}}}}})js"},
      {"", R"sql(NOT a = b)sql", R"js({"not":{"this":{"eq":{"left":{"column":{"name":{"name":"a"}}},"right":{"column":{"name":{"name":"b"}}}}}}})js"},
      {"", R"sql(a * b AT TIME ZONE 'UTC')sql", R"js({"at_time_zone":{"this":{"mul":{"left":{"column":{"name":{"name":"a"}}},"right":{"column":{"name":{"name":"b"}}}}},"zone":{"literal":{"literal_type":"string","value":"UTC"}}}})js"},
      {"", R"sql(ts AT TIME ZONE tz + 1)sql", R"js({"add":{"left":{"at_time_zone":{"this":{"column":{"name":{"name":"ts"}}},"zone":{"column":{"name":{"name":"tz"}}}}},"right":{"literal":{"literal_type":"number","value":"1"}}}})js"},
      {"", R"sql(ts AT TIME ZONE 'a' AT TIME ZONE 'b')sql", R"js({"at_time_zone":{"this":{"at_time_zone":{"this":{"column":{"name":{"name":"ts"}}},"zone":{"literal":{"literal_type":"string","value":"a"}}}},"zone":{"literal":{"literal_type":"string","value":"b"}}}})js"},
      {"", R"sql(ts AT LOCAL)sql", R"js({"at_time_zone":{"this":{"column":{"name":{"name":"ts"}}},"zone":{"identifier":{"name":"LOCAL"}}}})js"},
      {"", R"sql(ts AT TIME ZONE 'a' * 2)sql", R"js({"at_time_zone":{"this":{"column":{"name":{"name":"ts"}}},"zone":{"literal":{"literal_type":"string","value":"a"}}}} | rest: Star)js"},
      {"", R"sql(ts AT TIME 'x')sql", R"js(ERR 1:11 [6,10) Expected ZONE after AT TIME)js"},
      {"", R"sql(x AT y)sql", R"js({"column":{"name":{"name":"x"}}} | rest: Var)js"},
      {"duckdb", R"sql(7 // 2)sql", R"js({"int_div":{"this":{"literal":{"literal_type":"number","value":"7"}},"expression":{"literal":{"literal_type":"number","value":"2"}}}})js"},
      {"duckdb", R"sql(7 / / 2)sql", R"js(ERR 1:6 [4,5) Unexpected token: Slash)js"},
      {"", R"sql(7 // 2)sql", R"js(ERR 1:5 [3,4) Unexpected token: Slash)js"},
      {"", R"sql(x DIV 2)sql", R"js({"int_div":{"this":{"column":{"name":{"name":"x"}}},"expression":{"literal":{"literal_type":"number","value":"2"}}}})js"},
      {"", R"sql(x div 2)sql", R"js({"int_div":{"this":{"column":{"name":{"name":"x"}}},"expression":{"literal":{"literal_type":"number","value":"2"}}}})js"},
      {"", R"sql(x MOD 2)sql", R"js({"mod":{"left":{"column":{"name":{"name":"x"}}},"right":{"literal":{"literal_type":"number","value":"2"}}}})js"},
      {"", R"sql(x % 2)sql", R"js({"mod":{"left":{"column":{"name":{"name":"x"}}},"right":{"literal":{"literal_type":"number","value":"2"}}}})js"},
      {"", R"sql(a div)sql", R"js({"column":{"name":{"name":"a"}}} | rest: Var)js"},
      {"", R"sql(a mod)sql", R"js(ERR 1:6 [2,5) Unexpected token: Var)js"},
      // Levels mixed: each operator takes the tighter levels as its right
      // operand and hands back to the looser ones.
      {"", R"sql(a + b * c + d)sql", R"js({"add":{"left":{"add":{"left":{"column":{"name":{"name":"a"}}},"right":{"mul":{"left":{"column":{"name":{"name":"b"}}},"right":{"column":{"name":{"name":"c"}}}}}}},"right":{"column":{"name":{"name":"d"}}}}})js"},
      {"", R"sql(a * b + c * d)sql", R"js({"add":{"left":{"mul":{"left":{"column":{"name":{"name":"a"}}},"right":{"column":{"name":{"name":"b"}}}}},"right":{"mul":{"left":{"column":{"name":{"name":"c"}}},"right":{"column":{"name":{"name":"d"}}}}}}})js"},
      {"", R"sql(a << b + c * d)sql", R"js({"bitwise_left_shift":{"left":{"column":{"name":{"name":"a"}}},"right":{"add":{"left":{"column":{"name":{"name":"b"}}},"right":{"mul":{"left":{"column":{"name":{"name":"c"}}},"right":{"column":{"name":{"name":"d"}}}}}}}}})js"},
      {"", R"sql(a & b | c)sql", R"js({"bitwise_or":{"left":{"bitwise_and":{"left":{"column":{"name":{"name":"a"}}},"right":{"column":{"name":{"name":"b"}}}}},"right":{"column":{"name":{"name":"c"}}}}})js"},
      {"", R"sql(a % b MOD c)sql", R"js({"mod":{"left":{"mod":{"left":{"column":{"name":{"name":"a"}}},"right":{"column":{"name":{"name":"b"}}}}},"right":{"column":{"name":{"name":"c"}}}}})js"},
      {"", R"sql(a || b + c)sql", R"js({"add":{"left":{"concat":{"left":{"column":{"name":{"name":"a"}}},"right":{"column":{"name":{"name":"b"}}}}},"right":{"column":{"name":{"name":"c"}}}}})js"},
      {"", R"sql(a ?? b + c)sql", R"js({"add":{"left":{"coalesce":{"expressions":[{"column":{"name":{"name":"a"}}},{"column":{"name":{"name":"b"}}}]}},"right":{"column":{"name":{"name":"c"}}}}})js"},
      {"", R"sql(a AND b OR c AND d)sql", R"js({"or":{"left":{"and":{"left":{"column":{"name":{"name":"a"}}},"right":{"column":{"name":{"name":"b"}}}}},"right":{"and":{"left":{"column":{"name":{"name":"c"}}},"right":{"column":{"name":{"name":"d"}}}}}}})js"},
      {"mysql", R"sql(a || b AND c)sql", R"js({"or":{"left":{"column":{"name":{"name":"a"}}},"right":{"and":{"left":{"column":{"name":{"name":"b"}}},"right":{"column":{"name":{"name":"c"}}}}}}})js"},
      {"postgres", R"sql(a * b ^ c)sql", R"js({"mul":{"left":{"column":{"name":{"name":"a"}}},"right":{"power":{"this":{"column":{"name":{"name":"b"}}},"expression":{"column":{"name":{"name":"c"}}}}}}})js"},
      {"postgres", R"sql(a ^ b * c)sql", R"js({"mul":{"left":{"power":{"this":{"column":{"name":{"name":"a"}}},"expression":{"column":{"name":{"name":"b"}}}}},"right":{"column":{"name":{"name":"c"}}}}})js"},
      {"duckdb", R"sql(a * b ^ c)sql", R"js({"mul":{"left":{"column":{"name":{"name":"a"}}},"right":{"power":{"this":{"column":{"name":{"name":"b"}}},"expression":{"column":{"name":{"name":"c"}}}}}}})js"},
      // The PostgreSQL family binds AT TIME ZONE tighter than "*" and "^",
      // looser than a prefix minus; elsewhere it sits between "+" and "*".
      {"postgres", R"sql(ts AT TIME ZONE 'x' ^ 2)sql", R"js({"power":{"this":{"at_time_zone":{"this":{"column":{"name":{"name":"ts"}}},"zone":{"literal":{"literal_type":"string","value":"x"}}}},"expression":{"literal":{"literal_type":"number","value":"2"}}}})js"},
      {"postgres", R"sql(a AT TIME ZONE 'UTC' * 2)sql", R"js({"mul":{"left":{"at_time_zone":{"this":{"column":{"name":{"name":"a"}}},"zone":{"literal":{"literal_type":"string","value":"UTC"}}}},"right":{"literal":{"literal_type":"number","value":"2"}}}})js"},
      {"redshift", R"sql(a AT TIME ZONE 'UTC' / 2)sql", R"js({"div":{"left":{"at_time_zone":{"this":{"column":{"name":{"name":"a"}}},"zone":{"literal":{"literal_type":"string","value":"UTC"}}}},"right":{"literal":{"literal_type":"number","value":"2"}}}})js"},
      {"postgres", R"sql(a * b AT TIME ZONE 'UTC')sql", R"js({"mul":{"left":{"column":{"name":{"name":"a"}}},"right":{"at_time_zone":{"this":{"column":{"name":{"name":"b"}}},"zone":{"literal":{"literal_type":"string","value":"UTC"}}}}}})js"},
      {"duckdb", R"sql(a * b AT TIME ZONE 'UTC' * c)sql", R"js({"mul":{"left":{"mul":{"left":{"column":{"name":{"name":"a"}}},"right":{"at_time_zone":{"this":{"column":{"name":{"name":"b"}}},"zone":{"literal":{"literal_type":"string","value":"UTC"}}}}}},"right":{"column":{"name":{"name":"c"}}}}})js"},
      {"postgres", R"sql(2 ^ a AT TIME ZONE 'UTC')sql", R"js({"power":{"this":{"literal":{"literal_type":"number","value":"2"}},"expression":{"at_time_zone":{"this":{"column":{"name":{"name":"a"}}},"zone":{"literal":{"literal_type":"string","value":"UTC"}}}}}})js"},
      {"postgres", R"sql(a + b AT TIME ZONE 'UTC' + c)sql", R"js({"add":{"left":{"add":{"left":{"column":{"name":{"name":"a"}}},"right":{"at_time_zone":{"this":{"column":{"name":{"name":"b"}}},"zone":{"literal":{"literal_type":"string","value":"UTC"}}}}}},"right":{"column":{"name":{"name":"c"}}}}})js"},
      {"postgres", R"sql(- a AT TIME ZONE 'UTC')sql", R"js({"at_time_zone":{"this":{"neg":{"this":{"column":{"name":{"name":"a"}}}}},"zone":{"literal":{"literal_type":"string","value":"UTC"}}}})js"},
      {"postgres", R"sql(a AT TIME ZONE 'x' AT TIME ZONE 'y' * 2)sql", R"js({"mul":{"left":{"at_time_zone":{"this":{"at_time_zone":{"this":{"column":{"name":{"name":"a"}}},"zone":{"literal":{"literal_type":"string","value":"x"}}}},"zone":{"literal":{"literal_type":"string","value":"y"}}}},"right":{"literal":{"literal_type":"number","value":"2"}}}})js"},
      {"", R"sql(2 * a AT TIME ZONE 'UTC')sql", R"js({"at_time_zone":{"this":{"mul":{"left":{"literal":{"literal_type":"number","value":"2"}},"right":{"column":{"name":{"name":"a"}}}}},"zone":{"literal":{"literal_type":"string","value":"UTC"}}}})js"},
      {"postgres", R"sql(a + x <<->> y)sql", R"js({"raw":{"sql":"a + x <<->> y"}})js"},
      {"", R"sql(a := b := c)sql", R"js({"property_e_q":{"left":{"property_e_q":{"left":{"column":{"name":{"name":"a"}}},"right":{"column":{"name":{"name":"b"}}}}},"right":{"column":{"name":{"name":"c"}}}}})js"},
      {"clickhouse", R"sql(c ? 1 : 2)sql", R"js({"if_func":{"condition":{"column":{"name":{"name":"c"}}},"true_value":{"literal":{"literal_type":"number","value":"1"}},"false_value":{"literal":{"literal_type":"number","value":"2"}}}})js"},
      {"clickhouse", R"sql(c ? 1)sql", R"js({"if_func":{"condition":{"column":{"name":{"name":"c"}}},"true_value":{"literal":{"literal_type":"number","value":"1"}},"false_value":{"null":null}}})js"},
      {"clickhouse", R"sql(c ? : 2)sql", R"js(ERR 1:6 [4,5) Expected true expression after ? in ClickHouse ternary)js"},
      {"clickhouse", R"sql(a ? b : c ? d : e)sql", R"js({"if_func":{"condition":{"column":{"name":{"name":"a"}}},"true_value":{"column":{"name":{"name":"b"}}},"false_value":{"column":{"name":{"name":"c"}}}}} | rest: Parameter)js"},
      {"clickhouse", R"sql(x APPLY(f) APPLY(g))sql", R"js({"apply":{"this":{"apply":{"this":{"column":{"name":{"name":"x"}}},"expression":{"column":{"name":{"name":"f"}}}}},"expression":{"column":{"name":{"name":"g"}}}}})js"},
      {"clickhouse", R"sql(c ? a : b APPLY(f))sql", R"js({"apply":{"this":{"if_func":{"condition":{"column":{"name":{"name":"c"}}},"true_value":{"column":{"name":{"name":"a"}}},"false_value":{"column":{"name":{"name":"b"}}}}},"expression":{"column":{"name":{"name":"f"}}}}})js"},
      {"clickhouse", R"sql(x APPLY f)sql", R"js({"column":{"name":{"name":"x"}}} | rest: Apply)js"},
      {"", R"sql(x ? 1 : 2)sql", R"js({"j_s_o_n_b_contains":{"this":{"column":{"name":{"name":"x"}}},"expression":{"literal":{"literal_type":"number","value":"1"}},"original_name":"?"}} | rest: Colon)js"},
  };
  // EXPECT_EQ lets the remaining rows run after a mismatch. The dialect is printed with the SQL
  // because the same text occurs under several dialects, so the SQL alone would not identify the
  // row.
  for (const auto& c : cases) EXPECT_EQ(expr(c.sql, c.dialect), c.expected) << c.dialect << ": " << c.sql;
}

// No dialect's keyword table makes XOR a token of its own yet, so these
// cases are built from tokens.
TEST(BooleanLevels, XorSitsBetweenOrAndAnd) {
  // Parses a hand-made token list through the ordinary expression entry. A failed parse returns
  // its error text in place of the JSON, so it shows up in the comparison below instead of
  // dereferencing an empty result. Spans are stripped because only the shape matters here.
  auto parse = [](std::vector<TokSpec> specs) {
    Parser p = make_parser(specs);
    auto r = parse_expression(p);
    return r.ok() ? without_spans(compact_json(*r)) : error_of(r);
  };
  // Each token pairs a type with its text. The short names let the lists below read like SQL: {a,
  // o, b, x, c, n, d} stands for a OR b XOR c AND d.
  const TokSpec a{TokenType::Identifier, "a"}, b{TokenType::Identifier, "b"}, c{TokenType::Identifier, "c"},
      d{TokenType::Identifier, "d"}, x{TokenType::Xor, "XOR"}, o{TokenType::Or, "OR"}, n{TokenType::And, "AND"};
  // Equal operators lean left: (a XOR b) XOR c. XOR nodes use the fields "this" and "expression",
  // unlike the "left" and "right" of AND and OR.
  EXPECT_EQ(parse({a, x, b, x, c}),
            R"js({"xor":{"this":{"xor":{"this":{"column":{"name":{"name":"a"}}},"expression":{"column":{"name":{"name":"b"}}}}},"expression":{"column":{"name":{"name":"c"}}}}})js");
  // One input covers both borders of the level: the result is a OR (b XOR (c AND d)), so XOR is
  // tighter than OR and looser than AND.
  EXPECT_EQ(parse({a, o, b, x, c, n, d}),
            R"js({"or":{"left":{"column":{"name":{"name":"a"}}},"right":{"xor":{"this":{"column":{"name":{"name":"b"}}},"expression":{"and":{"left":{"column":{"name":{"name":"c"}}},"right":{"column":{"name":{"name":"d"}}}}}}}}})js");
  // The tighter operator now stands on the left, giving (a AND b) XOR c. This shows that a
  // finished AND run is handed up as the left operand of XOR, where the case before had it on the
  // right.
  EXPECT_EQ(parse({a, n, b, x, c}),
            R"js({"xor":{"this":{"and":{"left":{"column":{"name":{"name":"a"}}},"right":{"column":{"name":{"name":"b"}}}}},"expression":{"column":{"name":{"name":"c"}}}}})js");
}

TEST(BooleanLevels, CommentsAroundOperatorsLandOnTheNode) {
  // In the last row four operands would normally pair as (a b) (c d). The comment before the final
  // OR keeps the chain as ((a b) c) d, so the comment still sits on the link it was written next
  // to.
  const Case cases[] = {
      // a block comment before AND is a left comment, a line comment after
      // it an operator comment; blank comments are dropped.
      {"", "a /* c1 */ AND b", R"js({"and":{"left":{"column":{"name":{"name":"a"}}},"right":{"column":{"name":{"name":"b"}}},"left_comments":["/* c1 */"]}})js"},
      {"", "a AND -- line\nb", R"js({"and":{"left":{"column":{"name":{"name":"a"}}},"right":{"column":{"name":{"name":"b"}}},"operator_comments":[" line"]}})js"},
      // the comment trailing the column before OR ends on the operator only
      {"", "t.a -- note\nOR b", R"js({"or":{"left":{"column":{"name":{"name":"a"},"table":{"name":"t"}}},"right":{"column":{"name":{"name":"b"}}},"operator_comments":[" note"]}})js"},
      // a chain where one link carries a comment is not rebalanced
      {"", "a OR b OR c /* x */ OR d", R"js({"or":{"left":{"or":{"left":{"or":{"left":{"column":{"name":{"name":"a"}}},"right":{"column":{"name":{"name":"b"}}}}},"right":{"column":{"name":{"name":"c"}}}}},"right":{"column":{"name":{"name":"d"}}},"left_comments":["/* x */"]}})js"},
  };
  // The SQL alone identifies a row here, since each one uses the default dialect.
  for (const auto& c : cases) EXPECT_EQ(expr(c.sql, c.dialect), c.expected) << c.sql;
}

// Checks that no comment around "+" is lost, repeated or reordered. Which of the node's three
// lists holds a given comment is deliberately left open.
TEST(BooleanLevels, AdditiveOperatorKeepsTheCommentsOfItsTokens) {
  Parser p = parser_for("a /* l */ + /* o */ b /* t */");
  auto r = parse_expression(p);
  // The test has to stop here on failure, because the lines below read the tree through r.
  ASSERT_TRUE(r.ok()) << error_of(r);
  // The comments before "+" belong to the token before it here: the
  // tokenizer attaches a comment to the token it follows.
  const auto& op = r->as<ast::BinaryOp>();
  // Joining the lists in the order left, operator, trailing gives the order of the source text as
  // long as each comment sits in a list that fits its position.
  std::vector<std::string> all = op.left_comments;
  all.insert(all.end(), op.operator_comments.begin(), op.operator_comments.end());
  all.insert(all.end(), op.trailing_comments.begin(), op.trailing_comments.end());
  // The extra parentheses around the vector are needed: the preprocessor does not treat braces as
  // grouping, so the commas inside them would otherwise split the macro's arguments.
  EXPECT_EQ(all, (std::vector<std::string>{"/* l */", "/* o */", "/* t */"}));
}

// A comment before the first operand has no operator to belong to yet. The three cases are an
// operand with a comment list of its own, an operand without one, and an operator that leaves the
// comment with the parser.
TEST(PredicateLevel, LeadingCommentsAttachToTheOperandOrWaitForTheBooleanLevel) {
  // A column has its own list, so the leading comment is stored there, under trailing_comments
  // although it was written in front.
  EXPECT_EQ(expr("/* c */ a = 1"),
            R"js({"eq":{"left":{"column":{"name":{"name":"a"},"trailing_comments":["/* c */"]}},"right":{"literal":{"literal_type":"number","value":"1"}}}})js");
  // The parenthesised operand is wrapped in an "annotated" node that carries the comment. Code
  // that looks for a paren under "left" has to look through that wrapper.
  EXPECT_EQ(expr("/* c */ (1) = 1"),
            R"js({"eq":{"left":{"annotated":{"this":{"paren":{"this":{"literal":{"literal_type":"number","value":"1"}}}},"trailing_comments":["/* c */"]}},"right":{"literal":{"literal_type":"number","value":"1"}}}})js");
  // Before an operator that does not take them, the comments wait in the
  // parser for the boolean levels, and the operand keeps none.
  Parser p = parser_for("/* c */ a <=> 1");
  auto r = parse_expression(p);
  ASSERT_TRUE(r.ok());
  // The operand's own list is checked as well as the parser's, so a comment that was copied to
  // both places would fail the test.
  EXPECT_TRUE(r->as<ast::BinaryOp>().left.as<ast::Column>().trailing_comments.empty());
  // No boolean operator follows to pick the comment up, so it is still pending after the parse has
  // succeeded. The JSON cannot show this, which is why the parser object is examined directly.
  EXPECT_EQ(p.pending_comments, std::vector<std::string>{"/* c */"});
}

// Calls the balancing directly on hand-built trees, then compares it with what the parser produces
// for the same operands.
TEST(BooleanLevels, BalancingKeepsLeafOrderAndShape) {
  // Builds a column that has only a name. The initialisers are positional, so they must follow the
  // order in which the fields of Column and Identifier are declared.
  auto leaf = [](const char* n) { return Expression::make(ExpressionKind::Column, ast::Column{ast::Identifier{n, false, {}, {}}, {}, false, {}, {}, {}}); };
  // Joins two subtrees with AND. Both are taken by value and moved into the node, so a growing
  // chain is handed along rather than copied at each step.
  auto link = [](Expression l, Expression r) {
    ast::BinaryOp op;
    op.left = std::move(l);
    op.right = std::move(r);
    return Expression::make(ExpressionKind::And, std::move(op));
  };
  Expression chain = leaf("a");
  // Builds the tree that reading from left to right gives: (((a b) c) d) e.
  for (const char* n : {"b", "c", "d", "e"}) chain = link(std::move(chain), leaf(n));
  // The second argument names the operator whose links may be regrouped; nodes of other kinds
  // count as operands.
  Expression balanced = balance_boolean_chain(std::move(chain), ExpressionKind::And);
  // Five operands become ((a b) (c d)) e. Comparing with the parsed text shows that the parser's
  // result and a direct call agree, and that the operands keep their order.
  EXPECT_EQ(without_spans(compact_json(balanced)), expr("a AND b AND c AND d AND e"));
  // Two leaves, and chains of another operator, come back unchanged.
  Expression two = link(leaf("a"), leaf("b"));
  // Passed without std::move, so that "two" is still intact for this comparison and the next call.
  Expression same = balance_boolean_chain(two, ExpressionKind::And);
  EXPECT_EQ(same, two);
  // The root is an AND while OR is asked for, so the whole tree counts as a single operand and
  // there is nothing to regroup.
  EXPECT_EQ(balance_boolean_chain(two, ExpressionKind::Or), two);
}

// The operands of a balanced chain in nested pairs, as "((a b) c)".
std::string chain_shape(const Expression& e) {
  // Anything that is not an AND must be a column, since its name is read without a further check.
  // Trees with other nodes need parsed_shape below.
  if (!e.is(ExpressionKind::And)) return e.as<ast::Column>().name.name;
  const auto& op = e.as<ast::BinaryOp>();
  return "(" + chain_shape(op.left) + " " + chain_shape(op.right) + ")";
}

TEST(BooleanLevels, BalancedShapesByOperandCount) {
  // Turns an index into a one-letter name, 0 into "a" and 25 into "z". The largest loop below also
  // asks for index 26, which gives the character after "z"; that does no harm, because the name is
  // only compared with the same name from the other tree.
  auto leaf = [](std::size_t i) {
    return Expression::make(ExpressionKind::Column,
                            ast::Column{ast::Identifier{std::string(1, static_cast<char>('a' + i)), false, {}, {}}, {}, false, {}, {}, {}});
  };
  auto link = [](Expression l, Expression r) {
    ast::BinaryOp op;
    op.left = std::move(l);
    op.right = std::move(r);
    return Expression::make(ExpressionKind::And, std::move(op));
  };
  // Chains the first n leaves leaning left; for n = 4 that is ((a b) c) d. It expects n to be at
  // least 1, as the first leaf is placed in any case.
  auto left_deep = [&](std::size_t n) {
    Expression chain = leaf(0);
    for (std::size_t i = 1; i < n; ++i) chain = link(std::move(chain), leaf(i));
    return chain;
  };
  // Pairs are made round by round from the left; an odd operand out waits
  // for the next round.
  const std::vector<std::pair<std::size_t, std::string>> cases = {
      {1, "a"},
      {2, "(a b)"},
      {3, "((a b) c)"},
      {4, "((a b) (c d))"},
      {5, "(((a b) (c d)) e)"},
      {6, "(((a b) (c d)) (e f))"},
      {7, "(((a b) (c d)) ((e f) g))"},
      {8, "(((a b) (c d)) ((e f) (g h)))"},
      {11, "((((a b) (c d)) ((e f) (g h))) ((i j) k))"},
      {13, "((((a b) (c d)) ((e f) (g h))) (((i j) (k l)) m))"},
  };
  // The trace names the operand count in the failure message, because the shapes alone are easy to
  // confuse.
  for (const auto& [n, shape] : cases) {
    SCOPED_TRACE(n);
    // With 7 operands, round one gives (a b), (c d), (e f) and g. Round two gives ((a b) (c d))
    // and ((e f) g), and round three joins these two. With 11 the rounds leave 6, 3, 2 and then 1
    // subtree.
    EXPECT_EQ(chain_shape(balance_boolean_chain(left_deep(n), ExpressionKind::And)), shape);
  }
  // A chain that leans right, or both ways, balances to the same tree as the
  // left-leaning chain of its operands.
  for (std::size_t n = 3; n <= 26; ++n) {
    SCOPED_TRACE(n);
    // Starts from the last leaf, because a chain that leans right is built from its innermost pair
    // outwards.
    Expression right = leaf(n - 1);
    // The test compares before it decrements, so the body sees n-2 down to 0 and the unsigned
    // index is never used after it wraps. For n = 3 this builds (b c) and then (a (b c)).
    for (std::size_t i = n - 1; i-- > 0;) right = link(leaf(i), std::move(right));
    const std::string expected = chain_shape(balance_boolean_chain(left_deep(n), ExpressionKind::And));
    EXPECT_EQ(chain_shape(balance_boolean_chain(std::move(right), ExpressionKind::And)), expected);
    // Half of n is at least 1 here, so left_deep gets a valid count. This link holds the operands
    // 0 to n/2, and the loop after it adds the rest up to n-1.
    Expression mixed = link(left_deep(n / 2), leaf(n / 2));
    for (std::size_t i = n / 2 + 1; i < n; ++i) mixed = link(std::move(mixed), leaf(i));
    // Replaces the last operand with a pair, so the chain now also branches to the right and holds
    // n+1 operands. For n = 4, (((a b) c) d) becomes (((a b) c) (d e)). The right side is moved
    // into the new link before the result is assigned back to the same field.
    mixed.as<ast::BinaryOp>().right = link(std::move(mixed.as<ast::BinaryOp>().right), leaf(n));
    // One operand more than n, to match the leaf that was just added to the mixed chain.
    Expression plain = left_deep(n + 1);
    EXPECT_EQ(chain_shape(balance_boolean_chain(std::move(mixed), ExpressionKind::And)),
              chain_shape(balance_boolean_chain(std::move(plain), ExpressionKind::And)));
  }
}

// A parsed boolean chain in nested pairs: "(l r)" for AND, "[l r]" for OR,
// "<e>" for a parenthesised operand, a column by its name.
std::string parsed_shape(const Expression& e) {
  // Both boolean operators are handled by one branch, so a mixed tree prints in one pass and the
  // bracket style shows which operator made each pair.
  if (e.is(ExpressionKind::And) || e.is(ExpressionKind::Or)) {
    const auto& op = e.as<ast::BinaryOp>();
    const bool is_and = e.is(ExpressionKind::And);
    return std::string(is_and ? "(" : "[") + parsed_shape(op.left) + " " + parsed_shape(op.right) + (is_and ? ")" : "]");
  }
  // The angle brackets mark where balancing must stop: operands inside parentheses may not be
  // paired with those outside, even under the same operator.
  if (e.is(ExpressionKind::Paren)) return "<" + parsed_shape(e.as<ast::Paren>().this_) + ">";
  // Other node kinds are not expected, so the inputs of these tests use only columns, AND, OR and
  // parentheses.
  return e.as<ast::Column>().name.name;
}

// Parses the text and prints its shape, for chains that are easier to write as SQL than to build
// by hand.
std::string parsed_shape_of(const std::string& sql, std::string_view dialect = "") {
  Parser p = parser_for(sql, dialect);
  auto r = parse_expression(p);
  // The error text takes the place of the shape, so a failed parse is reported by the caller's
  // comparison together with its reason.
  if (!r.ok()) return error_of(r);
  // Tokens left over would mean that the shape covers only part of the text. EXPECT is used
  // because the ASSERT macros return without a value and so cannot stand in a function that
  // returns a string.
  EXPECT_TRUE(p.at_end()) << sql;
  return parsed_shape(*r);
}

TEST(BooleanLevels, ParsedChainsComeOutBalanced) {
  // Every run of ANDs, and the run of ORs around them, is paired round by
  // round from the left; a run nested in an operand is balanced on its own.
  const std::pair<const char*, const char*> cases[] = {
      {"a AND b AND c AND d AND e AND f AND g", "(((a b) (c d)) ((e f) g))"},
      {"a OR b OR c OR d OR e", "[[[a b] [c d]] e]"},
      {"a AND b AND c OR d AND e AND f AND g", "[((a b) c) ((d e) (f g))]"},
      {"a OR b AND c AND d AND e OR f", "[[a ((b c) (d e))] f]"},
      {"a AND (b AND c AND d) AND e AND f", "((a <((b c) d)>) (e f))"},
      {"(a OR b) AND c AND d", "((<[a b]> c) d)"},
      {"a AND b", "(a b)"},
      // A comment on a link keeps the whole chain as it leans, before and
      // after the link.
      {"a AND b AND c /* x */ AND d AND e", "((((a b) c) d) e)"},
      {"a OR b OR c OR d -- x\n OR e OR f", "[[[[[a b] c] d] e] f]"},
  };
  // In "a OR b AND c AND d AND e OR f" the OR run has three operands: a, the AND run and f. The
  // AND run pairs to ((b c) (d e)) by itself, and the OR run then gives [[a run] f].
  for (const auto& [sql, shape] : cases) EXPECT_EQ(parsed_shape_of(sql), shape) << sql;
  // In MySQL "||" is a logical OR, so its chains must be balanced like those written with the
  // keyword.
  EXPECT_EQ(parsed_shape_of("a || b || c || d", "mysql"), "[[a b] [c d]]");
  // Chains of any length come out as the balancing of the chain that leans
  // left.
  for (std::size_t n = 1; n <= 40; ++n) {
    SCOPED_TRACE(n);
    // The SQL text and the hand-built chain start with the same operand and grow together in the
    // loop, so both describe the same n operands. For n = 1 there is no operator at all.
    std::string sql = "a";
    Expression chain = Expression::make(ExpressionKind::Column, ast::Column{ast::Identifier{"a", false, {}, {}}, {}, false, {}, {}, {}});
    for (std::size_t i = 1; i < n; ++i) {
      // Numbered names give up to 40 distinct operands, more than single letters could.
      const std::string name = "c" + std::to_string(i);
      sql += " AND " + name;
      ast::BinaryOp op;
      // The chain so far becomes the left side of the new link and is assigned afresh two
      // statements later, which keeps the tree leaning left.
      op.left = std::move(chain);
      op.right = Expression::make(ExpressionKind::Column, ast::Column{ast::Identifier{name, false, {}, {}}, {}, false, {}, {}, {}});
      chain = Expression::make(ExpressionKind::And, std::move(op));
    }
    // Both sides go through the same printer, so a difference can only come from the trees.
    EXPECT_EQ(parsed_shape_of(sql), parsed_shape(balance_boolean_chain(std::move(chain), ExpressionKind::And)));
  }
  // A run whose operand fails fails as a whole, and leaves no operand behind
  // for the next one.
  {
    // Three operands have been read successfully by the time the parse reaches ")" and fails, so
    // there is something that could be left behind.
    Parser p = parser_for("a AND b AND c AND )");
    EXPECT_FALSE(parse_expression(p).ok());
  }
  // This parse uses a new Parser, so it would expose operands kept somewhere that outlives the
  // failed one. Any such leftover would add to the four operands and change the shape.
  EXPECT_EQ(parsed_shape_of("a AND b AND c AND d"), "((a b) (c d))");
}

// The forms differ in how they report failure. parse_bitwise and parse_disjunction return a result
// that holds an optional, so "nothing here" and "error" are distinct; parse_conjunction returns
// only the optional.
TEST(ShortForms, NothingOnOrdinaryFailuresAndTheGuardErrorThrough) {
  {
    Parser p = parser_for(")");
    auto r = parse_bitwise(p);
    ASSERT_TRUE(r.ok());
    EXPECT_FALSE(r->has_value());
    // Nothing was consumed, so a caller can try another rule from the same token.
    EXPECT_EQ(p.cursor, 0u);
  }
  {
    // The left operand and "+" have already been read when the right operand fails. This is
    // reported as an error, unlike the missing first operand above.
    Parser p = parser_for("1 + )");
    auto r = parse_bitwise(p);
    EXPECT_EQ(error_of(r), "ERR 1:6 [4,5) Unexpected token: RParen");
  }
  {
    // Here the right side of "=" is missing, and yet parse_disjunction answers with an empty
    // optional instead of an error. An empty answer from it therefore does not prove that the text
    // held no operand.
    Parser p = parser_for("a = ");
    auto r = parse_disjunction(p);
    ASSERT_TRUE(r.ok());
    EXPECT_FALSE(r->has_value());
  }
  ComplexityGuardOptions tight;
  // Low enough for a short input to exceed it: the fourth "(" reaches depth 4.
  tight.max_parser_depth = 3;
  {
    // A limit error is passed on even by the form that turned the failure above into nothing. The
    // span [3,4) is the fourth parenthesis, the one that goes over the limit.
    Parser p = parser_for("((((1))))", "", tight);
    EXPECT_EQ(error_of(parse_disjunction(p)), "ERR 1:5 [3,4) E_GUARD_PARSER_DEPTH_EXCEEDED: value 4 exceeds configured limit 3");
  }
  {
    Parser p = parser_for("((((1))))", "", tight);
    // The same input gives just an empty optional here, as this return type has no room for the
    // error. A caller cannot tell the limit from a missing operand.
    EXPECT_FALSE(parse_conjunction(p).has_value());
  }
  {
    // OR is looser than AND, so the conjunction must end at b and leave OR as the current token
    // for its caller.
    Parser p = parser_for("a AND b OR c");
    auto r = parse_conjunction(p);
    ASSERT_TRUE(r.has_value());
    EXPECT_TRUE(r->is(ExpressionKind::And));
    EXPECT_TRUE(p.check(TokenType::Or));
  }
}

TEST(AssignmentExpressions, NestToTheRightAndAnswerNothingWithoutAnOperand) {
  // Maps the three outcomes to text: an error, an empty answer with the cursor position, or the
  // JSON. The double dereference goes through the result and then through the optional inside it.
  auto assign = [](std::string_view sql, std::string_view dialect) {
    Parser p = parser_for(sql, dialect);
    auto r = parse_assignment_expression(p);
    if (!r.ok()) return error_of(r);
    if (!*r) return std::string("nothing at ") + std::to_string(p.cursor);
    return without_spans(compact_json(**r));
  };
  // Groups as x := (y := 1). The general expression entry leans the other way: there "a := b := c"
  // becomes (a := b) := c.
  EXPECT_EQ(assign("x := y := 1", ""),
            R"js({"property_e_q":{"left":{"column":{"name":{"name":"x"}}},"right":{"property_e_q":{"left":{"column":{"name":{"name":"y"}}},"right":{"literal":{"literal_type":"number","value":"1"}}}}}})js");
  // The answer is empty although the cursor has moved past ":=". A caller that wants to try
  // something else has to restore the position itself.
  EXPECT_EQ(assign(":= 1", ""), "nothing at 1");
  // The false branch takes in a further ternary: a ? b : (c ? d : e). The general entry stops
  // before the second "?" and leaves it unread.
  EXPECT_EQ(assign("a ? b : c ? d : e", "clickhouse"),
            R"js({"if_func":{"condition":{"column":{"name":{"name":"a"}}},"true_value":{"column":{"name":{"name":"b"}}},"false_value":{"if_func":{"condition":{"column":{"name":{"name":"c"}}},"true_value":{"column":{"name":{"name":"d"}}},"false_value":{"column":{"name":{"name":"e"}}}}}}})js");
  // The ternary is the value being assigned, so ":=" is looser than "?" here.
  EXPECT_EQ(assign("x := c ? 1 : 2", "clickhouse"),
            R"js({"property_e_q":{"left":{"column":{"name":{"name":"x"}}},"right":{"if_func":{"condition":{"column":{"name":{"name":"c"}}},"true_value":{"literal":{"literal_type":"number","value":"1"}},"false_value":{"literal":{"literal_type":"number","value":"2"}}}}}})js");
  // A missing true value after "?" is a hard error, not an empty answer, because the question mark
  // already commits the parser to a ternary.
  EXPECT_EQ(assign("c ? : 2", "clickhouse"), "ERR 1:6 [4,5) Expected true expression after ? in ClickHouse ternary");
}

TEST(ParenthesizedExpressionList, OptionalListWithTrailingComma) {
  // Reports the cursor along with the size, since an absent list and an empty one both have no
  // items. The cursor counts tokens, not characters.
  auto list = [](std::string_view sql) {
    Parser p = parser_for(sql);
    auto r = parse_parenthesized_expression_list(p);
    if (!r.ok()) return error_of(r);
    return std::to_string(r->size()) + " items, cursor " + std::to_string(p.cursor);
  };
  // Without an opening parenthesis the call succeeds, returns no items and consumes nothing; only
  // the cursor separates this from "()" below, which ends at 2.
  EXPECT_EQ(list("a"), "0 items, cursor 0");
  EXPECT_EQ(list("()"), "0 items, cursor 2");
  // The trailing comma adds no item but is consumed: "(", "a", ",", "b", "," and ")" make 6
  // tokens.
  EXPECT_EQ(list("(a, b,)"), "2 items, cursor 6");
  // An item may be an assignment, and it counts as one item. The 7 tokens include ":=" as a single
  // token.
  EXPECT_EQ(list("(x := 1, y)"), "2 items, cursor 7");
  // Only one comma may stand before the closing parenthesis. After the first comma the parser
  // finds no item and then requires ")", so the error points at the second comma, at offset 3.
  EXPECT_EQ(list("(a,, b)"), "ERR 1:5 [3,4) Expected RParen, got Comma (',') near [(a,, b)]");
}

TEST(ColumnBoxing, SpanFromTableToName) {
  ast::Column c;
  // The values are start, end, line and column, with the column one past the end of the token. The
  // two spans describe the text "t.c", with the dot at offset 1.
  c.table = ast::Identifier{"t", false, {}, Span{0, 1, 1, 2}};
  c.name = ast::Identifier{"c", false, {}, Span{2, 3, 1, 4}};
  Expression e = box_column_expression(c);
  // The start comes from the table, while the end, line and column come from the name. The
  // parentheses around Span keep the commas in its braces from splitting the macro's arguments.
  EXPECT_EQ(e.as<ast::Column>().span, (Span{0, 3, 1, 4}));
  // Only the table loses its span; the name still has one. The boxed column must then have none,
  // as a span that covered the name alone would misstate where the column begins.
  c.table->span.reset();
  EXPECT_FALSE(box_column_expression(c).as<ast::Column>().span.has_value());
}

}  // namespace
}  // namespace varilex
