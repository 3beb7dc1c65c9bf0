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

// Whether a projection item is a star: a Star, or a Column named exactly
// "*", under any comment wrappers. Asked of every item: no loop unless a
// wrapper is met.
inline bool is_star_item(const Expression& item) noexcept {
  const Expression* e = &item;
  if (e->is(ExpressionKind::Annotated)) e = &unwrap_annotated(*e);
  return e->is(ExpressionKind::Star) || (e->is(ExpressionKind::Column) && e->as<Column>().name.name == "*");
}

// The comments of `e`'s comment wrapper, the wrapper made around it when it
// has none: where comments are kept for a node whose record has no place of
// its own for them.
inline ::vantrel::CommentList& wrapper_comments(Expression& e) {
  if (!e.is(ExpressionKind::Annotated)) {
    Annotated a;
    a.this_ = std::move(e);
    e = Expression::make(ExpressionKind::Annotated, std::move(a));
  }
  return e.as<Annotated>().trailing_comments;
}

// The comments written before `e` on its comment wrapper, made as above: a
// statement whose record has no place for the comments before its first
// word keeps them here.
inline ::vantrel::CommentList& wrapper_leading_comments(Expression& e) {
  wrapper_comments(e);
  return e.as<Annotated>().leading_comments;
}

}  // namespace varilex::ast
