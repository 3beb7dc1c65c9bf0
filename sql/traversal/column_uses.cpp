#include "sql/traversal/column_uses.h"

#include <charconv>
#include <utility>

#include "sql/ast/generated/records_generic_functions.h"
#include "sql/ast/generated/records_literals.h"
#include "sql/ast/generated/records_operators.h"
#include "sql/ast/generated/records_select.h"
#include "sql/ast/generated/records_set_operations.h"
#include "sql/ast/generated/records_table_refs.h"
#include "sql/ast/wrappers.h"
#include "sql/support/stack_growth.h"
#include "sql/traversal/walk.h"

namespace varilex {

std::string_view column_use_context_text(ColumnUseContext context) {
  switch (context) {
    case ColumnUseContext::Join: return "join";
    case ColumnUseContext::Filter: return "filter";
    case ColumnUseContext::Group: return "group";
    case ColumnUseContext::Having: return "having";
    case ColumnUseContext::Qualify: return "qualify";
    case ColumnUseContext::WindowPartition: return "window_partition";
    case ColumnUseContext::WindowOrder: return "window_order";
    case ColumnUseContext::WindowFrame: return "window_frame";
    case ColumnUseContext::Order: return "order";
    case ColumnUseContext::AggregateOrder: return "aggregate_order";
    case ColumnUseContext::SetOperationFilter: return "set_operation_filter";
  }
  return "";
}

namespace {

// The tests the clause rules ask of a path's segments: segment i is the
// named field, or a list position (neither past the path's end).
struct PathReader {
  PathView p;
  bool field(std::size_t i, std::string_view name) const { return i < p.size() && p[i].is_field(name); }
  bool pos(std::size_t i) const { return i < p.size() && p[i].is_position(); }
};

// MATCH_RECOGNIZE partitions and orders its input's rows as a window does,
// computes its measures over the rows of a match (their frame), and keeps
// the rows its DEFINE conditions let a pattern variable take.
std::optional<ColumnUseContext> match_recognize_context(PathView p) {
  using C = ColumnUseContext;
  const std::size_t n = p.size();
  const PathReader at{p};
  if (n == 2 && at.field(0, "partition_by") && at.pos(1)) return C::WindowPartition;
  if (n == 3 && at.field(0, "order_by") && at.pos(1) && at.field(2, "this")) return C::WindowOrder;
  if (n == 3 && at.field(0, "measures") && at.pos(1) && at.field(2, "this")) return C::WindowFrame;
  if (n == 3 && at.field(0, "define") && at.pos(1) && at.pos(2)) return C::Filter;
  return std::nullopt;
}

// PIVOT computes each aggregate over the input's rows of one cell, as a
// MATCH_RECOGNIZE measure over a match's; its FOR column's value and an
// UNPIVOT's IN entries say which output column a value goes to or comes
// from: the columns the rows are regrouped by.
std::optional<ColumnUseContext> pivot_context(PathView p, const Expression& parent) {
  using C = ColumnUseContext;
  if (p.size() < 2 || !p[1].is_position()) return std::nullopt;
  if (parent.is(ExpressionKind::Unpivot))
    return p.size() == 2 && p[0].is_field("columns") ? std::optional(C::Group) : std::nullopt;
  if (p.size() == 2 && p[0].is_field("expressions")) return C::WindowFrame;
  if (p.size() == 2 && p[0].is_field("fields")) return C::Group;
  return std::nullopt;
}

// A PIVOT written as a statement (PIVOT t ON b USING SUM(a) GROUP BY c) is
// a query of its own: its ON columns and GROUP BY regroup the input's rows,
// each USING aggregate is computed over the rows of one cell. An UNPIVOT
// statement's ON entries are regrouped as its IN entries are.
std::optional<ColumnUseContext> statement_pivot_context(PathView p) {
  using C = ColumnUseContext;
  const std::size_t n = p.size();
  const PathReader at{p};
  if (n == 2 && at.field(0, "expressions") && at.pos(1)) return C::Group;
  if (n == 2 && at.field(0, "using") && at.pos(1)) return C::WindowFrame;
  if (n == 1 && at.field(0, "group")) return C::Group;
  return std::nullopt;
}

}  // namespace

std::optional<ColumnUseContext> column_use_context(PathView p, bool top, bool in_set_operation_filter,
                                                   const Expression& parent) {
  using C = ColumnUseContext;
  const std::size_t n = p.size();
  if (n == 0) return std::nullopt;
  // Below the top only a slot named filter, order_by, joins, over, spec or
  // having_max (or a FILTER node's expression) can be a clause: every other
  // node of a clause's subtree is rejected here, with one look at each
  // segment. (The clause walk's holds_no_nested_clause skips aggregates
  // without these slots: keep the two in step.)
  if (!top && !parent.is(ExpressionKind::Filter)) {
    if (parent.is(ExpressionKind::MatchRecognize)) return match_recognize_context(p);
    if (reads_pivot_input(parent)) return pivot_context(p, parent);
    bool candidate = false;
    for (const PathSegment& s : p) {
      if (!s.is_field()) continue;
      const std::string_view f = s.field_name();
      if (f == "filter" || f == "order_by" || f == "joins" || f == "over" || f == "spec" || f == "having_max") {
        candidate = true;
        break;
      }
    }
    if (!candidate) return std::nullopt;
  }
  if (top && parent.is(ExpressionKind::Pivot) && parent.as<ast::Pivot>().fields.empty())
    return statement_pivot_context(p);
  const PathReader at{p};

  // Most children of a scope's top are select items and joined sources,
  // none of them a clause (a select item only where the scope filters a
  // set operation): they are told apart before the rules below.
  if (top && n == 2 && !in_set_operation_filter && at.field(0, "expressions") && at.pos(1)) return std::nullopt;
  if (top && n == 3 && at.pos(1) && at.field(2, "this") && at.field(0, "joins")) return std::nullopt;
  if (top && n == 3 && at.field(0, "from") && at.field(1, "expressions") && at.pos(2)) return std::nullopt;

  if (top && at.field(0, "where_clause")) return C::Filter;
  if (top && n == 3 && at.field(0, "group_by") && at.field(1, "expressions") && at.pos(2)) return C::Group;
  if (top && at.field(0, "qualify")) return C::Qualify;
  if (top && at.field(0, "having")) return C::Having;
  // Only an aggregate's FILTER clause is a filter: ARRAY_FILTER and its kin
  // hold their lambda in a slot of the same name.
  if (n == 1 && at.field(0, "filter") && is_aggregate_kind(parent.kind())) return C::Filter;
  if (n == 1 && at.field(0, "expression") && parent.is(ExpressionKind::Filter)) return C::Filter;
  if (top && in_set_operation_filter && n == 2 && at.field(0, "expressions") && at.pos(1) &&
      parent.is(ExpressionKind::Select))
    return C::SetOperationFilter;
  if (n == 3 && at.field(0, "order_by") && at.pos(1) && at.field(2, "this") &&
      (parent.is(ExpressionKind::WithinGroup) || !top))
    return C::AggregateOrder;
  // KEEP (DENSE_RANK FIRST ORDER BY ...) orders the rows the aggregate
  // takes, as an ORDER BY inside its call does.
  if (n == 4 && at.field(0, "keep") && at.field(1, "order_by") && at.pos(2) && at.field(3, "this") &&
      parent.is(ExpressionKind::WindowFunction))
    return C::AggregateOrder;
  // HAVING MAX|MIN y keeps the rows where y is largest or smallest: y
  // ranks the rows the aggregate takes, as KEEP's ORDER BY does.
  if (n == 2 && at.field(0, "having_max") && at.pos(1) && is_aggregate_kind(parent.kind())) return C::AggregateOrder;
  if (n == 3 && at.field(0, "joins") && at.pos(1) && (at.field(2, "on") || at.field(2, "match_condition"))) return C::Join;
  if (top && n == 4 && at.field(0, "order_by") && at.field(1, "expressions") && at.pos(2) && at.field(3, "this")) return C::Order;
  // One pass over the segments for the window clauses (every node walked
  // gets here).
  bool window = false, partition = false, order = false, frame = false;
  for (const PathSegment& s : p) {
    if (!s.is_field()) continue;
    const std::string_view f = s.field_name();
    window = window || f == "over" || f == "spec";
    partition = partition || f == "partition_by";
    order = order || f == "order_by";
    frame = frame || f == "frame";
  }
  if (window) {
    if (partition) return C::WindowPartition;
    if (order) return C::WindowOrder;
    if (frame) return C::WindowFrame;
  }
  return std::nullopt;
}

bool reads_pivot_input(const Expression& e) {
  if (const auto* p = e.get_if<ast::Pivot>()) return !p->unpivot;
  return e.is(ExpressionKind::Unpivot);
}

namespace {

// A comment written before a bare column wraps it: the column's span all
// the same, as the comment changes nothing of what the clause reads.
std::optional<ColumnUseSpan> span_of(const Expression& raw) {
  const Expression& e = ast::unwrap_annotated(raw);
  auto from = [](const std::optional<Span>& s) -> std::optional<ColumnUseSpan> {
    if (!s) return std::nullopt;
    return ColumnUseSpan{s->start(), s->end()};
  };
  if (const auto* c = e.get_if<ast::Column>()) return c->span ? from(c->span) : from(c->name.span);
  if (const auto* i = e.get_if<ast::Identifier>()) return from(i->span);
  if (const auto* s = e.get_if<ast::Star>()) return from(s->span);
  return std::nullopt;
}

// Kinds whose subtrees hold no clause: names, literals and types (a
// column's parts are names and its type). The walk need not enter them.
bool holds_no_clause(const Expression& e) {
  switch (e.kind()) {
    case ExpressionKind::Column:
    case ExpressionKind::Identifier:
    case ExpressionKind::Literal:
    case ExpressionKind::DataType:
      return true;
    default:
      return false;
  }
}

bool opens_scope(const Expression& e) {
  switch (e.kind()) {
    case ExpressionKind::Select:
    case ExpressionKind::Union:
    case ExpressionKind::Intersect:
    case ExpressionKind::Except:
    case ExpressionKind::Subquery:
    case ExpressionKind::Cte:
      return true;
    default:
      return false;
  }
}

void append_segments(std::string& text, PathView path) {
  for (const PathSegment& s : path) {
    if (s.is_field()) {
      if (!text.empty()) text.push_back('.');
      text.append(s.field_name());
    } else {
      char buf[24];
      auto r = std::to_chars(buf, buf + sizeof buf, s.position_value());
      text.push_back('[');
      text.append(buf, r.ptr);
      text.push_back(']');
    }
  }
}

class ClauseWalker {
 public:
  ClauseWalker(ColumnUseSink& sink, bool in_set_operation_filter, ClauseWalkRoom& room)
      : sink_(sink), in_set_op_(in_set_operation_filter), text_(room.text), path_(room.path), scan_(room.scan) {
    path_.clear();
  }

  void visit_children(const Expression& parent, bool top) {
    // One path for the whole walk: each level sees only the segments it
    // pushed itself, from `base` on.
    const std::size_t base = path_.size();
    auto visitor = [&, base](PathView p, const Expression& child) { visit(parent, top, p, p.subspan(base), child); };
    visit_children_with_path(parent, path_, visitor);
  }

 private:
  // `whole` is the path from the walk's start, `p` the part this level
  // pushed.
  void visit(const Expression& parent, bool top, PathView whole, PathView p, const Expression& wrapped) {
    bool enter = true;
    // Below the top most parents are kinds none of whose children is a
    // clause: their children are not looked at.
    std::optional<ColumnUseContext> context;
    if (top || !hosts_no_clause(parent.kind())) context = column_use_context(p, top, in_set_op_, parent);
    if (context) enter = emit(*context, parent, whole, p, wrapped);
    // The walk goes on below the comment wrappers without a step for them:
    // the paths are those the node has without its comments.
    const Expression& child = ast::unwrap_annotated(wrapped);
    if (!enter || opens_scope(child) || holds_no_clause(child)) return;
    // Most children of a scope's top are select items holding no clause:
    // a look at the kinds below one spares the walk with paths there.
    if (top && holds_no_nested_clause(child)) return;
    if (reads_pivot_input(child)) {
      // Below a PIVOT or UNPIVOT every clause reads its input's rows.
      const Expression* outer_pivot = std::exchange(pivot_, &child);
      vantrel::with_stack_growth([&] { visit_children(child, false); });
      pivot_ = outer_pivot;
      return;
    }
    if (!child.is(ExpressionKind::MatchRecognize)) {
      vantrel::with_stack_growth([&] { visit_children(child, false); });
      return;
    }
    // Below a MATCH_RECOGNIZE every clause reads its input's rows.
    const Expression* outer_match = std::exchange(match_, &child);
    vantrel::with_stack_growth([&] { visit_children(child, false); });
    match_ = outer_match;
  }

  // Whether no node the walk would enter below a child of the scope's top,
  // `root` included, has a child that is a clause: each is of a kind that
  // hosts none (hosts_no_clause), or an aggregate without FILTER, ORDER BY
  // and HAVING MAX, whose other slots (its argument, LIMIT) are no clause;
  // names, literals and nested queries are not entered. The aggregate slots
  // that host a clause are those column_use_context names: keep the two in
  // step.
  bool holds_no_nested_clause(const Expression& root) {
    std::vector<const Expression*>& stack = scan_;
    stack.clear();
    stack.push_back(&root);
    while (!stack.empty()) {
      const Expression& n = *stack.back();
      stack.pop_back();
      if (&n != &root && (opens_scope(n) || holds_no_clause(n))) continue;
      if (!hosts_no_clause(n.kind())) {
        bool plain_aggregate = false;
        if (const auto* agg = n.get_if<ast::AggFunc>())
          plain_aggregate = !agg->filter && agg->order_by.empty() && !agg->having_max;
        else if (const auto* count = n.get_if<ast::CountFunc>())
          plain_aggregate = !count->filter;
        if (!plain_aggregate || !is_aggregate_kind(n.kind())) return false;
      }
      // A binary operator (most inner nodes) has its two operands only; the
      // order of the scan does not change its answer.
      if (const auto* op = n.get_if<ast::BinaryOp>()) {
        stack.push_back(&op->left);
        stack.push_back(&op->right);
        continue;
      }
      append_direct_children(n, stack);
    }
    return true;
  }

  // Whether the walk goes on into the clause's node.
  bool emit(ColumnUseContext context, const Expression& parent, PathView whole, PathView p,
            const Expression& child) {
    // The path text is written only for the few nodes that are clauses, not
    // for every node walked.
    text_.clear();
    append_segments(text_, whole);
    // The GROUP BY of a PIVOT statement is a node of its own: each of its
    // elements is a clause, as a SELECT's are.
    if (const auto* group = child.get_if<ast::Group>(); group != nullptr && parent.is(ExpressionKind::Pivot)) {
      const std::size_t base = text_.size();
      for (std::size_t i = 0; i < group->expressions.size(); ++i) {
        text_.resize(base);
        text_.append(".expressions[").append(std::to_string(i)).append("]");
        const Expression& element = group->expressions[i];
        sink_.on_clause_expression(ClauseExpression{context, &element, text_, span_of(element)});
      }
      return false;
    }
    ClauseExpression clause{context, &child, text_, std::nullopt};
    if (const auto* w = child.get_if<ast::Where>()) clause.expression = &w->this_;
    // Of a PIVOT's FOR item the column alone: the IN list holds values and
    // the names of the columns they make.
    if (const auto* in = child.get_if<ast::In>(); in != nullptr && parent.is(ExpressionKind::Pivot)) {
      clause.expression = &in->this_;
      text_.append(".this");
      clause.path = text_;
    }
    clause.match_recognize = match_;
    clause.pivot = pivot_;
    clause.span = span_of(*clause.expression);
    if (p.size() >= 2 && p[0].is_field("joins") && p[1].is_position()) {
      if (const auto* select = parent.get_if<ast::Select>()) {
        clause.join_select = select;
        clause.join_position = static_cast<std::size_t>(p[1].position_value());
      }
    }
    sink_.on_clause_expression(clause);
    return sink_.enter_clause_expression();
  }

  ColumnUseSink& sink_;
  bool in_set_op_;
  const Expression* match_ = nullptr;
  const Expression* pivot_ = nullptr;
  // The room's: the clause's path text, the path, and the stack of
  // holds_no_nested_clause, kept across its scans.
  std::string& text_;
  ChildPath& path_;
  std::vector<const Expression*>& scan_;
};

}  // namespace

const ast::Identifier* from_item_identifier(const Expression& item) {
  if (const auto* t = item.get_if<ast::TableRef>()) return t->alias ? &*t->alias : &t->name;
  if (const auto* s = item.get_if<ast::Subquery>()) return s->alias ? &*s->alias : nullptr;
  if (item.is(ExpressionKind::Alias)) return &item.as<ast::Alias>().alias;
  return nullptr;
}

std::optional<std::string_view> join_source_name(const Expression& source) {
  if (const ast::Identifier* name = from_item_identifier(source)) return std::string_view(name->name);
  if (const auto* c = source.get_if<ast::Cte>()) return std::string_view(c->alias.name);
  return std::nullopt;
}

void collect_clause_expressions(const Expression& query, bool in_set_operation_filter, ColumnUseSink& sink,
                                ClauseWalkRoom& room) {
  ClauseWalker walker(sink, in_set_operation_filter, room);
  walker.visit_children(query, true);
}

void collect_clause_expressions(const Expression& query, bool in_set_operation_filter, ColumnUseSink& sink) {
  ClauseWalkRoom room;
  collect_clause_expressions(query, in_set_operation_filter, sink, room);
}

}  // namespace varilex
