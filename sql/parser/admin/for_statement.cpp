// FOR header [DO] statement: the loop of the procedural dialects.
#include "sql/ast/builders.h"
#include "sql/parser/admin/admin.h"
#include "sql/parser/core/statements.h"
#include "sql/parser/grammar.h"

#include "sql/ast/generated/records_set_operations.h"

namespace varilex {

// Starts after FOR, which the caller has already consumed, and reads the loop header as a single
// expression before the body statement.
ParseResult<Expression> parse_for_statement(Parser& p) {
  if (p.at_statement_end())
    return vantrel::make_err(make_parse_error(p, "Expected expression after FOR"));
  ast::ForIn loop;
  VANTREL_ASSIGN_OR_RETURN(loop.this_, parse_expression_guarded(p));
  // The result is ignored, so DO may be absent, and the node does not record which form was
  // written.
  match_words(p, {Word::Do});
  VANTREL_ASSIGN_OR_RETURN(loop.expression, guarded_step(p, [&] { return parse_statement(p); }));
  return Expression::make(ExpressionKind::ForIn, std::move(loop));
}

}  // namespace varilex
