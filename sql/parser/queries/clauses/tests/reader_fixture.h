// Runs one reader over a parser of its own and renders what it returned and
// where it left the cursor: "<json> @<next token text>" (@END at the end),
// "none @<next>" for an absent result, "ERR <message>" for a failure.
#pragma once

#include <regex>
#include <string>

#include "sql/parser/tests/sql_fixture.h"

namespace varilex::testing {

inline std::string strip_spans(std::string s) {
  static const std::regex span(R"(,?"span":\{[^{}]*\})");
  s = std::regex_replace(s, span, "");
  static const std::regex leading_comma(R"(\{,)");
  return std::regex_replace(s, leading_comma, "{");
}

inline std::string cursor_text(const Parser& p) {
  if (p.at_end()) return "@END";
  return "@" + std::string(token_text(p.tokens[p.cursor]));
}

inline std::string render_value(const Expression& e) { return strip_spans(compact_json(e)); }
inline std::string render_value(const std::optional<Expression>& e) {
  return e ? render_value(*e) : std::string("none");
}

template <class F>
std::string run_reader(F&& reader, std::string_view sql, std::string_view dialect = "") {
  Parser p = parser_for(sql, dialect);
  auto r = reader(p);
  if (!r.ok()) return "ERR " + r.error().message;
  return render_value(*r) + " " + cursor_text(p);
}

struct ReaderCase {
  const char* sql;
  const char* expected;  // exact rendering
};

}  // namespace varilex::testing
