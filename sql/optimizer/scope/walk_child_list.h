// The children the query-level walks use for a node, in order, handed
// over one at a time: the walks that keep only some of them test each as
// it comes instead of listing them all and filtering the list.
#pragma once

#include <vector>

#include "sql/ast/expression.h"
#include "sql/ast/records.h"
#include "sql/optimizer/scope/binary_operands.h"
#include "sql/optimizer/scope/window_expressions.h"
#include "sql/support/per_thread.h"
#include "sql/traversal/walk.h"

namespace varilex::optimizer {

// Calls add(child) for each child walk_children lists for `node`. Inlined
// into each walk, so that its test of a child is too.
template <class Add>
[[gnu::always_inline]] inline void for_each_walk_child(const Expression& node, Add&& add) {
  using K = ExpressionKind;
  // The shortcuts below list the common slots only; a node that fills a
  // rare one is listed whole by the generic walker instead.
  auto all_slots = [&] {
    constinit thread_local vantrel::PerThread<std::vector<const Expression*>> t_listed
        [[gnu::tls_model("initial-exec")]];
    std::vector<const Expression*>& listed = *t_listed;
    listed.clear();
    append_direct_children(node, listed);
    for (const Expression* e : listed) add(*e);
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
      // The kind is known: read without the checked accessor, which the
      // compiler keeps out of line (an alias is most projections' node).
      add(node.get_if<ast::Alias>()->this_);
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

}  // namespace varilex::optimizer
