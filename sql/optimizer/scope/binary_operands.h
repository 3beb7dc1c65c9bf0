// The binary operators the query-level walks step through: their two
// operands are their only children, left then right. Shared by the walks
// that push them without the generic child list.
#pragma once

#include "sql/ast/expression.h"
#include "sql/ast/records.h"

namespace varilex::optimizer {

// The operands of `node` when it is one of those operators, else null.
inline const ast::BinaryOp* walked_binary_operands(const Expression& node) {
  switch (node.kind()) {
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
      return static_cast<const ast::BinaryOp*>(node.payload());
    default:
      return nullptr;
  }
}

}  // namespace varilex::optimizer
