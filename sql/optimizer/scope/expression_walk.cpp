#include "sql/optimizer/scope/expression_walk.h"

#include <algorithm>
#include <array>
#include <functional>
#include <utility>
#include <vector>

#include "sql/ast/leaf_kinds.h"
#include "sql/ast/records.h"
#include "sql/optimizer/scope/binary_operands.h"
#include "sql/optimizer/scope/set_operations.h"
#include "sql/optimizer/scope/window_expressions.h"
#include "sql/traversal/walk.h"

namespace varilex::optimizer {

namespace {

using K = ExpressionKind;

// The nested queries the walk drops: those it does not yield at all.
// Inline: it is asked of every child the walk lists.
[[gnu::always_inline]] inline bool is_dropped_query(const Expression& e) {
  switch (e.kind()) {
    case K::Cte:
      return true;
    case K::Subquery:
      return e.as<ast::Subquery>().alias.has_value();
    default:
      return false;
  }
}

}  // namespace

void walk_children(const Expression& node, WalkList& out) {
  auto add = [&](const Expression& e) { out.push_back(&e); };
  // The shortcuts below list the common slots only; a node that fills a
  // rare one is listed whole by the generic walker instead.
  auto all_slots = [&] {
    thread_local std::vector<const Expression*> listed;
    listed.clear();
    append_direct_children(node, listed);
    for (const Expression* e : listed) out.push_back(e);
  };
  if (const ast::BinaryOp* b = walked_binary_operands(node)) {
    add(b->left);
    add(b->right);
    return;
  }
  switch (node.kind()) {
    case K::Select: {
      const auto& s = node.as<ast::Select>();
      for (const auto& p : s.expressions) add(p);
      if (s.from)
        for (const auto& f : s.from->expressions) add(f);
      for (const auto& j : s.joins) {
        add(j.this_);
        if (j.on) add(*j.on);
        if (j.match_condition) add(*j.match_condition);
      }
      for (const auto& lv : s.lateral_views) add(lv.this_);
      if (s.prewhere) add(*s.prewhere);
      if (s.where_clause) add(s.where_clause->this_);
      if (s.group_by)
        for (const auto& g : s.group_by->expressions) add(g);
      if (s.having) add(s.having->this_);
      if (s.qualify) add(s.qualify->this_);
      if (s.order_by)
        for (const auto& o : s.order_by->expressions) add(o.this_);
      if (s.distribute_by)
        for (const auto& e : s.distribute_by->expressions) add(e);
      if (s.cluster_by)
        for (const auto& o : s.cluster_by->expressions) add(o.this_);
      if (s.sort_by)
        for (const auto& o : s.sort_by->expressions) add(o.this_);
      if (s.limit) add(s.limit->this_);
      if (s.offset) add(s.offset->this_);
      if (s.limit_by)
        for (const auto& e : *s.limit_by) add(e);
      if (s.fetch && s.fetch->count) add(*s.fetch->count);
      if (s.distinct_on)
        for (const auto& e : *s.distinct_on) add(e);
      if (s.top) add(s.top->this_);
      if (s.windows)
        for (const auto& w : *s.windows) for_each_window_expression(w.spec, add);
      if (s.connect) {
        if (s.connect->start) add(*s.connect->start);
        add(s.connect->connect);
      }
      return;
    }
    case K::Literal:
    case K::Identifier:
    case K::Column:
    case K::Table:
    case K::Subquery:
    case K::Exists:
      return;
    case K::Alias:
      add(node.as<ast::Alias>().this_);
      return;
    case K::Cast: {
      const auto& c = node.as<ast::Cast>();
      if (c.format || c.default_) return all_slots();
      add(c.this_);
      return;
    }
    case K::Not:
    case K::Neg:
    case K::BitwiseNot:
      add(node.as<ast::UnaryOp>().this_);
      return;
    case K::IsNull:
      add(node.as<ast::IsNull>().this_);
      return;
    case K::Ordered: {
      const auto& o = node.as<ast::Ordered>();
      if (o.with_fill) return all_slots();
      add(o.this_);
      return;
    }
    case K::Extract:
      add(node.as<ast::ExtractFunc>().this_);
      return;
    case K::Prepare:
      add(node.as<ast::PrepareStatement>().statement);
      return;
    case K::Paren:
      add(node.as<ast::Paren>().this_);
      return;
    case K::TryCatch: {
      const auto& t = node.as<ast::TryCatch>();
      for (const auto& e : t.try_body) add(e);
      if (t.catch_body)
        for (const auto& e : *t.catch_body) add(e);
      return;
    }
    case K::Case: {
      const auto& c = node.as<ast::Case>();
      if (c.operand) add(*c.operand);
      for (const auto& [when, then] : c.whens) {
        add(when);
        add(then);
      }
      if (c.else_) add(*c.else_);
      return;
    }
    case K::Like:
    case K::ILike: {
      const auto& l = node.as<ast::LikeOp>();
      add(l.left);
      add(l.right);
      if (l.escape) add(*l.escape);
      return;
    }
    case K::In: {
      const auto& in = node.as<ast::In>();
      add(in.this_);
      for (const auto& e : in.expressions) add(e);
      // The subquery operand is a level of its own; UNNEST's array is not.
      if (in.unnest) add(*in.unnest);
      return;
    }
    case K::Between: {
      const auto& b = node.as<ast::Between>();
      add(b.this_);
      add(b.low);
      add(b.high);
      return;
    }
    case K::Function:
      for (const auto& a : node.as<ast::Function>().args) add(a);
      return;
    case K::AggregateFunction: {
      const auto& a = node.as<ast::AggregateFunction>();
      if (a.filter || !a.order_by.empty() || a.limit) return all_slots();
      for (const auto& e : a.args) add(e);
      return;
    }
    case K::WindowFunction: {
      const auto& w = node.as<ast::WindowFunction>();
      // A frame's bounds may hold expressions, KEEP its own ordering.
      if (w.over.frame || w.keep) return all_slots();
      for (const auto& o : w.over.order_by)
        if (o.with_fill) return all_slots();
      add(w.this_);
      for (const auto& p : w.over.partition_by) add(p);
      for (const auto& o : w.over.order_by) add(o.this_);
      return;
    }
    case K::Coalesce:
      for (const auto& e : node.as<ast::VarArgFunc>().expressions) add(e);
      return;
    case K::NullIf: {
      const auto& f = node.as<ast::BinaryFunc>();
      add(f.this_);
      add(f.expression);
      return;
    }
    case K::Count: {
      const auto& c = node.as<ast::CountFunc>();
      if (c.this_) add(*c.this_);
      if (c.filter) add(*c.filter);
      return;
    }
    case K::Sum:
    case K::Avg:
    case K::Min:
    case K::Max: {
      // Mostly a plain call over one argument.
      const auto& a = node.as<ast::AggFunc>();
      if (a.filter || !a.order_by.empty() || a.having_max || a.limit) return all_slots();
      add(a.this_);
      return;
    }
    default:
      // The generic walker lists into a vector of its own, kept for the
      // next node.
      all_slots();
      return;
  }
}

void select_level_children(const Expression& select, std::vector<const Expression*>& out) {
  const auto& s = select.as<ast::Select>();
  // The slots a scope reads as sources, found by address: the plain walk
  // keeps no path to tell them by. They are listed in slot order, the order
  // the walk hands them over in, so that one pass over the children, each
  // compared with the next source only, drops them all. Should a source be
  // missed that way (not in the order expected), the children are filtered
  // again against all sources: a few compared in turn, held in place; many
  // sorted, so that a SELECT of many sources and many children costs no
  // product of the two.
  constexpr std::size_t kInPlace = 16;
  const std::size_t total = (s.from ? s.from->expressions.size() : 0) + s.joins.size() + s.lateral_views.size() +
                            (s.with ? s.with->ctes.size() + (s.with->search ? 1 : 0) : 0);
  std::array<const Expression*, kInPlace> few;
  std::vector<const Expression*> many;
  if (total > kInPlace) many.resize(total);
  const Expression** const listed = total > kInPlace ? many.data() : few.data();
  std::size_t count = 0;
  auto add = [&](const Expression& e) { listed[count++] = &e; };
  if (s.from)
    for (const auto& item : s.from->expressions) add(item);
  for (const auto& j : s.joins) add(j.this_);
  for (const auto& lv : s.lateral_views) add(lv.this_);
  if (s.with) {
    for (const auto& cte : s.with->ctes) add(cte.this_);
    if (s.with->search) add(*s.with->search);
  }
  const std::size_t first = out.size();
  // Room for the projections and a few clauses at once: the list would
  // otherwise grow by doubling from one.
  out.reserve(first + s.expressions.size() + count + 8);
  append_direct_children(select, out);
  if (count == 0) return;
  std::size_t matched = 0;
  std::size_t kept = first;
  for (std::size_t i = first; i < out.size(); ++i) {
    if (matched < count && out[i] == listed[matched])
      ++matched;
    else
      out[kept++] = out[i];
  }
  // The children dropped so far are sources: the rest is filtered again
  // only when some source was not met where expected.
  out.resize(kept);
  if (matched == count) return;
  std::less<const Expression*> before;
  if (count > kInPlace) std::sort(many.begin(), many.end(), before);
  auto is_source = [&](const Expression* child) {
    if (count > kInPlace) return std::binary_search(many.begin(), many.end(), child, before);
    return std::find(few.begin(), few.begin() + static_cast<std::ptrdiff_t>(count), child) !=
           few.begin() + static_cast<std::ptrdiff_t>(count);
  };
  kept = first;
  for (std::size_t i = first; i < out.size(); ++i)
    if (!is_source(out[i])) out[kept++] = out[i];
  out.resize(kept);
}

const Expression* ExpressionWalk::next() {
  if (queue_.size() == head_) return nullptr;
  const Expression* node;
  if (breadth_first_) {
    node = queue_[head_++];
  } else {
    node = queue_[queue_.size() - 1];
    queue_.truncate(queue_.size() - 1);
  }
  // A leaf (columns and literals are about half the nodes) has no child to
  // list.
  if (ast::childless_kind(node->kind())) return node;
  // A query below the root is a level of its own: yielded, not entered.
  if (node != root_ && is_query(*node)) return node;
  // An operator's two operands (the most common inner node) go on as they
  // are, in the order they come off.
  if (const ast::BinaryOp* b = walked_binary_operands(*node)) {
    const Expression* first = &b->left;
    const Expression* second = &b->right;
    if (!breadth_first_) std::swap(first, second);
    if (!is_dropped_query(*first)) queue_.push_back(first);
    if (!is_dropped_query(*second)) queue_.push_back(second);
    return node;
  }
  // The children go straight onto the queue. Nested queries among them that
  // are not yielded are dropped in place (rare: most children are kept), and
  // depth first takes them in reverse so that the first child comes off the
  // back first.
  const std::size_t first = queue_.size();
  walk_children(*node, queue_);
  std::size_t kept = first;
  for (std::size_t i = first; i < queue_.size(); ++i)
    if (!is_dropped_query(*queue_[i])) queue_[kept++] = queue_[i];
  queue_.truncate(kept);
  if (!breadth_first_ && kept - first > 1)
    std::reverse(queue_.begin() + static_cast<std::ptrdiff_t>(first), queue_.end());
  return node;
}

}  // namespace varilex::optimizer
