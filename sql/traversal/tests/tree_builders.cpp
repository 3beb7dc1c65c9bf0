/*
 * Tears down trees with heap use, not call-stack use, growing with depth.
 */
#include "sql/traversal/tests/tree_builders.h"

#include "sql/traversal/walk.h"

namespace varilex::test_trees {

void dismantle(Expression e) {
  std::vector<Expression> work;
  work.push_back(std::move(e));
  while (!work.empty()) {
    // Moved out, not referenced: `take_children` appends to `work`, which may reallocate.
    Expression n = std::move(work.back());
    work.pop_back();
    take_children(n, work);
  }
}

}  // namespace varilex::test_trees
