// The wrappers a node may stand in that change nothing of its meaning:
// parentheses and the nodes that hold comments kept around it (a GROUP BY
// key, an ON condition, a set operand...). Whatever compares, resolves or
// traces an expression reads through them. Inline: the parser, the
// optimizer and the analysis ask this of nearly every node they look at.
#pragma once

#include "sql/ast/expression.h"
#include "sql/ast/generated/records_operators.h"

namespace varilex::ast {

// `e` without the parentheses around it.
inline const Expression& strip_paren(const Expression& e) {
  const Expression* p = &e;
  while (p->is(ExpressionKind::Paren)) p = &p->as<Paren>().this_;
  return *p;
}
inline Expression& strip_paren(Expression& e) {
  return const_cast<Expression&>(strip_paren(static_cast<const Expression&>(e)));
}

// `e` without the comment wrappers around it.
inline const Expression& unwrap_annotated(const Expression& e) {
  const Expression* p = &e;
  while (p->is(ExpressionKind::Annotated)) p = &p->as<Annotated>().this_;
  return *p;
}
inline Expression& unwrap_annotated(Expression& e) {
  return const_cast<Expression&>(unwrap_annotated(static_cast<const Expression&>(e)));
}

// `e` without the parentheses and comment wrappers around it, in any order.
inline const Expression& strip_paren_annotated(const Expression& e) {
  const Expression* p = &e;
  while (p->is(ExpressionKind::Paren) || p->is(ExpressionKind::Annotated))
    p = p->is(ExpressionKind::Paren) ? &p->as<Paren>().this_ : &p->as<Annotated>().this_;
  return *p;
}
inline Expression& strip_paren_annotated(Expression& e) {
  return const_cast<Expression&>(strip_paren_annotated(static_cast<const Expression&>(e)));
}

}  // namespace varilex::ast
