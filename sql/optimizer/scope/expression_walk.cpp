#include "sql/optimizer/scope/expression_walk.h"

#include <algorithm>
#include <array>
#include <functional>
#include <utility>
#include <vector>

#include "sql/ast/leaf_kinds.h"
#include "sql/ast/records.h"
#include "sql/optimizer/scope/binary_operands.h"
#include "sql/optimizer/scope/other_clauses.h"
#include "sql/optimizer/scope/set_operations.h"
#include "sql/optimizer/scope/walk_child_list.h"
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
  for_each_walk_child(node, [&](const Expression& e) { out.push_back(&e); });
}

namespace {

// Whether every slot of `s` that holds expressions is one of the common
// clauses listed by list_common_level_children: no rare clause, no join
// with a MATCH_CONDITION or pivots, no ORDER BY item WITH FILL.
bool only_common_clauses(const ast::Select& s) {
  if (has_other_clauses(s) || s.fetch || s.top || s.sample || s.settings || s.format || s.hint || s.into ||
      !s.locks.empty() || !s.for_xml.empty() || !s.for_json.empty() || s.exclude)
    return false;
  for (const auto& j : s.joins)
    if (j.match_condition || !j.pivots.empty()) return false;
  if (s.order_by)
    for (const auto& o : s.order_by->expressions)
      if (o.with_fill) return false;
  return true;
}

// The level children of a SELECT of common clauses only, in slot order:
// what the generic walker hands over with the sources left out, without
// listing the sources to find them again.
void list_common_level_children(const ast::Select& s, std::vector<const Expression*>& out) {
  out.reserve(out.size() + s.expressions.size() + s.joins.size() + 8);
  for (const auto& p : s.expressions) out.push_back(&p);
  for (const auto& j : s.joins)
    if (j.on) out.push_back(&*j.on);
  if (s.where_clause) out.push_back(&s.where_clause->this_);
  if (s.group_by)
    for (const auto& g : s.group_by->expressions) out.push_back(&g);
  if (s.having) out.push_back(&s.having->this_);
  if (s.qualify) out.push_back(&s.qualify->this_);
  if (s.order_by)
    for (const auto& o : s.order_by->expressions) out.push_back(&o.this_);
  if (s.limit) out.push_back(&s.limit->this_);
  if (s.offset) out.push_back(&s.offset->this_);
}

}  // namespace

void select_level_children(const Expression& select, std::vector<const Expression*>& out) {
  const auto& s = select.as<ast::Select>();
  // Most SELECTs use the common clauses only: those are listed directly.
  if (only_common_clauses(s)) return list_common_level_children(s, out);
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

void ExpressionWalk::expand(const Expression& node) {
  // An operator's two operands (the most common inner node) go on as they
  // are, in the order they come off.
  if (const ast::BinaryOp* b = walked_binary_operands(node)) {
    const Expression* first = &b->left;
    const Expression* second = &b->right;
    if (!breadth_first_) std::swap(first, second);
    if (!is_dropped_query(*first)) queue_.push_back(first);
    if (!is_dropped_query(*second)) queue_.push_back(second);
    return;
  }
  expand_listed(node);
}

void ExpressionWalk::expand_listed(const Expression& node) {
  // A query below the root is a level of its own: yielded, not entered.
  if (&node != root_ && is_query(node)) return;
  // The children go straight onto the queue, less the nested queries that
  // are not yielded, and depth first takes them in reverse so that the
  // first child comes off the back first.
  const std::size_t first = queue_.size();
  for_each_walk_child(node, [&](const Expression& child) {
    if (!is_dropped_query(child)) queue_.push_back(&child);
  });
  const std::size_t kept = queue_.size();
  if (!breadth_first_ && kept - first > 1)
    std::reverse(queue_.begin() + static_cast<std::ptrdiff_t>(first), queue_.end());
}

}  // namespace varilex::optimizer
