// Retention values and the DATA_DELETION option.
#include "sql/parser/ddl/ddl.h"
#include "sql/parser/ddl/tests/ddl_fixture.h"

namespace varilex::testing {
namespace {

// Covers two readers that meet in one clause: parse_retention_value turns a period into a single
// var of text, and parse_data_deletion_option uses the same form for its RETENTION_PERIOD.
// Expected trees come from the two helpers below, and the mark after @ shows which token is left
// for the caller.
ParseResult<Expression> retention(Parser& p) { return parse_retention_value(p); }
ParseResult<Expression> data_deletion(Parser& p) { return parse_data_deletion_option(p); }

std::string var(std::string_view text) { return R"({"var":{"this":")" + std::string(text) + "\"}}"; }
// A false boolean prints as an empty object, so off gives "{}" rather than a false value. Extra
// fields must begin with a comma.
std::string deletion(bool on, std::string_view more = "") {
  return R"({"data_deletion_property":{"on":{"boolean":)" + std::string(on ? R"({"value":true})" : "{}") + "}" +
         std::string(more) + "}}";
}

TEST(Retention, Values) {
  // Number and unit are joined by one space, and the unit keeps its letter case. With no unit the
  // space remains, hence "3 ".
  const ClauseCase cases[] = {
      {"snowflake", "1 DAY", var("1 DAY") + " @END"},
      {"snowflake", "6 months", var("6 months") + " @END"},
      {"snowflake", "INFINITE", var("INFINITE") + " @END"},
      // The closing parenthesis is the caller's, not the unit.
      {"snowflake", "3)", var("3 ") + " @)"},
  };
  expect_clauses(retention, cases);
}

TEST(Retention, DataDeletion) {
  const std::string both = R"(,"filter_column":{"column":{"name":{"name":"dt"}}},"retention_period":)" + var("1 WEEK");
  // Option names match in any letter case, and a repeated one replaces the earlier: a, then "B",
  // leaves only the quoted B. AUTO gives the same tree as off, but it is not consumed, so only the
  // cursor tells them apart.
  const ClauseCase cases[] = {
      {"snowflake", "DATA_DELETION = ON", deletion(true) + " @END"},
      {"snowflake", "DATA_DELETION = off", deletion(false) + " @END"},
      {"snowflake", "DATA_DELETION = AUTO", deletion(false) + " @AUTO"},
      {"snowflake", "DATA_DELETION = ON (filter_column = dt, Retention_Period = 1 WEEK)", deletion(true, both) + " @END"},
      {"snowflake", "DATA_DELETION = ON ()", deletion(true) + " @END"},
      {"snowflake", "DATA_DELETION = ON (FILTER_COLUMN = a, FILTER_COLUMN = \"B\")",
       deletion(true, R"(,"filter_column":{"column":{"name":{"name":"B","quoted":true}}})") + " @END"},
      {"snowflake", "DATA_DELETION = ON (X = 1)", "ERR 1:22 [20,21) Expected FILTER_COLUMN or RETENTION_PERIOD"},
      {"snowflake", "DATA_DELETION ON", "ERR 1:17 [14,16) Expected Eq, got On ('ON') near [DATA_DELETION ON]"},
  };
  expect_clauses(data_deletion, cases);
}

}  // namespace
}  // namespace varilex::testing
