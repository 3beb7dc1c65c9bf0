/*
 * Checks the trees built for Oracle's CONNECT BY conditions and for GROUPING SETS by parsing whole
 * SELECT statements. Each table of cases goes through expect_shapes, which looks for the expected
 * text inside the compact JSON, so a case shows only the piece it is about; text starting with
 * "ERR " must equal the whole message. The last test uses parse_outcome with explicit limits
 * instead, to check how nesting counts against the parser depth.
 */
#include "sql/parser/queries/clauses/tests/clause_fixture.h"

namespace varilex::testing {
namespace {

// Expands to the JSON of a comparison between column l and the number 1. It is joined to the raw
// strings around it as adjacent literals, so l must itself be a string literal.
#define EQ(l, r) R"J({"eq":{"left":{"column":{"name":{"name":")J" l R"J("}}},"right":{"literal":{"literal_type":"number","value":"1"}}}})J"

// The OR cases fix the tree shape, not only the operands. Joining neighbours pairwise turns p, q,
// r, s, u into (p q), (r s), u, then ((p q) (r s)), u, and finally one root with u on its right.
// In the mixed case AND binds tighter, so `p AND q OR r` has the OR at the root.
TEST(ConnectBy, ConditionOperandsAndBalancing) {
  const ShapeCase cases[] = {
    {"SELECT a FROM t CONNECT BY PRIOR id = parent_id", "oracle",
     R"J("connect":{"connect":{"eq":{"left":{"prior":{"this":{"column":{"name":{"name":"id"}}}}},"right":{"column":{"name":{"name":"parent_id"}}}}}})J"},
    {"SELECT a FROM t CONNECT BY p = 1 OR q = 1", "oracle", R"J("connect":{"connect":{"or":{"left":)J" EQ("p", "1") R"J(,"right":)J" EQ("q", "1") "}}}"},
    // Three operands stay left-deep; four and five are balanced pairwise.
    {"SELECT a FROM t CONNECT BY p = 1 OR q = 1 OR r = 1", "oracle",
     R"J("connect":{"connect":{"or":{"left":{"or":{"left":)J" EQ("p", "1") R"J(,"right":)J" EQ("q", "1") R"J(}},"right":)J" EQ("r", "1") "}}}"},
    {"SELECT a FROM t CONNECT BY p = 1 OR q = 1 OR r = 1 OR s = 1", "oracle",
     R"J("connect":{"connect":{"or":{"left":{"or":{"left":)J" EQ("p", "1") R"J(,"right":)J" EQ("q", "1") R"J(}},"right":{"or":{"left":)J" EQ("r", "1") R"J(,"right":)J" EQ("s", "1") "}}}}}"},
    {"SELECT a FROM t CONNECT BY p = 1 OR q = 1 OR r = 1 OR s = 1 or u = 1", "oracle",
     R"J("connect":{"connect":{"or":{"left":{"or":{"left":{"or":{"left":)J" EQ("p", "1") R"J(,"right":)J" EQ("q", "1") R"J(}},"right":{"or":{"left":)J" EQ("r", "1") R"J(,"right":)J" EQ("s", "1") R"J(}}}},"right":)J" EQ("u", "1") "}}}"},
    {"SELECT a FROM t CONNECT BY p = 1 AND q = 1 OR r = 1", "oracle",
     R"J("connect":{"connect":{"or":{"left":{"and":{"left":)J" EQ("p", "1") R"J(,"right":)J" EQ("q", "1") R"J(}},"right":)J" EQ("r", "1") "}}}"},
    {"SELECT a FROM t CONNECT BY CONNECT_BY_ROOT x = 1", "oracle",
     R"J("connect":{"connect":{"eq":{"left":{"connect_by_root":{"this":{"column":{"name":{"name":"x"}}}}})J"},
    // PRIOR takes a primary, and the arithmetic goes on from it: (PRIOR a)
    // + 1; the right side is a full operand too, and IN reads as anywhere.
    {"SELECT a FROM t CONNECT BY PRIOR a + 1 = b", "oracle",
     R"J("connect":{"connect":{"eq":{"left":{"add":{"left":{"prior":{"this":{"column":{"name":{"name":"a"}}}}},"right":{"literal":{"literal_type":"number","value":"1"}}}},"right":{"column":{"name":{"name":"b"}}}}}})J"},
    {"SELECT a FROM t CONNECT BY PRIOR a = b * 2 AND c IN (1)", "oracle",
     R"J("connect":{"connect":{"and":{"left":{"eq":{"left":{"prior":{"this":{"column":{"name":{"name":"a"}}}}},"right":{"mul":{"left":{"column":{"name":{"name":"b"}}},"right":{"literal":{"literal_type":"number","value":"2"}}}}}},"right":{"in":{"this":{"column":{"name":{"name":"c"}}},"expressions":[{"literal":{"literal_type":"number","value":"1"}}])J"},
    {"SELECT CONNECT_BY_ROOT(name), CONNECT_BY_ROOT name FROM t", "oracle",
     R"J("expressions":[{"connect_by_root":{"this":{"column":{"name":{"name":"name"}}}}},{"connect_by_root":{"this":{"column":{"name":{"name":"name"}}}}}])J"},
    {"SELECT CONNECT_BY_ROOT FROM t", "oracle", "ERR Expected expression or column after CONNECT_BY_ROOT"},
  };
  // Some expected texts stop in the middle of the JSON, with braces still open. The
  // CONNECT_BY_ROOT condition, for example, is compared only up to its left operand, so its right
  // side is not checked.
  expect_shapes(cases);
}

// A parenthesised element becomes a tuple, even with one name in it, and `()` becomes an empty
// tuple, whereas a name without parentheses stays a column. Nested ROLLUP, CUBE and GROUPING SETS
// become functions inside the argument list.
TEST(GroupingSets, ElementListShapes) {
  const ShapeCase cases[] = {
    {"SELECT a FROM t GROUP BY GROUPING SETS ((a, b), (a), ())", "",
     R"J("group_by":{"expressions":[{"function":{"name":"GROUPING SETS","args":[{"tuple":{"expressions":[{"column":{"name":{"name":"a"}}},{"column":{"name":{"name":"b"}}}]}},{"tuple":{"expressions":[{"column":{"name":{"name":"a"}}}]}},{"tuple":{}}]}}]})J"},
    {"SELECT a FROM t GROUP BY grouping sets (rollup (a, b), cube (c))", "",
     R"J({"function":{"name":"GROUPING SETS","args":[{"function":{"name":"ROLLUP","args":[{"column":{"name":{"name":"a"}}},{"column":{"name":{"name":"b"}}}]}},{"function":{"name":"CUBE","args":[{"column":{"name":{"name":"c"}}}]}}]}})J"},
    {"SELECT a FROM t GROUP BY GROUPING SETS (GROUPING SETS (a))", "",
     R"J({"function":{"name":"GROUPING SETS","args":[{"function":{"name":"GROUPING SETS","args":[{"column":{"name":{"name":"a"}}}]}}]}})J"},
    // GROUPING followed by "(" is the ordinary function.
    {"SELECT a FROM t GROUP BY GROUPING SETS (a, GROUPING(b))", "",
     R"J("args":[{"column":{"name":{"name":"a"}}},{"function":{"name":"GROUPING","args":[{"column":{"name":{"name":"b"}}}]}}])J"},
    // A comma must be followed by an element.
    {"SELECT a FROM t GROUP BY GROUPING SETS (a,)", "", "ERR Unexpected token: RParen"},
    {"SELECT a FROM t GROUP BY GROUPING SETS ((a + b) * 2)", "", "ERR Expected RParen, got Star ('*') near [+ b) * 2)]"},
    {"SELECT a FROM t GROUP BY GROUPING SETS (CUBE a)", "", "ERR Expected LParen, got Var ('a') near [SETS (CUBE a)]"},
  };
  // In the `(a + b) * 2` case the parentheses are read as a complete element, so the list then
  // wants a comma or its closing parenthesis and fails at the star.
  expect_shapes(cases);
}

// Nested GROUPING SETS must count against the depth limit, so that deep input ends in an error
// instead of unbounded recursion.
TEST(GroupingSets, EveryNestingLevelTakesADepthUnit) {
  std::string sql = "SELECT a FROM t GROUP BY ";
  // Builds 40 nested levels around a single column, with as many closing parentheses, so the
  // statement is valid and only the limit decides the outcome.
  for (int i = 0; i < 40; ++i) sql += "GROUPING SETS (";
  sql += "a";
  for (int i = 0; i < 40; ++i) sql += ")";
  ComplexityGuardOptions limits;
  // The limit of 30 lies below the 40 levels and must trigger the guard. The same text with 1024
  // must parse, which shows that the first failure came from depth and not from syntax.
  limits.max_parser_depth = 30;
  EXPECT_NE(parse_outcome(sql, "", limits).find("E_GUARD_PARSER_DEPTH_EXCEEDED"), std::string::npos);
  limits.max_parser_depth = 1024;
  EXPECT_EQ(parse_outcome(sql, "", limits).find("ERR"), std::string::npos);
}

}  // namespace
}  // namespace varilex::testing
