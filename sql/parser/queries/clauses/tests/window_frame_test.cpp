/*
 * Parses whole SELECT statements and looks for the frame in the result, so the frame rules are
 * checked from the outside, both in an OVER window and in a named one. Each case gives the SQL, a
 * dialect and the expected fragment, or ERR with the message. A second test repeats a query under
 * a low depth limit to show that the value of a bound counts towards the parser's depth guard.
 */
#include "sql/parser/queries/clauses/tests/clause_fixture.h"

namespace varilex::testing {
namespace {

// Neighbouring string literals are joined by the compiler, so the argument must be a literal and
// not a variable. The closing parenthesis comes right after the frame, which is what makes `ROWS
// PRECEDING` a bound without a value.
#define OVER(frame) "SELECT sum(x) OVER (ORDER BY y " frame ") FROM t"

TEST(WindowFrames, BoundsExcludeAndKeywordTexts) {
  const ShapeCase cases[] = {
    {OVER("ROWS UNBOUNDED PRECEDING"), "",
     R"J("frame":{"kind":"Rows","start":"UnboundedPreceding","kind_text":"ROWS","start_side_text":"PRECEDING"})J"},
    // Texts keep the letter case; CURRENT ROW has no side text.
    {OVER("range between 1 preceding and current row"), "",
     R"J("frame":{"kind":"Range","start":{"Preceding":{"literal":{"literal_type":"number","value":"1"}}},"end":"CurrentRow","kind_text":"range","start_side_text":"preceding"})J"},
    // A value bound stops before AND.
    {OVER("ROWS BETWEEN 1 AND 2"), "",
     R"J("frame":{"kind":"Rows","start":{"Value":{"literal":{"literal_type":"number","value":"1"}}},"end":{"Value":{"literal":{"literal_type":"number","value":"2"}}},"kind_text":"ROWS"})J"},
    {OVER("ROWS BETWEEN a + 1 PRECEDING AND b FOLLOWING"), "",
     R"J("start":{"Preceding":{"add":{"left":{"column":{"name":{"name":"a"}}},"right":{"literal":{"literal_type":"number","value":"1"}}}}},"end":{"Following":{"column":{"name":{"name":"b"}}}},"kind_text":"ROWS","start_side_text":"PRECEDING","end_side_text":"FOLLOWING"})J"},
    {OVER("ROWS PRECEDING"), "", R"J("start":"BarePreceding","kind_text":"ROWS","start_side_text":"PRECEDING"})J"},
    {OVER("ROWS FOLLOWING 3"), "",
     R"J("start":{"Following":{"literal":{"literal_type":"number","value":"3"}}},"kind_text":"ROWS","start_side_text":"FOLLOWING"})J"},
    {OVER("GROUPS BETWEEN UNBOUNDED PRECEDING AND UNBOUNDED FOLLOWING EXCLUDE TIES"), "",
     R"J("frame":{"kind":"Groups","start":"UnboundedPreceding","end":"UnboundedFollowing","exclude":"Ties","kind_text":"GROUPS","start_side_text":"PRECEDING","end_side_text":"FOLLOWING"})J"},
    {OVER("ROWS CURRENT ROW EXCLUDE NO OTHERS"), "", R"J("start":"CurrentRow","exclude":"NoOthers")J"},
    {OVER("ROWS CURRENT ROW EXCLUDE CURRENT ROW"), "", R"J("exclude":"CurrentRow")J"},
    {OVER("ROWS CURRENT ROW EXCLUDE GROUP"), "", R"J("exclude":"Group")J"},
    // Named windows read frames too.
    {"SELECT sum(x) OVER w FROM t WINDOW w AS (ORDER BY y ROWS 1 PRECEDING)", "",
     R"J("frame":{"kind":"Rows","start":{"Preceding":{"literal":{"literal_type":"number","value":"1"}}})J"},
    // No frame keyword: no frame.
    {OVER(""), "", R"J("over":{"order_by":[{"this":{"column":{"name":{"name":"y"}}}}]}})J"},
    {OVER("ROWS BETWEEN UNBOUNDED AND CURRENT ROW"), "", "ERR Expected PRECEDING or FOLLOWING after UNBOUNDED"},
    {OVER("ROWS CURRENT ROW EXCLUDE NO OTHER"), "", "ERR Expected Others, got Var ('OTHER') near [ROW EXCLUDE NO OTHER) FROM t]"},
    {OVER("ROWS CURRENT ROW EXCLUDE"), "", "ERR Expected CURRENT ROW, GROUP, TIES, or NO OTHERS after EXCLUDE"},
    {OVER("ROWS BETWEEN 1 PRECEDING 2 FOLLOWING"), "", "ERR Expected And, got Number ('2') near [BETWEEN 1 PRECEDING 2 FOLLOWING) FROM]"},
    {OVER("ROWS CURRENT"), "", "ERR Expected Row, got RParen (')') near [y ROWS CURRENT) FROM t]"},
  };
  // The failing cases share one rule: once ROWS, RANGE or GROUPS has been read, an incomplete
  // bound or EXCLUDE is an error and is not handed back to the caller. Only a window without such
  // a word simply has no frame.
  expect_shapes(cases);
}

// A value after a leading PRECEDING is read through guarded_step. Four nested parentheses ask for
// more depth than the limit of 3 allows, so the parse has to end with the guard's error.
TEST(WindowFrames, BoundValueTakesADepthUnit) {
  ComplexityGuardOptions limits;
  limits.max_parser_depth = 3;
  const std::string out = parse_outcome(OVER("ROWS PRECEDING ((((1))))"), "", limits);
  EXPECT_NE(out.find("E_GUARD_PARSER_DEPTH_EXCEEDED"), std::string::npos) << out;
}

}  // namespace
}  // namespace varilex::testing
