#include "sql/ast/builders.h"

#include <utility>

#include "sql/ast/node_ops.h"
#include "sql/ast/records.h"

namespace varilex {

ast::Identifier bare_identifier(std::string name) {
  ast::Identifier id;
  id.name = std::move(name);
  return id;
}

Expression identifier_node(ast::Identifier id) {
  return Expression::make(ExpressionKind::Identifier, std::move(id));
}

Expression column_node(ast::Identifier name) { return column_node(std::move(name), std::nullopt); }

Expression select_all_from_rows(Expression rows) {
  const auto alias = [](std::optional<ast::Identifier>& held) {
    if (!held) held = bare_identifier(std::string(ast::kValuesAlias));
  };
  if (rows.is(ExpressionKind::Values)) alias(rows.as<ast::Values>().alias);
  if (rows.is(ExpressionKind::Subquery)) alias(rows.as<ast::Subquery>().alias);
  ast::Select select;
  select.expressions.push_back(Expression::make(ExpressionKind::Star, ast::Star{}));
  select.from.emplace().expressions.push_back(std::move(rows));
  return Expression::make(ExpressionKind::Select, std::move(select));
}

const ast::Values* values_of_select_all(const Expression& e) {
  const auto* select = e.get_if<ast::Select>();
  if (!select || !e.is(ExpressionKind::Select) || select->expressions.size() != 1 || !select->from ||
      select->from->expressions.size() != 1 || !select->from->expressions[0].is(ExpressionKind::Values))
    return nullptr;
  const Expression& rows = select->from->expressions[0];
  const auto& values = rows.as<ast::Values>();
  if (!values.alias || values.alias->name != ast::kValuesAlias || !values.column_aliases.empty()) return nullptr;
  // The form and nothing more: no clause, star option or comment.
  if (!(select_all_from_rows(rows) == e)) return nullptr;
  return &values;
}

Expression column_node(ast::Identifier name, std::optional<ast::Identifier> table) {
  Expression node = Expression::make_default<ast::Column>(ExpressionKind::Column);
  auto& c = node.as<ast::Column>();
  c.name = std::move(name);
  c.table = std::move(table);
  return node;
}

namespace {

// The token's text as the string field of a literal's variant: the
// characters are copied once, straight into the variant built in the
// literal, with no string or variant apart to move (a short text's move is a
// copy).
struct TextOfView {
  std::string_view text;
  operator std::string() && { return std::string(text); }
};

}  // namespace

// Literals are built in their node's block, their variant in the literal:
// no literal or variant apart to move in and release (the commonest leaves
// after columns).
Expression string_literal(std::string text) {
  return Expression::emplace<ast::Literal>(ExpressionKind::Literal, std::in_place_type<ast::Literal::String>,
                                           std::move(text));
}

Expression number_literal(std::string text) {
  return Expression::emplace<ast::Literal>(ExpressionKind::Literal, std::in_place_type<ast::Literal::Number>,
                                           std::move(text));
}

Expression string_literal_of(std::string_view text) {
  return Expression::emplace<ast::Literal>(ExpressionKind::Literal, std::in_place_type<ast::Literal::String>,
                                           TextOfView{text});
}

Expression number_literal_of(std::string_view text) {
  return Expression::emplace<ast::Literal>(ExpressionKind::Literal, std::in_place_type<ast::Literal::Number>,
                                           TextOfView{text});
}

Expression boolean_node(bool value) {
  return Expression::make(ExpressionKind::Boolean, ast::BooleanLiteral{value});
}

Expression null_node() { return Expression::empty(ExpressionKind::Null); }

Expression var_node(std::string text) { return Expression::make(ExpressionKind::Var, ast::Var{std::move(text)}); }

Expression function_node(std::string name, std::vector<Expression> args) {
  ast::Function f;
  f.name = std::move(name);
  f.args = std::move(args);
  return Expression::make(ExpressionKind::Function, std::move(f));
}

Expression aggregate_function_node(std::string name, std::vector<Expression> args, bool distinct,
                                   std::optional<Expression> filter) {
  ast::AggregateFunction f;
  f.name = std::move(name);
  f.args = std::move(args);
  f.distinct = distinct;
  f.filter = std::move(filter);
  return Expression::make(ExpressionKind::AggregateFunction, std::move(f));
}

Expression binary_node(ExpressionKind kind, Expression left, Expression right) {
  Expression node = Expression::make_default<ast::BinaryOp>(kind);
  auto& op = node.as<ast::BinaryOp>();
  op.left = std::move(left);
  op.right = std::move(right);
  return node;
}

Expression not_node(Expression inner) {
  return Expression::make(ExpressionKind::Not, ast::UnaryOp{std::move(inner), std::nullopt});
}

// Built in its node's block: every unnamed projection of a qualified query
// gets one, and an alias record is large to move and release.
Expression plain_alias(Expression value, ast::Identifier name) {
  Expression node = Expression::make_default<ast::Alias>(ExpressionKind::Alias);
  auto& a = node.as<ast::Alias>();
  a.this_ = std::move(value);
  a.alias = std::move(name);
  return node;
}

Expression as_alias(Expression value, ast::Identifier name) {
  Expression node = plain_alias(std::move(value), std::move(name));
  node.as<ast::Alias>().alias_explicit_as = true;
  return node;
}

}  // namespace varilex
