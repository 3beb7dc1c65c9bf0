// The expression entry: the boolean levels, then ":=" assignment and the
// ClickHouse ternary and APPLY; the assignment expression, the parenthesised
// expression list and the boxing of a column record as a node.
#include "sql/parser/expressions/expr_internal.h"

#include "sql/ast/generated/records_literals.h"
#include "sql/ast/generated/records_similarity_array_string_functions.h"
#include "sql/ast/generated/records_string_functions.h"

namespace varilex {

using namespace expr_detail;

namespace {

// The ClickHouse ternary after a condition: "?" true [":" false]. Each
// branch is read by `branch`, which gives an expression or nothing.
template <class Branch>
ParseResult<Expression> clickhouse_ternary(Parser& p, Expression condition, Branch&& branch) {
  ++p.cursor;  // the "?"
  constexpr std::string_view kMissingTrue = "Expected true expression after ? in ClickHouse ternary";
  if (p.check(T::Colon)) return vantrel::make_err(make_parse_error(p, kMissingTrue));
  VANTREL_ASSIGN_OR_RETURN(std::optional<Expression> true_value, branch());
  if (!true_value) return vantrel::make_err(make_parse_error(p, kMissingTrue));
  ast::IfFunc f;
  f.condition = std::move(condition);
  f.true_value = std::move(*true_value);
  f.false_value = null_node();
  if (p.eat(T::Colon)) {
    VANTREL_ASSIGN_OR_RETURN(std::optional<Expression> false_value, branch());
    if (false_value) f.false_value = std::move(*false_value);
  }
  return Expression::make(K::IfFunc, std::move(f));
}

// The ClickHouse forms after an expression: the ternary, then APPLY(...).
[[gnu::noinline]] ParseResult<Expression> clickhouse_expression_rest(Parser& p, Expression left) {
  if (p.check(T::Parameter)) {
    auto branch = [&]() -> ParseResult<std::optional<Expression>> {
      VANTREL_ASSIGN_OR_RETURN(Expression e, parse_boolean_levels(p));
      return std::optional<Expression>{std::move(e)};
    };
    VANTREL_ASSIGN_OR_RETURN(left, clickhouse_ternary(p, std::move(left), branch));
  }
  while (p.check(T::Apply) && next_is(p, 1, T::LParen)) {
    p.cursor += 2;
    VANTREL_ASSIGN_OR_RETURN(Expression inner, guarded_expression(p));
    VANTREL_TRY(expect_kind(p, T::RParen));
    ast::Apply a;
    a.this_ = std::move(left);
    a.expression = std::move(inner);
    left = Expression::make(K::Apply, std::move(a));
  }
  return left;
}

// Assignments "a := b := c", left to right.
[[gnu::noinline]] ParseResult<Expression> assignment_rest(Parser& p, Expression left) {
  while (p.check(T::ColonEq)) {
    ++p.cursor;
    VANTREL_ASSIGN_OR_RETURN(Expression right, parse_boolean_levels(p));
    left = binary_node(K::PropertyEQ, std::move(left), std::move(right));
  }
  return left;
}

}  // namespace

// ---- Expression entry -----------------------------------------------------------

// The forms after a boolean-level expression, each in a frame of its own.
ParseResult<Expression> expr_detail::parse_expression_rest(Parser& p, Expression left) {
  if (p.check(T::ColonEq)) {
    VANTREL_ASSIGN_OR_RETURN(left, assignment_rest(p, std::move(left)));
  }
  if (!p.is(DialectType::ClickHouse)) return left;
  return clickhouse_expression_rest(p, std::move(left));
}

// ---- Assignment expressions -------------------------------------------------------

ParseResult<std::optional<Expression>> parse_assignment_body(Parser& p) {
  using Out = std::optional<Expression>;
  VANTREL_ASSIGN_OR_RETURN(Out d, parse_disjunction(p));
  while (p.check(T::ColonEq)) {
    ++p.cursor;
    if (!d) return Out{};
    VANTREL_ASSIGN_OR_RETURN(Out v, parse_assignment_expression(p));
    if (!v) break;
    d = binary_node(K::PropertyEQ, std::move(*d), std::move(*v));
  }
  if (d && p.is(DialectType::ClickHouse) && p.check(T::Parameter)) {
    VANTREL_ASSIGN_OR_RETURN(Expression f,
                             clickhouse_ternary(p, std::move(*d), [&] { return parse_assignment_expression(p); }));
    return Out{std::move(f)};
  }
  return d;
}

ParseResult<std::optional<Expression>> parse_assignment_expression(Parser& p) {
  return guarded_step(p, [&] { return parse_assignment_body(p); });
}

ParseResult<std::vector<Expression>> parse_parenthesized_expression_list(Parser& p) {
  std::vector<Expression> items;
  if (!p.eat(T::LParen)) return items;
  if (!p.check(T::RParen)) {
    while (true) {
      VANTREL_ASSIGN_OR_RETURN(std::optional<Expression> item, parse_assignment_expression(p));
      if (!item) break;
      items.push_back(std::move(*item));
      if (!p.eat(T::Comma)) break;
      if (p.check(T::RParen)) break;
    }
  }
  VANTREL_TRY(expect_kind(p, T::RParen));
  return items;
}

Expression box_column_expression(ast::Column column) {
  if (!column.span) {
    if (!column.table) {
      column.span = column.name.span;
    } else if (column.table->span && column.name.span) {
      column.span = Span::covering(*column.table->span, *column.name.span);
    }
  }
  return Expression::make(K::Column, std::move(column));
}

}  // namespace varilex
