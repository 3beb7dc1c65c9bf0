// The comma-separated expression list of the statement-level clauses
// (DISTRIBUTE BY, GROUP BY, the ClickHouse SETTINGS after a statement).
#include "sql/parser/grammar.h"

namespace varilex {

ParseResult<std::vector<Expression>> parse_comma_separated_expressions(Parser& p) {
  // Each item runs under its own stack check, so a long list of deeply
  // nested items cannot exhaust the stack.
  std::vector<Expression> items;
  while (true) {
    VANTREL_ASSIGN_OR_RETURN(Expression item, parse_expression_guarded(p));
    items.push_back(std::move(item));
    if (!p.eat(TokenType::Comma)) return items;
  }
}

}  // namespace varilex
