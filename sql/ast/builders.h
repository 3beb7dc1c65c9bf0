// The small node builders every parser folder uses: one definition each, so
// that a node kind is built the same way wherever it is read.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sql/ast/records.h"

namespace varilex {

// A name with no quotes, comments or span.
inline ast::Identifier bare_identifier(std::string name) {
  ast::Identifier id;
  id.name = std::move(name);
  return id;
}

inline Expression identifier_node(ast::Identifier id) {
  return Expression::make(ExpressionKind::Identifier, std::move(id));
}

inline Expression column_node(ast::Identifier name, std::optional<ast::Identifier> table = std::nullopt) {
  ast::Column c;
  c.name = std::move(name);
  c.table = std::move(table);
  return Expression::make(ExpressionKind::Column, std::move(c));
}

inline Expression string_literal(std::string text) {
  return Expression::make(ExpressionKind::Literal, ast::Literal(ast::Literal::String{std::move(text)}));
}

inline Expression number_literal(std::string text) {
  return Expression::make(ExpressionKind::Literal, ast::Literal(ast::Literal::Number{std::move(text)}));
}

inline Expression boolean_node(bool value) {
  return Expression::make(ExpressionKind::Boolean, ast::BooleanLiteral{value});
}

inline Expression null_node() { return Expression::empty(ExpressionKind::Null); }

inline Expression var_node(std::string text) { return Expression::make(ExpressionKind::Var, ast::Var{std::move(text)}); }

// A call by name with its arguments, every other field empty.
inline Expression function_node(std::string name, std::vector<Expression> args) {
  ast::Function f;
  f.name = std::move(name);
  f.args = std::move(args);
  return Expression::make(ExpressionKind::Function, std::move(f));
}

inline Expression aggregate_function_node(std::string name, std::vector<Expression> args, bool distinct,
                                          std::optional<Expression> filter) {
  ast::AggregateFunction f;
  f.name = std::move(name);
  f.args = std::move(args);
  f.distinct = distinct;
  f.filter = std::move(filter);
  return Expression::make(ExpressionKind::AggregateFunction, std::move(f));
}

// A binary operator node of `kind` (Add, And, Or, Eq ...).
inline Expression binary_node(ExpressionKind kind, Expression left, Expression right) {
  ast::BinaryOp op;
  op.left = std::move(left);
  op.right = std::move(right);
  return Expression::make(kind, std::move(op));
}

inline Expression not_node(Expression inner) {
  return Expression::make(ExpressionKind::Not, ast::UnaryOp{std::move(inner), std::nullopt});
}

// A plain alias: the value named by `name`, every other field empty.
inline Expression plain_alias(Expression value, ast::Identifier name) {
  ast::Alias a;
  a.this_ = std::move(value);
  a.alias = std::move(name);
  return Expression::make(ExpressionKind::Alias, std::move(a));
}

}  // namespace varilex
