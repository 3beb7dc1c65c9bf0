// Small builders for hand-made trees in the tests.
#pragma once

#include <string>
#include <utility>

#include "sql/ast/records.h"

namespace varilex::ast_test {

using namespace ::varilex::ast;
using K = ExpressionKind;

inline Identifier id(std::string name, bool quoted = false) {
  Identifier i;
  i.name = std::move(name);
  i.quoted = quoted;
  return i;
}
inline Expression ident(std::string name, bool quoted = false) { return Expression::make(id(std::move(name), quoted)); }
// col("a", "t") builds t.a. Without a table the field stays absent, which is not the same as an
// empty name.
inline Expression col(std::string name, std::optional<std::string> table = std::nullopt) {
  Column c;
  c.name = id(std::move(name));
  if (table) c.table = id(std::move(*table));
  return Expression::make(std::move(c));
}
// The text is stored as given, so pass it without quotes.
inline Expression str(std::string text) { return Expression::make(Literal(Literal::String{std::move(text)})); }
inline Expression num(std::string text) { return Expression::make(Literal(Literal::Number{std::move(text)})); }
// `kind` must be one whose payload is BinaryOp: many kinds share the record, so its type alone
// cannot tell them apart.
inline Expression bin(ExpressionKind kind, Expression l, Expression r) {
  BinaryOp op;
  op.left = std::move(l);
  op.right = std::move(r);
  return Expression::make(kind, std::move(op));
}
inline Expression paren(Expression e) {
  Paren p;
  p.this_ = std::move(e);
  return Expression::make(std::move(p));
}
// There is no FROM clause, only the one projection.
inline Expression select_of(Expression item) {
  Select s;
  s.expressions.push_back(std::move(item));
  return Expression::make(std::move(s));
}
// SetOp cannot be deduced and must match `kind`, as in set_op<Union>(K::Union, l, r). Passing a
// result as `l` again builds a left-deep chain.
template <class SetOp>
Expression set_op(ExpressionKind kind, Expression l, Expression r) {
  SetOp u;
  u.left = std::move(l);
  u.right = std::move(r);
  return Expression::make(kind, std::move(u));
}

}  // namespace varilex::ast_test
