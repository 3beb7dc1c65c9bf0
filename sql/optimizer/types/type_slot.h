// Where the typing reads and writes the type stored in a node.
#pragma once

#include <optional>
#include <utility>

#include "sql/ast/node_ops.h"
#include "sql/ast/records.h"

namespace varilex::optimizer {

// The type slot an alias or a column holds itself (most typed items are
// one, or have one as their core), or null for another kind: read and
// written in place, not found through the per-kind table
// ast::inferred_type_of and ast::set_inferred_type read.
inline const std::optional<ast::DataType>* own_type_slot(const Expression& e) noexcept {
  if (const auto* alias = e.get_if<ast::Alias>()) return &alias->inferred_type;
  if (const auto* column = e.get_if<ast::Column>()) return &column->inferred_type;
  return nullptr;
}

inline std::optional<ast::DataType>* own_type_slot(Expression& e) noexcept {
  return const_cast<std::optional<ast::DataType>*>(own_type_slot(std::as_const(e)));
}

// The type stored in `e`, or null.
inline const ast::DataType* stored_type(const Expression& e) noexcept {
  if (const auto* slot = own_type_slot(e)) return slot->has_value() ? &**slot : nullptr;
  return ast::inferred_type_of(e);
}

// Stores `type` as the type of `target`.
inline void store_type(Expression& target, ast::DataType&& type) {
  if (auto* slot = own_type_slot(target))
    *slot = std::move(type);
  else
    ast::set_inferred_type(target, std::move(type));
}

}  // namespace varilex::optimizer
