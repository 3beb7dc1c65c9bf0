// The T-SQL OUTPUT clause of INSERT, UPDATE, DELETE and MERGE.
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
#include "sql/ast/generated/records_literals.h"
#include "sql/ast/generated/records_operators.h"

namespace varilex {

namespace {

using T = TokenType;
using K = ExpressionKind;

}  // namespace

// Items are read until one is not followed by a comma, so at least one is required and a trailing
// comma demands another expression. OUTPUT itself is not consumed here: the cursor must already
// stand on the first item.
ParseResult<ast::OutputClause> parse_output_clause(Parser& p) {
  ast::OutputClause clause;
  while (true) {
    VANTREL_ASSIGN_OR_RETURN(Expression item, parse_expression_guarded(p));
    // An alias is wrapped around the item only after an explicit AS; the expression moves into the
    // Alias node, which then takes its place in the list.
    if (p.eat(T::As)) {
      VANTREL_ASSIGN_OR_RETURN(ast::Identifier alias, parse_identifier(p));
      ast::Alias a;
      a.this_ = std::move(item);
      a.alias = std::move(alias);
      item = Expression::make(K::Alias, std::move(a));
    }
    clause.columns.push_back(std::move(item));
    if (!p.eat(T::Comma)) break;
  }
  // Without INTO, into_table is never assigned here.
  if (p.eat(T::Into)) {
    VANTREL_ASSIGN_OR_RETURN(Expression target, parse_expression_guarded(p));
    clause.into_table = std::move(target);
  }
  return clause;
}

}  // namespace varilex
