/*
 * Pins down the small list and term readers: call arguments, parenthesised query terms, name
 * lists, set-operation modifiers, guarded primaries and the COLUMNS clause of JSON tables. Nearly
 * every check builds a fresh parser over a snippet, runs one reader, and compares the rendered
 * result together with the token the cursor stopped on. Checking the cursor matters as much as the
 * value, because a reader that takes one token too many or too few would break whichever caller
 * continues from there. Failures are compared by message, often only by its beginning.
 */
#include <gtest/gtest.h>

#include "sql/parser/core/names.h"
#include "sql/parser/queries/clauses/query_clauses.h"
#include "sql/parser/queries/clauses/tests/clause_fixture.h"
#include "sql/parser/queries/clauses/tests/reader_fixture.h"

namespace varilex::testing {
namespace {

// The snippet starts after the opening parenthesis, so the parser sees only the arguments and the
// ")". Each argument is rendered with a ";" after it, then a space and the cursor: "a,,b)" gives
// two values followed by " @)". The ")" is still unread at that point. An error gives the message
// alone, without a cursor.
std::string arguments(std::string_view sql, std::string_view dialect = "") {
  Parser p = parser_for(sql, dialect);
  auto r = parse_argument_list(p);
  if (!r.ok()) return "ERR " + r.error().message;
  std::string out;
  for (const auto& e : *r) out += render_value(e) + ";";
  return out + " " + cursor_text(p);
}

TEST(ArgumentList, RepeatedCommasStatementsAndSettings) {
  // A doubled comma adds no empty argument, so two values come back, not three. A comma directly
  // before ")" is different and is refused in the last check of this test.
  EXPECT_EQ(arguments("a,,b)"), R"J({"column":{"name":{"name":"a"}}};{"column":{"name":{"name":"b"}}}; @))J");
  EXPECT_EQ(arguments("x => 1)"), R"J({"named_argument":{"name":{"name":"x"},"value":{"literal":{"literal_type":"number","value":"1"}},"separator":"DArrow"}}; @))J");
  // ClickHouse takes a statement as an argument, unwrapped.
  EXPECT_EQ(arguments("SELECT 1)", "clickhouse"), R"J({"select":{"expressions":[{"literal":{"literal_type":"number","value":"1"}}]}}; @))J");
  const std::string with_arg = arguments("WITH x AS (SELECT 1) SELECT * FROM x)", "clickhouse");
  // The rendering of a WITH query is long, so only three parts are pinned: it starts as a bare
  // select and not a subquery, it carries the ctes, and its last five characters "}; @)" show one
  // argument ending at ")".
  EXPECT_EQ(with_arg.rfind(R"J({"select":{)J", 0), 0u) << with_arg;
  EXPECT_NE(with_arg.find(R"J("with":{"ctes":[)J"), std::string::npos) << with_arg;
  EXPECT_EQ(with_arg.substr(with_arg.size() - 5), "}; @)") << with_arg;
  EXPECT_EQ(arguments("SELECT 1)", "postgres"), "ERR Unexpected token: Select");
  // SETTINGS of a table function would be lost: refused. SETTINGS without
  // "name =" is left to the caller.
  EXPECT_EQ(arguments("'a', 'b' SETTINGS x = 1)", "clickhouse"), "ERR Unsupported syntax: SETTINGS in call arguments");
  // A comma before SETTINGS changes nothing: the refusal is the same, not the complaint about a
  // dangling comma.
  EXPECT_EQ(arguments("'a', SETTINGS x = 1)", "clickhouse"), "ERR Unsupported syntax: SETTINGS in call arguments");
  // With no "=" after the name, the reader succeeds and stops on SETTINGS, so success does not
  // mean that ")" comes next.
  EXPECT_EQ(arguments("a SETTINGS x)", "clickhouse"), R"J({"column":{"name":{"name":"a"}}}; @SETTINGS)J");
  EXPECT_EQ(arguments("a,)"), "ERR Unexpected token: RParen");
}

TEST(QueryTerms, ParenthesisedQueriesAndNameLists) {
  // An alias is taken only after AS; in "(SELECT 1) t" the t stays unread. A term is also a single
  // operand: "SELECT 1 UNION SELECT 2" stops at UNION, while a union inside parentheses is read
  // whole and wrapped in a subquery.
  const ReaderCase terms[] = {
    {"(SELECT 1) AS t", R"J({"subquery":{"this":{"select":{"expressions":[{"literal":{"literal_type":"number","value":"1"}}]}},"alias":{"name":"t"},"alias_explicit_as":true}} @END)J"},
    {"(SELECT 1) t", R"J({"subquery":{"this":{"select":{"expressions":[{"literal":{"literal_type":"number","value":"1"}}]}}}} @t)J"},
    {"((SELECT 1) UNION (SELECT 2))", R"J({"subquery":{"this":{"union":{)J"},
    {"(1, 2)", "ERR Expected SELECT, VALUES, or ( after ("},
    {"SELECT 1 UNION SELECT 2", R"J({"select":{"expressions":[{"literal":{"literal_type":"number","value":"1"}}]}} @UNION)J"},
  };
  expect_reader_prefixes(parse_query_term, terms);
  // Writes a comma after each name, so "a,b, @x" means two names and not a trailing empty one.
  auto names = [](std::string_view sql) {
    Parser p = parser_for(sql);
    auto r = parse_optional_identifier_list(p);
    if (!r.ok()) return "ERR " + r.error().message;
    std::string out;
    for (const auto& id : *r) out += id.name + ",";
    return out + " " + cursor_text(p);
  };
  // A trailing comma is accepted here, unlike in an argument list.
  EXPECT_EQ(names("(a, b,) x"), "a,b, @x");
  // Empty parentheses and a missing list render alike, but the first input has its "()" consumed
  // while the second leaves the cursor where it was.
  EXPECT_EQ(names("() x"), " @x");
  EXPECT_EQ(names("x"), " @x");
  EXPECT_EQ(names("(a b)").rfind("ERR Expected RParen", 0), 0u);
}

TEST(SetOperationModifiers, PrefixAndColumnLists) {
  // Expected texts are fragments of the rendered statement. The columns of BY NAME ON (...) and of
  // CORRESPONDING BY (...) both end up in on_columns, and the by_name or corresponding flag tells
  // them apart.
  const ShapeCase cases[] = {
    {"SELECT 1 UNION ALL BY NAME SELECT 2", "duckdb", R"J("all":true,"by_name":true}})J"},
    {"SELECT 1 UNION BY NAME ON (a, b) SELECT 2", "duckdb", R"J("by_name":true,"on_columns":[{"identifier":{"name":"a"}},{"identifier":{"name":"b"}}]}})J"},
    {"SELECT 1 EXCEPT STRICT CORRESPONDING BY (x) SELECT 2", "", R"J("corresponding":true,"strict":true,"on_columns":[{"identifier":{"name":"x"}}]}})J"},
    {"SELECT 1 UNION CORRESPONDING SELECT 2", "", R"J("kind":"INNER","corresponding":true}})J"},
    {"SELECT 1 UNION BY NAME ON (a SELECT 2", "duckdb", "ERR Expected RParen, got Select ('SELECT') near [ON (a SELECT 2]"},
  };
  expect_shapes(cases);
  struct Case {
    const char* sql;
    const char* dialect;
    bool starts;
  };
  // The answer depends on the dialect as well as the words: FULL OUTER UNION counts in bigquery
  // but not in duckdb. LEFT JOIN must be left to the join reader, and a lone LEFT checks that
  // looking ahead copes with the end of input.
  for (const Case& c : {Case{"FULL OUTER UNION", "bigquery", true}, Case{"LEFT UNION", "bigquery", true},
                        Case{"INNER INTERSECT", "bigquery", true}, Case{"FULL OUTER UNION", "duckdb", false},
                        Case{"LEFT JOIN", "bigquery", false}, Case{"LEFT", "bigquery", false}}) {
    Parser p = parser_for(c.sql, c.dialect);
    EXPECT_EQ(starts_bigquery_set_operation(p), c.starts) << c.sql << " " << c.dialect;
    // The test for a set operation only looks ahead. If it moved the cursor, the side and kind
    // words would be lost to the code that reads them next.
    EXPECT_EQ(p.cursor, 0u);
  }
}

}  // namespace
}  // namespace varilex::testing

namespace varilex::testing {
namespace {

TEST(GuardedEntries, FallBackPrimaryAndTokenHelpers) {
  struct Case {
    const char* sql;
    const char* expected;
  };
  // Only a primary is read, so "a + 1" stops at "+". A token that cannot start one gives no value
  // and stays unread.
  for (const Case& c : {Case{"a + 1", R"J({"column":{"name":{"name":"a"}}} @+)J"},
                        Case{")", "none @)"},
                        Case{"?", R"J({"placeholder":{}} @END)J"}}) {
    Parser p = parser_for(c.sql);
    std::optional<Expression> e = parse_primary_guarded(p);
    EXPECT_EQ(render_value(e) + " " + cursor_text(p), c.expected) << c.sql;
  }
  // A failing primary falls back to the Var token, with no error.
  {
    // This first parser only supplies the default limits. Setting the depth to 0 makes the
    // ordinary primary reader fail at once, which forces the fallback; it must still consume x,
    // hence @END.
    Parser p = parser_for("x");
    ParserOptions o = p.options;
    o.guard_limits.max_parser_depth = 0;
    Parser limited = parser_for("x", "", o.guard_limits);
    std::optional<Expression> e = parse_primary_guarded(limited);
    EXPECT_EQ(render_value(e) + " " + cursor_text(limited), R"J({"var":{"this":"x"}} @END)J");
  }
  {
    // PRIOR takes just the operand next to it: a is wrapped and "+ b" is left for the caller.
    Parser p = parser_for("PRIOR a + b");
    auto e = parse_connect_by_operand(p);
    ASSERT_TRUE(e.ok());
    EXPECT_EQ(render_value(*e) + " " + cursor_text(p), R"J({"prior":{"this":{"column":{"name":{"name":"a"}}}}} @+)J");
  }
  for (const char* word : {"LEFT", "RIGHT", "FULL", "ALL", "IF", "NEXT", "ONLY", "OUTER"}) {
    Parser p = parser_for(word);
    EXPECT_TRUE(token_can_be_column_keyword(p)) << word;
  }
  {
    Parser p = parser_for("WHERE");
    EXPECT_FALSE(token_can_be_column_keyword(p));
  }
  {
    Parser p = parser_for(R"("My ""x""")");
    OwnedToken t = owned_token(p, p.tokens[0]);
    EXPECT_EQ(quoted_identifier_text(p, t), R"("My ""x""")");
    // Dropping the source text must not change the result, so the surrounding quotes and the
    // doubled inner ones cannot depend on it.
    Parser without_source = p;
    without_source.source = SharedSource();
    EXPECT_EQ(quoted_identifier_text(without_source, t), R"("My ""x""")");
    // The token type decides the form: retagged as Var, the same token gives My "x" with no outer
    // quotes and single inner ones.
    t.token_type = TokenType::Var;
    EXPECT_EQ(quoted_identifier_text(p, t), R"(My "x")");
  }
}

TEST(GuardedEntries, QueryOrExpression) {
  // Unlike a query term, this entry reads the whole set operation, so both inputs must end at the
  // end of the text. The explicit std::pair on the first element fixes the type for the second.
  for (const auto& [sql, kind] : {std::pair{"SELECT 1 UNION SELECT 2", "{\"union\""}, {"a + b", "{\"add\""}}) {
    Parser p = parser_for(sql);
    auto r = parse_query_or_expression(p);
    ASSERT_TRUE(r.ok() && *r) << sql;
    EXPECT_EQ(render_value(**r).rfind(kind, 0), 0u) << sql;
    EXPECT_TRUE(p.at_end()) << sql;
  }
  // Nothing readable is not an error here: the result is ok but empty, and the cursor has not
  // moved.
  Parser p = parser_for(")");
  auto r = parse_query_or_expression(p);
  EXPECT_TRUE(r.ok() && !*r);
  EXPECT_EQ(p.cursor, 0u);
}

}  // namespace
}  // namespace varilex::testing

namespace varilex::testing {
namespace {

TEST(JsonColumns, ColumnsClause) {
  // Parentheses are optional around a single column, PATH is optional after NESTED, and a string
  // used as a column name becomes a quoted identifier. Types are kept as text, such as
  // VARCHAR(10). DEFAULT and NULL ON ERROR options are refused, not silently dropped.
  const ReaderCase cases[] = {
    {"COLUMNS ()", R"J({"j_s_o_n_schema":{}} @END)J"},
    {"COLUMNS id FOR ORDINALITY", R"J({"j_s_o_n_schema":{"expressions":[{"j_s_o_n_column_def":{"this":{"identifier":{"name":"id"}},"ordinality":{"boolean":{"value":true}}}}]}} @END)J"},
    {"COLUMNS (a INT PATH '$.a', b VARCHAR(10) FORMAT JSON PATH '$.b')",
     R"J({"j_s_o_n_schema":{"expressions":[{"j_s_o_n_column_def":{"this":{"identifier":{"name":"a"}},"kind":"INT","path":{"literal":{"literal_type":"string","value":"$.a"}}}},{"j_s_o_n_column_def":{"this":{"identifier":{"name":"b"}},"kind":"VARCHAR(10)","format_json":true,"path":{"literal":{"literal_type":"string","value":"$.b"}}}}]}} @END)J"},
    {"COLUMNS (a PATH '$.a')", R"J({"j_s_o_n_schema":{"expressions":[{"j_s_o_n_column_def":{"this":{"identifier":{"name":"a"}},"path":{"literal":{"literal_type":"string","value":"$.a"}}}}]}} @END)J"},
    {"COLUMNS (NESTED '$.items[*]' COLUMNS (x INT PATH '$.x'))",
     R"J({"j_s_o_n_schema":{"expressions":[{"j_s_o_n_column_def":{"path":{"literal":{"literal_type":"string","value":"$.items[*]"}},"nested_schema":{"j_s_o_n_schema":{"expressions":[{"j_s_o_n_column_def":{"this":{"identifier":{"name":"x"}},"kind":"INT","path":{"literal":{"literal_type":"string","value":"$.x"}}}}]}}}}]}} @END)J"},
    {"COLUMNS (NESTED PATH '$.a')", R"J({"j_s_o_n_schema":{"expressions":[{"j_s_o_n_column_def":{"path":{"literal":{"literal_type":"string","value":"$.a"}}}}]}} @END)J"},
    {"COLUMNS (a INT, )", R"J({"j_s_o_n_schema":{"expressions":[{"j_s_o_n_column_def":{"this":{"identifier":{"name":"a"}},"kind":"INT"}}]}} @END)J"},
    {"COLUMNS ('a' INT)", R"J({"j_s_o_n_schema":{"expressions":[{"j_s_o_n_column_def":{"this":{"identifier":{"name":"a","quoted":true}},"kind":"INT"}}]}} @END)J"},
    {"COLUMNS (a INT PATH $.a)", "ERR Expected RParen"},
    {"COLUMNS (a INT PATH '$.a' DEFAULT '1' ON EMPTY)", "ERR Unsupported syntax: JSON_TABLE column option"},
    {"COLUMNS (a INT NULL ON ERROR)", "ERR Unsupported syntax: JSON_TABLE column option"},
    {"x", "none @x"},
  };
  expect_reader_prefixes(parse_columns_clause, cases);
  // One outer "(" plus 50 nested ones need 51 closing parentheses. The text is therefore well
  // formed, and only the depth limit of 20 can make it fail.
  std::string nested = "COLUMNS (";
  for (int i = 0; i < 50; ++i) nested += "NESTED '$' COLUMNS (";
  nested += "a INT";
  for (int i = 0; i < 51; ++i) nested += ")";
  Parser p = parser_for(nested, "", [] {
    ComplexityGuardOptions o;
    o.max_parser_depth = 20;
    return o;
  }());
  auto r = parse_columns_clause(p);
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.error().message.find("E_GUARD_PARSER_DEPTH_EXCEEDED"), std::string::npos);
}

}  // namespace
}  // namespace varilex::testing
