// The walk over the expressions of one query level: it yields a node and then
// its children, but never enters a nested query. A CTE or an aliased
// subquery is dropped; an unaliased subquery, and a SELECT or set operation
// held bare by an expression (ARRAY(SELECT ...)), is yielded without its
// children. Only the root is entered when it is a query.
#pragma once

#include <vector>

#include "sql/ast/expression.h"
#include "sql/ast/leaf_kinds.h"
#include "sql/support/trivial_array.h"

namespace varilex::optimizer {

// A list of nodes still to walk: appended to one node at a time, inline.
using WalkList = vantrel::TrivialArray<const Expression*>;

class ExpressionWalk {
 public:
  ExpressionWalk(const Expression& root, bool breadth_first) : root_(&root), breadth_first_(breadth_first) {
    queue_.push_back(&root);
  }
  // The next node, or null when the walk is done. Inline up to the leaves
  // (columns and literals are about half the nodes), which have no child
  // to list: a walk takes them without a call.
  const Expression* next() {
    if (queue_.size() == head_) return nullptr;
    const Expression* node;
    if (breadth_first_) {
      node = queue_[head_++];
    } else {
      node = queue_[queue_.size() - 1];
      queue_.truncate(queue_.size() - 1);
    }
    if (!ast::childless_kind(node->kind())) expand(*node);
    return node;
  }
  // Starts over at `root`, keeping the queue's storage for one walk after
  // another.
  void restart(const Expression& root) {
    queue_.clear();
    head_ = 0;
    root_ = &root;
    queue_.push_back(&root);
  }

 private:
  // Puts the children of `node`, taken off the queue, on it.
  void expand(const Expression& node);
  // The same for a node that is no operator: a call of its own, so that an
  // operator (the most common inner node) pays no frame for the whole
  // listing.
  [[gnu::noinline]] void expand_listed(const Expression& node);

  // Pending nodes: taken from `head_` on breadth first (the taken ones are
  // left behind until the walk ends), else from the back.
  WalkList queue_;
  std::size_t head_ = 0;
  const Expression* root_;
  bool breadth_first_;
};

// The children the walk uses for `node`, in order (before the nested queries
// are dropped).
void walk_children(const Expression& node, WalkList& out);

// The direct children of a SELECT, in slot order, that belong to its own
// query level: all but its FROM items, its join relations, its lateral views
// and its WITH, which a scope reads as sources instead. The children a path
// walk would hand over less those scope_builder_treats_itself picks.
void select_level_children(const Expression& select, std::vector<const Expression*>& out);

}  // namespace varilex::optimizer
