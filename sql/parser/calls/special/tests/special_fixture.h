// Runs the special call readers directly: the SQL is NAME(...); the fixture
// reads the name and "(", forms the upper-case and canonical names and calls
// the JSON family or the class-5 entry. A declined name renders as
// "DECLINED" with the cursor's token after it.
#pragma once

#include <string>
#include <string_view>

#include "sql/parser/calls/function_names.h"
#include "sql/parser/calls/special/special_calls.h"
#include "sql/parser/calls/tests/calls_fixture.h"

namespace varilex::testing {

inline ParseResult<Expression> read_special_call(Parser& p) {
  if (p.at_end()) return vantrel::make_err(unexpected_end_error(p));
  const Token& t = p.tokens[p.cursor];
  const std::string name(token_text(p, t));
  const bool quoted = t.token_type == TokenType::QuotedIdentifier;
  ++p.cursor;
  auto open = expect_token(p, TokenType::LParen);
  if (!open.ok()) return vantrel::make_err(std::move(open).error());
  const std::string upper = ascii_upper(name);
  // The name tables of the dispatch resolve aliases and pick the family.
  const std::string canonical(function_alias_target(upper));
  if (function_family_of(canonical) == FunctionFamily::Json) return parse_json_family(p, name, upper, canonical);
  auto r = parse_special_class5(p, name, upper, canonical, quoted);
  if (!r.ok()) return vantrel::make_err(std::move(r).error());
  if (!*r) return Expression::make(ExpressionKind::Var, ast::Var{"DECLINED"});
  return std::move(**r);
}

}  // namespace varilex::testing
