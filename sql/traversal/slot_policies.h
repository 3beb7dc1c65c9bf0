// The walk policies of the generated slot walker: what happens at each
// segment and each child. Internal to sql/traversal; the generated per-kind
// code is instantiated once for each policy listed in VARILEX_SLOT_POLICIES.
#pragma once

#include <algorithm>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sql/ast/expression.h"
#include "sql/ast/leaf_kinds.h"
#include "sql/support/internal_failure.h"
#include "sql/support/trivial_array.h"
#include "sql/traversal/child_path.h"
#include "sql/traversal/walk.h"

namespace varilex::slot_walk {

// Walks that keep no path ignore the segments.
struct NoPath {
  void field(std::string_view) {}
  void index(std::size_t) {}
  void member(std::size_t) {}
  void value(std::size_t) {}
  void pop() {}
};

// The path walk: keeps the caller's path and calls the visitor with it.
struct PathPolicy {
  ChildPath& path;
  ChildVisitFn fn;
  void* state;

  void field(std::string_view name) { path.push_field(name); }
  void index(std::size_t i) { path.push_position(SegmentKind::Index, i); }
  void member(std::size_t i) { path.push_position(SegmentKind::Member, i); }
  void value(std::size_t i) { path.push_position(SegmentKind::Value, i); }
  void pop() { path.pop(); }
  void child(Expression& e) { fn(state, path.view(), e); }
};

// Collects references to the children.
struct CollectPolicy : NoPath {
  std::vector<const Expression*>& out;
  explicit CollectPolicy(std::vector<const Expression*>& o) : out(o) {}
  void child(Expression& e) { out.push_back(&e); }
};

// Appends the children to a NodeList, except the childless ones, which it
// only counts: they need no visit of their own.
struct NodeListPolicy : NoPath {
  NodeList& out;
  std::size_t leaves = 0;
  explicit NodeListPolicy(NodeList& o) : out(o) {}
  void child(Expression& e) {
    if (ast::childless_kind(e.kind()))
      ++leaves;
    else
      out.push_back(&e);
  }
};

// Hands each child over for change.
struct ChangePolicy : NoPath {
  ChildChangeFn fn;
  void* state;
  ChangePolicy(ChildChangeFn f, void* s) : fn(f), state(s) {}
  void child(Expression& e) { fn(state, e); }
};

// Moves each child out, leaving `Null` in its slot.
struct TakePolicy : NoPath {
  std::vector<Expression>& out;
  explicit TakePolicy(std::vector<Expression>& o) : out(o) {}
  void child(Expression& e) { out.push_back(e.take()); }
};

// Refills each slot from the front of the source.
struct PutBackPolicy : NoPath {
  std::span<Expression> source;
  std::string_view message;
  std::size_t used = 0;
  PutBackPolicy(std::span<Expression> s, std::string_view m) : source(s), message(m) {}
  void child(Expression& e) {
    if (used == source.size()) vantrel::internal_failure(std::string(message));
    e = std::move(source[used++]);
  }
};

}  // namespace varilex::slot_walk

#define VARILEX_SLOT_POLICIES(X)        \
  X(::varilex::slot_walk::PathPolicy)    \
  X(::varilex::slot_walk::CollectPolicy) \
  X(::varilex::slot_walk::NodeListPolicy) \
  X(::varilex::slot_walk::ChangePolicy)  \
  X(::varilex::slot_walk::TakePolicy)    \
  X(::varilex::slot_walk::PutBackPolicy)
