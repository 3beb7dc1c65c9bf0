// Reads one expression through the real tokenizer and the parser, for the
// tables of primary-expression cases: the compact JSON of the tree, or
// "ERR line:column [start,end) message".
#pragma once

#include <string>
#include <string_view>

#include "sql/parser/grammar.h"
#include "sql/parser/primary/primary.h"
#include <gtest/gtest.h>

#include "sql/parser/core/tests/sql_fixture.h"

namespace varilex::testing {

struct Case {
  std::string_view sql;
  std::string_view dialect;
  std::string_view expected;
};

inline std::string describe_outcome(const ParseResult<Expression>& r, const Parser& p) {
  if (!r.ok()) return error_of(r);
  std::string out = compact_json(*r);
  if (p.cursor < p.tokens.size()) out += " REST " + std::string(token_text(p, p.tokens[p.cursor]));
  return out;
}

// One full expression; unread tokens are reported after " REST ".
inline std::string expr_outcome(std::string_view sql, std::string_view dialect = "",
                                ComplexityGuardOptions limits = ComplexityGuardOptions{}) {
  Parser p = parser_for(sql, dialect, limits);
  auto r = parse_expression(p);
  return describe_outcome(r, p);
}

template <class F>
std::string reader_outcome(std::string_view sql, std::string_view dialect, F&& read) {
  Parser p = parser_for(sql, dialect);
  auto r = read(p);
  return describe_outcome(r, p);
}

}  // namespace varilex::testing

namespace varilex::testing {

// Runs a table of expression cases; a mismatch names the case.
inline void run_expression_cases(const Case* begin, const Case* end) {
  for (const Case* c = begin; c != end; ++c) {
    std::string got = expr_outcome(c->sql, c->dialect);
    EXPECT_EQ(got, c->expected) << "case: " << c->sql << " [" << c->dialect << "]";
  }
}

}  // namespace varilex::testing

namespace varilex::testing {

// A reader that answers an expression or nothing: "NOTHING" for nothing.
template <class F>
std::string optional_reader_outcome(std::string_view sql, std::string_view dialect, F&& read) {
  Parser p = parser_for(sql, dialect);
  auto r = read(p);
  if (!r.ok()) return error_of(r);
  if (!*r) {
    std::string out = "NOTHING";
    if (p.cursor < p.tokens.size()) out += " REST " + std::string(token_text(p, p.tokens[p.cursor]));
    return out;
  }
  return describe_outcome(ParseResult<Expression>(std::move(**r)), p);
}

template <class F>
void run_reader_cases(const Case* begin, const Case* end, F&& read) {
  for (const Case* c = begin; c != end; ++c) {
    std::string got = optional_reader_outcome(c->sql, c->dialect, read);
    EXPECT_EQ(got, c->expected) << "case: " << c->sql << " [" << c->dialect << "]";
  }
}

// Wraps a reader that always answers an expression.
template <class F>
auto as_optional(F read) {
  return [read](Parser& p) -> ParseResult<std::optional<Expression>> {
    auto r = read(p);
    if (!r.ok()) return vantrel::make_err(std::move(r).error());
    return std::optional<Expression>{std::move(r).value()};
  };
}

}  // namespace varilex::testing
