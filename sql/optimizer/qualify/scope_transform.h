// The bottom-up rewrite of one query level's expressions: every node is
// handed to `f` after its children were rewritten, children in slot order;
// a SELECT or set operation is a leaf (its own pass handles it). Iterative,
// so a deep expression never recurses on the machine stack.
#pragma once

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "sql/ast/expression.h"
#include "sql/optimizer/scope/set_operations.h"
#include "sql/support/result.h"
#include "sql/traversal/walk.h"

namespace varilex::optimizer {

// Nodes the transforms of this thread have handed to their functions: the
// deep-input tests read it to check that work grows linearly with the input.
inline thread_local std::uint64_t scope_transform_visits = 0;

// `f`: Expression -> vantrel::Result<Expression, E>. The first failure stops
// the run and is returned.
template <class E, class F>
vantrel::Result<Expression, E> scope_transform(Expression root, F&& f) {
  struct Entry {
    Expression node;
    std::size_t children;
    bool expanded;
  };
  std::vector<Entry> work;
  std::vector<Expression> results;
  std::vector<Expression> taken;
  work.push_back({std::move(root), 0, false});
  while (!work.empty()) {
    Entry entry = std::move(work.back());
    work.pop_back();
    if (!entry.expanded && !is_query(entry.node)) {
      taken.clear();
      take_children(entry.node, taken);
      std::size_t k = taken.size();
      work.push_back({std::move(entry.node), k, true});
      for (std::size_t i = k; i-- > 0;) work.push_back({std::move(taken[i]), 0, false});
      continue;
    }
    if (entry.expanded && entry.children > 0) {
      std::span<Expression> done(results.data() + (results.size() - entry.children), entry.children);
      put_back_children(entry.node, done, "scope transform: children count changed");
      results.resize(results.size() - entry.children);
    }
    ++scope_transform_visits;
    auto out = f(std::move(entry.node));
    if (!out.ok()) return std::move(out).take_error();
    results.push_back(std::move(out).value());
  }
  return std::move(results.back());
}

}  // namespace varilex::optimizer
