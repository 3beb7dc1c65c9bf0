// DROP PROCEDURE: the name, its parameter types and the options.
#include <gtest/gtest.h>

#include "sql/parser/ddl/ddl.h"
#include "sql/parser/expressions/tests/expr_fixture.h"

#include "sql/ast/generated/records_routine_ddl.h"

namespace varilex {
namespace {

using namespace testing;

// Feeds each row's SQL to parse_drop_procedure under the row's dialect and compares the printed
// tree, or the ERR text, with the expected string. The SQL starts at PROCEDURE, so DROP is not
// part of the input. Printed output cannot tell an empty parameter list from an absent one, so the
// test ends by looking at the parsed record itself.
struct Case {
  const char* dialect;
  const char* sql;
  const char* expected;
};

TEST(DropProcedure, NameParametersAndOptions) {
  // RESTRICT is accepted but leaves no field, while CASCADE sets one. A list cut off at the end of
  // input is an error, except under ClickHouse, which keeps the types read so far.
  const Case cases[] = {
      {"", "PROCEDURE p", R"js({"drop_procedure":{"name":{"name":{"name":"p"}}}})js"},
      {"", "PROCEDURE p(INT, VARCHAR(10))",
       R"js({"drop_procedure":{"name":{"name":{"name":"p"}},"parameters":[{"data_type":"int"},{"data_type":"var_char","length":10}]}})js"},
      {"", "PROCEDURE IF EXISTS s.p CASCADE",
       R"js({"drop_procedure":{"name":{"name":{"name":"p"},"schema":{"name":"s"}},"if_exists":true,"cascade":true}})js"},
      {"", "PROCEDURE p RESTRICT", R"js({"drop_procedure":{"name":{"name":{"name":"p"}}}})js"},
      {"", "PROCEDURE p(INT", "ERR 1:16 [12,15) Expected RParen, got end of input ('') near [p(INT]"},
      {"clickhouse", "PROCEDURE p(INT", R"js({"drop_procedure":{"name":{"name":{"name":"p"}},"parameters":[{"data_type":"int"}]}})js"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(read_with(c.sql, c.dialect, [](Parser& p) { return parse_drop_procedure(p); }), c.expected) << c.sql;
  // "()" gives an empty list, no parentheses no list (the compact JSON form
  // above leaves both out).
  Parser empty = parser_for("PROCEDURE p()");
  auto e = parse_drop_procedure(empty);
  ASSERT_TRUE(e.ok());
  // This must stop the test on failure, because the next line dereferences the optional.
  ASSERT_TRUE(e->as<ast::DropProcedure>().parameters.has_value());
  EXPECT_TRUE(e->as<ast::DropProcedure>().parameters->empty());
  Parser none = parser_for("PROCEDURE p");
  EXPECT_FALSE(parse_drop_procedure(none)->as<ast::DropProcedure>().parameters.has_value());
}

}  // namespace
}  // namespace varilex
