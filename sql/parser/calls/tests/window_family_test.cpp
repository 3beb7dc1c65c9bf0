// The window functions with their modifiers, and the ClickHouse bitwise call
// chain.
#include "sql/parser/calls/tests/calls_fixture.h"

#include "sql/ast/generated/records_aggregate_functions.h"
#include "sql/ast/generated/records_function_calls.h"

namespace varilex::testing {
namespace {

// Checks window functions with the modifiers they take inside and after their parentheses, then
// nested ClickHouse bitwise calls. The tables compare rendered trees through run_cases. Two tests
// parse by hand: one reads optional flags from the nodes, the other walks down a very deep nest
// link by link. In the first table the modifiers fill fields of the function's own node, and OVER,
// in the last row, wraps that node.
const CallCase kWindow[] = {
    {R"x(ROW_NUMBER())x", "", R"x({"row_number":null})x"},
    {R"x(row_number(a, b))x", "", R"x({"function":{"name":"row_number","args":[{"column":{"name":{"name":"a"}}},{"column":{"name":{"name":"b"}}}]}})x"},
    {R"x(RANK())x", "", R"x({"rank":{}})x"},
    {R"x(RANK(ORDER BY x DESC))x", "", R"x({"rank":{"order_by":[{"this":{"column":{"name":{"name":"x"}}},"desc":true}]}})x"},
    {R"x(RANK(a, b))x", "", R"x({"rank":{"args":[{"column":{"name":{"name":"a"}}},{"column":{"name":{"name":"b"}}}]}})x"},
    {R"x(RANK(a ORDER BY x))x", "", R"x(ERR 1:13 Expected RParen, got Order ('ORDER') near [RANK(a ORDER BY x)])x"},
    {R"x(PERCENT_RANK(ORDER BY x))x", "", R"x({"percent_rank":{"order_by":[{"this":{"column":{"name":{"name":"x"}}}}]}})x"},
    {R"x(CUME_DIST())x", "", R"x({"cume_dist":{}})x"},
    {R"x(DENSE_RANK())x", "", R"x({"dense_rank":{}})x"},
    {R"x(DENSE_RANK(a))x", "", R"x({"dense_rank":{"args":[{"column":{"name":{"name":"a"}}}]}})x"},
    {R"x(NTILE())x", "", R"x({"n_tile":{}})x"},
    {R"x(NTILE(4 ORDER BY x))x", "", R"x({"n_tile":{"num_buckets":{"literal":{"literal_type":"number","value":"4"}},"order_by":[{"this":{"column":{"name":{"name":"x"}}}}]}})x"},
    {R"x(NTILE(4, 7))x", "clickhouse", R"x({"function":{"name":"NTILE","args":[{"literal":{"literal_type":"number","value":"4"}},{"literal":{"literal_type":"number","value":"7"}}]}})x"},
    {R"x(NTILE(4, 7))x", "", R"x(ERR 1:9 Expected RParen, got Comma (',') near [NTILE(4, 7)])x"},
    {R"x(NTILE(4, 7 ORDER BY x))x", "clickhouse", R"x(ERR 1:23 Unsupported syntax: NTILE with several arguments and ORDER BY)x"},
    {R"x(LAG(x, 1, 0) IGNORE NULLS)x", "", R"x({"lag":{"this":{"column":{"name":{"name":"x"}}},"offset":{"literal":{"literal_type":"number","value":"1"}},"default":{"literal":{"literal_type":"number","value":"0"}},"ignore_nulls":true}})x"},
    {R"x(LAG(x, 1, 0 IGNORE NULLS))x", "", R"x({"lag":{"this":{"column":{"name":{"name":"x"}}},"offset":{"literal":{"literal_type":"number","value":"1"}},"default":{"literal":{"literal_type":"number","value":"0"}},"ignore_nulls":true}})x"},
    {R"x(LEAD(x RESPECT NULLS))x", "", R"x({"lead":{"this":{"column":{"name":{"name":"x"}}},"ignore_nulls":false}})x"},
    {R"x(LAG(x IGNORE))x", "", R"x({"lag":{"this":{"column":{"name":{"name":"x"}}}}})x"},
    {R"x(lead(x))x", "", R"x({"lead":{"this":{"column":{"name":{"name":"x"}}}}})x"},
    {R"x(LAG(x, 1, 0, 2))x", "", R"x(ERR 1:13 Expected RParen, got Comma (',') near [1, 0, 2)])x"},
    {R"x(FIRST_VALUE(x, TRUE))x", "", R"x({"first_value":{"this":{"column":{"name":{"name":"x"}}},"ignore_nulls":true}})x"},
    {R"x(FIRST_VALUE(x, FALSE))x", "", R"x({"function":{"name":"FIRST_VALUE","args":[{"column":{"name":{"name":"x"}}},{"boolean":{}}]}})x"},
    {R"x(FIRST_VALUE(x, y))x", "", R"x({"function":{"name":"FIRST_VALUE","args":[{"column":{"name":{"name":"x"}}},{"column":{"name":{"name":"y"}}}]}})x"},
    {R"x(FIRST_VALUE(x ORDER BY t, y))x", "", R"x({"first_value":{"this":{"column":{"name":{"name":"x"}}},"order_by":[{"this":{"column":{"name":{"name":"t"}}}},{"this":{"column":{"name":{"name":"y"}}}}]}})x"},
    {R"x(LAST_VALUE(x ORDER BY t IGNORE NULLS))x", "", R"x({"last_value":{"this":{"column":{"name":{"name":"x"}}},"ignore_nulls":true,"order_by":[{"this":{"column":{"name":{"name":"t"}}}}]}})x"},
    {R"x(NTH_VALUE(x, 3) FROM FIRST)x", "", R"x({"nth_value":{"this":{"column":{"name":{"name":"x"}}},"offset":{"literal":{"literal_type":"number","value":"3"}},"from_first":true}})x"},
    {R"x(NTH_VALUE(x, 2) FROM LAST IGNORE NULLS)x", "", R"x({"nth_value":{"this":{"column":{"name":{"name":"x"}}},"offset":{"literal":{"literal_type":"number","value":"2"}},"ignore_nulls":true,"from_first":false}})x"},
    {R"x(NTH_VALUE(x))x", "", R"x(ERR 1:13 Expected Comma, got RParen (')') near [NTH_VALUE(x)])x"},
    {R"x(RANK() OVER (ORDER BY x))x", "", R"x({"window_function":{"this":{"rank":{}},"over":{"order_by":[{"this":{"column":{"name":{"name":"x"}}}}]}}})x"},
};

// RANK takes arguments or ORDER BY, not both, while NTILE takes a bucket count followed by ORDER
// BY. IGNORE NULLS gives the same lag node inside the parentheses and after them. A comma in
// FIRST_VALUE means different things: before TRUE it sets ignore_nulls, before FALSE or a column
// it leads to a plain function, and after ORDER BY t it adds a sort key. NTILE(4, 7 ORDER BY x)
// under clickhouse is refused at 1:23, just past the closing parenthesis, so the whole list is
// read first.
TEST(WindowFamily, Members) { run_cases(std::begin(kWindow), std::end(kWindow), read_expression); }

// A bitwise name counts as a nested call only when a parenthesis follows: in bitAnd(bitOr, 1) the
// inner word is a column. Empty lists are accepted at both levels, and BIT_AND keeps its own
// spelling. An ordinary call inside, such as abs(x), still gets its typed node.
const CallCase kChain[] = {
    {R"x(bitAnd(1, 2))x", "clickhouse", R"x({"function":{"name":"bitAnd","args":[{"literal":{"literal_type":"number","value":"1"}},{"literal":{"literal_type":"number","value":"2"}}]}})x"},
    {R"x(bitAnd(bitOr(a, b), bitXor(c, d)))x", "clickhouse", R"x({"function":{"name":"bitAnd","args":[{"function":{"name":"bitOr","args":[{"column":{"name":{"name":"a"}}},{"column":{"name":{"name":"b"}}}]}},{"function":{"name":"bitXor","args":[{"column":{"name":{"name":"c"}}},{"column":{"name":{"name":"d"}}}]}}]}})x"},
    {R"x(bitAnd())x", "clickhouse", R"x({"function":{"name":"bitAnd"}})x"},
    {R"x(bitAnd(bitOr, 1))x", "clickhouse", R"x({"function":{"name":"bitAnd","args":[{"column":{"name":{"name":"bitOr"}}},{"literal":{"literal_type":"number","value":"1"}}]}})x"},
    {R"x(bitAnd(abs(x), 1))x", "clickhouse", R"x({"function":{"name":"bitAnd","args":[{"abs":{"this":{"column":{"name":{"name":"x"}}}}},{"literal":{"literal_type":"number","value":"1"}}]}})x"},
    {R"x(bitAnd(1, 2) OVER ())x", "clickhouse", R"x({"window_function":{"this":{"function":{"name":"bitAnd","args":[{"literal":{"literal_type":"number","value":"1"}},{"literal":{"literal_type":"number","value":"2"}}]}},"over":{}}})x"},
    {R"x(bitAnd(bitOr(a, 1) + 1, 2))x", "clickhouse", R"x({"function":{"name":"bitAnd","args":[{"add":{"left":{"function":{"name":"bitOr","args":[{"column":{"name":{"name":"a"}}},{"literal":{"literal_type":"number","value":"1"}}]}},"right":{"literal":{"literal_type":"number","value":"1"}}}},{"literal":{"literal_type":"number","value":"2"}}]}})x"},
    {R"x(bitAnd(bitOr(bitXor(a, 1), 2) * 3, bitOr()))x", "clickhouse", R"x({"function":{"name":"bitAnd","args":[{"mul":{"left":{"function":{"name":"bitOr","args":[{"function":{"name":"bitXor","args":[{"column":{"name":{"name":"a"}}},{"literal":{"literal_type":"number","value":"1"}}]}},{"literal":{"literal_type":"number","value":"2"}}]}},"right":{"literal":{"literal_type":"number","value":"3"}}}},{"function":{"name":"bitOr"}}]}})x"},
    {R"x(bitAnd(bitOr(a, 1) + 1 x)x", "clickhouse", R"x(ERR 1:25 Expected RParen, got Var ('x') near [) + 1 x])x"},
    {R"x(BIT_AND(bitOr(a), 1))x", "clickhouse", R"x({"function":{"name":"BIT_AND","args":[{"function":{"name":"bitOr","args":[{"column":{"name":{"name":"a"}}}]}},{"literal":{"literal_type":"number","value":"1"}}]}})x"},
};

// The hard case is a nested call that is just the start of an argument. In bitAnd(bitOr(a, 1) + 1,
// 2) the finished bitOr must become the left side of the addition before the comma is reached;
// closing the argument at bitOr's parenthesis would leave + 1 unread.
TEST(BitwiseChain, Forms) { run_cases(std::begin(kChain), std::end(kChain), read_expression); }

// The compact rendering drops false flags: check RESPECT NULLS and FROM LAST
// on the nodes.
TEST(WindowFamily, FalseFlagsAreKept) {
  {
    Parser p = parser_for("LEAD(x RESPECT NULLS)", "");
    auto r = parse_expression(p);
    ASSERT_TRUE(r.ok());
    // The flag has three states: unset, false and true. Comparing with an optional that holds
    // false also fails when the flag is unset, which a plain test for falsehood would let through.
    EXPECT_EQ(r->as<ast::LeadLagFunc>().ignore_nulls, std::optional<bool>(false));
  }
  {
    Parser p = parser_for("NTH_VALUE(x, 2) FROM LAST RESPECT NULLS", "");
    auto r = parse_expression(p);
    ASSERT_TRUE(r.ok());
    const auto& v = r->as<ast::NthValueFunc>();
    // Both modifiers are given in their false form, so each must be stored in its own field as
    // false. If reading stopped after FROM LAST, ignore_nulls would be unset and the next check
    // would fail.
    EXPECT_EQ(v.from_first, std::optional<bool>(false));
    EXPECT_EQ(v.ignore_nulls, std::optional<bool>(false));
  }
  {
    Parser p = parser_for("LAG(x)", "");
    auto r = parse_expression(p);
    ASSERT_TRUE(r.ok());
    // The counterpart to RESPECT NULLS: with nothing written the flag must stay unset and not
    // default to false.
    EXPECT_EQ(r->as<ast::LeadLagFunc>().ignore_nulls, std::nullopt);
  }
}

// A nest far deeper than the parse-depth limit reads without recursion.
TEST(BitwiseChain, DeepNest) {
  constexpr int kDepth = 10000;
  std::string sql;
  // Builds the nest in the second argument. With a depth of 2 the text would be bitAnd(1,
  // bitAnd(1, 2)); at 10000 it is 110001 characters long.
  for (int i = 0; i < kDepth; ++i) sql += "bitAnd(1, ";
  sql += "2";
  for (int i = 0; i < kDepth; ++i) sql += ")";
  Parser p = parser_for(sql, "clickhouse");
  auto r = parse_expression(p);
  // The message is streamed only if the check fails, so r.error() is not called on a successful
  // result.
  ASSERT_TRUE(r.ok()) << r.error().message;
  int depth = 0;
  // Points into the tree owned by r, so r must stay alive and unchanged during the walk. The walk
  // is a loop, so its own stack use does not grow with the depth.
  const Expression* e = &*r;
  // Ends at the innermost literal 2, for which get_if yields null.
  while (const auto* f = e->get_if<ast::Function>()) {
    ++depth;
    // Guards the access to args[1] below and also catches a flattened chain: bitAnd(1, bitAnd(1,
    // 2)) merged into one call would have three arguments.
    ASSERT_EQ(f->args.size(), 2u);
    e = &f->args[1];
  }
  // Catches a nest that was cut short or read into other nodes, since the walk would then stop
  // before 10000.
  EXPECT_EQ(depth, kDepth);
}

}  // namespace
}  // namespace varilex::testing
