// Parse outcomes for the statement tests: the compact JSON of each statement
// without spans (" ; " between statements), or "ERR message" for a failure,
// so that a case reads as the tree or the message it expects.
#pragma once

#include <regex>
#include <string>

#include "sql/parser/tests/sql_fixture.h"

namespace varilex::testing {

inline std::string statement_shape(std::string_view sql, std::string_view dialect = "") {
  std::string s = parse_outcome(sql, dialect);
  if (s.rfind("ERR ", 0) == 0) return "ERR " + s.substr(s.find(") ") + 2);
  static const std::regex span(R"(,?"span":\{[^{}]*\})");
  s = std::regex_replace(s, span, "");
  static const std::regex leading_comma(R"(\{,)");
  return std::regex_replace(s, leading_comma, "{");
}

struct StatementCase {
  const char* sql;
  const char* dialect;
  std::string expected;
};

}  // namespace varilex::testing
