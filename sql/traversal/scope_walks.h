// Small walks over child slots that the optimizer's scope building, lambda
// binding and column qualification run on one node at a time.
#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "sql/ast/expression.h"
#include "sql/support/result.h"
#include "sql/traversal/child_path.h"
#include "sql/traversal/walk.h"

namespace varilex {

// Whether the sub-query scan of a `Select` leaves a child to the scope
// builder itself: the FROM sources, the WITH clause, the lateral views and
// the joined tables (joins[i].this). Join conditions and every other child,
// including a pass-through child (empty path), are scanned.
bool scope_builder_treats_itself(PathView path);

// Whether a child lies inside common table expressions: some field segment
// of its path is "ctes".
bool lies_in_ctes(PathView path);

// One mark per direct child of `node`, in slot order: lies_in_ctes of its
// path. The marks pair position by position with take_children's list.
std::vector<bool> cte_child_marks(const Expression& node);

// Replaces each direct child, in slot order, by `transform(copy of child)`
// until a transform fails; the failing child and those after it keep their
// old values (the copy means a failure never damages a child). Returns the
// first failure. `transform`: Expression -> vantrel::Result<Expression, E>.
template <class E, class F>
std::optional<E> replace_children_until_failure(Expression& node, F&& transform) {
  struct State {
    F* transform;
    std::optional<E> failure;
  } state{&transform, std::nullopt};
  auto visit = [](void* s, Expression& child) {
    auto* st = static_cast<State*>(s);
    if (st->failure) return;
    auto result = (*st->transform)(Expression(child));
    if (result.ok())
      child = std::move(result).value();
    else
      st->failure.emplace(std::move(result).error());
  };
  for_each_child(node, +visit, static_cast<void*>(&state));
  return std::move(state.failure);
}

}  // namespace varilex
