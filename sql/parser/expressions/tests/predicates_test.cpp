// The predicate level: comparisons and their quantified forms, the pattern
// operators, the NOT forms, containment and the other operator tokens,
// BETWEEN, IN, the IS forms and OVERLAPS, with their dialect rules.
#include <gtest/gtest.h>

#include <string>

#include "sql/parser/expressions/tests/expr_fixture.h"

#include "sql/ast/generated/records_operators.h"

namespace varilex {
namespace {

using namespace testing;

// One row of the table in EveryOperatorFamily. The loop after the table hands sql and dialect to
// expr from the fixture and compares the text it returns with expected, so a row is a whole test
// case and a new grammar rule needs no new code. The rows do not build on one another, so their
// order carries no meaning beyond keeping related operators together. The fields are plain
// pointers to string literals, which live as long as the program.
struct Case {
  // Passed on as the second argument of expr. Some near-identical rows differ by dialect: `x IS
  // NULL::TEXT` under postgres stops before the `::` and reports DColon as left over, while `x IS
  // NULL::String` under clickhouse wraps the finished is_null node in a cast. Likewise `a NOT IN
  // (1) IS NULL` keeps an in node with its not flag under postgres, but becomes a not node inside
  // a paren under sqlite. A change to one of these rules has to hold for both rows.
  const char* dialect;
  // Raw strings, so the SQL quotes need no escapes. Rows in lower case, such as `x is not
  // unknown`, pin that operator words match whatever their case. Rows with a word in double quotes
  // pin the opposite limit: `x IS "unknown"` compares with a column of that name instead of
  // testing for null, and `"sounds" LIKE 'x'` is a plain LIKE on a column. A quoted word must not
  // be taken for an operator.
  const char* sql;
  // Compared as a whole, in one of three forms. A complete read is the node as compact JSON. When
  // tokens remain, ` | rest: ` and the type of the first unread token follow, as for `a NOT`,
  // which gives column a and `rest: Not`. A failure is `ERR line:column [start,end) message`, with
  // the offsets of the blamed token and its end plus one as the column: in `x = ANY y` the y spans
  // [8,9) and is reported at 1:10. At end of input the last token is blamed, so `a BETWEEN 1`
  // points at [10,11).
  const char* expected;
};

// Pins how the predicates group. They chain to the left, so `a < b = c` is eq(lt(a, b), c) and `a
// BETWEEN 1 AND 2 = TRUE` compares the finished between node with TRUE. Arithmetic binds tighter,
// as in `x < 1 + 2`, and AND looser. The bounds of BETWEEN must therefore be read below this
// level: in `a BETWEEN 1 AND 2 AND b` the first AND ends the low bound and the second joins b, and
// `a BETWEEN b = c AND d` fails at the `=`, where AND was due.
TEST(PredicateLevel, EveryOperatorFamily) {
  // Negation has several shapes, and code that walks the tree must know which one an operator
  // uses. LIKE and ILIKE set negated; BETWEEN, IN, SIMILAR TO and IS NOT NULL set not; RLIKE,
  // SOUNDS LIKE and `x IS NOT y` are wrapped in a separate not node, as IN is under sqlite. `x IS
  // NOT DISTINCT FROM y` carries no negation: it is null_safe_eq, the plain form null_safe_neq.
  // NOT also changes how far IN reads without parentheses: `x IN t + 1` takes the sum, `x NOT IN t
  // + 1` takes t and leaves Plus.
  const Case cases[] = {
      {"", R"sql(a = b = c)sql", R"js({"eq":{"left":{"eq":{"left":{"column":{"name":{"name":"a"}}},"right":{"column":{"name":{"name":"b"}}}}},"right":{"column":{"name":{"name":"c"}}}}})js"},
      {"", R"sql(a < b = c)sql", R"js({"eq":{"left":{"lt":{"left":{"column":{"name":{"name":"a"}}},"right":{"column":{"name":{"name":"b"}}}}},"right":{"column":{"name":{"name":"c"}}}}})js"},
      {"", R"sql(a BETWEEN 1 AND 2 = TRUE)sql", R"js({"eq":{"left":{"between":{"this":{"column":{"name":{"name":"a"}}},"low":{"literal":{"literal_type":"number","value":"1"}},"high":{"literal":{"literal_type":"number","value":"2"}}}},"right":{"boolean":{"value":true}}}})js"},
      {"", R"sql(a < b IS NULL)sql", R"js({"is_null":{"this":{"lt":{"left":{"column":{"name":{"name":"a"}}},"right":{"column":{"name":{"name":"b"}}}}}}})js"},
      {"", R"sql(x < 1 + 2)sql", R"js({"lt":{"left":{"column":{"name":{"name":"x"}}},"right":{"add":{"left":{"literal":{"literal_type":"number","value":"1"}},"right":{"literal":{"literal_type":"number","value":"2"}}}}}})js"},
      {"", R"sql(x < y AND z)sql", R"js({"and":{"left":{"lt":{"left":{"column":{"name":{"name":"x"}}},"right":{"column":{"name":{"name":"y"}}}}},"right":{"column":{"name":{"name":"z"}}}}})js"},
      {"", R"sql(x =)sql", R"js(ERR 1:4 [2,3) Unexpected token: Eq)js"},
      {"", R"sql(x = ANY (SELECT 1))sql", R"js({"any":{"this":{"column":{"name":{"name":"x"}}},"subquery":{"subquery":{"this":{"select":{"expressions":[{"literal":{"literal_type":"number","value":"1"}}]}}}},"op":"Eq"}})js"},
      {"", R"sql(x <> SOME (SELECT 1))sql", R"js({"any":{"this":{"column":{"name":{"name":"x"}}},"subquery":{"select":{"expressions":[{"literal":{"literal_type":"number","value":"1"}}]}},"op":"Neq"}})js"},
      {"", R"sql(x = ANY y)sql", R"js(ERR 1:10 [8,9) Expected LParen, got Var ('y') near [x = ANY y])js"},
      {"", R"sql(x = ANY (SELECT 1)sql", R"js(ERR 1:18 [16,17) Expected RParen, got end of input ('') near [(SELECT 1])js"},
      {"clickhouse", R"sql(x = ANY (SELECT 1)sql", R"js({"any":{"this":{"column":{"name":{"name":"x"}}},"subquery":{"subquery":{"this":{"select":{"expressions":[{"literal":{"literal_type":"number","value":"1"}}]}}}},"op":"Eq"}})js"},
      {"", R"sql(x <=> 1)sql", R"js({"null_safe_eq":{"left":{"column":{"name":{"name":"x"}}},"right":{"literal":{"literal_type":"number","value":"1"}}}})js"},
      {"", R"sql(x <=> ANY (SELECT 1))sql", R"js(ERR 1:18 [11,17) Unexpected token: Select)js"},
      {"mysql", R"sql(name SOUNDS LIKE 'Robert')sql", R"js({"eq":{"left":{"function":{"name":"SOUNDEX","args":[{"column":{"name":{"name":"name"}}}]}},"right":{"function":{"name":"SOUNDEX","args":[{"literal":{"literal_type":"string","value":"Robert"}}]}}}})js"},
      {"mysql", R"sql(name sounds like 'x')sql", R"js({"eq":{"left":{"function":{"name":"SOUNDEX","args":[{"column":{"name":{"name":"name"}}}]}},"right":{"function":{"name":"SOUNDEX","args":[{"literal":{"literal_type":"string","value":"x"}}]}}}})js"},
      {"mysql", R"sql(name NOT SOUNDS LIKE 'x')sql", R"js({"not":{"this":{"eq":{"left":{"function":{"name":"SOUNDEX","args":[{"column":{"name":{"name":"name"}}}]}},"right":{"function":{"name":"SOUNDEX","args":[{"literal":{"literal_type":"string","value":"x"}}]}}}}}})js"},
      {"mysql", R"sql(a SOUNDS LIKE b = c)sql", R"js({"eq":{"left":{"eq":{"left":{"function":{"name":"SOUNDEX","args":[{"column":{"name":{"name":"a"}}}]}},"right":{"function":{"name":"SOUNDEX","args":[{"column":{"name":{"name":"b"}}}]}}}},"right":{"column":{"name":{"name":"c"}}}}})js"},
      {"mysql", R"sql(name SOUNDS 'x')sql", R"js({"column":{"name":{"name":"name"}}} | rest: Var)js"},
      {"mysql", R"sql("sounds" LIKE 'x')sql", R"js({"like":{"left":{"column":{"name":{"name":"sounds","quoted":true}}},"right":{"literal":{"literal_type":"string","value":"x"}}}})js"},
      {"", R"sql(title MATCH 'term')sql", R"js({"match":{"left":{"column":{"name":{"name":"title"}}},"right":{"literal":{"literal_type":"string","value":"term"}}}})js"},
      {"", R"sql(a MATCH b MATCH c)sql", R"js({"match":{"left":{"match":{"left":{"column":{"name":{"name":"a"}}},"right":{"column":{"name":{"name":"b"}}}}},"right":{"column":{"name":{"name":"c"}}}}})js"},
      {"", R"sql(a LIKE 'x%')sql", R"js({"like":{"left":{"column":{"name":{"name":"a"}}},"right":{"literal":{"literal_type":"string","value":"x%"}}}})js"},
      {"", R"sql(a ILIKE ALL ('x%', 'y%'))sql", R"js({"i_like":{"left":{"column":{"name":{"name":"a"}}},"right":{"tuple":{"expressions":[{"literal":{"literal_type":"string","value":"x%"}},{"literal":{"literal_type":"string","value":"y%"}}]}},"quantifier":"ALL"}})js"},
      {"", R"sql(a like some (b))sql", R"js({"like":{"left":{"column":{"name":{"name":"a"}}},"right":{"paren":{"this":{"column":{"name":{"name":"b"}}}}},"quantifier":"SOME"}})js"},
      {"", R"sql(a NOT LIKE ANY (b, c))sql", R"js({"like":{"negated":true,"left":{"column":{"name":{"name":"a"}}},"right":{"tuple":{"expressions":[{"column":{"name":{"name":"b"}}},{"column":{"name":{"name":"c"}}}]}},"quantifier":"ANY"}})js"},
      {"", R"sql(a NOT LIKE ALL ('x%', 'y%') ESCAPE '!')sql", R"js({"like":{"negated":true,"left":{"column":{"name":{"name":"a"}}},"right":{"tuple":{"expressions":[{"literal":{"literal_type":"string","value":"x%"}},{"literal":{"literal_type":"string","value":"y%"}}]}},"escape":{"literal":{"literal_type":"string","value":"!"}},"quantifier":"ALL"}})js"},
      {"", R"sql(a NOT ILIKE b)sql", R"js({"i_like":{"negated":true,"left":{"column":{"name":{"name":"a"}}},"right":{"column":{"name":{"name":"b"}}}}})js"},
      {"", R"sql(a LIKE b ESCAPE '!')sql", R"js({"like":{"left":{"column":{"name":{"name":"a"}}},"right":{"column":{"name":{"name":"b"}}},"escape":{"literal":{"literal_type":"string","value":"!"}}}})js"},
      {"", R"sql(a LIKE b ESCAPE c = d)sql", R"js({"eq":{"left":{"like":{"left":{"column":{"name":{"name":"a"}}},"right":{"column":{"name":{"name":"b"}}},"escape":{"column":{"name":{"name":"c"}}}}},"right":{"column":{"name":{"name":"d"}}}}})js"},
      {"", R"sql(a LIKE b ESCAPE)sql", R"js(ERR 1:16 [9,15) Unexpected token: Escape)js"},
      {"", R"sql(a GLOB b ESCAPE '!')sql", R"js({"glob":{"left":{"column":{"name":{"name":"a"}}},"right":{"column":{"name":{"name":"b"}}}}} | rest: Escape)js"},
      {"", R"sql(a ~ b)sql", R"js({"regexp_like":{"this":{"column":{"name":{"name":"a"}}},"pattern":{"column":{"name":{"name":"b"}}}}})js"},
      {"", R"sql(a RLIKE b)sql", R"js({"regexp_like":{"this":{"column":{"name":{"name":"a"}}},"pattern":{"column":{"name":{"name":"b"}}}}})js"},
      {"", R"sql(a NOT RLIKE b)sql", R"js({"not":{"this":{"regexp_like":{"this":{"column":{"name":{"name":"a"}}},"pattern":{"column":{"name":{"name":"b"}}}}}}})js"},
      {"", R"sql(a SIMILAR TO b ESCAPE c)sql", R"js({"similar_to":{"this":{"column":{"name":{"name":"a"}}},"pattern":{"column":{"name":{"name":"b"}}},"escape":{"column":{"name":{"name":"c"}}}}})js"},
      {"", R"sql(a similar b)sql", R"js({"column":{"name":{"name":"a"}}} | rest: Var)js"},
      {"", R"sql(a NOT SIMILAR TO b)sql", R"js({"similar_to":{"this":{"column":{"name":{"name":"a"}}},"pattern":{"column":{"name":{"name":"b"}}},"not":true}})js"},
      {"", R"sql(a NOT similar b)sql", R"js({"column":{"name":{"name":"a"}}} | rest: Not)js"},
      {"", R"sql(a LIKE b LIKE c)sql", R"js({"like":{"left":{"like":{"left":{"column":{"name":{"name":"a"}}},"right":{"column":{"name":{"name":"b"}}}}},"right":{"column":{"name":{"name":"c"}}}}})js"},
      {"postgres", R"sql(a LIKE b || c)sql", R"js({"like":{"left":{"column":{"name":{"name":"a"}}},"right":{"concat":{"left":{"column":{"name":{"name":"b"}}},"right":{"column":{"name":{"name":"c"}}}}}}})js"},
      {"exasol", R"sql(a REGEXP_LIKE 'x')sql", R"js({"regexp_like":{"this":{"column":{"name":{"name":"a"}}},"pattern":{"literal":{"literal_type":"string","value":"x"}}}})js"},
      {"", R"sql(a REGEXP_LIKE 'x')sql", R"js({"column":{"name":{"name":"a"}}} | rest: Var)js"},
      // The generic spelling of the case-insensitive match reads as "~*" does,
      // in every dialect; without an operand after it the word stays an alias.
      {"", R"sql(a ~* 'x')sql", R"js({"regexp_i_like":{"this":{"column":{"name":{"name":"a"}}},"expression":{"literal":{"literal_type":"string","value":"x"}}}})js"},
      {"", R"sql(a REGEXP_ILIKE 'x')sql", R"js({"regexp_i_like":{"this":{"column":{"name":{"name":"a"}}},"expression":{"literal":{"literal_type":"string","value":"x"}}}})js"},
      {"bigquery", R"sql(E$ regexp_ilike AVING)sql", R"js({"regexp_i_like":{"this":{"column":{"name":{"name":"E$"}}},"expression":{"column":{"name":{"name":"AVING"}}}}})js"},
      {"", R"sql(a REGEXP_ILIKE)sql", R"js({"column":{"name":{"name":"a"}}} | rest: Var)js"},
      {"", R"sql(a REGEXP_ILIKE + 1)sql", R"js({"column":{"name":{"name":"a"}}} | rest: Var)js"},
      {"", R"sql(a NOT NULL)sql", R"js({"not":{"this":{"is":{"left":{"column":{"name":{"name":"a"}}},"right":{"null":null}}}}})js"},
      {"", R"sql(a NOT GLOB b)sql", R"js({"column":{"name":{"name":"a"}}} | rest: Not)js"},
      {"", R"sql(a NOT)sql", R"js({"column":{"name":{"name":"a"}}} | rest: Not)js"},
      {"", R"sql(a NOT BETWEEN 1 AND 2)sql", R"js({"between":{"this":{"column":{"name":{"name":"a"}}},"low":{"literal":{"literal_type":"number","value":"1"}},"high":{"literal":{"literal_type":"number","value":"2"}},"not":true}})js"},
      {"", R"sql(a NOT IN (1, 2))sql", R"js({"in":{"this":{"column":{"name":{"name":"a"}}},"expressions":[{"literal":{"literal_type":"number","value":"1"}},{"literal":{"literal_type":"number","value":"2"}}],"not":true}})js"},
      {"", R"sql(tags @> ARRAY['a'])sql", R"js({"array_contains_all":{"left":{"column":{"name":{"name":"tags"}}},"right":{"array_func":{"expressions":[{"literal":{"literal_type":"string","value":"a"}}]}}}})js"},
      {"", R"sql(ARRAY['a'] <@ tags)sql", R"js({"array_contained_by":{"left":{"array_func":{"expressions":[{"literal":{"literal_type":"string","value":"a"}}]}},"right":{"column":{"name":{"name":"tags"}}}}})js"},
      {"postgres", R"sql(doc @? '$.a')sql", R"js({"j_s_o_n_b_contains":{"this":{"column":{"name":{"name":"doc"}}},"expression":{"literal":{"literal_type":"string","value":"$.a"}},"original_name":"@?"}})js"},
      {"postgres", R"sql(doc ?| ARRAY['a','b'])sql", R"js({"j_s_o_n_b_contains_any_top_keys":{"left":{"column":{"name":{"name":"doc"}}},"right":{"array_func":{"expressions":[{"literal":{"literal_type":"string","value":"a"}},{"literal":{"literal_type":"string","value":"b"}}]}}}})js"},
      {"postgres", R"sql(doc ?& ARRAY['a','b'])sql", R"js({"j_s_o_n_b_contains_all_top_keys":{"left":{"column":{"name":{"name":"doc"}}},"right":{"array_func":{"expressions":[{"literal":{"literal_type":"string","value":"a"}},{"literal":{"literal_type":"string","value":"b"}}]}}}})js"},
      {"", R"sql(r1 && r2)sql", R"js({"array_overlaps":{"left":{"column":{"name":{"name":"r1"}}},"right":{"column":{"name":{"name":"r2"}}}}})js"},
      {"postgres", R"sql(r1 -|- r2)sql", R"js({"adjacent":{"left":{"column":{"name":{"name":"r1"}}},"right":{"column":{"name":{"name":"r2"}}}}})js"},
      {"postgres", R"sql(body @@ query)sql", R"js({"ts_match":{"left":{"column":{"name":{"name":"body"}}},"right":{"column":{"name":{"name":"query"}}}}})js"},
      {"postgres", R"sql(a @> b @> c)sql", R"js({"array_contains_all":{"left":{"array_contains_all":{"left":{"column":{"name":{"name":"a"}}},"right":{"column":{"name":{"name":"b"}}}}},"right":{"column":{"name":{"name":"c"}}}}})js"},
      {"postgres", R"sql(a @> b = TRUE)sql", R"js({"eq":{"left":{"array_contains_all":{"left":{"column":{"name":{"name":"a"}}},"right":{"column":{"name":{"name":"b"}}}}},"right":{"boolean":{"value":true}}}})js"},
      {"postgres", R"sql(a @> ))sql", R"js(ERR 1:7 [5,6) Unexpected token: RParen)js"},
      {"", R"sql(a BETWEEN 1 AND 2)sql", R"js({"between":{"this":{"column":{"name":{"name":"a"}}},"low":{"literal":{"literal_type":"number","value":"1"}},"high":{"literal":{"literal_type":"number","value":"2"}}}})js"},
      {"", R"sql(a BETWEEN SYMMETRIC 2 AND 1)sql", R"js({"between":{"this":{"column":{"name":{"name":"a"}}},"low":{"literal":{"literal_type":"number","value":"2"}},"high":{"literal":{"literal_type":"number","value":"1"}},"symmetric":true}})js"},
      {"", R"sql(a between asymmetric 1 and 2)sql", R"js({"between":{"this":{"column":{"name":{"name":"a"}}},"low":{"literal":{"literal_type":"number","value":"1"}},"high":{"literal":{"literal_type":"number","value":"2"}},"symmetric":false}})js"},
      {"", R"sql(a NOT BETWEEN SYMMETRIC 1 AND 2)sql", R"js({"between":{"this":{"column":{"name":{"name":"a"}}},"low":{"literal":{"literal_type":"number","value":"1"}},"high":{"literal":{"literal_type":"number","value":"2"}},"not":true,"symmetric":true}})js"},
      {"", R"sql(a BETWEEN b + 1 AND c - 1)sql", R"js({"between":{"this":{"column":{"name":{"name":"a"}}},"low":{"add":{"left":{"column":{"name":{"name":"b"}}},"right":{"literal":{"literal_type":"number","value":"1"}}}},"high":{"sub":{"left":{"column":{"name":{"name":"c"}}},"right":{"literal":{"literal_type":"number","value":"1"}}}}}})js"},
      {"", R"sql(a BETWEEN 1 AND 2 AND b)sql", R"js({"and":{"left":{"between":{"this":{"column":{"name":{"name":"a"}}},"low":{"literal":{"literal_type":"number","value":"1"}},"high":{"literal":{"literal_type":"number","value":"2"}}}},"right":{"column":{"name":{"name":"b"}}}}})js"},
      {"", R"sql(a BETWEEN b = c AND d)sql", R"js(ERR 1:14 [12,13) Expected And, got Eq ('=') near [a BETWEEN b = c AND d])js"},
      {"", R"sql(a BETWEEN 1 AND 2 BETWEEN 0 AND 1)sql", R"js({"between":{"this":{"between":{"this":{"column":{"name":{"name":"a"}}},"low":{"literal":{"literal_type":"number","value":"1"}},"high":{"literal":{"literal_type":"number","value":"2"}}}},"low":{"literal":{"literal_type":"number","value":"0"}},"high":{"literal":{"literal_type":"number","value":"1"}}}})js"},
      {"", R"sql(a BETWEEN 1)sql", R"js(ERR 1:12 [10,11) Expected And, got end of input ('') near [a BETWEEN 1])js"},
      {"", R"sql(x IN (1, 2, 3))sql", R"js({"in":{"this":{"column":{"name":{"name":"x"}}},"expressions":[{"literal":{"literal_type":"number","value":"1"}},{"literal":{"literal_type":"number","value":"2"}},{"literal":{"literal_type":"number","value":"3"}}]}})js"},
      {"", R"sql(x IN ())sql", R"js({"in":{"this":{"column":{"name":{"name":"x"}}}}})js"},
      {"", R"sql(x IN (SELECT 1))sql", R"js({"in":{"this":{"column":{"name":{"name":"x"}}},"query":{"select":{"expressions":[{"literal":{"literal_type":"number","value":"1"}}]}}}})js"},
      // VALUES rows in the parentheses are IN's query, not a call of VALUES.
      {"postgres", R"sql(x IN (VALUES (1), (2)))sql", R"js({"in":{"this":{"column":{"name":{"name":"x"}}},"query":{"values":{"expressions":[{"expressions":[{"literal":{"literal_type":"number","value":"1"}}]},{"expressions":[{"literal":{"literal_type":"number","value":"2"}}]}]}}}})js"},
      {"duckdb", R"sql(x NOT IN (VALUES (1)))sql", R"js({"in":{"this":{"column":{"name":{"name":"x"}}},"query":{"values":{"expressions":[{"expressions":[{"literal":{"literal_type":"number","value":"1"}}]}]}},"not":true}})js"},
      {"mysql", R"sql(x IN (VALUES ROW(1), ROW(2)))sql", R"js({"in":{"this":{"column":{"name":{"name":"x"}}},"query":{"values":{"expressions":[{"expressions":[{"literal":{"literal_type":"number","value":"1"}}]},{"expressions":[{"literal":{"literal_type":"number","value":"2"}}]}]}}}})js"},
      {"", R"sql(x IN ((SELECT 1), 2))sql", R"js({"in":{"this":{"column":{"name":{"name":"x"}}},"expressions":[{"subquery":{"this":{"select":{"expressions":[{"literal":{"literal_type":"number","value":"1"}}]}}}},{"literal":{"literal_type":"number","value":"2"}}]}})js"},
      {"", R"sql(x IN UNNEST(arr))sql", R"js({"in":{"this":{"column":{"name":{"name":"x"}}},"unnest":{"column":{"name":{"name":"arr"}}}}})js"},
      {"", R"sql(x in unnest (arr))sql", R"js({"in":{"this":{"column":{"name":{"name":"x"}}},"unnest":{"column":{"name":{"name":"arr"}}}}})js"},
      {"", R"sql(x IN UNNEST arr)sql", R"js(ERR 1:16 [12,15) Expected LParen, got Var ('arr') near [x IN UNNEST arr])js"},
      {"", R"sql(x IN t)sql", R"js({"in":{"this":{"column":{"name":{"name":"x"}}},"expressions":[{"column":{"name":{"name":"t"}}}],"is_field":true}})js"},
      {"", R"sql(x IN t + 1)sql", R"js({"in":{"this":{"column":{"name":{"name":"x"}}},"expressions":[{"add":{"left":{"column":{"name":{"name":"t"}}},"right":{"literal":{"literal_type":"number","value":"1"}}}}],"is_field":true}})js"},
      {"", R"sql(x NOT IN t + 1)sql", R"js({"in":{"this":{"column":{"name":{"name":"x"}}},"expressions":[{"column":{"name":{"name":"t"}}}],"not":true,"is_field":true}} | rest: Plus)js"},
      {"", R"sql(x IN (1) IN (2))sql", R"js({"in":{"this":{"in":{"this":{"column":{"name":{"name":"x"}}},"expressions":[{"literal":{"literal_type":"number","value":"1"}}]}},"expressions":[{"literal":{"literal_type":"number","value":"2"}}]}})js"},
      {"", R"sql(x IN (1, 2)sql", R"js(ERR 1:11 [9,10) Expected RParen, got end of input ('') near [1, 2])js"},
      {"clickhouse", R"sql(x IN (1, 2)sql", R"js({"in":{"this":{"column":{"name":{"name":"x"}}},"expressions":[{"literal":{"literal_type":"number","value":"1"}},{"literal":{"literal_type":"number","value":"2"}}]}})js"},
      {"clickhouse", R"sql(x GLOBAL IN (1, 2))sql", R"js({"in":{"this":{"column":{"name":{"name":"x"}}},"expressions":[{"literal":{"literal_type":"number","value":"1"}},{"literal":{"literal_type":"number","value":"2"}}],"global":true}})js"},
      {"clickhouse", R"sql(x global not in (1))sql", R"js({"in":{"this":{"column":{"name":{"name":"x"}}},"expressions":[{"literal":{"literal_type":"number","value":"1"}}],"not":true,"global":true}})js"},
      {"clickhouse", R"sql(x GLOBAL = 1)sql", R"js({"column":{"name":{"name":"x"}}} | rest: Var)js"},
      {"clickhouse", R"sql(x GLOBAL NOT LIKE y)sql", R"js({"like":{"negated":true,"left":{"column":{"name":{"name":"x"}}},"right":{"column":{"name":{"name":"y"}}}}})js"},
      {"", R"sql(x GLOBAL IN (1))sql", R"js({"column":{"name":{"name":"x"}}} | rest: Var)js"},
      {"sqlite", R"sql(a NOT IN (1) IS NULL)sql", R"js({"is_null":{"this":{"paren":{"this":{"not":{"this":{"in":{"this":{"column":{"name":{"name":"a"}}},"expressions":[{"literal":{"literal_type":"number","value":"1"}}]}}}}}}}})js"},
      {"sqlite", R"sql(a NOT IN (1))sql", R"js({"not":{"this":{"in":{"this":{"column":{"name":{"name":"a"}}},"expressions":[{"literal":{"literal_type":"number","value":"1"}}]}}}})js"},
      {"postgres", R"sql(a NOT IN (1) IS NULL)sql", R"js({"is_null":{"this":{"in":{"this":{"column":{"name":{"name":"a"}}},"expressions":[{"literal":{"literal_type":"number","value":"1"}}],"not":true}}}})js"},
      {"", R"sql(x IS NULL)sql", R"js({"is_null":{"this":{"column":{"name":{"name":"x"}}}}})js"},
      {"", R"sql(x IS NOT NULL)sql", R"js({"is_null":{"this":{"column":{"name":{"name":"x"}}},"not":true}})js"},
      {"", R"sql(x ISNULL)sql", R"js({"is_null":{"this":{"column":{"name":{"name":"x"}}},"postfix_form":true}})js"},
      {"postgres", R"sql(x NOTNULL)sql", R"js({"is_null":{"this":{"column":{"name":{"name":"x"}}},"not":true,"postfix_form":true}})js"},
      {"", R"sql(x IS UNKNOWN)sql", R"js({"is_null":{"this":{"column":{"name":{"name":"x"}}}}})js"},
      {"", R"sql(x is not unknown)sql", R"js({"is_null":{"this":{"column":{"name":{"name":"x"}}},"not":true}})js"},
      {"", R"sql(x IS "unknown")sql", R"js({"is":{"left":{"column":{"name":{"name":"x"}}},"right":{"column":{"name":{"name":"unknown","quoted":true}}}}})js"},
      {"", R"sql(x IS TRUE)sql", R"js({"is_true":{"this":{"column":{"name":{"name":"x"}}}}})js"},
      {"", R"sql(x IS NOT FALSE)sql", R"js({"is_false":{"this":{"column":{"name":{"name":"x"}}},"not":true}})js"},
      {"", R"sql(x IS DISTINCT FROM y)sql", R"js({"null_safe_neq":{"left":{"column":{"name":{"name":"x"}}},"right":{"column":{"name":{"name":"y"}}}}})js"},
      {"", R"sql(x IS NOT DISTINCT FROM y)sql", R"js({"null_safe_eq":{"left":{"column":{"name":{"name":"x"}}},"right":{"column":{"name":{"name":"y"}}}}})js"},
      {"", R"sql(x IS DISTINCT FROM y + 1)sql", R"js({"null_safe_neq":{"left":{"column":{"name":{"name":"x"}}},"right":{"add":{"left":{"column":{"name":{"name":"y"}}},"right":{"literal":{"literal_type":"number","value":"1"}}}}}})js"},
      {"", R"sql(x IS DISTINCT y)sql", R"js(ERR 1:16 [14,15) Expected From, got Var ('y') near [x IS DISTINCT y])js"},
      {"", R"sql(x IS JSON)sql", R"js({"is_json":{"this":{"column":{"name":{"name":"x"}}}}})js"},
      {"", R"sql(x is not json object with unique keys)sql", R"js({"is_json":{"this":{"column":{"name":{"name":"x"}}},"json_type":"OBJECT","unique_keys":"With","negated":true}})js"},
      {"", R"sql(x IS JSON ARRAY UNIQUE KEYS)sql", R"js({"is_json":{"this":{"column":{"name":{"name":"x"}}},"json_type":"ARRAY","unique_keys":"Shorthand"}})js"},
      {"", R"sql(x IS JSON SCALAR WITHOUT UNIQUE KEYS)sql", R"js({"is_json":{"this":{"column":{"name":{"name":"x"}}},"json_type":"SCALAR","unique_keys":"Without"}})js"},
      {"", R"sql(x IS JSON WITHOUT UNIQUE)sql", R"js({"is_json":{"this":{"column":{"name":{"name":"x"}}}}} | rest: Var)js"},
      {"", R"sql(x IS 1)sql", R"js({"is":{"left":{"column":{"name":{"name":"x"}}},"right":{"literal":{"literal_type":"number","value":"1"}}}})js"},
      {"", R"sql(x IS NOT y)sql", R"js({"not":{"this":{"is":{"left":{"column":{"name":{"name":"x"}}},"right":{"column":{"name":{"name":"y"}}}}}}})js"},
      {"clickhouse", R"sql(x IS NULL::String)sql", R"js({"cast":{"this":{"is_null":{"this":{"column":{"name":{"name":"x"}}}}},"to":{"data_type":"custom","name":"String"},"double_colon_syntax":true}})js"},
      {"postgres", R"sql(x IS NULL::TEXT)sql", R"js({"is_null":{"this":{"column":{"name":{"name":"x"}}}}} | rest: DColon)js"},
      {"", R"sql(x IS)sql", R"js({"column":{"name":{"name":"x"}}} | rest: Is)js"},
      {"", R"sql(x IS NOT)sql", R"js(ERR 1:9 [5,8) Unexpected token: Not)js"},
      {"", R"sql(x IS NULL IS NULL)sql", R"js({"is_null":{"this":{"is_null":{"this":{"column":{"name":{"name":"x"}}}}}}})js"},
      {"", R"sql((a, b) OVERLAPS (c, d))sql", R"js({"overlaps":{"this":{"tuple":{"expressions":[{"column":{"name":{"name":"a"}}},{"column":{"name":{"name":"b"}}}]}},"expression":{"tuple":{"expressions":[{"column":{"name":{"name":"c"}}},{"column":{"name":{"name":"d"}}}]}}}})js"},
      {"", R"sql(x OVERLAPS y OVERLAPS z)sql", R"js({"overlaps":{"this":{"overlaps":{"this":{"column":{"name":{"name":"x"}}},"expression":{"column":{"name":{"name":"y"}}}}},"expression":{"column":{"name":{"name":"z"}}}}})js"},
      {"", R"sql(x OVERLAPS)sql", R"js({"column":{"name":{"name":"x"}}} | rest: Overlaps)js"},
      {"", R"sql(x OVERLAPS y + 1)sql", R"js({"overlaps":{"this":{"column":{"name":{"name":"x"}}},"expression":{"add":{"left":{"column":{"name":{"name":"y"}}},"right":{"literal":{"literal_type":"number","value":"1"}}}}}})js"},
      {"", R"sql(x OVERLAPS y = z)sql", R"js({"eq":{"left":{"overlaps":{"this":{"column":{"name":{"name":"x"}}},"expression":{"column":{"name":{"name":"y"}}}}},"right":{"column":{"name":{"name":"z"}}}}})js"},
      {"", R"sql(a ^@ 'x')sql", R"js({"starts_with":{"this":{"column":{"name":{"name":"a"}}},"expression":{"literal":{"literal_type":"string","value":"x"}},"original_name":"^@"}})js"},
      {"postgres", R"sql(a <-> b)sql", R"js({"euclidean_distance":{"this":{"column":{"name":{"name":"a"}}},"expression":{"column":{"name":{"name":"b"}}}}})js"},
      {"postgres", R"sql(a <-> b < 5)sql", R"js({"lt":{"left":{"euclidean_distance":{"this":{"column":{"name":{"name":"a"}}},"expression":{"column":{"name":{"name":"b"}}}}},"right":{"literal":{"literal_type":"number","value":"5"}}}})js"},
      {"postgres", R"sql(a &< b)sql", R"js({"extends_left":{"left":{"column":{"name":{"name":"a"}}},"right":{"column":{"name":{"name":"b"}}}}})js"},
      {"postgres", R"sql(a &> b)sql", R"js({"extends_right":{"left":{"column":{"name":{"name":"a"}}},"right":{"column":{"name":{"name":"b"}}}}})js"},
      {"postgres", R"sql(a #- b)sql", R"js({"j_s_o_n_b_delete_at_path":{"left":{"column":{"name":{"name":"a"}}},"right":{"column":{"name":{"name":"b"}}}}})js"},
      {"", R"sql(a ? b)sql", R"js({"j_s_o_n_b_contains":{"this":{"column":{"name":{"name":"a"}}},"expression":{"column":{"name":{"name":"b"}}},"original_name":"?"}})js"},
      {"clickhouse", R"sql(a ? b)sql", R"js({"if_func":{"condition":{"column":{"name":{"name":"a"}}},"true_value":{"column":{"name":{"name":"b"}}},"false_value":{"null":null}}})js"},
      {"mysql", R"sql(a MEMBER OF (b))sql", R"js({"member_of":{"left":{"column":{"name":{"name":"a"}}},"right":{"column":{"name":{"name":"b"}}}}})js"},
      {"mysql", R"sql(a member of (json_array(1, 2)))sql", R"js({"member_of":{"left":{"column":{"name":{"name":"a"}}},"right":{"j_s_o_n_array":{"expressions":[{"literal":{"literal_type":"number","value":"1"}},{"literal":{"literal_type":"number","value":"2"}}]}}}})js"},
      {"mysql", R"sql(a MEMBER b)sql", R"js(ERR 1:11 [9,10) Expected Of, got Var ('b') near [a MEMBER b])js"},
      {"postgres", R"sql(a OPERATOR(pg_catalog.+) b)sql", R"js({"operator":{"this":{"column":{"name":{"name":"a"}}},"operator":{"identifier":{"name":"pg_catalog.+"}},"expression":{"column":{"name":{"name":"b"}}}}})js"},
      {"postgres", R"sql(a OPERATOR(+) b + c)sql", R"js({"operator":{"this":{"column":{"name":{"name":"a"}}},"operator":{"identifier":{"name":"+"}},"expression":{"add":{"left":{"column":{"name":{"name":"b"}}},"right":{"column":{"name":{"name":"c"}}}}}}})js"},
      {"postgres", R"sql(a OPERATOR(+ b)sql", R"js(ERR 1:15 [13,14) Expected RParen, got end of input ('') near [(+ b])js"},
      {"", R"sql(a b)sql", R"js({"column":{"name":{"name":"a"}}} | rest: Var)js"},
  };
  // EXPECT and not ASSERT, so the remaining rows still run after a mismatch and one run shows the
  // whole effect of a grammar change. The rows share this single check, so its location cannot
  // tell them apart; the streamed dialect and SQL do.
  for (const auto& c : cases) EXPECT_EQ(expr(c.sql, c.dialect), c.expected) << c.dialect << ": " << c.sql;
}

// Flags that the compact JSON form leaves out when false.
TEST(PredicateLevel, FalseFlagsAreStoredExplicitly) {
  // Here the flag is written but false. It has to be told from plain BETWEEN, read in the second
  // half of the test, because a tree that stored both alike could not give the word ASYMMETRIC
  // back.
  Parser p = parser_for("a between asymmetric 1 and 2");
  auto r = parse_expression(p);
  ASSERT_TRUE(r.ok());
  // symmetric has three states: unset, true and false. Comparing with a filled optional checks
  // both that a value is present and that it is false; EXPECT_FALSE on the optional itself would
  // ask just whether it is filled, and would fail here. The table shows the same split as text:
  // ASYMMETRIC prints "symmetric":false and the plain form prints no such member.
  EXPECT_EQ(r->as<ast::Between>().symmetric, std::optional<bool>(false));
  Parser q = parser_for("a BETWEEN 1 AND 2");
  auto s = parse_expression(q);
  ASSERT_TRUE(s.ok());
  // Without either word the optional stays empty. has_value is the question to ask, since a stored
  // false would also pass a check that merely read the flag as false.
  EXPECT_FALSE(s->as<ast::Between>().symmetric.has_value());
}

// A NOT, or a GLOBAL, before something that is no predicate stays for the
// caller instead of being consumed and lost.
TEST(PredicateLevel, UnstartedNotAndGlobalStayUnconsumed) {
  // SIMILAR is an operator when TO follows it, so the words after x begin no predicate. The reader
  // has to look past NOT to find this out and must still leave it unread. Tokens are x at 0, NOT
  // at 1, similar at 2 and b at 3; the parse succeeds with column x and ends at 1.
  Parser p = parser_for("x NOT similar b");
  // Called directly and not through parse_expression, so the cursor shows what this level left,
  // with no looser level in between that might have read on.
  auto r = parse_comparison(p);
  ASSERT_TRUE(r.ok());
  // The parse succeeded, so a swallowed NOT would raise no error: the caller would see x followed
  // by an unrelated word, and the negation would be gone. Looking at the current token catches
  // this.
  EXPECT_TRUE(p.check(TokenType::Not));
  // Here two words may have to stay unread. Tokens are x, GLOBAL, NOT and foo at 0 to 3; foo
  // starts no predicate, so neither word before it may be taken. The dialect matters because
  // clickhouse accepts GLOBAL as a prefix, as the `x GLOBAL IN (1, 2)` row of the table shows.
  Parser q = parser_for("x GLOBAL NOT foo", "clickhouse");
  auto s = parse_comparison(q);
  ASSERT_TRUE(s.ok());
  // Index 1 means both words are still unread; 2 would mean that GLOBAL was lost, and 3 that NOT
  // went with it. The position is compared, and not the token type as above, because GLOBAL reads
  // as Var, the type of an ordinary word such as foo, so a type check could pass at the wrong
  // place.
  EXPECT_EQ(q.cursor, 1u);
}

// After ALL or ANY, a query in parentheses is held as a subquery node around the select; after
// SOME the select is stored bare, which the table pins with `x <> SOME (SELECT 1)`. Code that
// walks the subquery field must accept both shapes. The checks here cover the ALL side and the
// wrapping helper by itself.
TEST(PredicateLevel, QuantifiedComparisonWrapsQueriesExceptAfterSome) {
  Parser p = parser_for("x >= ALL (SELECT 1)");
  auto r = parse_expression(p);
  ASSERT_TRUE(r.ok()) << error_of(r);
  // The kind is asserted before as is used, since a node of another kind would hold no quantified
  // record to look into. The QuantifiedExpr record serves both All and Any, so the kind is what
  // tells those two apart.
  ASSERT_TRUE(r->is(ExpressionKind::All));
  EXPECT_EQ(r->as<ast::QuantifiedExpr>().op, ast::QuantifiedComparison::Gte);
  EXPECT_TRUE(r->as<ast::QuantifiedExpr>().subquery.is(ExpressionKind::Subquery));
  // A node that is not a query has to come back as it was. Null is a simple case of one: if it
  // were wrapped, the result would be a Subquery and is_null would be false.
  EXPECT_TRUE(wrap_query_in_subquery(Expression::empty(ExpressionKind::Null)).is_null());
}

// Each comparison operator, plain and with each quantifier: the plain form
// is a comparison node of the operator's own kind; ALL makes an All node,
// ANY and SOME an Any node, each holding the operator it compares with.
TEST(PredicateLevel, EveryComparisonPlainAndQuantified) {
  using Q = ast::QuantifiedComparison;
  using K = ExpressionKind;
  // Ties one spelling to the two values it must produce. Two are needed because the operator
  // moves: in `x < y` it is the kind of the node, Lt, while in `x < ANY (SELECT 1)` the kind is
  // Any and the operator goes to the op field.
  struct Op {
    const char* text;
    K plain;
    Q quantified;
  };
  // Seven spellings for six operators, as `<>` and `!=` both map to Neq. With the three
  // quantifiers below this makes 7 plain and 21 quantified parses. `<=>` is not in the list
  // because it takes no quantifier: in the table `x <=> ANY (SELECT 1)` fails at SELECT.
  const Op ops[] = {{"=", K::Eq, Q::Eq},   {"<>", K::Neq, Q::Neq}, {"!=", K::Neq, Q::Neq}, {"<", K::Lt, Q::Lt},
                    {"<=", K::Lte, Q::Lte}, {">", K::Gt, Q::Gt},   {">=", K::Gte, Q::Gte}};
  struct Quantifier {
    const char* word;
    K kind;
  };
  // ANY and SOME share the kind Any, so these checks cannot tell which word was written. What
  // differs between the two is how the query is held, and that is pinned by the table and not by
  // this loop.
  const Quantifier quantifiers[] = {{"ALL", K::All}, {"ANY", K::Any}, {"SOME", K::Any}};
  for (const Op& op : ops) {
    // The leading std::string is needed, because adding two char pointers does not compile. The
    // text also names the failing case in the messages below.
    const std::string plain = std::string("x ") + op.text + " y";
    Parser p = parser_for(plain);
    auto r = parse_expression(p);
    // ASSERT leaves the whole test function, not just this turn of the loop, so the later
    // operators are not tried after a failure. It is needed because the next check looks into r,
    // which holds no expression after an error.
    ASSERT_TRUE(r.ok()) << plain << ": " << error_of(r);
    EXPECT_TRUE(r->is(op.plain)) << plain;
    // parse_expression succeeds once it has read one expression and may leave tokens behind, as
    // the `rest:` rows of the table show. A cursor equal to the size proves that nothing remains:
    // for `x >= y` both are 3.
    EXPECT_EQ(p.cursor, p.size()) << plain;
    for (const Quantifier& q : quantifiers) {
      const std::string sql = std::string("x ") + op.text + " " + q.word + " (SELECT 1)";
      Parser qp = parser_for(sql);
      auto e = parse_expression(qp);
      ASSERT_TRUE(e.ok()) << sql << ": " << error_of(e);
      ASSERT_TRUE(e->is(q.kind)) << sql;
      // The operator has to survive the change of node kind: for `x <= ALL (SELECT 1)` the kind is
      // All, and Lte is found in op. If it were lost, the node would still have the right kind and
      // pass the check above.
      EXPECT_EQ(e->as<ast::QuantifiedExpr>().op, op.quantified) << sql;
      // The left operand goes to this_, not to a left field as in the plain comparison, so this
      // guards against its being dropped or exchanged with the query.
      EXPECT_TRUE(e->as<ast::QuantifiedExpr>().this_.is(K::Column)) << sql;
      // `x = ALL (SELECT 1)` has 7 tokens, the last being the closing parenthesis. A cursor of 6
      // would mean that the parenthesis was left behind for the caller.
      EXPECT_EQ(qp.cursor, qp.size()) << sql;
    }
  }
}

}  // namespace
}  // namespace varilex
