// The bottom-up rewrite of one query level's expressions: every node is
// handed to `f` after its children were rewritten, children in slot order;
// a SELECT or set operation is a leaf (its own pass handles it). Iterative,
// so a deep expression never recurses on the machine stack.
#pragma once

#include <cstdint>
#include <memory>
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

namespace transform_detail {

struct Entry {
  Expression node;
  std::size_t children;
  bool expanded;
};

// Work lists reused across runs: one set per nesting level (a per-node
// function may run a transform of its own), so a clause costs no
// allocation once the lists have grown.
struct Buffers {
  std::vector<Entry> work;
  std::vector<Expression> results;
  std::vector<Expression> taken;
};

class BufferLease {
 public:
  BufferLease() {
    if (depth_ == pool_.size()) pool_.push_back(std::make_unique<Buffers>());
    buffers_ = pool_[depth_++].get();
  }
  ~BufferLease() {
    buffers_->work.clear();
    buffers_->results.clear();
    buffers_->taken.clear();
    --depth_;
  }
  BufferLease(const BufferLease&) = delete;
  BufferLease& operator=(const BufferLease&) = delete;
  Buffers& operator*() { return *buffers_; }

 private:
  Buffers* buffers_;
  static inline thread_local std::vector<std::unique_ptr<Buffers>> pool_;
  static inline thread_local std::size_t depth_ = 0;
};

}  // namespace transform_detail

// `f`: Expression -> vantrel::Result<Expression, E>. The first failure stops
// the run and is returned.
template <class E, class F>
vantrel::Result<Expression, E> scope_transform(Expression root, F&& f) {
  transform_detail::BufferLease lease;
  auto& [work, results, taken] = *lease;
  work.push_back({std::move(root), 0, false});
  while (!work.empty()) {
    transform_detail::Entry entry = std::move(work.back());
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
  Expression result = std::move(results.back());
  return result;
}

}  // namespace varilex::optimizer
