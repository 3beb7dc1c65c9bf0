// Runs one reader of the call parser over SQL through the real tokenizer and
// renders the outcome as compact JSON without spans (so that a case reads as
// the tree), or "ERR line:column message"; unread tokens follow " REST ".
#pragma once

#include <regex>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "sql/parser/grammar.h"
#include "sql/parser/core/tests/sql_fixture.h"

namespace varilex::testing {

struct CallCase {
  std::string_view sql;
  std::string_view dialect;
  std::string_view expected;
};

inline std::string error_text(const SqlError& e) {
  return "ERR " + std::to_string(e.line) + ":" + std::to_string(e.column) + " " + e.message;
}

inline std::string rest_of(const Parser& p) {
  if (p.cursor < p.tokens.size() && p.tokens[p.cursor].token_type != TokenType::Eof)
    return " REST " + std::string(token_text(p, p.tokens[p.cursor]));
  return "";
}

// `read` returns ParseResult<Expression>.
template <class F>
std::string read_outcome(std::string_view sql, std::string_view dialect, F&& read) {
  Parser p = parser_for(sql, dialect);
  auto r = read(p);
  if (!r.ok()) return error_text(r.error());
  return without_spans(compact_json(*r)) + rest_of(p);
}

template <class F>
void run_cases(const CallCase* begin, const CallCase* end, F&& read) {
  for (const CallCase* c = begin; c != end; ++c) {
    std::string got = read_outcome(c->sql, c->dialect, read);
    EXPECT_EQ(got, c->expected) << "case: " << c->sql << " [" << c->dialect << "]";
  }
}

// The argument list as a Tuple, so that it renders like one node.
inline ParseResult<Expression> read_argument_list(Parser& p) {
  auto l = parse_function_arguments(p);
  if (!l.ok()) return vantrel::make_err(std::move(l).error());
  return Expression::make(ExpressionKind::Tuple, ast::Tuple{std::move(*l)});
}

inline ParseResult<Expression> read_expression(Parser& p) { return parse_expression(p); }

}  // namespace varilex::testing
