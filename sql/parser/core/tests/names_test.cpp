// Names: identifier readers, ClickHouse query parameters, qualified names and
// name lists.
#include <gtest/gtest.h>

#include "sql/parser/core/names.h"
#include "sql/parser/core/tests/sql_fixture.h"

#include "sql/ast/generated/records_literals.h"
#include "sql/ast/generated/records_table_refs.h"

namespace varilex {
namespace {

// Runs the name readers over short texts and checks the name read, its quoting, the error text and
// often where the cursor stops. Each text gets a parser of its own for a dialect, since the same
// characters may be a name in one dialect and an error in another. Results are flattened to
// strings, so a table row can hold a whole outcome. The cursor counts tokens, and what a reader
// leaves unread matters as much as what it returns.
std::string table_ref_text(const ast::TableRef& r) {
  std::string out;
  if (r.catalog) out += "catalog=" + r.catalog->name + " ";
  // A schema that is present but empty still prints "schema= ", which tells "db..t" from a name
  // with no schema at all.
  if (r.schema) out += "schema=" + r.schema->name + " ";
  out += "name=" + r.name.name;
  if (r.identifier_func) out += " func=" + testing::compact_json(*r.identifier_func);
  return out;
}

TEST(Names, QualifiedNames) {
  struct Case {
    const char* dialect;
    const char* sql;
    const char* expected;
    // Tokens consumed, not characters: "a.b.c.d" stops at 5, after a . b . c, and leaves ".d" to
    // the caller.
    std::size_t cursor_after;
  } cases[] = {
      {"", "t", "name=t", 1},
      {"", "a.b.c.d", "catalog=a schema=b name=c", 5},
      {"", "db..t", "catalog=db schema= name=t", 4},
      {"bigquery", "ds.*", "schema=ds name=*", 3},
      {"bigquery", "proj.ds.*", "catalog=proj schema=ds name=*", 5},
      {"snowflake", "IDENTIFIER('db.tbl')",
       R"j(name= func={"function":{"name":"IDENTIFIER","args":[{"literal":{"literal_type":"string","value":"db.tbl"}}]}})j", 4},
      {"snowflake", "identifier(t)", R"j(name= func={"function":{"name":"IDENTIFIER","args":[{"identifier":{"name":"t"}}]}})j", 4},
      {"snowflake", "identifier($t)", R"j(name= func={"function":{"name":"IDENTIFIER","args":[{"var":{"this":"$t"}}]}})j", 5},
      {"snowflake", "IDENTIFIER", "name=IDENTIFIER", 1},
      {"mysql", "123abc", "name=123abc", 2},
  };
  for (const auto& c : cases) {
    Parser p = testing::parser_for(c.sql, c.dialect);
    auto r = parse_qualified_name(p);
    // The assertion must come before the dereference below; a failure here ends the test, so later
    // rows do not run.
    ASSERT_TRUE(r.ok()) << c.sql << " " << testing::error_of(r);
    EXPECT_EQ(table_ref_text(*r), c.expected) << c.sql;
    EXPECT_EQ(p.cursor, c.cursor_after) << c.sql;
  }
  // Postgres refuses the star that BigQuery takes as a table name, and the error stands on the
  // star itself, offset 3.
  Parser star = testing::parser_for("ds.*", "postgres");
  EXPECT_EQ(testing::error_of(parse_qualified_name(star)), "ERR 1:5 [3,4) Expected identifier, got Star");
  Parser open = testing::parser_for("IDENTIFIER('x' y", "snowflake");
  // rfind with position 0 is a prefix test: the message goes on after this text, and only its
  // start is pinned.
  EXPECT_EQ(testing::error_of(parse_qualified_name(open)).rfind("ERR 1:17 [15,16) Expected RParen, got Var ('y')", 0), 0u);
  // Snowflake needs the closing parenthesis; in ClickHouse the same unclosed text must not fail
  // the name reader.
  Parser ch = testing::parser_for("IDENTIFIER('x'", "clickhouse");
  EXPECT_TRUE(parse_qualified_name(ch).ok());
}

TEST(Names, IdentifierReaders) {
  // The number and the letters touch, so they join into one name, marked quoted; with a blank
  // between them the number alone is refused.
  Parser digits = testing::parser_for("1a `q`", "mysql");
  auto joined = parse_identifier(digits);
  ASSERT_TRUE(joined.ok());
  EXPECT_EQ(joined->name, "1a");
  EXPECT_TRUE(joined->quoted);
  Parser apart = testing::parser_for("1 a", "mysql");
  EXPECT_EQ(testing::error_of(parse_identifier(apart)), "ERR 1:2 [0,1) Expected identifier, got Number");

  Parser date = testing::parser_for("DATE");
  EXPECT_EQ(testing::error_of(expect_identifier_or_number(date)), "ERR 1:5 [0,4) Expected identifier, got Date");
  // Back to the first token, so that the second reader sees the same DATE: one reader refuses the
  // keyword, the other takes it as a name.
  date.cursor = 0;
  EXPECT_EQ(parse_identifier(date)->name, "DATE");
  // With no token to point at, line, column and offsets are all zero.
  Parser end = testing::parser_for("");
  EXPECT_EQ(testing::error_of(parse_identifier(end)), "ERR 0:0 [0,0) Expected identifier, got end of input");

  Parser fn = testing::parser_for("'f'", "duckdb");
  auto f = expect_function_name(fn);
  ASSERT_TRUE(f.ok());
  EXPECT_TRUE(f->quoted);
  Parser fn_pg = testing::parser_for("'f'", "postgres");
  EXPECT_EQ(testing::error_of(expect_function_name(fn_pg)), "ERR 1:4 [0,3) Expected identifier, got String");
  Parser left = testing::parser_for("LEFT");
  EXPECT_EQ(expect_function_name(left)->name, "LEFT");
}

// A parameter comes back as one text with its blanks normalized, "{ id :  UInt32 }" as "{id:
// UInt32}". Without the colon the brace is refused as an ordinary non-name; once the colon is
// there, the error asks for the closing brace and stands on the token found instead, or on the
// last one at the end of input.
TEST(Names, ClickHouseQueryParameters) {
  struct Case {
    const char* sql;
    const char* expected;
  } cases[] = {
      {"{id: UInt32}", "{id: UInt32}"},
      {"{ id :  UInt32 }", "{id: UInt32}"},
      {"{id:Array(Nullable(String))}", "{id: Array(Nullable(String))}"},
      {"{m: Map(String, Array(UInt8))}", "{m: Map(String, Array(UInt8))}"},
      {"{id:}", "ERR 1:6 [4,5) Expected } in ClickHouse query parameter"},
      {"{id UInt32}", "ERR 1:2 [0,1) Expected identifier, got LBrace"},
      {"{id: UInt32", "ERR 1:12 [5,11) Expected } in ClickHouse query parameter"},
      {"{x: Array(String]}", "ERR 1:18 [16,17) Expected } in ClickHouse query parameter"},
  };
  for (const auto& c : cases) {
    Parser p = testing::parser_for(c.sql, "clickhouse");
    auto r = expect_identifier_token(p);
    EXPECT_EQ(r.ok() ? *r : testing::error_of(r), c.expected) << c.sql;
  }
  Parser other = testing::parser_for("{id: UInt32}", "postgres");
  // Not being a parameter is success with an empty result, not an error, so both levels are
  // checked.
  auto none = parse_clickhouse_query_parameter(other);
  ASSERT_TRUE(none.ok());
  EXPECT_FALSE(*none);
}

TEST(Names, NameLists) {
  Parser list = testing::parser_for("a, b");
  auto ids = parse_identifier_list(list);
  ASSERT_TRUE(ids.ok());
  EXPECT_EQ(ids->size(), 2u);

  // ClickHouse joins a dotted name into one entry and accepts a comma before the closing
  // parenthesis, which stays unread.
  Parser ch = testing::parser_for("x.y, z,)", "clickhouse");
  auto chl = parse_identifier_list(ch);
  ASSERT_TRUE(chl.ok());
  ASSERT_EQ(chl->size(), 2u);
  EXPECT_EQ((*chl)[0].name, "x.y");
  EXPECT_TRUE(ch.check(TokenType::RParen));

  // Elsewhere the list ends before the dot.
  Parser pg = testing::parser_for("x.y");
  auto pgl = parse_identifier_list(pg);
  ASSERT_TRUE(pgl.ok());
  EXPECT_EQ(pgl->size(), 1u);
  EXPECT_TRUE(pg.check(TokenType::Dot));

  Parser trailing = testing::parser_for("a,)");
  EXPECT_FALSE(parse_identifier_list(trailing).ok());

  Parser empty = testing::parser_for("()");
  auto e = parse_parenthesized_identifier_list(empty);
  ASSERT_TRUE(e.ok());
  EXPECT_TRUE(e->empty());

  // The qualifier is dropped: t.a gives a.
  Parser using_list = testing::parser_for("t.a, b");
  auto u = parse_using_column_list(using_list);
  ASSERT_TRUE(u.ok());
  EXPECT_EQ((*u)[0].name, "a");
  EXPECT_EQ((*u)[1].name, "b");
  // In ClickHouse a star counts as a column, and an alias replaces the name it follows.
  Parser using_ch = testing::parser_for("*, a AS b", "clickhouse");
  auto uc = parse_using_column_list(using_ch);
  ASSERT_TRUE(uc.ok());
  EXPECT_EQ((*uc)[0].name, "*");
  EXPECT_EQ((*uc)[1].name, "b");

  // Stray commas are skipped without adding empty names.
  Parser texts = testing::parser_for(", a,, b, )");
  EXPECT_EQ(parse_name_text_list(texts), (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(texts.check(TokenType::RParen));

  Parser star = testing::parser_for("*.*");
  EXPECT_EQ(parse_qualified_star(star)->name, "*.*");
  Parser dbstar = testing::parser_for("db.*");
  EXPECT_EQ(parse_qualified_star(dbstar)->name, "db.*");

  Parser tuple = testing::parser_for("()");
  auto t = parse_parenthesized_name_tuple(tuple);
  ASSERT_TRUE(t.ok());
  // Empty parentheses give no tuple, yet both tokens are consumed.
  EXPECT_FALSE(*t);
  EXPECT_EQ(tuple.cursor, 2u);
}

TEST(Names, StringsAsIdentifiers) {
  // Only the outer double quotes inside the string are stripped; the one in the middle stays in
  // the name.
  Parser p = testing::parser_for(R"('"a"b"')");
  auto id = take_string_as_identifier(p);
  ASSERT_TRUE(id);
  EXPECT_EQ(id->name, "a\"b");
  EXPECT_TRUE(id->quoted);
  Parser number = testing::parser_for("42");
  auto none = take_identifier(number);
  ASSERT_TRUE(none.ok());
  EXPECT_FALSE(*none);
  // A token that is no identifier must be left in place for the caller to try another reading.
  EXPECT_EQ(number.cursor, 0u);
  Parser str = testing::parser_for("'abc'");
  auto s = take_identifier(str);
  ASSERT_TRUE(s.ok() && *s);
  EXPECT_EQ((*s)->as<ast::Identifier>().name, "abc");
  EXPECT_TRUE((*s)->as<ast::Identifier>().quoted);
}

}  // namespace
}  // namespace varilex
