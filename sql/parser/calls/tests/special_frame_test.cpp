// The special-function frame: the typed one- and two-argument functions, the
// category readers of the name dispatch, TRANSLATE and the IF, TRY_CAST, PI,
// LOG, NVL, CHR and COALESCE handlers; and the declined outcome.
#include "sql/parser/calls/calls_internal.h"
#include "sql/parser/calls/tests/calls_fixture.h"

namespace varilex::testing {
namespace {

// Checks how calls to functions with handling of their own turn into expression nodes. Each table
// row gives the SQL, a dialect name (empty for none) and the expected text: the tree as JSON, or
// ERR with a position and message. The tables go through run_cases with read_expression as the
// reader, so those rows cover the path from text to node. The last two tests drive a Parser
// themselves, one to see when parse_special_function returns no value and where the cursor then
// stands, the other to compare node kinds.
const CallCase kTyped[] = {
    {R"x(sin(x))x", "", R"x({"sin":{"this":{"column":{"name":{"name":"x"}}}}})x"},
    {R"x(lcase(x))x", "", R"x({"lower":{"this":{"column":{"name":{"name":"x"}}}}})x"},
    {R"x(DAY_OF_WEEK(d))x", "", R"x({"day_of_week":{"this":{"column":{"name":{"name":"d"}}}}})x"},
    {R"x(ATAN(y, x))x", "", R"x({"atan2":{"this":{"column":{"name":{"name":"y"}}},"expression":{"column":{"name":{"name":"x"}}},"original_name":"ATAN"}})x"},
    {R"x(ATAN2(y, x))x", "", R"x({"atan2":{"this":{"column":{"name":{"name":"y"}}},"expression":{"column":{"name":{"name":"x"}}}}})x"},
    {R"x(ATAN(y))x", "", R"x({"atan":{"this":{"column":{"name":{"name":"y"}}}}})x"},
    {R"x(array_size(a, 1))x", "", R"x({"function":{"name":"array_size","args":[{"column":{"name":{"name":"a"}}},{"literal":{"literal_type":"number","value":"1"}}]}})x"},
    {R"x(ARRAY_SIZE(a))x", "", R"x({"array_size":{"this":{"column":{"name":{"name":"a"}}}}})x"},
    {R"x(len(s))x", "", R"x({"length":{"this":{"column":{"name":{"name":"s"}}}}})x"},
    {R"x(len(s, 2))x", "", R"x({"function":{"name":"LEN","args":[{"column":{"name":{"name":"s"}}},{"literal":{"literal_type":"number","value":"2"}}]}})x"},
    {R"x(typeof(x, y, z))x", "", R"x({"function":{"name":"typeof","args":[{"column":{"name":{"name":"x"}}},{"column":{"name":{"name":"y"}}},{"column":{"name":{"name":"z"}}}]}})x"},
    {R"x(TYPEOF(x))x", "", R"x({"typeof":{"this":{"column":{"name":{"name":"x"}}}}})x"},
    {R"x(TYPEOF(x AS t))x", "clickhouse", R"x({"typeof":{"this":{"alias":{"this":{"column":{"name":{"name":"x"}}},"alias":{"name":"t"}}}}})x"},
    {R"x(ABS(x AS y))x", "clickhouse", R"x({"abs":{"this":{"alias":{"this":{"column":{"name":{"name":"x"}}},"alias":{"name":"y"}}}}})x"},
    {R"x(ABS(x AS y))x", "", R"x(ERR 1:9 Expected RParen, got As ('AS') near [ABS(x AS y)])x"},
    {R"x(MONTHS_BETWEEN(a, b))x", "", R"x({"months_between":{"this":{"column":{"name":{"name":"a"}}},"expression":{"column":{"name":{"name":"b"}}}}})x"},
    {R"x(months_between(a, b, c))x", "", R"x({"function":{"name":"MONTHS_BETWEEN","args":[{"column":{"name":{"name":"a"}}},{"column":{"name":{"name":"b"}}},{"column":{"name":{"name":"c"}}}]}})x"},
    {R"x(MOD(a))x", "", R"x(ERR 1:7 Expected Comma, got RParen (')') near [MOD(a)])x"},
    {R"x(MOD(a, b, c))x", "", R"x(ERR 1:10 Expected RParen, got Comma (',') near [a, b, c)])x"},
    {R"x(EXP(a, b))x", "", R"x(ERR 1:7 Expected RParen, got Comma (',') near [EXP(a, b)])x"},
    {R"x(SIN())x", "", R"x(ERR 1:6 Unexpected token: RParen)x"},
    {R"x(UPPER(LOWER(x)))x", "", R"x({"upper":{"this":{"lower":{"this":{"column":{"name":{"name":"x"}}}}}}})x"},
    {R"x(startswith(a, 'x'))x", "", R"x({"starts_with":{"this":{"column":{"name":{"name":"a"}}},"expression":{"literal":{"literal_type":"string","value":"x"}}}})x"},
    {R"x(ELEMENT_AT(m, 'k'))x", "", R"x({"element_at":{"this":{"column":{"name":{"name":"m"}}},"expression":{"literal":{"literal_type":"string","value":"k"}}}})x"},
};

// The number of arguments picks the node, and names differ in what they do with an unusual count.
// ATAN(y, x) becomes atan2 and keeps ATAN in original_name, which tells it from ATAN2(y, x).
// array_size(a, 1) and typeof(x, y, z) fall back to a plain function with the name as written,
// while len(s, 2) and months_between(a, b, c) fall back under the uppercase name. The MOD and EXP
// rows expect an error instead of a fallback. ABS(x AS y) takes the alias under clickhouse but is
// an error with no dialect.
TEST(SpecialFunction, TypedUnaryAndBinary) { run_cases(std::begin(kTyped), std::end(kTyped), read_expression); }

// These rows fix the line between function and aggregate_function. BOOLAND(x) is a plain function,
// but a FILTER after it makes the node an aggregate with the condition in its filter field;
// BOOLAND_AGG and HASH_AGG are aggregates without one. DISTINCT sets a flag, while ALL leaves no
// trace in the tree. Empty parentheses are not treated alike: HLL() and OBJECT_CONSTRUCT() are
// accepted, TO_DATE() is an error.
const CallCase kCategories[] = {
    {R"x(TIME_TO_TIME_STR(t))x", "", R"x({"cast":{"this":{"column":{"name":{"name":"t"}}},"to":{"data_type":"text"}}})x"},
    {R"x(CURRENT_REGION())x", "", R"x({"function":{"name":"CURRENT_REGION"}})x"},
    {R"x(CURRENT_REGION(1))x", "", R"x(ERR 1:17 Expected RParen, got Number ('1') near [CURRENT_REGION(1)])x"},
    {R"x(HLL(*))x", "", R"x({"aggregate_function":{"name":"HLL","args":[{"star":{}}]}})x"},
    {R"x(HLL(DISTINCT x))x", "", R"x({"aggregate_function":{"name":"HLL","args":[{"column":{"name":{"name":"x"}}}],"distinct":true}})x"},
    {R"x(HLL())x", "", R"x({"aggregate_function":{"name":"HLL"}})x"},
    {R"x(PERCENTILE(ALL x))x", "", R"x({"aggregate_function":{"name":"PERCENTILE","args":[{"column":{"name":{"name":"x"}}}]}})x"},
    {R"x(PERCENTILE(DISTINCT x))x", "", R"x({"aggregate_function":{"name":"PERCENTILE","args":[{"column":{"name":{"name":"x"}}}],"distinct":true}})x"},
    {R"x(BOOLAND_AGG(x))x", "", R"x({"aggregate_function":{"name":"BOOLAND_AGG","args":[{"column":{"name":{"name":"x"}}}]}})x"},
    {R"x(BOOLAND(x))x", "", R"x({"function":{"name":"BOOLAND","args":[{"column":{"name":{"name":"x"}}}]}})x"},
    {R"x(BOOLAND(x) FILTER (WHERE y))x", "", R"x({"aggregate_function":{"name":"BOOLAND","args":[{"column":{"name":{"name":"x"}}}],"filter":{"column":{"name":{"name":"y"}}}}})x"},
    {R"x(HASH_AGG(x))x", "", R"x({"aggregate_function":{"name":"HASH_AGG","args":[{"column":{"name":{"name":"x"}}}]}})x"},
    {R"x(HASH(x))x", "", R"x({"function":{"name":"HASH","args":[{"column":{"name":{"name":"x"}}}]}})x"},
    {R"x(OBJECT_CONSTRUCT())x", "", R"x({"function":{"name":"OBJECT_CONSTRUCT"}})x"},
    {R"x(TO_DATE())x", "", R"x(ERR 1:10 Unexpected token: RParen)x"},
    {R"x(TO_DATE(x, 'fmt'))x", "", R"x({"function":{"name":"TO_DATE","args":[{"column":{"name":{"name":"x"}}},{"literal":{"literal_type":"string","value":"fmt"}}]}})x"},
    {R"x(TRANSLATE(a, b, c))x", "", R"x({"function":{"name":"TRANSLATE","args":[{"column":{"name":{"name":"a"}}},{"column":{"name":{"name":"b"}}},{"column":{"name":{"name":"c"}}}]}})x"},
    {R"x("TO_DATE"(x))x", "", R"x({"function":{"name":"TO_DATE","args":[{"column":{"name":{"name":"x"}}}]}})x"},
    {R"x(KURTOSIS(x))x", "", R"x({"aggregate_function":{"name":"KURTOSIS","args":[{"column":{"name":{"name":"x"}}}]}})x"},
    {R"x(KURTOSIS(x, y))x", "", R"x(ERR 1:12 Expected RParen, got Comma (',') near [KURTOSIS(x, y)])x"},
    {R"x(CORR(a, b) FILTER (WHERE c))x", "", R"x({"aggregate_function":{"name":"CORR","args":[{"column":{"name":{"name":"a"}}},{"column":{"name":{"name":"b"}}}],"filter":{"column":{"name":{"name":"c"}}}}})x"},
    {R"x(GREATEST(a, b))x", "", R"x({"function":{"name":"GREATEST","args":[{"column":{"name":{"name":"a"}}},{"column":{"name":{"name":"b"}}}]}})x"},
    {R"x(SEARCH(t, 'x', analyzer => 'a'))x", "", R"x({"function":{"name":"SEARCH","args":[{"column":{"name":{"name":"t"}}},{"literal":{"literal_type":"string","value":"x"}},{"named_argument":{"name":{"name":"analyzer"},"value":{"literal":{"literal_type":"string","value":"a"}},"separator":"DArrow"}}]}})x"},
};

// An ERR column lies just past the token the parser stopped at: in KURTOSIS(x, y) the comma is
// column 11 and the row expects 1:12. A change in which token is reported therefore breaks the row
// even if the call is still rejected. The text after "near" begins at most three tokens before
// that token, which is why MOD(a, b, c) above shows [a, b, c)] without its name.
TEST(SpecialFunction, CategoryReaders) { run_cases(std::begin(kCategories), std::end(kCategories), read_expression); }

// With teradata, USING after the first argument gives translate_characters, and the word after it
// is stored as a column node, not as a string. WITH ERROR adds with_error, which is otherwise
// absent. The comma form under the same dialect must still give a plain function, so the dialect
// alone does not settle the node.
const CallCase kTranslate[] = {
    {R"x(TRANSLATE(s USING LATIN_TO_UNICODE))x", "teradata", R"x({"translate_characters":{"this":{"column":{"name":{"name":"s"}}},"expression":{"column":{"name":{"name":"LATIN_TO_UNICODE"}}}}})x"},
    {R"x(TRANSLATE(s USING LATIN_TO_UNICODE WITH ERROR))x", "teradata", R"x({"translate_characters":{"this":{"column":{"name":{"name":"s"}}},"expression":{"column":{"name":{"name":"LATIN_TO_UNICODE"}}},"with_error":{"boolean":{"value":true}}}})x"},
    {R"x(TRANSLATE(s, 'abc', 'xyz'))x", "teradata", R"x({"function":{"name":"TRANSLATE","args":[{"column":{"name":{"name":"s"}}},{"literal":{"literal_type":"string","value":"abc"}},{"literal":{"literal_type":"string","value":"xyz"}}]}})x"},
    {R"x(TRANSLATE(s USING x))x", "", R"x(ERR 1:18 Expected RParen, got Using ('USING') near [TRANSLATE(s USING x)])x"},
};

// The last row shows what declining leads to: with no dialect the special handler passes on
// TRANSLATE, an ordinary argument list is read, and after s that list accepts no USING, hence the
// error at 1:18.
TEST(SpecialFunction, Translate) { run_cases(std::begin(kTranslate), std::end(kTranslate), read_expression); }

// LOG(2, 8) under postgres and LOG(8, 2) under bigquery must give the same node, with this 8 and
// base 2, so the dialect decides which argument is the base. LOG(x) becomes ln under mysql but log
// under postgres and with no dialect. NVL has a different outcome for each count: two arguments
// give nvl, three give a function named COALESCE, one gives a plain function that keeps the
// spelling nvl, and none is an error.
const CallCase kConditional[] = {
    {R"x(IF(c, a, b))x", "", R"x({"if_func":{"condition":{"column":{"name":{"name":"c"}}},"true_value":{"column":{"name":{"name":"a"}}},"false_value":{"column":{"name":{"name":"b"}}},"original_name":"IF"}})x"},
    {R"x(iif(c, a))x", "", R"x({"if_func":{"condition":{"column":{"name":{"name":"c"}}},"true_value":{"column":{"name":{"name":"a"}}},"original_name":"IIF"}})x"},
    {R"x(IFF(c, a, b))x", "", R"x({"if_func":{"condition":{"column":{"name":{"name":"c"}}},"true_value":{"column":{"name":{"name":"a"}}},"false_value":{"column":{"name":{"name":"b"}}},"original_name":"IFF"}})x"},
    {R"x(IF())x", "", R"x({"function":{"name":"IF"}})x"},
    {R"x(IF(c))x", "", R"x(ERR 1:6 IF function requires 2 or 3 arguments)x"},
    {R"x(IF(a, b, c, d))x", "", R"x(ERR 1:15 IF function requires 2 or 3 arguments)x"},
    {R"x(TRY_CAST(x AS INT))x", "", R"x({"try_cast":{"this":{"column":{"name":{"name":"x"}}},"to":{"data_type":"int"}}})x"},
    {R"x(TRYCAST(x AS INT))x", "", R"x({"try_cast":{"this":{"column":{"name":{"name":"x"}}},"to":{"data_type":"int"}}})x"},
    {R"x(TRY_CAST(x, INT))x", "", R"x(ERR 1:12 Expected As, got Comma (',') near [TRY_CAST(x, INT)])x"},
    {R"x(PI())x", "", R"x({"pi":null})x"},
    {R"x(PI(1))x", "", R"x(ERR 1:5 Expected RParen, got Number ('1') near [PI(1)])x"},
    {R"x(LOG(2, 8))x", "postgres", R"x({"log":{"this":{"literal":{"literal_type":"number","value":"8"}},"base":{"literal":{"literal_type":"number","value":"2"}}}})x"},
    {R"x(LOG(8, 2))x", "bigquery", R"x({"log":{"this":{"literal":{"literal_type":"number","value":"8"}},"base":{"literal":{"literal_type":"number","value":"2"}}}})x"},
    {R"x(LOG(x))x", "mysql", R"x({"ln":{"this":{"column":{"name":{"name":"x"}}}}})x"},
    {R"x(LOG(x))x", "postgres", R"x({"log":{"this":{"column":{"name":{"name":"x"}}}}})x"},
    {R"x(LOG(x))x", "", R"x({"log":{"this":{"column":{"name":{"name":"x"}}}}})x"},
    {R"x(LOG(a, b, c))x", "", R"x(ERR 1:10 Expected RParen, got Comma (',') near [a, b, c)])x"},
    {R"x(NVL(a, b))x", "", R"x({"nvl":{"this":{"column":{"name":{"name":"a"}}},"expression":{"column":{"name":{"name":"b"}}},"original_name":"NVL"}})x"},
    {R"x(NVL(a, b, c))x", "", R"x({"function":{"name":"COALESCE","args":[{"column":{"name":{"name":"a"}}},{"column":{"name":{"name":"b"}}},{"column":{"name":{"name":"c"}}}]}})x"},
    {R"x(nvl(a))x", "", R"x({"function":{"name":"nvl","args":[{"column":{"name":{"name":"a"}}}]}})x"},
    {R"x(NVL())x", "", R"x(ERR 1:6 Unexpected token: RParen)x"},
    {R"x(CHR(65))x", "", R"x({"function":{"name":"CHR","args":[{"literal":{"literal_type":"number","value":"65"}}]}})x"},
    {R"x(CHR(65 USING utf8))x", "", R"x({"char_func":{"args":[{"literal":{"literal_type":"number","value":"65"}}],"charset":"utf8","name":"CHR"}})x"},
    // A blank in the name puts it in backticks, a backtick inside doubled.
    {R"x(CHR(65 USING `a``b c`))x", "mysql", R"x({"char_func":{"args":[{"literal":{"literal_type":"number","value":"65"}}],"charset":"`a``b c`","name":"CHR"}})x"},
    {R"x(COALESCE())x", "", R"x({"coalesce":{}})x"},
    {R"x(coalesce(a, b))x", "clickhouse", R"x({"coalesce":{"expressions":[{"column":{"name":{"name":"a"}}},{"column":{"name":{"name":"b"}}}],"original_name":"coalesce"}})x"},
    {R"x(COALESCE(a, b))x", "postgres", R"x({"coalesce":{"expressions":[{"column":{"name":{"name":"a"}}},{"column":{"name":{"name":"b"}}}]}})x"},
};

// IF reads its whole list before it checks the count: IF(a, b, c, d) reports 1:15, just past the
// closing parenthesis in column 14, not the third comma. IF() is exempt and becomes a plain
// function. original_name is uppercase even for iif. CHR changes from a plain function to
// char_func once USING names a character set, which is kept as text.
TEST(SpecialFunction, ConditionalCalls) { run_cases(std::begin(kConditional), std::end(kConditional), read_expression); }

// Cursor after "(": a declined name leaves the cursor where it was.
TEST(SpecialFunction, DeclinesWithoutConsuming) {
  // One direct call of the handler. The name in canonical is passed in separately and not taken
  // from sql, so a new row must keep the two in step.
  struct Case {
    std::string_view sql, dialect, canonical;
    bool declined;
  };
  // The two TRANSLATE rows have the same text, so the dialect alone accounts for their different
  // outcomes. GREATEST is declined here and yet reads as a plain function in kCategories:
  // declining does not mean the call is invalid.
  const Case cases[] = {
      {"GREATEST(a, b)", "", "GREATEST", true},
      {"TRANSLATE(s USING x)", "", "TRANSLATE", true},
      {"TRANSLATE(s USING x)", "teradata", "TRANSLATE", false},
      {"SUM(x)", "", "SUM", false},
      {"MY_UDF(x)", "", "MY_UDF", true},
  };
  for (const Case& c : cases) {
    Parser p = parser_for(c.sql, c.dialect);
    // In GREATEST(a, b) token 0 is the name, token 1 the parenthesis and token 2 the argument a.
    // Each row has a one-token name, so 2 fits them all; a dotted name would need another start.
    p.cursor = 2;
    // One string fills the three text members, so these rows cannot show which of the spellings
    // the handler goes by.
    const calls_detail::CallName n{c.canonical, c.canonical, c.canonical, false};
    // The result has two layers: an error, or a success that may be empty. Declining is the empty
    // success.
    auto r = parse_special_function(p, n);
    // Must come before r-> is used, since a failed result has no value to look into. ASSERT leaves
    // the whole test, so a failure here also skips the remaining rows.
    ASSERT_TRUE(r.ok()) << c.sql;
    EXPECT_EQ(!r->has_value(), c.declined) << c.sql;
    // For the accepted rows, SUM(x) and TRANSLATE under teradata, no cursor position is asserted.
    if (c.declined) {
      // A cursor left at 3 in GREATEST(a, b) would make the next reader start at the comma and
      // lose the argument a.
      EXPECT_EQ(p.cursor, 2u) << c.sql;
    }
  }
}

// These nodes render with null where others have fields, as in {"pi":null}. Comparing the kind on
// the node itself keeps this check independent of the rendering. The lowercase row_number() must
// reach the same kind as the uppercase spelling.
TEST(SpecialFunction, KindsWithoutFields) {
  const std::pair<std::string_view, ExpressionKind> cases[] = {
      {"PI()", ExpressionKind::Pi}, {"ROW_NUMBER()", ExpressionKind::RowNumber}, {"row_number()", ExpressionKind::RowNumber}};
  for (const auto& [sql, kind] : cases) {
    Parser p = parser_for(sql, "");
    auto r = parse_expression(p);
    // Ends the test before r->kind() would look into a failed result.
    ASSERT_TRUE(r.ok()) << sql;
    EXPECT_EQ(r->kind(), kind) << sql;
  }
}

}  // namespace
}  // namespace varilex::testing
