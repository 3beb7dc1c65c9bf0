// Kinds whose records hold no child node: the most common leaves (columns
// and literals are about half the nodes of a parsed query). Walks that only
// count nodes and the release of a tree treat them without a visit of their
// own.
#pragma once

#include <cstdint>

#include "sql/ast/generated/kinds.h"

namespace varilex::ast {

// They are the first kinds, so the test is one comparison. A kind added here
// must have no child slot (the slot walker tests check each).
constexpr bool childless_kind(ExpressionKind k) noexcept {
  static_assert(static_cast<int>(ExpressionKind::Literal) == 0 && static_cast<int>(ExpressionKind::Boolean) == 1 &&
                static_cast<int>(ExpressionKind::Null) == 2 && static_cast<int>(ExpressionKind::Identifier) == 3 &&
                static_cast<int>(ExpressionKind::Column) == 4);
  return static_cast<std::uint16_t>(k) <= static_cast<std::uint16_t>(ExpressionKind::Column);
}

}  // namespace varilex::ast
