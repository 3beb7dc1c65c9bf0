// The special calls reached through the whole expression parser give the
// same node as the direct entries.
#include "sql/parser/calls/special/tests/special_fixture.h"

namespace varilex::testing {
namespace {

// Reads a table of calls twice, once with read_special_call and once with read_expression, and
// expects both outcomes to be the same text. The helper here parses a bare RANDOM() with
// parse_expression and tells whether a Random node came back. The test asserts on it first, so a
// dispatch that does not reach the special calls stops the test before the table is walked.
bool frame_routes_special_calls() {
  Parser p = parser_for("RANDOM()");
  auto r = parse_expression(p);
  return r.ok() && r->is(ExpressionKind::Random);
}

TEST(SpecialCalls, SameNodeThroughTheParser) {
  // One clear failure when the routing is missing, before a mismatch per row.
  ASSERT_TRUE(frame_routes_special_calls())
      << "RANDOM() read by parse_expression is not a Random node: the call dispatch does not reach the special calls";
  // Each row is the SQL text and the dialect it is read in.
  const std::pair<std::string_view, std::string_view> kCalls[] = {
      {"EXTRACT(YEAR FROM d)", ""},
      {"extract(s, '[0-9]+')", "clickhouse"},
      {"TRIM(LEADING 'x' FROM s)", ""},
      {"SUBSTRING(s FROM 2 FOR 3)", ""},
      {"POSITION('a' IN s)", ""},
      {"OVERLAY(s PLACING 'x' FROM 2 FOR 3)", "postgres"},
      {"CEIL(ts TO DAY)", ""},
      {"FLOOR(a, b, c)", ""},
      {"CONVERT(s USING utf8mb4)", "mysql"},
      {"CONVERT(VARCHAR(10), d, 120)", "tsql"},
      {"TO_NUMBER(s, 10, 2)", "snowflake"},
      {"DATEDIFF(day, a, b)", "snowflake"},
      {"DATE_PART(year FROM d)", "postgres"},
      {"LAST_DAY(d, MONTH)", "snowflake"},
      {"MATCH(a, b) AGAINST('x' IN BOOLEAN MODE)", "mysql"},
      {"CHAR(77 USING utf8mb4)", "mysql"},
      {"RANGE_N(d BETWEEN 1 AND 10 EACH 1)", "teradata"},
      {"NVL2(a, b, c)", ""},
      {"IFNULL(a, b)", ""},
      {"XMLELEMENT(NAME e, x)", "postgres"},
      {"JSON_VALUE(doc, '$.a' NULL ON ERROR)", ""},
      {"JSON_OBJECT('a' VALUE 1 ABSENT ON NULL)", ""},
      {"JSON_ARRAYAGG(x ORDER BY y)", ""},
      {"JSON_TABLE(doc, '$')", ""},
      {"TRANSFORM(arr, x -> x + 1)", "spark"},
  };
  for (const auto& [sql, dialect] : kCalls) {
    // The table holds no expected nodes: the direct reading is the reference, so a change that
    // alters both readings alike goes unnoticed here.
    const std::string direct = read_outcome(sql, dialect, read_special_call);
    const std::string whole = read_outcome(sql, dialect, read_expression);
    EXPECT_EQ(whole, direct) << sql << " [" << dialect << "]";
  }
}

}  // namespace
}  // namespace varilex::testing
