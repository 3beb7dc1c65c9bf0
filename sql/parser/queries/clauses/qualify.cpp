// QUALIFY: the filter on window results.
#include "sql/parser/grammar.h"
#include "sql/parser/queries/clauses/query_clauses.h"

#include "sql/ast/generated/records_select.h"

namespace varilex {

namespace {

using T = TokenType;

}  // namespace

ParseResult<std::optional<ast::Qualify>> parse_qualify_clause(Parser& p) {
  if (!p.eat(T::Qualify)) return std::optional<ast::Qualify>{};
  VANTREL_ASSIGN_OR_RETURN(Expression condition, parse_expression_guarded(p));
  return std::optional<ast::Qualify>{ast::Qualify{std::move(condition)}};
}

}  // namespace varilex
