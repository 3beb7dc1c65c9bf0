// DECLARE from the statement entry: the shared-type shape, the item list
// with variables, cursors and table variables, and what is no declaration.
#include <gtest/gtest.h>

#include "sql/parser/core/tests/statement_fixture.h"
#include "sql/parser/core/tests/tree_writers.h"

namespace varilex::testing {
namespace {

using namespace trees;

// One item: its name, then the fields as they stand in the compact tree.
std::string item(const char* n, const std::string& fields = "") {
  return R"({"declare_item":{"this":)" + ident(n) + fields + "}}";
}
std::string kind(const char* k) { return std::string(R"(,"kind":")") + k + "\""; }
std::string dflt(const std::string& v) { return R"(,"default":)" + v; }
std::string declare(const std::vector<std::string>& items, bool replace = false) {
  return R"({"declare":{"expressions":)" + list(items) + (replace ? R"(,"replace":true}})" : "}}");
}

TEST(Declare, SharedType) {
  const std::string bc = R"(,"additional_names":)" + list({ident("b"), ident("c")});
  run({
      {"DECLARE a, b, c INT DEFAULT 0", "bigquery", declare({item("a", kind("INT") + dflt(num("0")) + bc)})},
      {"DECLARE a, b, c INT = 5", "", declare({item("a", kind("INT") + dflt(num("5")) + bc)})},
      // a type spelled otherwise than its canonical text is kept as written
      {"DECLARE a, b, c INT64", "bigquery", declare({item("a", kind("INT64") + bc)})},
      // the type may be left out when a default gives it
      {"DECLARE a, b, c DEFAULT 1", "bigquery", declare({item("a", dflt(num("1")) + bc)})},
      // two names and the end of the statement: two items of their own
      {"DECLARE a, b", "tsql", declare({item("a"), item("b")})},
  });
}

TEST(Declare, Items) {
  run({
      {"DECLARE @x INT = 1, @y VARCHAR(10)", "tsql",
       declare({item("@x", kind("INT") + dflt(num("1"))), item("@y", kind("VARCHAR(10)"))})},
      {"DECLARE v AS DECIMAL(10,2)", "tsql", declare({item("v", kind("DECIMAL(10, 2)") + R"(,"has_as":true)")})},
      {"DECLARE x DEFAULT 1", "bigquery", declare({item("x", dflt(num("1")))})},
      {"DECLARE x = 1", "", declare({item("x", dflt(num("1")))})},
      {"DECLARE arr ARRAY<STRING>", "bigquery", declare({item("arr", kind("ARRAY<STRING>"))})},
      {"DECLARE OR REPLACE VARIABLE v INT", "databricks", declare({item("v", kind("INT"))}, true)},
      {"DECLARE \"V\" INT", "snowflake", R"({"declare":{"expressions":[{"declare_item":{"this":{"identifier":)" + qname("V") +
                                             R"(},"kind":"INT"}}]}})"},
      // a trailing comma ends the list
      {"DECLARE v INT,", "tsql", declare({item("v", kind("INT"))})},
  });
}

TEST(Declare, CursorsAndTables) {
  run({
      // the statement's ";" is not part of the query
      {"DECLARE c CURSOR FOR SELECT a, 'it''s' FROM t; SELECT 1", "tsql",
       declare({item("c", kind("CURSOR FOR SELECT a, 'it''s' FROM t"))}) + " ; " + select1()},
      {R"(DECLARE c CURSOR FOR SELECT 'a''b "c" `d` \e')", "snowflake",
       declare({item("c", kind(R"(CURSOR FOR SELECT 'a''b \"c\" `d` \\e')"))})},
      {"DECLARE c CURSOR", "snowflake", declare({item("c", kind("CURSOR"))})},
      // cursor options before FOR are kept with it
      {"DECLARE c CURSOR LOCAL FAST_FORWARD FOR SELECT a FROM t", "tsql",
       declare({item("c", kind("CURSOR LOCAL FAST_FORWARD FOR SELECT a FROM t"))})},
      // the parenthesis of VARCHAR(10) does not end the column list
      {"DECLARE @tv TABLE (id INT, name VARCHAR(10))", "tsql",
       declare({item("@tv", kind("TABLE (id INT, name VARCHAR(10))"))})},
      {"DECLARE @tv TABLE", "tsql", declare({item("@tv", kind("TABLE"))})},
      {R"(DECLARE @tv TABLE ([a b] VARCHAR(9) DEFAULT 'x''y "z"'))", "tsql",
       declare({item("@tv", kind(R"(TABLE ([a b] VARCHAR(9) DEFAULT 'x''y \"z\"'))"))})},
  });
}

TEST(Declare, NoDeclaration) {
  run({
      {"DECLARE", "tsql", "ERR Failed to parse DECLARE statement"},
      {"DECLARE;", "tsql", "ERR Failed to parse DECLARE statement"},
      {"DECLARE OR v INT", "databricks", "ERR Failed to parse DECLARE statement"},
      {"DECLARE 1 INT", "tsql", "ERR Failed to parse DECLARE statement"},
      // a string is never a name
      {"DECLARE 'x' INT", "tsql", "ERR Failed to parse DECLARE statement"},
      // the table form reads no default
      {"DECLARE tv TABLE = 1", "tsql", "ERR Invalid expression / Unexpected token"},
      {"DECLARE @tv TABLE (id INT", "tsql", "ERR Expected RParen, got end of input ('') near [(id INT]"},
  });
}

}  // namespace
}  // namespace varilex::testing
