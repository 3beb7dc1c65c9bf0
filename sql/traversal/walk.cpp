#include "sql/traversal/walk.h"

#include <algorithm>

#include "sql/ast/case_map.h"
#include "sql/ast/display.h"
#include "sql/ast/generated/records_operators.h"
#include "sql/ast/leaf_kinds.h"
#include "sql/ast/generated/records_select.h"
#include "sql/ast/generated/records_table_refs.h"
#include "sql/support/ascii.h"
#include "sql/traversal/generated/slot_walk.h"
#include "sql/traversal/slot_policies.h"

namespace varilex {

namespace {
// The read-only walks share the walker with the changing ones; their
// policies never write through the reference.
Expression& unconst(const Expression& e) { return const_cast<Expression&>(e); }
}  // namespace

void visit_children_with_path(const Expression& node, ChildPath& path, ChildVisitFn fn, void* state) {
  slot_walk::PathPolicy p{path, fn, state};
  slot_walk::walk_slots(p, unconst(node));
}

void append_direct_children(const Expression& node, std::vector<const Expression*>& out) {
  slot_walk::CollectPolicy p(out);
  slot_walk::walk_slots(p, unconst(node));
}

std::vector<const Expression*> direct_children(const Expression& node) {
  std::vector<const Expression*> out;
  append_direct_children(node, out);
  return out;
}

void for_each_child(Expression& node, ChildChangeFn fn, void* state) {
  slot_walk::ChangePolicy p(fn, state);
  slot_walk::walk_slots(p, node);
}

void take_children(Expression& node, std::vector<Expression>& out) {
  slot_walk::TakePolicy p(out);
  slot_walk::walk_slots(p, node);
}

std::size_t put_back_children(Expression& node, std::span<Expression> source, std::string_view message) {
  slot_walk::PutBackPolicy p(source, message);
  slot_walk::walk_slots(p, node);
  return p.used;
}

const Expression* DfsIter::next() {
  if (stack_.empty()) return nullptr;
  const Expression* n = stack_.back();
  stack_.pop_back();
  // A leaf (columns and literals are about half the nodes) has no child to
  // list: no walk of its slots.
  if (ast::childless_kind(n->kind())) return n;
  const std::size_t first = stack_.size();
  append_direct_children(*n, stack_);
  // The first child goes on top.
  std::reverse(stack_.begin() + static_cast<std::ptrdiff_t>(first), stack_.end());
  return n;
}

bool is_aggregate_kind(ExpressionKind kind) {
  using K = ExpressionKind;
  switch (kind) {
    case K::AggregateFunction:
    case K::Count: case K::Sum: case K::Avg: case K::Min: case K::Max: case K::GroupConcat:
    case K::StringAgg: case K::ListAgg: case K::ArrayAgg: case K::CountIf: case K::SumIf: case K::Stddev:
    case K::StddevPop: case K::StddevSamp: case K::Variance: case K::VarPop: case K::VarSamp:
    case K::Median: case K::Mode: case K::First: case K::Last: case K::AnyValue: case K::ApproxDistinct:
    case K::ApproxCountDistinct: case K::ApproxPercentile: case K::Percentile: case K::LogicalAnd:
    case K::LogicalOr: case K::Skewness:
    case K::ArrayConcatAgg: case K::ArrayUniqueAgg: case K::BoolXorAgg:
    case K::PercentileCont: case K::PercentileDisc:
    case K::JsonArrayAgg: case K::JsonObjectAgg:
    case K::BitwiseAndAgg: case K::BitwiseOrAgg: case K::BitwiseXorAgg:
    case K::ParameterizedAgg: case K::ArgMax: case K::ArgMin: case K::ApproxTopK:
    case K::ApproxTopKAccumulate: case K::ApproxTopKCombine:
    case K::ApproxTopSum: case K::ApproxQuantiles: case K::Minhash:
    case K::Grouping: case K::GroupingId:
    case K::AnonymousAggFunc: case K::CombinedAggFunc: case K::CombinedParameterizedAgg: case K::HashAgg:
    case K::Hll:
    case K::AIAgg:
    case K::ObjectAgg:
    case K::JSONObjectAgg: case K::JSONBObjectAgg:
    case K::JSONArrayAgg:
    case K::Quantile: case K::ApproxQuantile:
    case K::RegrValx: case K::RegrValy: case K::RegrAvgy: case K::RegrAvgx: case K::RegrCount:
    case K::RegrIntercept: case K::RegrR2: case K::RegrSxx: case K::RegrSxy: case K::RegrSyy:
    case K::RegrSlope:
    case K::Corr:
    case K::CovarSamp: case K::CovarPop:
      return true;
    default:
      return false;
  }
}

bool contains_aggregate(const Expression& root) {
  DfsIter it(root);
  while (const Expression* n = it.next())
    if (is_aggregate_kind(n->kind())) return true;
  return false;
}

// A search that needs no order: nodes without children are judged where
// they are met instead of listed and visited, and a binary operator's two
// operands are read without the walker's dispatch. A whole statement is
// searched before every analysis, so this runs over every node of it.
bool contains_kind(const Expression& root, ExpressionKind kind) {
  if (root.kind() == kind) return true;
  if (ast::childless_kind(kind)) {
    DfsIter it(root);
    while (const Expression* n = it.next())
      if (n->kind() == kind) return true;
    return false;
  }
  return contains_kinds(root, kind, kind) != 0;
}

namespace {

// Visits `root` and the nodes below it until `stop` is true of one (true
// then). Leaves are never listed (no search stops at one); a binary
// operator's operands are listed without the walker's dispatch.
template <class Stop>
bool search_nodes(const Expression& root, slot_walk::NodeList& pending, Stop stop) {
  pending.clear();
  slot_walk::NodeListPolicy collect(pending);
  auto add = [&](const Expression& e) {
    if (!ast::childless_kind(e.kind())) pending.push_back(&e);
  };
  add(root);
  while (!pending.empty()) {
    const Expression& n = *pending[pending.size() - 1];
    pending.truncate(pending.size() - 1);
    if (stop(n)) {
      pending.clear();
      return true;
    }
    if (const auto* op = n.get_if<ast::BinaryOp>()) {
      add(op->left);
      add(op->right);
      continue;
    }
    slot_walk::walk_slots(collect, unconst(n));
  }
  return false;
}

}  // namespace

unsigned contains_kinds(const Expression& root, ExpressionKind a, ExpressionKind b) {
  unsigned found = 0;
  slot_walk::NodeList pending;
  search_nodes(root, pending, [&](const Expression& n) {
    if (n.kind() == a) found |= 1;
    if (n.kind() == b) found |= 2;
    return found == 3;
  });
  return found;
}

bool contains_query(const Expression& root, slot_walk::NodeList& pending) {
  return search_nodes(root, pending, [](const Expression& n) { return is_query_kind(n.kind()); });
}

bool references_table_name(const Expression& root, std::string_view name,
                           const std::function<std::string(std::string_view)>& match_key) {
  const std::string wanted = match_key(name);
  return query_names_table(root,
                           [&](const ast::Identifier& id) { return match_key(ast::render_identifier(id)) == wanted; });
}

bool query_names_table(const Expression& query, const std::function<bool(const ast::Identifier&)>& names_it) {
  DfsIter it(query);
  while (const Expression* n = it.next()) {
    const auto* t = n->get_if<ast::TableRef>();
    if (t && !t->schema && !t->catalog && names_it(t->name)) return true;
  }
  return false;
}

bool self_named_cte_ties(DialectType source, const ast::Identifier& cte, const ast::Identifier& ref) {
  if (cte.quoted == ref.quoted && cte.name == ref.name) return true;
  // T-SQL's default collation ignores case beyond ASCII too (É and é),
  // quoted or not: the fold its scopes and validation tie CTE names by.
  if (source == DialectType::TSQL) return ast::unicode_lower(cte.name) == ast::unicode_lower(ref.name);
  if (source == DialectType::SQLite || (!cte.quoted && !ref.quoted))
    return vantrel::ascii::iequals(cte.name, ref.name);
  const ast::Identifier& unquoted = cte.quoted ? ref : cte;
  const ast::Identifier& quoted = cte.quoted ? cte : ref;
  return vantrel::ascii::upper(unquoted.name) == quoted.name;
}

bool with_names_own_cte(const ast::With& with, DialectType source, bool later) {
  for (std::size_t i = 0; i < with.ctes.size(); ++i) {
    const std::size_t last = later ? with.ctes.size() : i + 1;
    for (std::size_t j = i; j < last; ++j) {
      const bool reads = query_names_table(with.ctes[i].this_, [&](const ast::Identifier& name) {
        return self_named_cte_ties(source, with.ctes[j].alias, name);
      });
      if (reads) return true;
    }
  }
  return false;
}

bool self_named_cte_recurses(DialectType dialect) {
  switch (dialect) {
    case DialectType::TSQL:
    case DialectType::Oracle:
    case DialectType::Snowflake:
    case DialectType::SQLite:
      return true;
    default:
      return false;
  }
}

}  // namespace varilex
