// Reads one expression from SQL text for the expression tests and renders
// the outcome as one line: the tree's compact JSON without spans, a
// "ERR line:column [start,end) message" for a failure, and " | rest: <kind>"
// when tokens are left after the expression.
#pragma once

#include <regex>
#include <string>

#include "sql/parser/expressions/expressions.h"
#include "sql/parser/grammar.h"
#include "sql/parser/core/tests/sql_fixture.h"

namespace varilex::testing {

template <class Reader>
std::string read_with(std::string_view sql, std::string_view dialect, Reader&& read,
                      ComplexityGuardOptions limits = ComplexityGuardOptions{}) {
  Parser p = parser_for(sql, dialect, limits);
  auto r = read(p);
  if (!r.ok()) return error_of(r);
  std::string out = without_spans(compact_json(*r));
  if (!p.at_end()) out += " | rest: " + std::string(token_type_name(p.tokens[p.cursor].token_type));
  return out;
}

inline std::string expr(std::string_view sql, std::string_view dialect = "") {
  return read_with(sql, dialect, [](Parser& p) { return parse_expression(p); });
}

// Short JSON forms of the leaves used in the expected trees.
inline std::string col(std::string_view name) { return R"({"column":{"name":{"name":")" + std::string(name) + R"("}}})"; }
inline std::string num(std::string_view text) {
  return R"({"literal":{"literal_type":"number","value":")" + std::string(text) + R"("}})";
}
inline std::string str(std::string_view text) {
  return R"({"literal":{"literal_type":"string","value":")" + std::string(text) + R"("}})";
}
inline std::string bin(std::string_view key, const std::string& l, const std::string& r) {
  return R"({")" + std::string(key) + R"(":{"left":)" + l + R"(,"right":)" + r + "}}";
}

}  // namespace varilex::testing
