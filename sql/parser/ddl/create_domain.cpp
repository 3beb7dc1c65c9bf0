// CREATE DOMAIN after the head: the name, the base type, then DEFAULT,
// named and unnamed CHECK constraints and NOT NULL in any order.
#include "sql/ast/builders.h"
#include "sql/parser/core/data_types.h"
#include "sql/parser/core/names.h"
#include "sql/parser/ddl/ddl.h"
#include "sql/parser/expressions/expressions.h"
#include "sql/parser/grammar.h"

#include "sql/ast/generated/records_operators.h"
#include "sql/ast/generated/records_sequence_type_ddl.h"

namespace varilex {

namespace {

using T = TokenType;
using K = ExpressionKind;

ParseResult<Expression> guarded_expression(Parser& p) {
  return guarded_step(p, [&] { return parse_expression(p); });
}

// ( condition ) after CHECK.
ParseResult<Expression> parse_check_condition(Parser& p) {
  VANTREL_TRY(expect_kind(p, T::Check));
  VANTREL_TRY(expect_kind(p, T::LParen));
  VANTREL_ASSIGN_OR_RETURN(Expression condition, guarded_expression(p));
  VANTREL_TRY(expect_kind(p, T::RParen));
  return condition;
}

// NOT NULL as the check VALUE IS NOT NULL.
Expression value_is_not_null() {
  ast::IsNull n;
  n.this_ = identifier_node(bare_identifier("VALUE"));
  n.not_ = true;
  return Expression::make(K::IsNull, std::move(n));
}

}  // namespace

ParseResult<Expression> parse_create_domain(Parser& p) {
  VANTREL_TRY(expect_kind(p, T::Domain));
  ast::CreateType c;
  c.if_not_exists = eat_if_not_exists(p);
  VANTREL_ASSIGN_OR_RETURN(c.name, parse_qualified_name(p));
  // AS is optional in PostgreSQL's grammar.
  p.eat(T::As);
  ast::TypeDefinition::Domain d;
  VANTREL_ASSIGN_OR_RETURN(d.base_type, parse_data_type(p));
  while (!p.at_end()) {
    if (p.eat(T::Default)) {
      // The value is an operand without predicates, so that a following
      // NOT NULL stays a constraint of the domain.
      VANTREL_ASSIGN_OR_RETURN(d.default_, guarded_step(p, [&] { return parse_bitwise_operand(p); }));
    } else if (p.check(T::Constraint) || p.check(T::Check)) {
      ast::DomainConstraint constraint;
      if (p.eat(T::Constraint)) {
        VANTREL_ASSIGN_OR_RETURN(constraint.name, expect_alias_name(p));
      }
      VANTREL_ASSIGN_OR_RETURN(constraint.check, parse_check_condition(p));
      d.constraints.push_back(std::move(constraint));
    } else if (p.check(T::Not) && next_is(p, 1, T::Null)) {
      p.cursor += 2;
      d.constraints.push_back(ast::DomainConstraint{std::nullopt, value_is_not_null()});
    } else {
      break;
    }
  }
  c.definition = ast::TypeDefinition(std::move(d));
  return Expression::make(K::CreateType, std::move(c));
}

}  // namespace varilex
