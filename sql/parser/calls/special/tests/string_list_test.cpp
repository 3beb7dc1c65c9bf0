// String calls (TRIM, OVERLAY, SUBSTRING, positions, CHAR, MATCH), the list
// forms, the XML functions, TRANSFORM and the routing of the class-5 entry.
#include "sql/parser/calls/special/tests/special_fixture.h"

#include "sql/ast/generated/records_json_construction.h"

namespace varilex::testing {
namespace {

// Pins string, list, XML and TRANSFORM calls through tables, then checks by hand what a rendered
// tree does not settle: the exact node kind, which error wins at a depth limit, and where the
// cursor stops on cut-off input. The table tests and the later ones share read_special_call, which
// sends JSON names to the JSON family and the others to the class-5 entry. That entry may decline
// a name, which is an accepted outcome and not an error.
const CallCase kTrimOverlay[] = {
    {R"x(TRIM(x))x", "", R"x({"trim":{"this":{"column":{"name":{"name":"x"}}},"position":"Both"}})x"},
    {R"x(TRIM(' ' FROM x))x", "", R"x({"trim":{"this":{"column":{"name":{"name":"x"}}},"characters":{"literal":{"literal_type":"string","value":" "}},"position":"Both","sql_standard_syntax":true}})x"},
    {R"x(TRIM(FROM x))x", "", R"x({"trim":{"this":{"column":{"name":{"name":"x"}}},"position":"Both","sql_standard_syntax":true}})x"},
    {R"x(TRIM(LEADING FROM x))x", "", R"x({"trim":{"this":{"column":{"name":{"name":"x"}}},"position":"Leading","sql_standard_syntax":true,"position_explicit":true}})x"},
    {R"x(TRIM(BOTH x))x", "", R"x({"trim":{"this":{"column":{"name":{"name":"x"}}},"position":"Both","sql_standard_syntax":true,"position_explicit":true}})x"},
    {R"x(TRIM(TRAILING 'a' || 'b' FROM x))x", "", R"x({"trim":{"this":{"column":{"name":{"name":"x"}}},"characters":{"concat":{"left":{"literal":{"literal_type":"string","value":"a"}},"right":{"literal":{"literal_type":"string","value":"b"}}}},"position":"Trailing","sql_standard_syntax":true,"position_explicit":true}})x"},
    {R"x(TRIM(LEADING a = b FROM x))x", "", R"x(ERR 1:17 Expected RParen, got Eq ('=') near [(LEADING a = b FROM x])x"},
    {R"x(TRIM('ab', s))x", "", R"x({"trim":{"this":{"literal":{"literal_type":"string","value":"ab"}},"characters":{"column":{"name":{"name":"s"}}},"position":"Both"}})x"},
    {R"x(TRIM('ab', s))x", "spark", R"x({"trim":{"this":{"column":{"name":{"name":"s"}}},"characters":{"literal":{"literal_type":"string","value":"ab"}},"position":"Both"}})x"},
    {R"x(TRIM(a, b, c))x", "", R"x(ERR 1:11 Expected RParen, got Comma (',') near [a, b, c)])x"},
    {R"x(trim(BOTH ' ' FROM s AS t))x", "clickhouse", R"x({"trim":{"this":{"alias":{"this":{"column":{"name":{"name":"s"}}},"alias":{"name":"t"}}},"characters":{"literal":{"literal_type":"string","value":" "}},"position":"Both","sql_standard_syntax":true,"position_explicit":true}})x"},
    {R"x(overlay(s, 'x'))x", "", R"x({"function":{"name":"overlay","args":[{"column":{"name":{"name":"s"}}},{"literal":{"literal_type":"string","value":"x"}}]}})x"},
    {R"x(OVERLAY(s))x", "", R"x({"function":{"name":"OVERLAY","args":[{"column":{"name":{"name":"s"}}}]}})x"},
    {R"x(OVERLAY(s, 'x', 2, 3))x", "", R"x({"overlay":{"this":{"column":{"name":{"name":"s"}}},"replacement":{"literal":{"literal_type":"string","value":"x"}},"from":{"literal":{"literal_type":"number","value":"2"}},"length":{"literal":{"literal_type":"number","value":"3"}}}})x"},
    {R"x(OVERLAY(s PLACING 'x' FROM 2))x", "", R"x({"overlay":{"this":{"column":{"name":{"name":"s"}}},"replacement":{"literal":{"literal_type":"string","value":"x"}},"from":{"literal":{"literal_type":"number","value":"2"}}}})x"},
    {R"x(OVERLAY(s PLACING 'x' FROM 2 FOR 3))x", "", R"x({"overlay":{"this":{"column":{"name":{"name":"s"}}},"replacement":{"literal":{"literal_type":"string","value":"x"}},"from":{"literal":{"literal_type":"number","value":"2"}},"length":{"literal":{"literal_type":"number","value":"3"}}}})x"},
    {R"x(OVERLAY(s PLACING 'x'))x", "", R"x(ERR 1:23 Expected From, got RParen (')') near [s PLACING 'x')])x"},
    {R"x(OVERLAY(s, 'x', 2, 3, 4))x", "", R"x(ERR 1:22 Expected RParen, got Comma (',') near [2, 3, 4)])x"},
};

// A position word or FROM sets sql_standard_syntax, so TRIM(BOTH x) has it without any FROM;
// position_explicit needs the word itself, since Both is also the default. The comma form reads
// the text first, but spark reads the characters first, so ('ab', s) swaps its slots there. The
// characters operand takes || but no comparison, which is why a = b stops at the equals sign.
// OVERLAY with one or two operands falls back to a function, four fill every slot and a fifth is
// refused; the PLACING form requires FROM.
TEST(SpecialCalls, TrimOverlay) { run_cases(std::begin(kTrimOverlay), std::end(kTrimOverlay), read_special_call); }

// The position functions share one node but differ in operand order. INSTR('abc', 'b') and
// LOCATE('b', 'abc') both give this = 'abc' and substr = 'b', and POSITION('a' IN s) puts s in
// this. A third operand is the start position for INSTR but the occurrence for STRPOS. Too few
// operands are handled by name as well: locate(x) falls back to a function, while INSTR(x) is an
// error.
const CallCase kStrings[] = {
    {R"x(INITCAP(s))x", "", R"x({"initcap":{"this":{"column":{"name":{"name":"s"}}}}})x"},
    {R"x(initcap(s, ' -'))x", "", R"x({"function":{"name":"INITCAP","args":[{"column":{"name":{"name":"s"}}},{"literal":{"literal_type":"string","value":" -"}}]}})x"},
    {R"x(POSITION('a' IN s))x", "", R"x({"str_position":{"this":{"column":{"name":{"name":"s"}}},"substr":{"literal":{"literal_type":"string","value":"a"}}}})x"},
    {R"x(POSITION())x", "", R"x(ERR 1:11 Expected expression in POSITION)x"},
    {R"x(SUBSTRING(s, 2))x", "", R"x({"substring":{"this":{"column":{"name":{"name":"s"}}},"start":{"literal":{"literal_type":"number","value":"2"}}}})x"},
    {R"x(SUBSTR(s, 2, 3))x", "", R"x({"substring":{"this":{"column":{"name":{"name":"s"}}},"start":{"literal":{"literal_type":"number","value":"2"}},"length":{"literal":{"literal_type":"number","value":"3"}}}})x"},
    {R"x(SUBSTRING(s FROM 2 FOR 3))x", "", R"x({"substring":{"this":{"column":{"name":{"name":"s"}}},"start":{"literal":{"literal_type":"number","value":"2"}},"length":{"literal":{"literal_type":"number","value":"3"}},"from_for_syntax":true}})x"},
    {R"x(SUBSTRING(s FOR 3 FROM 2))x", "", R"x({"substring":{"this":{"column":{"name":{"name":"s"}}},"start":{"literal":{"literal_type":"number","value":"2"}},"length":{"literal":{"literal_type":"number","value":"3"}},"from_for_syntax":true}})x"},
    {R"x(SUBSTRING(s FOR 3))x", "", R"x({"substring":{"this":{"column":{"name":{"name":"s"}}},"start":{"literal":{"literal_type":"number","value":"1"}},"length":{"literal":{"literal_type":"number","value":"3"}},"from_for_syntax":true}})x"},
    {R"x(substring(s))x", "", R"x({"function":{"name":"substring","args":[{"column":{"name":{"name":"s"}}}]}})x"},
    {R"x(substring(s AS x, 1))x", "clickhouse", R"x({"substring":{"this":{"alias":{"this":{"column":{"name":{"name":"s"}}},"alias":{"name":"x"}}},"start":{"literal":{"literal_type":"number","value":"1"}}}})x"},
    {R"x(NORMALIZE(s, NFKC))x", "", R"x({"normalize":{"this":{"column":{"name":{"name":"s"}}},"form":{"column":{"name":{"name":"NFKC"}}}}})x"},
    {R"x(NORMALIZE(s))x", "", R"x({"normalize":{"this":{"column":{"name":{"name":"s"}}}}})x"},
    {R"x(INSTR('abc', 'b'))x", "", R"x({"str_position":{"this":{"literal":{"literal_type":"string","value":"abc"}},"substr":{"literal":{"literal_type":"string","value":"b"}}}})x"},
    {R"x(LOCATE('b', 'abc'))x", "", R"x({"str_position":{"this":{"literal":{"literal_type":"string","value":"abc"}},"substr":{"literal":{"literal_type":"string","value":"b"}}}})x"},
    {R"x(INSTR(s, 'b', 2))x", "", R"x({"str_position":{"this":{"column":{"name":{"name":"s"}}},"substr":{"literal":{"literal_type":"string","value":"b"}},"position":{"literal":{"literal_type":"number","value":"2"}}}})x"},
    {R"x(STRPOS(s, 'b', 2))x", "", R"x({"str_position":{"this":{"column":{"name":{"name":"s"}}},"substr":{"literal":{"literal_type":"string","value":"b"}},"occurrence":{"literal":{"literal_type":"number","value":"2"}}}})x"},
    {R"x(LOCATE())x", "", R"x({"function":{"name":"LOCATE"}})x"},
    {R"x(locate(x))x", "", R"x({"function":{"name":"locate","args":[{"column":{"name":{"name":"x"}}}]}})x"},
    {R"x(INSTR(x))x", "", R"x(ERR 1:9 Expected Comma, got RParen (')') near [INSTR(x)])x"},
    // INSTR(s, t, start, occurrence); a fifth operand has no place.
    {R"x(INSTR(a, b, c, d))x", "", R"x({"str_position":{"this":{"column":{"name":{"name":"a"}}},"substr":{"column":{"name":{"name":"b"}}},"position":{"column":{"name":{"name":"c"}}},"occurrence":{"column":{"name":{"name":"d"}}}}})x"},
    {R"x(INSTR(a, b, c, d, e))x", "", R"x(ERR 1:18 Expected RParen, got Comma (',') near [c, d, e)])x"},
    {R"x(CHAR(77, 121 USING utf8mb4))x", "mysql", R"x({"char_func":{"args":[{"literal":{"literal_type":"number","value":"77"}},{"literal":{"literal_type":"number","value":"121"}}],"charset":"utf8mb4"}})x"},
    {R"x(char(77, 121))x", "mysql", R"x({"function":{"name":"char","args":[{"literal":{"literal_type":"number","value":"77"}},{"literal":{"literal_type":"number","value":"121"}}]}})x"},
    {R"x(MATCH(title, body) AGAINST('x' IN BOOLEAN MODE))x", "mysql", R"x({"match_against":{"this":{"literal":{"literal_type":"string","value":"x"}},"expressions":[{"column":{"name":{"name":"title"}}},{"column":{"name":{"name":"body"}}}],"modifier":{"var":{"this":"IN BOOLEAN MODE"}}}})x"},
    {R"x(match (a) against ('x' in natural language mode with query expansion))x", "mysql", R"x({"match_against":{"this":{"literal":{"literal_type":"string","value":"x"}},"expressions":[{"column":{"name":{"name":"a"}}}],"modifier":{"var":{"this":"IN NATURAL LANGUAGE MODE WITH QUERY EXPANSION"}}}})x"},
    {R"x(MATCH(a) AGAINST('x'))x", "mysql", R"x({"match_against":{"this":{"literal":{"literal_type":"string","value":"x"}},"expressions":[{"column":{"name":{"name":"a"}}}]}})x"},
    {R"x(match(a))x", "mysql", R"x({"function":{"name":"MATCH","args":[{"column":{"name":{"name":"a"}}}]}})x"},
    {R"x(MATCH(TABLE t) AGAINST('x'))x", "mysql", R"x({"match_against":{"this":{"literal":{"literal_type":"string","value":"x"}},"expressions":[{"var":{"this":"TABLE t"}}]}})x"},
    {R"x(MATCH(a) AGAINST 'x')x", "mysql", R"x(ERR 1:21 Expected LParen, got String ('x') near [a) AGAINST 'x'])x"},
};

// SUBSTRING accepts FROM and FOR in either order, and FOR alone supplies a start of 1. In a MATCH
// node, this holds the search string and expressions holds the columns; the words after the string
// are stored in upper case as the modifier. Without AGAINST the call is a plain function, but once
// AGAINST is read a parenthesis must follow. CHAR gets its own node only when USING names a
// character set.
TEST(SpecialCalls, Strings) { run_cases(std::begin(kStrings), std::end(kStrings), read_special_call); }

// In RANGE_N a range such as 1 AND 10 is stored as an ordinary and node, so two ranges give two of
// them, and EACH is optional. The value before BETWEEN may not hold a comparison, so a = b stops
// at the equals sign. The two names declined at the end show the cursor still on a, their first
// operand.
const CallCase kLists[] = {
    {R"x(RANGE_N(d BETWEEN 1 AND 10 EACH 1))x", "teradata", R"x({"range_n":{"this":{"column":{"name":{"name":"d"}}},"expressions":[{"and":{"left":{"literal":{"literal_type":"number","value":"1"}},"right":{"literal":{"literal_type":"number","value":"10"}}}}],"each":{"literal":{"literal_type":"number","value":"1"}}}})x"},
    {R"x(RANGE_N(d BETWEEN 1 AND 10, 11 AND 20))x", "teradata", R"x({"range_n":{"this":{"column":{"name":{"name":"d"}}},"expressions":[{"and":{"left":{"literal":{"literal_type":"number","value":"1"}},"right":{"literal":{"literal_type":"number","value":"10"}}}},{"and":{"left":{"literal":{"literal_type":"number","value":"11"}},"right":{"literal":{"literal_type":"number","value":"20"}}}}]}})x"},
    {R"x(RANGE_N(a = b BETWEEN 1 AND 2))x", "teradata", R"x(ERR 1:12 Expected Between, got Eq ('=') near [RANGE_N(a = b BETWEEN 1])x"},
    {R"x(RANGE_N(x BETWEEN))x", "teradata", R"x({"range_n":{"this":{"column":{"name":{"name":"x"}}}}})x"},
    {R"x(NVL2(a, b))x", "", R"x({"function":{"name":"NVL2","args":[{"column":{"name":{"name":"a"}}},{"column":{"name":{"name":"b"}}}]}})x"},
    {R"x(NVL2(a, b, c))x", "", R"x({"nvl2":{"this":{"column":{"name":{"name":"a"}}},"true_value":{"column":{"name":{"name":"b"}}},"false_value":{"column":{"name":{"name":"c"}}}}})x"},
    {R"x(nvl2(a, b, c, d))x", "", R"x({"function":{"name":"nvl2","args":[{"column":{"name":{"name":"a"}}},{"column":{"name":{"name":"b"}}},{"column":{"name":{"name":"c"}}},{"column":{"name":{"name":"d"}}}]}})x"},
    {R"x(NVL2())x", "", R"x(ERR 1:7 Unexpected token: RParen)x"},
    {R"x(ifnull(a, b))x", "", R"x({"coalesce":{"expressions":[{"column":{"name":{"name":"a"}}},{"column":{"name":{"name":"b"}}}],"original_name":"IFNULL"}})x"},
    {R"x(ifNull(a, b))x", "clickhouse", R"x({"coalesce":{"expressions":[{"column":{"name":{"name":"a"}}},{"column":{"name":{"name":"b"}}}],"original_name":"ifNull"}})x"},
    {R"x(IFNULL(a))x", "", R"x({"function":{"name":"IFNULL","args":[{"column":{"name":{"name":"a"}}}]}})x"},
    {R"x(STRUCT())x", "", R"x({"function":{"name":"STRUCT"}})x"},
    {R"x(STRUCT(1 AS a, 'x'))x", "bigquery", R"x({"function":{"name":"STRUCT","args":[{"alias":{"this":{"literal":{"literal_type":"number","value":"1"}},"alias":{"name":"a"}}},{"literal":{"literal_type":"string","value":"x"}}]}})x"},
    {R"x(FLATTEN(INPUT => arr))x", "snowflake", R"x({"function":{"name":"FLATTEN","args":[{"named_argument":{"name":{"name":"INPUT"},"value":{"column":{"name":{"name":"arr"}}},"separator":"DArrow"}}]}})x"},
    {R"x(ARRAY_INTERSECT(a))x", "", R"x({"array_intersect":{"expressions":[{"column":{"name":{"name":"a"}}}],"original_name":"ARRAY_INTERSECT"}})x"},
    {R"x(array_intersect(a, b, c))x", "", R"x({"array_intersect":{"expressions":[{"column":{"name":{"name":"a"}}},{"column":{"name":{"name":"b"}}},{"column":{"name":{"name":"c"}}}],"original_name":"array_intersect"}})x"},
    {R"x(CURRENT_SCHEMAS())x", "postgres", R"x({"current_schemas":{}})x"},
    {R"x(CURRENT_SCHEMAS(true))x", "postgres", R"x({"current_schemas":{"this":{"boolean":{"value":true}}}})x"},
    {R"x(GREATEST(a, b))x", "", R"x({"var":{"this":"DECLINED"}} REST a)x"},
    {R"x(COALESCE(a, b))x", "", R"x({"var":{"this":"DECLINED"}} REST a)x"},
};

// NVL2 builds its own node for exactly three operands; two or four keep a plain function, and an
// empty list is an error although STRUCT() is accepted. IFNULL with two operands becomes a
// coalesce node whose original_name keeps the spelling only in clickhouse: ifNull stays there,
// while ifnull becomes IFNULL by default. With one operand it remains a function. ARRAY_INTERSECT
// keeps its node and its written case even for a single operand.
TEST(SpecialCalls, Lists) { run_cases(std::begin(kLists), std::end(kLists), read_special_call); }

// The element name is an identifier with or without the word NAME, while EVALNAME takes a full
// expression and sets a flag. A number cannot be the name, so 1 + 2 fails at its first token.
// XMLATTRIBUTES takes an alias only with AS; a bare second word is an error. The lower-case
// xmlcomment comes out in upper case.
const CallCase kXmlTransform[] = {
    {R"x(XMLELEMENT(NAME e, x))x", "postgres", R"x({"x_m_l_element":{"this":{"identifier":{"name":"e"}},"expressions":[{"column":{"name":{"name":"x"}}}]}})x"},
    {R"x(XMLELEMENT(e, a, b))x", "oracle", R"x({"x_m_l_element":{"this":{"identifier":{"name":"e"}},"expressions":[{"column":{"name":{"name":"a"}}},{"column":{"name":{"name":"b"}}}]}})x"},
    {R"x(XMLELEMENT(EVALNAME 'e' || x))x", "oracle", R"x({"x_m_l_element":{"this":{"concat":{"left":{"literal":{"literal_type":"string","value":"e"}},"right":{"column":{"name":{"name":"x"}}}}},"evalname":{"boolean":{"value":true}}}})x"},
    {R"x(XMLELEMENT())x", "postgres", R"x({"function":{"name":"XMLELEMENT"}})x"},
    {R"x(XMLELEMENT(1 + 2))x", "postgres", R"x(ERR 1:13 Expected RParen, got Number ('1') near [XMLELEMENT(1 + 2)])x"},
    {R"x(xmlcomment('c'))x", "postgres", R"x({"function":{"name":"XMLCOMMENT","args":[{"literal":{"literal_type":"string","value":"c"}}]}})x"},
    {R"x(XMLCOMMENT())x", "postgres", R"x({"function":{"name":"XMLCOMMENT"}})x"},
    {R"x(XMLATTRIBUTES(a AS x, b))x", "postgres", R"x({"function":{"name":"XMLATTRIBUTES","args":[{"alias":{"this":{"column":{"name":{"name":"a"}}},"alias":{"name":"x"}}},{"column":{"name":{"name":"b"}}}]}})x"},
    {R"x(XMLATTRIBUTES())x", "postgres", R"x({"function":{"name":"XMLATTRIBUTES"}})x"},
    {R"x(XMLATTRIBUTES(a x))x", "postgres", R"x(ERR 1:18 Expected RParen, got Var ('x') near [XMLATTRIBUTES(a x)])x"},
    {R"x(TRANSFORM(a) USING 's' RECORDREADER 'r')x", "hive", R"x({"query_transform":{"expressions":[{"column":{"name":{"name":"a"}}}],"command_script":{"literal":{"literal_type":"string","value":"s"}},"record_reader":{"literal":{"literal_type":"string","value":"r"}}}})x"},
    {R"x(TRANSFORM(arr, x -> x + 1))x", "spark", R"x({"function":{"name":"TRANSFORM","args":[{"column":{"name":{"name":"arr"}}},{"lambda":{"parameters":[{"name":"x"}],"body":{"add":{"left":{"column":{"name":{"name":"x"}}},"right":{"literal":{"literal_type":"number","value":"1"}}}}}}]}})x"},
    {R"x("transform"(arr, x -> x + 1))x", "spark", R"x({"function":{"name":"transform","args":[{"column":{"name":{"name":"arr"}}},{"lambda":{"parameters":[{"name":"x"}],"body":{"add":{"left":{"column":{"name":{"name":"x"}}},"right":{"literal":{"literal_type":"number","value":"1"}}}}}}],"quoted":true}})x"},
    {R"x(TRANSFORM())x", "spark", R"x({"function":{"name":"TRANSFORM"}})x"},
    {R"x(TRANSFORM(a) RECORDWRITER 'w')x", "hive", R"x(ERR 1:30 Unsupported syntax: TRANSFORM with ROW FORMAT or RECORDWRITER but without USING)x"},
};

// TRANSFORM is either a script call or an array function, and USING after the closing parenthesis
// selects the script node. Without it the operands, lambdas included, go into a function. A quoted
// name keeps its own case and carries the quoted flag. The RECORDWRITER row reports column 30,
// just past 'w', so the clause is read to its end before the missing USING is reported.
TEST(SpecialCalls, XmlAndTransform) {
  run_cases(std::begin(kXmlTransform), std::end(kXmlTransform), read_special_call);
}

}  // namespace
}  // namespace varilex::testing

namespace varilex::testing {
namespace {

// Names that other readers own are declined with nothing consumed.
const CallCase kDeclined[] = {
    {R"x(NVL(a, b))x", "", R"x({"var":{"this":"DECLINED"}} REST a)x"},
    {R"x(LOG(a))x", "", R"x({"var":{"this":"DECLINED"}} REST a)x"},
    {R"x(ROW_NUMBER())x", "", R"x({"var":{"this":"DECLINED"}} REST ))x"},
    {R"x(TRANSLATE(a USING x))x", "teradata", R"x({"var":{"this":"DECLINED"}} REST a)x"},
    {R"x(ARRAY(1, 2))x", "", R"x({"var":{"this":"DECLINED"}} REST 1)x"},
};

// The fixture has already consumed the name and the opening parenthesis, so REST shows the token
// after those: the first operand, or the closing parenthesis for ROW_NUMBER(). In that row the
// first of the two final parentheses is the expected token and the second ends the raw string.
TEST(SpecialCalls, DeclinesOtherNames) { run_cases(std::begin(kDeclined), std::end(kDeclined), read_special_call); }

// RANDOM() is its own node kind, distinct from the Null that an absent
// operand gives (both render as an empty object).
TEST(SpecialCalls, RandomWithoutArgumentsIsRandomNode) {
  Parser p = parser_for("RANDOM()");
  auto r = read_special_call(p);
  // The assertion has to stop the test here, because the next line reads the node through r, which
  // holds one only on success.
  ASSERT_TRUE(r.ok());
  EXPECT_TRUE(r->is(ExpressionKind::Random));
  // JSON_TABLE() also parses without operands, but its document operand is filled with a Null
  // node, the kind that RANDOM() must not be confused with.
  Parser q = parser_for("JSON_TABLE()");
  auto t = read_special_call(q);
  ASSERT_TRUE(t.ok());
  EXPECT_TRUE(t->as<ast::JSONTable>().this_.is(ExpressionKind::Null));
}

// A depth failure recorded while a JSON_OBJECT key or a MATCH search string
// is read fails the whole call with the depth error.
TEST(SpecialCalls, DepthFailureInGuardedPrimaryWins) {
  ComplexityGuardOptions limits;
  // The limit must stay below the nesting of both texts. With a higher one JSON_OBJECT could
  // parse, and the test would no longer reach the guard.
  limits.max_parser_depth = 3;
  // One text goes through the JSON family and the other through the class-5 entry, so both routes
  // of the fixture are covered.
  for (std::string_view sql : {"JSON_OBJECT((((((k))))) VALUE 1)", "MATCH(a) AGAINST((((((('x')))))))"}) {
    Parser p = parser_for(sql, "mysql", limits);
    auto r = read_special_call(p);
    ASSERT_FALSE(r.ok()) << sql;
    // A failed result alone proves little, since an ordinary syntax error would give one too.
    // Looking for the guard's code shows that the depth error was not replaced by a later
    // complaint about a missing token. Only the code is matched, so the text around it may change.
    EXPECT_NE(r.error().message.find("E_GUARD_PARSER_DEPTH_EXCEEDED"), std::string::npos) << r.error().message;
  }
}

}  // namespace
}  // namespace varilex::testing

namespace varilex::testing {
namespace {

// Every prefix of a call either parses or fails with an error; no reader
// runs past the end of the tokens.
TEST(SpecialCalls, TruncatedCallsFailCleanly) {
  // The calls are rich in optional clauses on purpose: every cut then lands at a different point
  // of a reader, such as after FORMAT or inside WITH UNIQUE KEYS. A call added here must parse in
  // full under its dialect, because its last prefix is the whole text.
  const std::pair<std::string_view, std::string_view> kCalls[] = {
      {"JSON_QUERY(doc, '$.a' WITH CONDITIONAL ARRAY WRAPPER OMIT QUOTES ON SCALAR STRING RETURNING INT)", ""},
      {"JSON_OBJECT(KEY 'a' IS 1, 'b' : x FORMAT JSON ABSENT ON NULL WITH UNIQUE KEYS RETURNING JSON FORMAT JSON ENCODING utf8)", ""},
      {"JSON_ARRAYAGG(x ORDER BY y DESC, z NULL ON NULL RETURNING TEXT STRICT)", ""},
      {"JSON_OBJECTAGG(KEY k VALUE v WITHOUT UNIQUE KEYS)", ""},
      {"JSON_TABLE(doc FORMAT JSON, '$' ERROR ON ERROR NULL ON EMPTY)", ""},
      {"TRIM(LEADING 'x' FROM s)", ""},
      {"OVERLAY(s PLACING 'x' FROM 2 FOR 3)", ""},
      {"SUBSTRING(s FOR 3 FROM 2)", ""},
      {"EXTRACT(WEEK(monday) FROM d)", ""},
      {"extract(s, '[0-9]+')", "clickhouse"},
      {"CONVERT(NVARCHAR(10), x, 1)", "tsql"},
      {"MATCH(TABLE t) AGAINST('x' IN NATURAL LANGUAGE MODE WITH QUERY EXPANSION)", "mysql"},
      {"RANGE_N(d BETWEEN 1 AND 10, 11 AND 20 EACH 1)", "teradata"},
      {"CEIL(ts TO DAY)", ""},
      {"DATEDIFF(day, a, b)", "snowflake"},
      {"XMLELEMENT(NAME e, a, b)", "postgres"},
      {"TRANSFORM(a) USING 's' RECORDREADER 'r'", "hive"},
  };
  for (const auto& [sql, dialect] : kCalls) {
    // Prefixes start just after the first parenthesis, since the fixture needs the name and that
    // token before it calls a reader. For CEIL(ts TO DAY) n runs from 5 to 15, which gives eleven
    // prefixes. The bound is inclusive so that the complete call is tried as well.
    for (std::size_t n = sql.find('(') + 1; n <= sql.size(); ++n) {
      Parser p = parser_for(sql.substr(0, n), dialect);
      if (p.tokens.empty()) continue;  // an unterminated string does not tokenize
      auto r = read_special_call(p);
      // A cursor equal to the token count means everything was read and is allowed; one beyond it
      // means a reader stepped over the end. This is checked for failed parses as well as
      // successful ones.
      EXPECT_LE(p.cursor, p.tokens.size()) << sql.substr(0, n);
      if (n == sql.size()) {
        // Only the full text must succeed. A shorter prefix may be a complete call by itself or an
        // error, so its outcome is left open.
        EXPECT_TRUE(r.ok()) << sql;
      }
    }
  }
}

}  // namespace
}  // namespace varilex::testing
