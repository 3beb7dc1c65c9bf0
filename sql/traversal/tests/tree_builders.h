// Small helpers that build syntax trees by hand for the traversal tests.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "sql/ast/records.h"

namespace varilex::test_trees {

inline ast::Identifier id(std::string name) { return ast::Identifier{std::move(name), false, {}, std::nullopt}; }

inline Expression col(std::string name, std::uint64_t start = 0) {
  ast::Column c{};
  c.name = id(std::move(name));
  if (start) c.span = Span{start, start + 1, 1, start + 1};
  return Expression::make(std::move(c));
}

inline Expression num(std::string text) {
  ast::Literal::Number n{};
  n.value = std::move(text);
  return Expression::make(ast::Literal(std::move(n)));
}

inline Expression bin(ExpressionKind kind, Expression l, Expression r) {
  ast::BinaryOp op{};
  op.left = std::move(l);
  op.right = std::move(r);
  return Expression::make(kind, std::move(op));
}

inline Expression table(std::string name, std::string alias = "") {
  ast::TableRef t{};
  t.name = id(std::move(name));
  if (!alias.empty()) t.alias = id(std::move(alias));
  return Expression::make(std::move(t));
}

inline ast::Ordered ordered(Expression e) {
  ast::Ordered o{};
  o.this_ = std::move(e);
  return o;
}

inline Expression agg(ExpressionKind kind, Expression arg) {
  ast::AggFunc a{};
  a.this_ = std::move(arg);
  return Expression::make(kind, std::move(a));
}

inline Expression paren(Expression e) {
  ast::Paren p{};
  p.this_ = std::move(e);
  return Expression::make(std::move(p));
}

// A left-deep chain of `n` nodes of `kind` (AND, OR, ...) over columns.
inline Expression left_chain(ExpressionKind kind, int n) {
  Expression e = col("c0");
  for (int i = 1; i <= n; ++i) e = bin(kind, std::move(e), col("c" + std::to_string(i)));
  return e;
}

// Frees a tree of any depth without recursion: children are moved out into
// a work list before their parent goes.
void dismantle(Expression e);

}  // namespace varilex::test_trees
