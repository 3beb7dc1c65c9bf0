// The fall-back primary of loosely read clauses: a primary under one depth
// unit, else a Var or placeholder token, never an error.
#include "sql/parser/core/names.h"
#include "sql/parser/primary/primary.h"
#include "sql/parser/queries/clauses/query_clauses.h"

#include "sql/ast/generated/records_literals.h"

namespace varilex {

namespace {

using T = TokenType;
using K = ExpressionKind;

}  // namespace

std::optional<Expression> take_var_token(Parser& p) {
  const Token* t = p.current();
  if (!t) return std::nullopt;
  if (t->token_type == T::Var) {
    ++p.cursor;
    return Expression::make(K::Var, ast::Var{std::string(token_text(p, *t))});
  }
  if (t->token_type == T::Placeholder || t->token_type == T::Parameter) {
    ++p.cursor;
    return Expression::make(K::Placeholder, ast::Placeholder{});
  }
  return std::nullopt;
}

std::optional<Expression> parse_primary_guarded(Parser& p) {
  const std::size_t start = p.cursor;
  auto result = guarded_step(p, [&] { return parse_primary(p); });
  if (result.ok()) return std::move(result).value();
  p.cursor = start;
  return take_var_token(p);
}

}  // namespace varilex
