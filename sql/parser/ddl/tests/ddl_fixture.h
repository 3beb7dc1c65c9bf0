// Runs one DDL clause reader over its own parser and renders what it read as
// one line: the compact JSON of the result without spans, then " @" and the
// text of the token where the cursor stopped (@END at the end), or
// "ERR line:column [start,end) message" for a failure. Records that are not
// nodes (constraints, parameters, option pairs) render through their own
// JSON writers, so that a case reads as the value it expects.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "sql/ast/tests/compact_json.h"
#include "sql/parser/core/tests/sql_fixture.h"
#include "sql/support/json/writer.h"

namespace varilex::testing {

inline std::string stop_text(const Parser& p) {
  if (p.at_end()) return "@END";
  return "@" + std::string(token_text(p, p.tokens[p.cursor]));
}

// The tree's name of each record a DDL reader returns on its own.
template <class R>
constexpr std::string_view record_name() = delete;
template <>
constexpr std::string_view record_name<ast::TableConstraint>() { return "TableConstraint"; }
template <>
constexpr std::string_view record_name<ast::ConstraintModifiers>() { return "ConstraintModifiers"; }
template <>
constexpr std::string_view record_name<ast::FunctionParameter>() { return "FunctionParameter"; }
template <>
constexpr std::string_view record_name<ast::ForeignKeyRef>() { return "ForeignKeyRef"; }
template <>
constexpr std::string_view record_name<ast::Identifier>() { return "Identifier"; }
template <>
constexpr std::string_view record_name<ast::RefreshTriggerProperty>() { return "RefreshTriggerProperty"; }

template <class R>
std::string record_json(const R& r) {
  std::string out;
  vantrel::json::Writer w(out);
  R::ast_write_json(w, r);
  return compact_value_json(out, record_name<R>(), Spans::Drop);
}

template <class T>
  requires requires(vantrel::json::Writer& w, const T& t) { T::ast_write_json(w, t); }
std::string value_json(const T& r) {
  return record_json(r);
}
inline std::string value_json(const Expression& e) { return without_spans(compact_json(e)); }
inline std::string value_json(const std::string& s) {
  std::string out;
  vantrel::json::write_json_string(out, s);
  return out;
}
inline std::string value_json(bool b) { return b ? "true" : "false"; }
inline std::string value_json(ast::FunctionSecurity v) { return "\"" + std::string(ast::variant_name(v)) + "\""; }
template <class A, class B>
std::string value_json(const std::pair<A, B>& v);
template <class T>
std::string value_json(const std::optional<T>& v);
template <class T>
std::string value_json(const std::vector<T>& v);
template <class A, class B>
std::string value_json(const std::pair<A, B>& v) {
  return "[" + value_json(v.first) + "," + value_json(v.second) + "]";
}
template <class T>
std::string value_json(const std::optional<T>& v) {
  return v ? value_json(*v) : std::string("none");
}
template <class T>
std::string value_json(const std::vector<T>& v) {
  std::string out = "[";
  for (const auto& item : v) {
    if (out.size() > 1) out += ",";
    out += value_json(item);
  }
  return out + "]";
}

// "<value> @<stop>" or "ERR ..." for one run of `reader` over `sql`.
template <class F>
std::string read_clause(F&& reader, std::string_view sql, std::string_view dialect = "") {
  Parser p = parser_for(sql, dialect);
  auto r = reader(p);
  if (!r.ok()) return error_of(r);
  return value_json(*r) + " " + stop_text(p);
}

struct ClauseCase {
  const char* dialect;
  const char* sql;
  std::string expected;
};

template <class F, std::size_t N>
void expect_clauses(F reader, const ClauseCase (&cases)[N]) {
  for (const ClauseCase& c : cases)
    EXPECT_EQ(read_clause(reader, c.sql, c.dialect), c.expected) << "[" << c.dialect << "] " << c.sql;
}

}  // namespace varilex::testing
