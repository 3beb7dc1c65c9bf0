// RETURNING after INSERT, UPDATE and DELETE.
#include "sql/ast/builders.h"
#include "sql/parser/core/data_types.h"
#include "sql/parser/core/names.h"
#include "sql/parser/core/quoted_text.h"
#include "sql/parser/core/statements.h"
#include "sql/parser/dml/dml.h"
#include "sql/parser/expressions/expressions.h"
#include "sql/parser/grammar.h"
#include "sql/parser/primary/primary.h"
#include "sql/parser/queries/clauses/query_clauses.h"

#include "sql/ast/generated/records_dml.h"
#include "sql/ast/generated/records_operators.h"

namespace varilex {

namespace {

using T = TokenType;
using K = ExpressionKind;

}  // namespace

// RETURNING list [INTO targets]: the targets are kept in `into` (one
// expression, or a Tuple of several).
ParseResult<std::optional<Expression>> parse_returning_clause(Parser& p) {
  using Out = std::optional<Expression>;
  if (!p.eat(T::Returning)) return Out{};
  ast::Returning r;
  VANTREL_ASSIGN_OR_RETURN(r.expressions, parse_function_arguments(p));
  if (p.eat(T::Into)) {
    std::vector<Expression> targets;
    while (true) {
      VANTREL_ASSIGN_OR_RETURN(Expression target, parse_expression_guarded(p));
      targets.push_back(std::move(target));
      if (!p.eat(T::Comma)) break;
    }
    if (targets.size() == 1)
      r.into = std::move(targets[0]);
    else
      r.into = Expression::make(K::Tuple, ast::Tuple{std::move(targets)});
  }
  return Out{Expression::make(K::Returning, std::move(r))};
}

}  // namespace varilex
