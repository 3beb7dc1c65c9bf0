// The binary operators the query-level walks step through: their two
// operands are their only children, left then right. Shared by the walks
// that push them without the generic child list.
#pragma once

#include "sql/ast/expression.h"
#include "sql/ast/records.h"

namespace varilex::optimizer {

// Whether `kind` is one of those operators.
inline bool is_walked_binary_kind(ExpressionKind kind) {
  switch (kind) {
    case ExpressionKind::And:
    case ExpressionKind::Or:
    case ExpressionKind::Add:
    case ExpressionKind::Sub:
    case ExpressionKind::Mul:
    case ExpressionKind::Div:
    case ExpressionKind::Mod:
    case ExpressionKind::Eq:
    case ExpressionKind::Neq:
    case ExpressionKind::Lt:
    case ExpressionKind::Lte:
    case ExpressionKind::Gt:
    case ExpressionKind::Gte:
    case ExpressionKind::BitwiseAnd:
    case ExpressionKind::BitwiseOr:
    case ExpressionKind::BitwiseXor:
    case ExpressionKind::Concat:
      return true;
    default:
      return false;
  }
}

// The operands of `node` when it is one of those operators, else null.
inline const ast::BinaryOp* walked_binary_operands(const Expression& node) {
  return is_walked_binary_kind(node.kind()) ? static_cast<const ast::BinaryOp*>(node.payload()) : nullptr;
}
// The same for a walk that may replace the operands in their slots.
inline ast::BinaryOp* walked_binary_operands(Expression& node) {
  return is_walked_binary_kind(node.kind()) ? static_cast<ast::BinaryOp*>(node.payload()) : nullptr;
}

}  // namespace varilex::optimizer
