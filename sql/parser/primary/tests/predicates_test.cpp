// The FOR-header predicate grammar: BETWEEN, LIKE, ILIKE, IN, IS, NOT NULL.
#include <gtest/gtest.h>

#include "sql/parser/primary/tests/primary_fixture.h"

namespace varilex::testing {
namespace {

// Runs SQL fragments through three predicate readers and compares each outcome with text stored
// beside the fragment. A table row holds the SQL, a dialect name and the expected outcome: a
// serialized tree, NOTHING, or ERR with a position and message. REST after a tree names the token
// where reading stopped, so leftover input is part of the expectation and not a failure. The first
// reader parses its own left operand, while the IN and IS readers are handed one and start after
// their keyword. The last test calls those two with no operand at all.
const Case kSimplePredicate[] = {
    {R"x(a)x", "", R"x({"column":{"name":{"name":"a","span":{"start":0,"end":1,"line":1,"column":2}},"span":{"start":0,"end":1,"line":1,"column":2}}})x"},
    {R"x()x", "", R"x(NOTHING)x"},
    {R"x(x BETWEEN 1 AND 10)x", "", R"x({"between":{"this":{"column":{"name":{"name":"x","span":{"start":0,"end":1,"line":1,"column":2}},"span":{"start":0,"end":1,"line":1,"column":2}}},"low":{"literal":{"literal_type":"number","value":"1"}},"high":{"literal":{"literal_type":"number","value":"10"}}}})x"},
    {R"x(x NOT BETWEEN SYMMETRIC a AND b)x", "", R"x({"between":{"this":{"column":{"name":{"name":"x","span":{"start":0,"end":1,"line":1,"column":2}},"span":{"start":0,"end":1,"line":1,"column":2}}},"low":{"column":{"name":{"name":"a","span":{"start":24,"end":25,"line":1,"column":26}},"span":{"start":24,"end":25,"line":1,"column":26}}},"high":{"column":{"name":{"name":"b","span":{"start":30,"end":31,"line":1,"column":32}},"span":{"start":30,"end":31,"line":1,"column":32}}},"not":true,"symmetric":true}})x"},
    {R"x(x between asymmetric a and b)x", "", R"x({"between":{"this":{"column":{"name":{"name":"x","span":{"start":0,"end":1,"line":1,"column":2}},"span":{"start":0,"end":1,"line":1,"column":2}}},"low":{"column":{"name":{"name":"a","span":{"start":21,"end":22,"line":1,"column":23}},"span":{"start":21,"end":22,"line":1,"column":23}}},"high":{"column":{"name":{"name":"b","span":{"start":27,"end":28,"line":1,"column":29}},"span":{"start":27,"end":28,"line":1,"column":29}}},"symmetric":false}})x"},
    {R"x(x BETWEEN 1 10)x", "", R"x(ERR 1:15 [12,14) Expected AND in BETWEEN expression)x"},
    {R"x(x BETWEEN 1 AND)x", "", R"x(ERR 1:16 [12,15) Expected high expression after AND in BETWEEN)x"},
    {R"x(x BETWEEN)x", "", R"x(ERR 1:10 [2,9) Expected low expression after BETWEEN)x"},
    {R"x(x BETWEEN a + 1 AND b * 2)x", "", R"x({"between":{"this":{"column":{"name":{"name":"x","span":{"start":0,"end":1,"line":1,"column":2}},"span":{"start":0,"end":1,"line":1,"column":2}}},"low":{"add":{"left":{"column":{"name":{"name":"a","span":{"start":10,"end":11,"line":1,"column":12}},"span":{"start":10,"end":11,"line":1,"column":12}}},"right":{"literal":{"literal_type":"number","value":"1"}}}},"high":{"mul":{"left":{"column":{"name":{"name":"b","span":{"start":20,"end":21,"line":1,"column":22}},"span":{"start":20,"end":21,"line":1,"column":22}}},"right":{"literal":{"literal_type":"number","value":"2"}}}}}})x"},
    {R"x(x LIKE 'a!%' ESCAPE '!')x", "", R"x({"like":{"left":{"column":{"name":{"name":"x","span":{"start":0,"end":1,"line":1,"column":2}},"span":{"start":0,"end":1,"line":1,"column":2}}},"right":{"literal":{"literal_type":"string","value":"a!%"}},"escape":{"literal":{"literal_type":"string","value":"!"}}}})x"},
    {R"x(x NOT ILIKE y ESCAPE NULL)x", "postgres", R"x({"i_like":{"negated":true,"left":{"column":{"name":{"name":"x","span":{"start":0,"end":1,"line":1,"column":2}},"span":{"start":0,"end":1,"line":1,"column":2}}},"right":{"column":{"name":{"name":"y","span":{"start":12,"end":13,"line":1,"column":14}},"span":{"start":12,"end":13,"line":1,"column":14}}},"escape":{"null":null}}})x"},
    {R"x(x ILIKE y ESCAPE UNKNOWN)x", "postgres", R"x({"i_like":{"left":{"column":{"name":{"name":"x","span":{"start":0,"end":1,"line":1,"column":2}},"span":{"start":0,"end":1,"line":1,"column":2}}},"right":{"column":{"name":{"name":"y","span":{"start":8,"end":9,"line":1,"column":10}},"span":{"start":8,"end":9,"line":1,"column":10}}},"escape":{"null":null}}})x"},
    {R"x(x LIKE y ESCAPE z)x", "", R"x(ERR 1:18 [16,17) Expected string or NULL after ESCAPE)x"},
    {R"x(x LIKE)x", "", R"x(ERR 1:7 [2,6) Expected expression after LIKE)x"},
    {R"x(x ILIKE)x", "postgres", R"x(ERR 1:8 [2,7) Expected expression after ILIKE)x"},
    {R"x(x NOT IN (1, 2))x", "", R"x({"not":{"this":{"in":{"this":{"column":{"name":{"name":"x","span":{"start":0,"end":1,"line":1,"column":2}},"span":{"start":0,"end":1,"line":1,"column":2}}},"expressions":[{"literal":{"literal_type":"number","value":"1"}},{"literal":{"literal_type":"number","value":"2"}}]}}}})x"},
    {R"x(x NOT NULL)x", "", R"x({"not":{"this":{"is":{"left":{"column":{"name":{"name":"x","span":{"start":0,"end":1,"line":1,"column":2}},"span":{"start":0,"end":1,"line":1,"column":2}}},"right":{"null":null}}}}})x"},
    {R"x(x LIKE y LIKE z)x", "", R"x({"like":{"left":{"column":{"name":{"name":"x","span":{"start":0,"end":1,"line":1,"column":2}},"span":{"start":0,"end":1,"line":1,"column":2}}},"right":{"column":{"name":{"name":"y","span":{"start":7,"end":8,"line":1,"column":9}},"span":{"start":7,"end":8,"line":1,"column":9}}}}} REST LIKE)x"},
    {R"x(x NOT y)x", "", R"x({"column":{"name":{"name":"x","span":{"start":0,"end":1,"line":1,"column":2}},"span":{"start":0,"end":1,"line":1,"column":2}}} REST NOT)x"},
    {R"x(x NOT)x", "", R"x({"column":{"name":{"name":"x","span":{"start":0,"end":1,"line":1,"column":2}},"span":{"start":0,"end":1,"line":1,"column":2}}} REST NOT)x"},
    {R"x(x NOT IS NULL)x", "", R"x({"column":{"name":{"name":"x","span":{"start":0,"end":1,"line":1,"column":2}},"span":{"start":0,"end":1,"line":1,"column":2}}} REST NOT)x"},
    {R"x(x IN y)x", "", R"x({"in":{"this":{"column":{"name":{"name":"x","span":{"start":0,"end":1,"line":1,"column":2}},"span":{"start":0,"end":1,"line":1,"column":2}}},"expressions":[{"column":{"name":{"name":"y","span":{"start":5,"end":6,"line":1,"column":7}},"span":{"start":5,"end":6,"line":1,"column":7}}}],"is_field":true}})x"},
};

// Negation has no single shape in these trees. NOT BETWEEN sets a not flag on the between node and
// NOT ILIKE sets negated, but NOT IN wraps the whole in node inside a not node. x NOT NULL becomes
// not(is(x, null)), the same tree that x IS NOT NULL gives in kIsPredicate. BETWEEN also keeps
// three states for symmetry: no key when neither word is written, true for SYMMETRIC and false for
// ASYMMETRIC, so an explicit ASYMMETRIC must not be folded into the absent case.
TEST(PrimaryReaders, SimplePredicate) {
  // A NOT that no predicate follows has to stay unread: x NOT y, x NOT and x NOT IS NULL all
  // return the bare column with REST NOT, not an error. One call reads one predicate, so x LIKE y
  // LIKE z stops at the second LIKE. BETWEEN bounds take arithmetic but leave AND alone, which is
  // how a + 1 AND b * 2 splits into an add and a mul. ESCAPE accepts a string, NULL or UNKNOWN,
  // the last two giving the same null node, and rejects a column such as z.
  run_reader_cases(std::begin(kSimplePredicate), std::end(kSimplePredicate), [](Parser& p) { return parse_simple_predicate(p); });
}

// The shape after IN picks the field that is filled. A parenthesized list goes to expressions, a
// parenthesized SELECT to query, and an unquoted UNNEST call to unnest, in either case and with or
// without a space before its parenthesis. Anything else without parentheses becomes a single entry
// in expressions with is_field set, which keeps x IN y distinct from x IN (y). Quoting matters:
// `unnest`(arr) is an ordinary function call and takes the is_field route. An empty list is an
// error.
const Case kInPredicate[] = {
    {R"x(x IN (1, 2, 3))x", "", R"x({"in":{"this":{"column":{"name":{"name":"x","span":{"start":0,"end":1,"line":1,"column":2}},"span":{"start":0,"end":1,"line":1,"column":2}}},"expressions":[{"literal":{"literal_type":"number","value":"1"}},{"literal":{"literal_type":"number","value":"2"}},{"literal":{"literal_type":"number","value":"3"}}]}})x"},
    {R"x(x IN (f(a, b), [1, 2]))x", "duckdb", R"x({"in":{"this":{"column":{"name":{"name":"x","span":{"start":0,"end":1,"line":1,"column":2}},"span":{"start":0,"end":1,"line":1,"column":2}}},"expressions":[{"function":{"name":"f","args":[{"column":{"name":{"name":"a","span":{"start":8,"end":9,"line":1,"column":10}},"span":{"start":8,"end":9,"line":1,"column":10}}},{"column":{"name":{"name":"b","span":{"start":11,"end":12,"line":1,"column":13}},"span":{"start":11,"end":12,"line":1,"column":13}}}]}},{"array_func":{"expressions":[{"literal":{"literal_type":"number","value":"1"}},{"literal":{"literal_type":"number","value":"2"}}],"bracket_notation":true}}]}})x"},
    {R"x(x IN (SELECT a))x", "", R"x({"in":{"this":{"column":{"name":{"name":"x","span":{"start":0,"end":1,"line":1,"column":2}},"span":{"start":0,"end":1,"line":1,"column":2}}},"query":{"select":{"expressions":[{"column":{"name":{"name":"a","span":{"start":13,"end":14,"line":1,"column":15}},"span":{"start":13,"end":14,"line":1,"column":15}}}]}}}})x"},
    {R"x(x IN UNNEST(arr))x", "bigquery", R"x({"in":{"this":{"column":{"name":{"name":"x","span":{"start":0,"end":1,"line":1,"column":2}},"span":{"start":0,"end":1,"line":1,"column":2}}},"unnest":{"column":{"name":{"name":"arr","span":{"start":12,"end":15,"line":1,"column":16}},"span":{"start":12,"end":15,"line":1,"column":16}}}}})x"},
    {R"x(x IN unnest (arr))x", "bigquery", R"x({"in":{"this":{"column":{"name":{"name":"x","span":{"start":0,"end":1,"line":1,"column":2}},"span":{"start":0,"end":1,"line":1,"column":2}}},"unnest":{"column":{"name":{"name":"arr","span":{"start":13,"end":16,"line":1,"column":17}},"span":{"start":13,"end":16,"line":1,"column":17}}}}})x"},
    {R"x(x IN `unnest`(arr))x", "bigquery", R"x({"in":{"this":{"column":{"name":{"name":"x","span":{"start":0,"end":1,"line":1,"column":2}},"span":{"start":0,"end":1,"line":1,"column":2}}},"expressions":[{"function":{"name":"unnest","args":[{"column":{"name":{"name":"arr","span":{"start":14,"end":17,"line":1,"column":18}},"span":{"start":14,"end":17,"line":1,"column":18}}}],"quoted":true}}],"is_field":true}})x"},
    {R"x(x IN y)x", "", R"x({"in":{"this":{"column":{"name":{"name":"x","span":{"start":0,"end":1,"line":1,"column":2}},"span":{"start":0,"end":1,"line":1,"column":2}}},"expressions":[{"column":{"name":{"name":"y","span":{"start":5,"end":6,"line":1,"column":7}},"span":{"start":5,"end":6,"line":1,"column":7}}}],"is_field":true}})x"},
    {R"x(x IN ())x", "", R"x(ERR 1:8 [6,7) Expected expression list after IN)x"},
    {R"x(x IN (1, 2)x", "", R"x(ERR 1:11 [9,10) Expected RParen, got end of input ('') near [1, 2])x"},
    {R"x(x IN)x", "", R"x(ERR 1:5 [2,4) Expected expression or parenthesized list after IN)x"},
};

// Spans are zero-based offsets with an exclusive end, and column is one more than that end on
// these one-line inputs: arr in x IN UNNEST(arr) has start 12, end 15 and column 16. Errors use
// the same numbering. They point at the offending token, as with the closing parenthesis of x IN
// () at [6,7), or at the last token when input runs out, as with the 2 of x IN (1, 2 at [9,10).
TEST(PrimaryReaders, InPredicate) {
  // The return type is spelled out because the macros below return early with an error while the
  // last line returns the reader's own result, and both must fit one type. as_optional adapts that
  // plain result for the runner, which also handles a reader that may produce no expression.
  run_reader_cases(std::begin(kInPredicate), std::end(kInPredicate), as_optional([](Parser& p) -> ParseResult<Expression> {
    VANTREL_ASSIGN_OR_RETURN(Expression left, parse_primary(p));
    // The keyword must directly follow the operand here, so NOT IN cannot be tested through this
    // table; its row is in kSimplePredicate.
    VANTREL_TRY(expect_kind(p, TokenType::In));
    return parse_in_predicate(p, std::move(left));
  }));
}

// NOT after IS takes three forms. Before NULL, TRUE or FALSE it wraps the is node in a not node;
// before JSON it sets negated on is_json; before DISTINCT FROM it switches null_safe_neq to
// null_safe_eq. A false boolean is serialized as an empty object, so the missing value key there
// is expected. The JSON kind is stored in upper case even when written as object.
const Case kIsPredicate[] = {
    {R"x(x IS NULL)x", "", R"x({"is":{"left":{"column":{"name":{"name":"x","span":{"start":0,"end":1,"line":1,"column":2}},"span":{"start":0,"end":1,"line":1,"column":2}}},"right":{"null":null}}})x"},
    {R"x(x IS NOT NULL)x", "", R"x({"not":{"this":{"is":{"left":{"column":{"name":{"name":"x","span":{"start":0,"end":1,"line":1,"column":2}},"span":{"start":0,"end":1,"line":1,"column":2}}},"right":{"null":null}}}}})x"},
    {R"x(x IS TRUE)x", "", R"x({"is":{"left":{"column":{"name":{"name":"x","span":{"start":0,"end":1,"line":1,"column":2}},"span":{"start":0,"end":1,"line":1,"column":2}}},"right":{"boolean":{"value":true}}}})x"},
    {R"x(x is not false)x", "", R"x({"not":{"this":{"is":{"left":{"column":{"name":{"name":"x","span":{"start":0,"end":1,"line":1,"column":2}},"span":{"start":0,"end":1,"line":1,"column":2}}},"right":{"boolean":{}}}}}})x"},
    {R"x(x IS JSON)x", "", R"x({"is_json":{"this":{"column":{"name":{"name":"x","span":{"start":0,"end":1,"line":1,"column":2}},"span":{"start":0,"end":1,"line":1,"column":2}}}}})x"},
    {R"x(x IS NOT JSON object WITHOUT UNIQUE KEYS)x", "", R"x({"is_json":{"this":{"column":{"name":{"name":"x","span":{"start":0,"end":1,"line":1,"column":2}},"span":{"start":0,"end":1,"line":1,"column":2}}},"json_type":"OBJECT","unique_keys":"Without","negated":true}})x"},
    {R"x(x IS JSON UNIQUE KEYS)x", "", R"x({"is_json":{"this":{"column":{"name":{"name":"x","span":{"start":0,"end":1,"line":1,"column":2}},"span":{"start":0,"end":1,"line":1,"column":2}}},"unique_keys":"Shorthand"}})x"},
    {R"x(x IS JSON WITH UNIQUE)x", "", R"x({"is_json":{"this":{"column":{"name":{"name":"x","span":{"start":0,"end":1,"line":1,"column":2}},"span":{"start":0,"end":1,"line":1,"column":2}}}}} REST WITH)x"},
    {R"x(x IS DISTINCT FROM y)x", "", R"x({"null_safe_neq":{"left":{"column":{"name":{"name":"x","span":{"start":0,"end":1,"line":1,"column":2}},"span":{"start":0,"end":1,"line":1,"column":2}}},"right":{"column":{"name":{"name":"y","span":{"start":19,"end":20,"line":1,"column":21}},"span":{"start":19,"end":20,"line":1,"column":21}}}}})x"},
    {R"x(x IS NOT DISTINCT FROM y)x", "", R"x({"null_safe_eq":{"left":{"column":{"name":{"name":"x","span":{"start":0,"end":1,"line":1,"column":2}},"span":{"start":0,"end":1,"line":1,"column":2}}},"right":{"column":{"name":{"name":"y","span":{"start":23,"end":24,"line":1,"column":25}},"span":{"start":23,"end":24,"line":1,"column":25}}}}})x"},
    {R"x(x IS NOT DISTINCT FROM)x", "", R"x(ERR 1:23 [18,22) Expected expression after IS DISTINCT FROM)x"},
    {R"x(x IS UNKNOWN)x", "", R"x(ERR 1:13 [5,12) Expected NULL, TRUE, FALSE, JSON, or DISTINCT FROM after IS)x"},
    {R"x(x IS NOT)x", "", R"x(ERR 1:9 [5,8) Expected NULL, TRUE, FALSE, JSON, or DISTINCT FROM after IS)x"},
    {R"x(x IS)x", "", R"x(ERR 1:5 [2,4) Expected NULL, TRUE, FALSE, JSON, or DISTINCT FROM after IS)x"},
};

// The uniqueness clause is taken whole or not at all. UNIQUE KEYS alone is recorded as Shorthand,
// apart from the WITHOUT form, but x IS JSON WITH UNIQUE lacks KEYS, so the reader goes back
// before WITH and still returns the is_json node. UNKNOWN is refused after IS, although ESCAPE
// accepts it as null.
TEST(PrimaryReaders, IsPredicate) {
  run_reader_cases(std::begin(kIsPredicate), std::end(kIsPredicate), as_optional([](Parser& p) -> ParseResult<Expression> {
    VANTREL_ASSIGN_OR_RETURN(Expression left, parse_primary(p));
    VANTREL_TRY(expect_kind(p, TokenType::Is));
    // Unlike IN, this reader meets NOT itself, since in x IS NOT NULL the word comes after the
    // keyword consumed above.
    return parse_is_predicate(p, std::move(left));
  }));
}

TEST(PrimaryReaders, MissingOperands) {
  // The text is a valid list for IN, so the first error below can come only from the absent left
  // operand.
  Parser p = parser_for("(1)");
  EXPECT_EQ(error_of(parse_in_predicate(p, std::nullopt)), "ERR 1:2 [0,1) Expected expression before IN");
  // The same parser is reused on purpose of position: the error is again at [0,1), which shows
  // that the failed IN call consumed nothing. The message names the operand and not the unsuitable
  // parenthesis, so the operand is checked before the text after IS.
  EXPECT_EQ(error_of(parse_is_predicate(p, std::nullopt)), "ERR 1:2 [0,1) Expected expression before IS");
}

}  // namespace
}  // namespace varilex::testing
