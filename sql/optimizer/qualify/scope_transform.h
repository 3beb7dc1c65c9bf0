// The bottom-up rewrite of one query level's expressions: every node is
// handed to `f` after its children were rewritten, children in slot order;
// a SELECT or set operation is a leaf (its own pass handles it). Iterative,
// so a deep expression never recurses on the machine stack. The rewrite
// runs in place: nodes stay in their slots, and only a node `f` replaces
// changes.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "sql/ast/expression.h"
#include "sql/ast/leaf_kinds.h"
#include "sql/optimizer/scope/binary_operands.h"
#include "sql/optimizer/scope/set_operations.h"
#include "sql/support/per_thread.h"
#include "sql/support/result.h"
#include "sql/traversal/walk.h"

namespace varilex::optimizer {

struct QueryScope;

// Nodes the transforms of this thread have handed to their functions: the
// deep-input tests read it to check that work grows linearly with the input.
inline thread_local std::uint64_t scope_transform_visits = 0;

namespace transform_detail {

// The list of slots a walk has still to visit. A push is a store while the
// list has room, its growth out of line: a vector's push_back, carrying
// its growth, is no inline candidate, and a walk pushes every node.
class SlotStack {
 public:
  bool empty() const { return size_ == 0; }
  std::size_t size() const { return size_; }
  void clear() { size_ = 0; }
  void push(Expression* slot) {
    if (size_ == slots_.size()) [[unlikely]]
      grow();
    slots_[size_++] = slot;
  }
  Expression* pop() { return slots_[--size_]; }
  // The slots from `first` on in reverse order.
  void reverse_from(std::size_t first) {
    std::reverse(slots_.begin() + static_cast<std::ptrdiff_t>(first),
                 slots_.begin() + static_cast<std::ptrdiff_t>(size_));
  }

 private:
  [[gnu::noinline]] void grow() { slots_.resize(2 * slots_.size() + 32); }
  std::vector<Expression*> slots_;
  std::size_t size_ = 0;
};

// Work lists reused across runs: one set per nesting level (a per-node
// function may run a transform of its own), so a clause costs no
// allocation once the lists have grown.
struct Buffers {
  // Pending slots (with whether their children are done) and one node's
  // children.
  std::vector<std::pair<Expression*, bool>> pending;
  std::vector<Expression*> children;
  // The slots a walk for leaves has still to visit.
  SlotStack leaves;
  // Lists a caller may borrow for a run, handing them back empty, so that
  // their room stays for the next run at this level.
  std::vector<Expression*> slots;
  std::vector<std::pair<std::size_t, std::size_t>> ranges;
  // The scopes a query's clauses see, its own last: a caller sets them
  // whole for its run.
  std::vector<const QueryScope*> scopes;
};

class BufferLease {
 public:
  BufferLease() : pool_(&*t_pool) {
    if (pool_->depth == pool_->buffers.size()) pool_->buffers.push_back(std::make_unique<Buffers>());
    buffers_ = pool_->buffers[pool_->depth++].get();
  }
  ~BufferLease() {
    buffers_->pending.clear();
    buffers_->children.clear();
    buffers_->leaves.clear();
    buffers_->scopes.clear();
    --pool_->depth;
  }
  BufferLease(const BufferLease&) = delete;
  BufferLease& operator=(const BufferLease&) = delete;
  Buffers& operator*() { return *buffers_; }

 private:
  // The thread's buffers, one per level of nested runs, and the levels
  // leased now.
  struct Pool {
    std::vector<std::unique_ptr<Buffers>> buffers;
    std::size_t depth = 0;
  };
  Pool* pool_;
  Buffers* buffers_;
  static constinit inline thread_local vantrel::PerThread<Pool> t_pool [[gnu::tls_model("initial-exec")]];
};

}  // namespace transform_detail

// `f`: Expression& -> vantrel::Status<E>, handed each slot of `root` (the
// root's own included) after the slots below it; it may replace the node
// in its slot. The first failure stops the run and is returned, the tree
// left as far as it was rewritten.
template <class E, class F>
vantrel::Status<E> scope_rewrite_in_place(Expression& root, F&& f) {
  transform_detail::BufferLease lease;
  auto& pending = (*lease).pending;
  auto& children = (*lease).children;
  pending.emplace_back(&root, false);
  while (!pending.empty()) {
    auto [node, expanded] = pending.back();
    if (!expanded && !is_query(*node)) {
      // Children first: the slots stay where they are while their turn
      // comes, since only a node's own slot is ever replaced.
      pending.back().second = true;
      children.clear();
      auto collect = [&](Expression& child) { children.push_back(&child); };
      for_each_child(*node, collect);
      for (std::size_t i = children.size(); i-- > 0;) pending.emplace_back(children[i], false);
      continue;
    }
    pending.pop_back();
    ++scope_transform_visits;
    VANTREL_TRY(f(*node));
  }
  return vantrel::ok_unit();
}

// `f`: Expression& -> vantrel::Status<E>, handed each slot of `root` (the
// root's own included) that `wanted` picks, in the order
// scope_rewrite_in_place would hand it over. `wanted` may pick only nodes
// the walk never enters: queries, and nodes with no expression below them
// (a column). Such nodes are leaves of the walk, and leaves come in the same
// order whether a node is met before or after its children: each node is
// met once, before its children, and no other node is handed over. `f` may
// replace the node in its slot. The walk's list is `pending`, empty on entry
// and on a successful return: a caller walking clause after clause keeps
// one list for all.
template <class E, class Wanted, class F>
vantrel::Status<E> scope_leaves_in_place(Expression& root, Wanted&& wanted, F&& f,
                                         transform_detail::SlotStack& pending) {
  // A childless root (a column projection, a GROUP BY column) is the
  // walk's only node: no list.
  if (ast::childless_kind(root.kind())) {
    if (!wanted(root)) return vantrel::ok_unit();
    ++scope_transform_visits;
    return f(root);
  }
  pending.push(&root);
  while (!pending.empty()) {
    Expression* node = pending.pop();
    if (wanted(*node)) {
      ++scope_transform_visits;
      if (auto done = f(*node); !done.ok()) {
        pending.clear();
        return done;
      }
      continue;
    }
    if (is_query(*node)) continue;
    // A childless node that is not wanted would come off, be neither handed
    // over nor entered: it is left off.
    auto collect = [&](Expression& child) {
      if (!ast::childless_kind(child.kind()) || wanted(child)) pending.push(&child);
    };
    // An operator's two operands, the commonest children, go on directly,
    // the right one first so that the left comes off first.
    if (ast::BinaryOp* op = walked_binary_operands(*node)) {
      collect(op->right);
      collect(op->left);
      continue;
    }
    // Pushed in slot order and turned round, so the first slot comes off
    // first.
    const std::size_t first = pending.size();
    for_each_child(*node, collect);
    pending.reverse_from(first);
  }
  return vantrel::ok_unit();
}

// The same walk with a list of its own. A root that is wanted (a CTE's
// query, a set operation's side) is handed over as the walk would, with no
// list.
template <class E, class Wanted, class F>
vantrel::Status<E> scope_leaves_in_place(Expression& root, Wanted&& wanted, F&& f) {
  if (wanted(root)) {
    ++scope_transform_visits;
    return f(root);
  }
  if (ast::childless_kind(root.kind())) return vantrel::ok_unit();
  transform_detail::BufferLease lease;
  return scope_leaves_in_place<E>(root, wanted, f, (*lease).leaves);
}

// `f`: Expression -> vantrel::Result<Expression, E>, the same walk for a
// function that hands back each node's replacement.
template <class E, class F>
vantrel::Result<Expression, E> scope_transform(Expression root, F&& f) {
  VANTREL_TRY(scope_rewrite_in_place<E>(root, [&](Expression& slot) -> vantrel::Status<E> {
    auto out = f(std::move(slot));
    if (!out.ok()) return std::move(out).take_error();
    slot = std::move(out).value();
    return vantrel::ok_unit();
  }));
  return root;
}

}  // namespace varilex::optimizer
