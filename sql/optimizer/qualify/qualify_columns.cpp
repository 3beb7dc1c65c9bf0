#include "sql/optimizer/qualify/qualify_columns.h"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "sql/ast/builders.h"
#include "sql/ast/display.h"
#include "sql/ast/leaf_kinds.h"
#include "sql/ast/node_ops.h"
#include "sql/ast/records.h"
#include "sql/ast/wrappers.h"
#include "sql/core/guard.h"
#include "sql/optimizer/ordered_map.h"
#include "sql/optimizer/qualify/qualify_internal.h"
#include "sql/optimizer/qualify/scope_transform.h"
#include "sql/optimizer/qualify/source_aliases.h"
#include "sql/optimizer/resolve/lambda_binding.h"
#include "sql/optimizer/schema/names.h"
#include "sql/optimizer/scope/other_clauses.h"
#include "sql/optimizer/scope/query_scope.h"
#include "sql/optimizer/scope/source_key.h"
#include "sql/support/stack_growth.h"
#include "sql/traversal/ast_limits.h"
#include "sql/traversal/comment_walks.h"
#include "sql/traversal/walk.h"

namespace varilex::optimizer {

namespace {

// A source no written name reaches: an unaliased derived table, or a second
// item of a name, keyed past a NUL.
bool nameless_source(const std::string& key) { return key.empty() || has_source_key_suffix(key); }

using K = ExpressionKind;
using JK = ast::JoinKind;
using vantrel::make_err;
using ExprResult = vantrel::Result<Expression, ResolverError>;
using qualify_detail::plain_identifier;
using qualify_detail::is_unnest_value;
using qualify_detail::source_identifier;

struct Context {
  const SchemaLookup& schema;
  QualifyOptions options;
  bool infer;
  DialectType cte_dialect;
  // The nodes star expansion may still add (options.max_ast_nodes less
  // those it added); none without a bound.
  mutable std::optional<std::uint64_t> star_room;
  // The enclosing scopes' sources by key, for every correlated query.
  mutable EnclosingSourceIndex enclosing_sources;
};

ExprResult qualify_scope(Expression e, const Context& ctx, const CteMap& ctes,
                         const std::vector<const QueryScope*>& outer);

// Every outermost query inside `slot` is qualified as a query of its own,
// in its place; `pending` is the walk list, the caller's when it walks item
// after item.
vantrel::Status<ResolverError> qualify_in_place(Expression& slot, const Context& ctx, const CteMap& ctes,
                                                const std::vector<const QueryScope*>& outer,
                                                transform_detail::SlotStack& pending) {
  return scope_leaves_in_place<ResolverError>(
      slot, [](const Expression& n) { return is_query(n); },
      [&](Expression& n) -> vantrel::Status<ResolverError> {
        VANTREL_ASSIGN_OR_RETURN(n, qualify_scope(n.take(), ctx, ctes, outer));
        return vantrel::ok_unit();
      },
      pending);
}

// The same with a walk list of its own.
vantrel::Status<ResolverError> qualify_in_place(Expression& slot, const Context& ctx, const CteMap& ctes,
                                                const std::vector<const QueryScope*>& outer) {
  // A leaf (a column, a literal) holds no query: no list to lease.
  if (ast::childless_kind(slot.kind())) return vantrel::ok_unit();
  transform_detail::BufferLease lease;
  return qualify_in_place(slot, ctx, ctes, outer, (*lease).leaves);
}

// A lateral item, or a call (UNNEST, a table function) whose arguments may
// read the items before it.
bool lateral_item(const Expression& item) {
  const Expression& inner = strip_paren_alias(item);
  return inner.is(K::Lateral) || (inner.is(K::Subquery) && inner.as<ast::Subquery>().lateral) ||
         is_table_call(inner);
}

// A join whose relation reads the items before it.
bool lateral_join(const ast::Join& join) {
  return lateral_item(join.this_) || join.kind == JK::CrossApply || join.kind == JK::OuterApply ||
         join.kind == JK::Lateral || join.kind == JK::LeftLateral;
}

// A join in parentheses: a LATERAL among its relations reads the relations
// and the items before it. Its conditions read its relations only: their
// own columns (list_joined_columns) and the queries in them
// (qualify_joined_item) alike.
bool joined_item(const Expression& item) {
  return strip_paren_annotated(item).is(K::JoinedTable) || aliased_joined_table(item) != nullptr;
}

// A join in parentheses as its own conditions read it: its relations by
// their names, its alias (on the join, or over it with a column list) not
// yet there.
Expression without_join_alias(Expression item) {
  if (auto* a = strip_paren_annotated(item).get_if<ast::Alias>();
      a != nullptr && strip_paren_annotated(a->this_).is(K::JoinedTable)) {
    Expression join = std::move(a->this_);
    item = std::move(join);
  }
  if (auto* jt = strip_paren_annotated(item).get_if<ast::JoinedTable>()) jt->alias.reset();
  return item;
}

// The CTE nodes a query's sources point at while the query is qualified:
// each CTE is moved into its node rather than copied, and moved back into
// its WITH once the query is done.
using HeldCtes = std::vector<std::shared_ptr<Expression>>;

void register_cte(CteMap& ctes, std::shared_ptr<const Expression> node, DialectType dialect) {
  const ast::Cte& cte = node->as<ast::Cte>();
  // A CTE of a name already seen (by the rules that tie tables to CTEs)
  // hides the earlier one, and is listed after the others.
  ScopeSource s;
  s.owner = std::move(node);
  s.expression = s.owner.get();
  s.has_scope = true;
  s.kind = SourceKind::Cte;
  // A CTE of this spelling the name does not match keeps its entry.
  ctes.add(cte.alias, std::move(s), dialect, CteMap::Place::Last);
}

// A CTE's column list names the outputs of its SELECT in order, each name
// quoted as the list wrote it: a quoted name must not fold once it is an
// alias. The body is named once qualified: its stars are columns by then,
// and its clauses no longer read the aliases the list replaces. A star left
// whole stands for columns not known, so the positions from it on are not
// known either and keep their own names.
void name_cte_projections(ast::Cte& cte) {
  if (cte.columns.empty() || !cte.this_.is(K::Select)) return;
  auto& projections = cte.this_.as<ast::Select>().expressions;
  for (std::size_t j = 0; j < projections.size() && j < cte.columns.size(); ++j) {
    // A comment kept around the output stays around it.
    Expression& p = unwrap_annotated(projections[j]);
    if (ast::is_star_item(p)) return;
    if (p.is(K::Alias)) {
      p.as<ast::Alias>().alias = cte.columns[j];
    } else {
      ast::Identifier name = plain_identifier(cte.columns[j].name);
      name.quoted = cte.columns[j].quoted;
      p = plain_alias(p.take(), std::move(name));
    }
  }
}

vantrel::Status<ResolverError> qualify_with(ast::With& with, const Context& ctx, CteMap& ctes,
                                            const std::vector<const QueryScope*>& outer, HeldCtes& held) {
  for (ast::Cte& cte : with.ctes) {
    // A recursive CTE reads itself as written while its query is qualified
    // (under RECURSIVE each CTE is registered so: one that does not name
    // itself never reads the entry, which its own then hides).
    if (with.recursive || cte_reads_itself(with, cte, ctx.cte_dialect))
      register_cte(ctes, std::make_shared<const Expression>(Expression::make(K::Cte, cte)), ctx.cte_dialect);
    VANTREL_TRY(qualify_in_place(cte.this_, ctx, ctes, outer));
    name_cte_projections(cte);
    held.push_back(std::make_shared<Expression>(Expression::make(K::Cte, std::move(cte))));
    register_cte(ctes, held.back(), ctx.cte_dialect);
  }
  return vantrel::ok_unit();
}

// The CTEs back into their WITH, in their order.
void restore_ctes(ast::With& with, HeldCtes& held) {
  for (std::size_t i = 0; i < held.size() && i < with.ctes.size(); ++i)
    with.ctes[i] = std::move(held[i]->as<ast::Cte>());
}

// `per_node`: Expression& -> vantrel::Status<ResolverError>, which may
// replace the node in its slot.
template <class F>
vantrel::Status<ResolverError> transform_clause(Expression& clause, F&& per_node) {
  return scope_rewrite_in_place<ResolverError>(clause, per_node);
}

// Whether a joined item's columns are its own input's (a MATCH_RECOGNIZE's,
// which pattern variables qualify, a PIVOT's or an UNPIVOT's), not the
// SELECT's sources'.
bool reads_own_input(const Expression& item) {
  const Expression& x = strip_paren_alias(item);
  return x.is(K::MatchRecognize) || x.is(K::Pivot) || x.is(K::Unpivot);
}

// The column slots of the clauses the per-SELECT steps rewrite, in the
// order a bottom-up walk of each clause meets them (queries left out), the
// clauses in their order: projections, PREWHERE, WHERE, GROUP BY, HAVING,
// QUALIFY, ORDER BY, the less common clauses (for_each_other_clause), the
// arrays of each UNNEST of the FROM list, then each join's relation and
// condition. Alias expansion and column qualification act on columns only,
// so both read this list, collected in one walk, instead of walking the
// clauses each. A column has no expression below it: replacing one frees no
// other listed slot, and every other slot stays where it is.
struct ClauseColumns {
  using Range = std::pair<std::size_t, std::size_t>;
  std::vector<Expression*> slots;
  std::vector<Range> projections;  // one per projection
  Range where{}, having{}, qualify{};
  // One per clause read like WHERE among the less common ones.
  std::vector<Range> filters;
  // The slots in the arrays of an UNNEST in the FROM list or joined, each
  // with its place among the FROM items followed by the joins: those arrays
  // read only the sources before it.
  std::vector<std::pair<Range, std::size_t>> unnest_arrays;
  // The slots in the conditions of a join in parentheses, each with its
  // join: they read that join's relations only.
  std::vector<std::pair<Range, const ast::JoinedTable*>> join_conditions;
  // The slots in the ON condition of each semi or anti join of the SELECT,
  // with the join's place among the joins: only there are its relation's
  // columns read.
  std::vector<std::pair<Range, std::size_t>> semi_conditions;
};

// Records that the slots from `begin` on are the condition of the semi or
// anti join at `k` (rare: out of the listing's inline path). A join hiding
// its left side reads it in all the slots of the sources up to its own
// condition (`sources_begin` on), which hold the earlier ones.
[[gnu::cold, gnu::noinline]] void note_semi_condition(ClauseColumns& out, std::size_t begin, std::size_t k,
                                                      std::size_t sources_begin, ast::JoinKind kind) {
  if (ast::semi_join_hides_left_side(kind)) {
    begin = sources_begin;
    while (!out.semi_conditions.empty() && out.semi_conditions.back().first.first >= begin)
      out.semi_conditions.pop_back();
  }
  if (begin != out.slots.size()) out.semi_conditions.emplace_back(ClauseColumns::Range{begin, out.slots.size()}, k);
}

// The sources a SELECT's semi and anti joins hide, from every slot but
// those of the join's own condition (and, for a left side, those before
// it; as in any join's condition, the relations of the other joins are not
// told apart there).
struct SemiJoinHiding {
  std::unordered_set<std::string> semi;
  std::unordered_set<std::string> with_semi;
  std::size_t next = 0;
  // The sources a qualifier names nothing by at the last slot asked (null
  // in a condition that reads them): outside its condition a hidden side
  // is no relation of the SELECT at all.
  const std::unordered_set<std::string>* unnamed = nullptr;

  explicit SemiJoinHiding(std::unordered_set<std::string> sources) : semi(std::move(sources)) {}
  [[gnu::noinline]] const std::unordered_set<std::string>* hidden_at(const ClauseColumns& columns, std::size_t i,
                                                                     const std::unordered_set<std::string>* hidden) {
    unnamed = nullptr;
    if (semi.empty()) return hidden;
    while (next < columns.semi_conditions.size() && columns.semi_conditions[next].first.second <= i) ++next;
    if (next < columns.semi_conditions.size() && columns.semi_conditions[next].first.first <= i) return hidden;
    unnamed = &semi;
    if (hidden == nullptr) return &semi;
    with_semi = semi;
    with_semi.insert(hidden->begin(), hidden->end());
    return &with_semi;
  }
};

// Appends the column slots of `clause` (queries left out) to `slots`; the
// range they take there.
ClauseColumns::Range list_columns(Expression& clause, std::vector<Expression*>& slots,
                                  transform_detail::SlotStack& pending) {
  const std::size_t begin = slots.size();
  (void)scope_leaves_in_place<ResolverError>(
      clause, [](const Expression& n) { return n.is(K::Column); },
      [&](Expression& n) -> vantrel::Status<ResolverError> {
        slots.push_back(&n);
        return vantrel::ok_unit();
      },
      pending);
  return {begin, slots.size()};
}

// The slots of a join in parentheses without an alias: those of its
// relations as any relation's, those of each condition kept with the join
// it belongs to.
void list_joined_columns(Expression& item, ClauseColumns& out, transform_detail::SlotStack& pending) {
  auto* jt = strip_paren_annotated(item).get_if<ast::JoinedTable>();
  if (jt == nullptr || jt->alias) {
    (void)list_columns(item, out.slots, pending);
    return;
  }
  list_joined_columns(jt->left, out, pending);
  for (ast::Join& j : jt->joins) {
    list_joined_columns(j.this_, out, pending);
    auto add = [&](Expression& condition) {
      const ClauseColumns::Range range = list_columns(condition, out.slots, pending);
      if (range.first != range.second) out.join_conditions.emplace_back(range, jt);
    };
    if (j.on) add(*j.on);
    if (j.match_condition) add(*j.match_condition);
  }
  for (ast::LateralView& lv : jt->lateral_views) (void)list_columns(lv.this_, out.slots, pending);
}

// Lists the column slots of a SELECT's sources after those of its other
// clauses: the arrays of each UNNEST in the FROM list, each join's relation
// (a joined MATCH_RECOGNIZE's or PIVOT's columns are its input's, as in the
// FROM list) and ON condition, each lateral view's call. An UNNEST's arrays
// and a lateral view's call read only the sources before them: their ranges
// are kept with their item's place among the FROM items, the joins and the
// lateral views. `on`: Expression& -> vantrel::Status<ResolverError>, lists
// an ON condition's slots; its first failure ends the listing.
template <class On>
vantrel::Status<ResolverError> list_source_columns(std::span<Expression> from_items, std::vector<ast::Join>& joins,
                                                   std::vector<ast::LateralView>& lateral_views, ClauseColumns& out,
                                                   transform_detail::SlotStack& pending, On&& on) {
  const std::size_t sources_begin = out.slots.size();
  for (std::size_t k = 0; k < from_items.size(); ++k) {
    Expression& item = from_items[k];
    if (aliased_joined_table(item) == nullptr && strip_paren_annotated(item).is(K::JoinedTable)) {
      list_joined_columns(item, out, pending);
      continue;
    }
    if (item_unnest(item) == nullptr) continue;
    const ClauseColumns::Range arrays = list_columns(item, out.slots, pending);
    if (arrays.first != arrays.second) out.unnest_arrays.emplace_back(arrays, k);
  }
  for (std::size_t k = 0; k < joins.size(); ++k) {
    ast::Join& join = joins[k];
    // The conditions of a join in parentheses under an alias read its
    // relations, which the SELECT sees only through the alias: they are
    // not the SELECT's to qualify, and stay as written.
    if (aliased_joined_table(join.this_) != nullptr) {
      if (join.on) VANTREL_TRY(on(*join.on));
      continue;
    }
    if (strip_paren_annotated(join.this_).is(K::JoinedTable)) {
      list_joined_columns(join.this_, out, pending);
    } else if (!reads_own_input(join.this_)) {
      const ClauseColumns::Range relation = list_columns(join.this_, out.slots, pending);
      if (item_unnest(join.this_) != nullptr && relation.first != relation.second)
        out.unnest_arrays.emplace_back(relation, from_items.size() + k);
    }
    const std::size_t begin = out.slots.size();
    if (join.on) VANTREL_TRY(on(*join.on));
    if (ast::is_semi_or_anti_join(join.kind)) [[unlikely]]
      note_semi_condition(out, begin, k, sources_begin, join.kind);
  }
  for (std::size_t k = 0; k < lateral_views.size(); ++k) {
    const ClauseColumns::Range arrays = list_columns(lateral_views[k].this_, out.slots, pending);
    if (arrays.first != arrays.second)
      out.unnest_arrays.emplace_back(arrays, from_items.size() + joins.size() + k);
  }
  return vantrel::ok_unit();
}

ClauseColumns collect_clause_columns(ast::Select& s) {
  ClauseColumns out;
  // One walk list serves every clause.
  transform_detail::BufferLease lease;
  auto add = [&](Expression& clause) { return list_columns(clause, out.slots, (*lease).leaves); };
  out.projections.reserve(s.expressions.size());
  for (auto& p : s.expressions) out.projections.push_back(add(p));
  // PREWHERE comes before WHERE among the slots, the other rare clauses
  // after ORDER BY: listed in that order, as the walk of the slots lists
  // them.
  const bool others = has_other_clauses(s);
  if (s.prewhere) out.filters.push_back(add(*s.prewhere));
  if (s.where_clause) out.where = add(s.where_clause->this_);
  if (s.group_by)
    for (auto& g : s.group_by->expressions) add(g);
  if (s.having) out.having = add(s.having->this_);
  if (s.qualify) out.qualify = add(s.qualify->this_);
  if (s.order_by)
    for (auto& o : s.order_by->expressions) add(o.this_);
  if (others)
    for_each_other_clause(s, [&](Expression& clause, OtherClause kind) {
      if (s.prewhere && &clause == &*s.prewhere) return;
      const ClauseColumns::Range range = add(clause);
      if (kind == OtherClause::Filter) out.filters.push_back(range);
    });
  std::span<Expression> from_items;
  if (s.from) from_items = s.from->expressions;
  (void)list_source_columns(from_items, s.joins, s.lateral_views, out, (*lease).leaves,
                            [&](Expression& on) -> vantrel::Status<ResolverError> {
                              add(on);
                              return vantrel::ok_unit();
                            });
  return out;
}

// Which listed clause each child slot of a SELECT is, the slots coming in
// their order (projections, WHERE, GROUP BY, HAVING, QUALIFY, ORDER BY, the
// less common clauses, the joins left out): each is matched against the
// next slot of each clause.
class ClauseCursor {
 public:
  enum class Clause : std::uint8_t { None, Projection, Where, GroupBy, Having, Qualify, OrderBy, Filter, Other };
  explicit ClauseCursor(const ast::Select& s) : s_(s) {
    // Most SELECTs have none of them: no list to build.
    if (has_other_clauses(s))
      for_each_other_clause(s, [&](const Expression& clause, OtherClause kind) {
        others_.emplace_back(&clause, kind == OtherClause::Filter ? Clause::Filter : Clause::Other);
      });
  }

  Clause next(const Expression& child) {
    if (projection_ < s_.expressions.size() && &child == &s_.expressions[projection_]) {
      ++projection_;
      return Clause::Projection;
    }
    if (s_.where_clause && !where_ && &child == &s_.where_clause->this_) {
      where_ = true;
      return Clause::Where;
    }
    if (s_.group_by && group_ < s_.group_by->expressions.size() && &child == &s_.group_by->expressions[group_]) {
      ++group_;
      return Clause::GroupBy;
    }
    if (s_.having && !having_ && &child == &s_.having->this_) {
      having_ = true;
      return Clause::Having;
    }
    if (s_.qualify && !qualify_ && &child == &s_.qualify->this_) {
      qualify_ = true;
      return Clause::Qualify;
    }
    if (s_.order_by && order_ < s_.order_by->expressions.size() && &child == &s_.order_by->expressions[order_].this_) {
      ++order_;
      return Clause::OrderBy;
    }
    // A handful at most: each is looked for among those not yet met.
    for (std::size_t i = others_met_; i < others_.size(); ++i)
      if (others_[i].first == &child) {
        const Clause clause = others_[i].second;
        std::swap(others_[i], others_[others_met_++]);
        return clause;
      }
    return Clause::None;
  }
  // Whether every listed slot was met: else the list is not the whole one.
  bool complete() const {
    return projection_ == s_.expressions.size() && where_ == s_.where_clause.has_value() &&
           group_ == (s_.group_by ? s_.group_by->expressions.size() : 0) && having_ == s_.having.has_value() &&
           qualify_ == static_cast<bool>(s_.qualify) &&
           order_ == (s_.order_by ? s_.order_by->expressions.size() : 0) && others_met_ == others_.size();
  }

 private:
  const ast::Select& s_;
  std::size_t projection_ = 0, group_ = 0, order_ = 0;
  bool where_ = false, having_ = false, qualify_ = false;
  // The slots of the less common clauses, those met first.
  std::vector<std::pair<const Expression*, Clause>> others_;
  std::size_t others_met_ = 0;
};

// qualify_in_place that lists the column slots it passes on the way, in
// the order collect_clause_columns would.
vantrel::Status<ResolverError> qualify_listing_columns(Expression& slot, const Context& ctx, const CteMap& ctes,
                                                       const std::vector<const QueryScope*>& outer,
                                                       std::vector<Expression*>& columns,
                                                       transform_detail::SlotStack& pending) {
  return scope_leaves_in_place<ResolverError>(
      slot, [](const Expression& n) { return n.is(K::Column) || is_query(n); },
      [&](Expression& n) -> vantrel::Status<ResolverError> {
        if (n.is(K::Column)) {
          columns.push_back(&n);
          return vantrel::ok_unit();
        }
        VANTREL_ASSIGN_OR_RETURN(n, qualify_scope(n.take(), ctx, ctes, outer));
        return vantrel::ok_unit();
      },
      pending);
}

// The names of the sources of `scope` that the item at `first` and the
// items after it define, the FROM items counted first, then the joins, then
// the lateral views.
std::unordered_set<std::string> sources_from_item(const QueryScope& scope, const ast::Select& s, std::size_t first) {
  std::unordered_set<const Expression*> nodes;
  const std::size_t from_items = s.from ? s.from->expressions.size() : 0;
  const std::size_t items = from_items + s.joins.size();
  for (std::size_t k = first; k < items; ++k) {
    const Expression* node = k < from_items ? &s.from->expressions[k] : &s.joins[k - from_items].this_;
    nodes.insert(node);
    while (node->is(K::Paren)) nodes.insert(node = &node->as<ast::Paren>().this_);
  }
  // A lateral view's source holds a copy of it, not its address: it is
  // known by the name the scope gave it.
  std::unordered_set<std::string_view> views;
  for (std::size_t k = std::max(first, items) - items; k < s.lateral_views.size(); ++k) {
    const ast::LateralView& lv = s.lateral_views[k];
    if (lv.table_alias) views.insert(lv.table_alias->name);
    else if (!lv.column_aliases.empty()) views.insert(lv.column_aliases.front().name);
  }
  std::unordered_set<std::string> out;
  for (const auto& [name, source] : scope.sources)
    if (source.expression && (nodes.contains(source.expression) ||
                              (source.expression->is(K::LateralView) && views.contains(name))))
      out.insert(name);
  return out;
}

// The sources a condition of `join` (a join in parentheses) cannot read:
// all but its relations, an aliased one among them known by its alias.
std::unordered_set<std::string> sources_outside_join(const QueryScope& scope, const ast::JoinedTable& join) {
  const std::unordered_set<const Expression*> nodes = paren_join_relation_nodes(join);
  std::unordered_set<std::string> out;
  for (const auto& [name, source] : scope.sources)
    if (!read_by_one_of(source, nodes)) out.insert(name);
  return out;
}

// Points at the projection, which the expansion leaves in place once its
// alias is recorded.
struct AliasTarget {
  const Expression* expression;
  std::size_t position;  // 1-based
};

// The output names of a SELECT's projections so far; the last projection of
// a name wins. The names are read in place from the projections, which stay
// where they are. A name is added with no search; a short table is searched
// from its end, a long one through an index of each name's last entry.
class AliasTable {
 public:
  void reserve(std::size_t n) { entries_.reserve(n); }
  bool empty() const { return entries_.empty(); }
  void insert(std::string_view name, AliasTarget target) {
    entries_.emplace_back(name, target);
    if (!index_.empty()) {
      index_[name] = entries_.size() - 1;
    } else if (entries_.size() > kScanned) {
      index_.reserve(2 * entries_.size());
      for (std::size_t i = 0; i < entries_.size(); ++i) index_[entries_[i].first] = i;
    }
  }
  const AliasTarget* find(std::string_view name) const {
    if (index_.empty()) {
      for (std::size_t i = entries_.size(); i-- > 0;)
        if (entries_[i].first == name) return &entries_[i].second;
      return nullptr;
    }
    auto it = index_.find(name);
    return it == index_.end() ? nullptr : &entries_[it->second].second;
  }

 private:
  static constexpr std::size_t kScanned = 16;
  std::vector<std::pair<std::string_view, AliasTarget>> entries_;
  std::unordered_map<std::string_view, std::size_t, NameHash, NameEqual> index_;
};

// A column named "*". Two reads, inline: it is asked of every column, and
// the string's own comparison with a C string is an out-of-line call.
[[gnu::always_inline]] inline bool is_star_name(const std::string& name) {
  return name.size() == 1 && name[0] == '*';
}

// Whether `e` reads an unqualified column called `name`.
bool reads_unqualified(const Expression& e, const std::string& name) {
  auto reads = [&](const Expression& n) {
    return n.is(K::Column) && !n.as<ast::Column>().table && n.as<ast::Column>().name.name == name;
  };
  // A lone node (most often the column a projection is) needs no walk.
  if (ast::childless_kind(e.kind())) return reads(e);
  DfsIter it(e);
  while (const Expression* n = it.next())
    if (reads(*n)) return true;
  return false;
}

// Whether `e` is the unqualified column `name` itself.
bool is_unqualified(const Expression& e, const std::string& name) {
  const auto* column = e.get_if<ast::Column>();
  return column != nullptr && !column->table && column->name.name == name;
}

// Whether `e` is a constant that, written as a GROUP BY or ORDER BY key,
// the engines read otherwise than the projection it stands for: a number
// (in parentheses or negated too) reads as a position, any other constant
// is refused or sorts nothing. Such a key is written as the position.
bool is_constant_key(const Expression& raw) {
  const Expression* e = &ast::strip_paren_annotated(raw);
  while (e->is(K::Neg)) e = &ast::strip_paren_annotated(e->as<ast::UnaryOp>().this_);
  return e->is(K::Literal) || e->is(K::Boolean) || e->is(K::Null);
}

// Alias references become the aliased expression. A name that must be a
// source column stays one: where the dialect reads a source column before an
// output alias (everywhere but ORDER BY, except in ClickHouse, whose aliases
// shadow columns) and some source provides it, and there wherever the
// aliased expression itself reads that name (x AS x, f(x) AS x). In GROUP BY
// and ORDER BY (and the clauses keyed like it) an output name stands alone:
// inside an expression it names a source column. An ORDER BY key that
// stands alone names the output even when the output reads a source column
// of its name: -x AS x sorts by -x, so the key becomes (-x); only x AS x
// stays, being the same column. A plain column projection counts as an
// alias of its name, since naming the outputs makes it one: a second pass
// must see the same.
vantrel::Status<ResolverError> expand_alias_refs(ast::Select& s, Resolver& r, const ClauseColumns& columns) {
  AliasTable aliases;
  // A name per projection at most.
  aliases.reserve(s.expressions.size());
  const bool alias_first = r.dialect() == DialectType::ClickHouse;
  // One bit per output name, from its length and last byte: most columns
  // name no output, and a clear bit tells so without a search.
  std::uint64_t alias_bits = 0;
  auto name_bit = [](std::string_view name) {
    const unsigned last = name.empty() ? 0U : static_cast<unsigned char>(name.back());
    return std::uint64_t{1} << ((name.size() * 7U + last) & 63U);
  };
  auto add_alias = [&](std::string_view name, AliasTarget target) {
    alias_bits |= name_bit(name);
    aliases.insert(name, target);
  };
  auto replacement = [&](const Expression& n, bool position_mode, bool prefer_source) -> std::optional<Expression> {
    const auto* found = n.get_if<ast::Column>();
    if (found == nullptr || found->table) return std::nullopt;
    const auto& column = *found;
    const std::string& name = column.name.name;
    if ((alias_bits & name_bit(name)) == 0) return std::nullopt;
    const AliasTarget* alias = aliases.find(name);
    if (alias == nullptr) return std::nullopt;
    const Expression& target = *alias->expression;
    if (!alias_first && (prefer_source ? reads_unqualified(target, name) : is_unqualified(target, name)))
      return std::nullopt;
    if (prefer_source && !alias_first && !r.sources_with_column(render_identifier(column.name)).empty())
      return std::nullopt;
    // The key stands for the projection without copying its comments; the
    // name's own comments stay with what replaces it.
    std::vector<std::string> kept = comments_in(n);
    if (position_mode && is_constant_key(target)) {
      Expression position = number_literal(std::to_string(alias->position));
      if (!kept.empty()) ast::wrapper_comments(position) = std::move(kept);
      return position;
    }
    return Expression::make(K::Paren, ast::Paren{without_comments(target), std::move(kept)});
  };
  // Only a column is ever replaced: the clause's listed columns are all a
  // walk of the clause would act on, in its order.
  auto anywhere = [&](ClauseColumns::Range range) {
    for (std::size_t i = range.first; i < range.second; ++i) {
      Expression& n = *columns.slots[i];
      // The name's bit first, in the loop: most columns end here.
      const auto* column = n.get_if<ast::Column>();
      if (column == nullptr || (alias_bits & name_bit(column->name.name)) == 0) continue;
      if (auto e = replacement(n, false, true)) n = std::move(*e);
    }
  };
  // A key with a comment is replaced inside the comment's wrapper.
  auto standing_alone = [&](Expression& wrapped, bool position_mode, bool prefer_source) {
    Expression& clause = unwrap_annotated(wrapped);
    if (auto e = replacement(clause, position_mode, prefer_source)) clause = std::move(*e);
  };
  for (std::size_t i = 0; i < s.expressions.size(); ++i) {
    Expression& p = unwrap_annotated(s.expressions[i]);
    if (p.is(K::Alias)) {
      anywhere(columns.projections[i]);
      add_alias(p.as<ast::Alias>().alias.name, AliasTarget{&p.as<ast::Alias>().this_, i + 1});
    } else {
      anywhere(columns.projections[i]);
      if (p.is(K::Column) && !is_star_name(p.as<ast::Column>().name.name)) {
        const std::string& name = p.as<ast::Column>().name.name;
        // Outside ClickHouse an unqualified column reads its own name, so a
        // reference to it is never replaced: its entry only hides an earlier
        // alias of that name, and is left out where there is none.
        const bool replaces_nothing = !alias_first && !p.as<ast::Column>().table;
        if (!replaces_nothing || ((alias_bits & name_bit(name)) != 0 && aliases.find(name) != nullptr))
          add_alias(name, AliasTarget{&p, i + 1});
      }
    }
  }
  if (aliases.empty()) return vantrel::ok_unit();
  if (s.where_clause) anywhere(columns.where);
  if (s.group_by)
    for (auto& g : s.group_by->expressions) standing_alone(g, true, true);
  if (s.having) anywhere(columns.having);
  if (s.qualify) anywhere(columns.qualify);
  if (s.order_by)
    for (auto& o : s.order_by->expressions) standing_alone(o.this_, true, false);
  // PREWHERE, START WITH and CONNECT BY as WHERE; the keys of DISTRIBUTE,
  // CLUSTER and SORT BY, LIMIT BY and DISTINCT ON as ORDER BY's. A named
  // window's columns are the sources' only.
  for (const ClauseColumns::Range& range : columns.filters) anywhere(range);
  if (has_other_clauses(s))
    for_each_other_clause(s, [&](Expression& clause, OtherClause kind) {
      if (kind == OtherClause::Key) standing_alone(clause, false, false);
    });
  return vantrel::ok_unit();
}

// The ORDER BY keys that are still a bare name once alias references are
// expanded, each with its name's column key, where a star projection is to
// be expanded: its outputs (renamed or replaced ones among them) are named
// only then.
std::vector<std::pair<std::size_t, std::string>> bare_order_keys(const ast::Select& s, const Resolver& r) {
  std::vector<std::pair<std::size_t, std::string>> keys;
  if (!s.order_by) return keys;
  bool star = false;
  for (const Expression& wrapped : s.expressions) {
    const Expression& p = unwrap_annotated(wrapped);
    star = star || p.is(K::Star) || (p.is(K::Column) && is_star_name(p.as<ast::Column>().name.name));
  }
  if (!star) return keys;
  for (std::size_t i = 0; i < s.order_by->expressions.size(); ++i) {
    const Expression& key = unwrap_annotated(s.order_by->expressions[i].this_);
    const auto* column = key.get_if<ast::Column>();
    if (column != nullptr && !column->table && !is_star_name(column->name.name))
      keys.emplace_back(i, r.normalize_column(render_identifier(column->name)));
  }
  return keys;
}

// Whether two expressions read the same thing: columns by qualifier and
// column key (a star writes the schema's spelling of a name), anything else
// node for node.
bool same_reference(const Expression& a, const Expression& b, const Resolver& r) {
  const auto* x = a.get_if<ast::Column>();
  const auto* y = b.get_if<ast::Column>();
  if (x == nullptr || y == nullptr) return ast::same_ignoring_comments(a, b);
  if (x->table.has_value() != y->table.has_value()) return false;
  if (x->table && !ascii_iequals(x->table->name, y->table->name)) return false;
  return r.normalize_column(render_identifier(x->name)) == r.normalize_column(render_identifier(y->name));
}

// A bare ORDER BY name that one expanded output bears (compared by column
// key: a star writes the schema's spelling) names that output, as an alias
// would: SELECT * RENAME (a AS b, b AS a) ... ORDER BY a sorts by the
// source's b. The key was qualified as a source column; it becomes the
// output's expression where that reads something else.
void bind_order_keys_to_star_outputs(ast::Select& s, const std::vector<std::pair<std::size_t, std::string>>& keys,
                                     const Resolver& r) {
  // Each output's key once, whatever the number of ORDER BY keys: the
  // output bearing it and how many do.
  struct Bearer {
    const Expression* output = nullptr;
    std::size_t count = 0;
  };
  std::unordered_map<std::string, Bearer> bearers;
  for (const Expression& wrapped : s.expressions) {
    const Expression& p = unwrap_annotated(wrapped);
    if (p.is(K::Alias)) {
      Bearer& b = bearers[r.normalize_column(render_identifier(p.as<ast::Alias>().alias))];
      b.output = &p.as<ast::Alias>().this_;
      ++b.count;
    } else if (p.is(K::Column) && !p.as<ast::Column>().table) {
      Bearer& b = bearers[r.normalize_column(render_identifier(p.as<ast::Column>().name))];
      b.output = &p;
      ++b.count;
    }
  }
  for (const auto& [index, key_name] : keys) {
    const auto found = bearers.find(key_name);
    // Two outputs of the name leave the key as the source column it is.
    if (found == bearers.end() || found->second.count != 1) continue;
    const Expression* output = found->second.output;
    Expression& key = unwrap_annotated(s.order_by->expressions[index].this_);
    if (same_reference(*output, key, r)) continue;
    key = Expression::make(K::Paren, ast::Paren{Expression(*output), {}});
  }
}

bool names_source(const QueryScope& scope, std::string_view qualifier) {
  for (const auto& [name, unused] : scope.sources)
    if (ascii_iequals(name, qualifier)) return true;
  return false;
}

// What a qualifier names in one SELECT, each answer found on its first
// need: the columns of a SELECT repeat a few qualifiers, and each answer
// depends on the qualifier's text and quoting only.
class QualifierFacts {
 public:
  struct Entry {
    std::string name;
    bool quoted;
    const std::string* named = nullptr;
    bool named_known = false;
    signed char names_source = -1, extra = -1;
  };
  QualifierFacts(const QueryScope& scope, Resolver& r) : scope_(scope), r_(r) {}
  // The entry of qualifier `q`, looked up once per column. The reference
  // lasts until the next call.
  Entry& of(const ast::Identifier& q) {
    if (indexed_) return indexed_entry(q);
    // A SELECT's qualifiers are few: the last one met is the likeliest.
    for (std::size_t i = entries_.size(); i-- > 0;)
      if (entries_[i].name == q.name && entries_[i].quoted == q.quoted) return entries_[i];
    if (entries_.size() == kScanned) return indexed_entry(q);
    // Room for a SELECT's usual qualifiers once one is met: many SELECTs
    // qualify none.
    if (entries_.empty()) entries_.reserve(8);
    return entries_.emplace_back(Entry{q.name, q.quoted});
  }
  // Whether some source's name matches the qualifier, ASCII case aside.
  bool names_source(Entry& e) {
    if (e.names_source < 0) e.names_source = find_source_name(e.name) ? 1 : 0;
    return e.names_source == 1;
  }
  // The source the qualifier names by the table rule, or null.
  const std::string* source_named(Entry& e) const {
    if (!e.named_known) {
      if (e.quoted)
        e.named = r_.source_named(render_identifier(identifier(e)));
      else
        e.named = r_.source_named(e.name);
      e.named_known = true;
    }
    return e.named;
  }
  // Whether the qualifier names a source of an enclosing query.
  bool is_extra_source(Entry& e) const {
    if (e.extra < 0) e.extra = r_.is_extra_source(render_identifier(identifier(e))) ? 1 : 0;
    return e.extra == 1;
  }

 private:
  static ast::Identifier identifier(const Entry& e) {
    ast::Identifier id;
    id.name = e.name;
    id.quoted = e.quoted;
    return id;
  }
  // A SELECT of very many qualifiers (a FROM list of thousands of tables,
  // each named) finds them through an index per quoting, made once the
  // entries pass kScanned.
  [[gnu::noinline]] Entry& indexed_entry(const ast::Identifier& q) {
    if (!indexed_) {
      indexed_.emplace();
      for (std::size_t i = 0; i < entries_.size(); ++i)
        (*indexed_)[entries_[i].quoted ? 1 : 0].insert(entries_[i].name, i);
    }
    auto [at, added] = (*indexed_)[q.quoted ? 1 : 0].try_insert(q.name, entries_.size());
    if (!added) return entries_[*at];
    return entries_.emplace_back(Entry{q.name, q.quoted});
  }
  // A scope of many sources has their names lowered once, then looked up
  // (lowering them costs more than a few scans of a few dozen).
  [[gnu::noinline]] bool find_source_name(std::string_view qualifier) {
    if (scope_.sources.size() <= kScannedSources) return optimizer::names_source(scope_, qualifier);
    if (!lowered_sources_) {
      lowered_sources_.emplace();
      lowered_sources_->reserve(scope_.sources.size());
      for (const auto& [name, unused] : scope_.sources) lowered_sources_->try_insert(ascii_lower(name), true);
    }
    return lowered_sources_->contains(ascii_lower(qualifier));
  }

  static constexpr std::size_t kScanned = 16;
  static constexpr std::size_t kScannedSources = 64;
  const QueryScope& scope_;
  Resolver& r_;
  std::vector<Entry> entries_;
  // Past kScanned qualifiers: each name's entry, unquoted names first.
  std::optional<std::array<OrderedMap<std::size_t>, 2>> indexed_;
  // Past kScannedSources sources: the sources' names, ASCII lowered.
  std::optional<OrderedMap<bool>> lowered_sources_;
};

// x.f where x is no source but a (struct) column of one becomes t.x.f;
// true when `n`, a column qualified by `qualifier`, became that field
// access.
bool convert_struct_field(Expression& n, QualifierFacts::Entry& qualifier, QualifierFacts& facts, Resolver& r) {
  const auto& c = n.as<ast::Column>();
  if (facts.names_source(qualifier) || facts.is_extra_source(qualifier)) return false;
  auto source = r.resolve_column_source(render_identifier(*c.table));
  if (!source || nameless_source(*source)) return false;
  ast::DotAccess dot;
  dot.this_ = column_node(*c.table, source_identifier(r, *source));
  dot.field = c.name;
  n = Expression::make(K::Dot, std::move(dot));
  return true;
}

// Whether `slot` is a column whose qualifier names a side a semi or anti
// join hides from it: that names no source of the SELECT, and the column is
// unknown (`failure`) unless a query around it has a source of the name,
// whose column it stays.
[[gnu::cold, gnu::noinline]] bool names_hidden_side(const Expression& slot, const SemiJoinHiding& semi, Resolver& r,
                                                    std::optional<ResolverError>& failure) {
  const auto* c = slot.get_if<ast::Column>();
  if (semi.unnamed == nullptr || c == nullptr || !c->table || is_star_name(c->name.name)) return false;
  const std::string written = render_identifier(*c->table);
  const std::string* source = r.source_named(c->table->quoted ? written : c->table->name);
  if (source == nullptr || !semi.unnamed->contains(*source)) return false;
  if (!r.is_extra_source(written)) failure = ResolverError{ResolverError::Kind::UnknownTable, c->table->name};
  return true;
}

// Struct fields are converted (convert_struct_field) and columns qualified
// in one walk: a column is qualified right after its conversion, where a
// walk of its own after every conversion would reach it.
vantrel::Status<ResolverError> qualify_column_refs(const ClauseColumns& columns, const ast::Select& select,
                                                   const QueryScope& scope, Resolver& r, const Context& ctx) {
  const bool partial = ctx.options.allow_partial_qualification;
  // While the arrays of an UNNEST are qualified: the sources they cannot
  // read (the UNNEST's own and those of the items after it).
  const std::unordered_set<std::string>* hidden = nullptr;
  std::optional<ResolverError> failure;
  // What each source read is, and its qualifier, found on its first use:
  // most columns of a query read one of a few sources. Keyed by the name's
  // address: the resolver hands out one string per source for as long as it
  // lives (a second string of the same name would only find the same).
  struct SourceQualifier {
    const std::string* source = nullptr;
    // An unaliased derived table inside an expression has no name to
    // qualify with.
    bool named = false;
    // A BigQuery UNNEST value takes no qualifier.
    bool takes_qualifier = false;
    ast::Identifier id;
  };
  std::vector<SourceQualifier> qualifiers;
  qualifiers.reserve(scope.sources.size());
  auto qualifier = [&](const std::string& source) -> const SourceQualifier& {
    for (const SourceQualifier& q : qualifiers)
      if (q.source == &source) return q;
    // Filled in its place: no record or identifier built aside to move in.
    SourceQualifier& q = qualifiers.emplace_back();
    q.source = &source;
    q.named = !nameless_source(source);
    q.takes_qualifier = q.named && !is_unnest_value(r, source);
    if (q.takes_qualifier) {
      q.id.name = source;
      q.id.quoted = r.source_quoted(source);
    }
    return q;
  };
  std::string quoted_text;
  QualifierFacts facts(scope, r);
  auto qualify = [&](Expression& node) -> vantrel::Status<ResolverError> {
    // Every column passes here: its payload is read once, with no check call.
    auto* column = node.get_if<ast::Column>();
    if (column == nullptr) return vantrel::ok_unit();
    QualifierFacts::Entry* qualifier_facts = column->table ? &facts.of(*column->table) : nullptr;
    if (qualifier_facts != nullptr && convert_struct_field(node, *qualifier_facts, facts, r)) {
      column = &node.as<ast::DotAccess>().this_.as<ast::Column>();
      qualifier_facts = &facts.of(*column->table);
    }
    if (failure) return vantrel::ok_unit();
    auto& c = *column;
    const std::string& name = c.name.name;
    if (is_star_name(name)) return vantrel::ok_unit();
    // Names are matched as written: a quoted name keeps its delimiters so
    // that the dialect's rule for quoted names applies.
    const std::string_view text =
        c.name.quoted ? std::string_view(quoted_text = render_identifier(c.name)) : std::string_view(name);
    if (!c.table) {
      bool ambiguous = false;
      const std::string* source = r.column_source(text, ambiguous);
      std::string visible_source;
      if (hidden != nullptr) {
        std::size_t visible = 0;
        for (auto& name : r.sources_with_column(text))
          if (!hidden->contains(name)) {
            ++visible;
            visible_source = std::move(name);
          }
        ambiguous = visible > 1;
        if (visible == 1) {
          if (!is_unnest_value(r, visible_source)) c.table.emplace(source_identifier(r, visible_source));
          return vantrel::ok_unit();
        }
        // No listed source before the UNNEST has it: an unknown one may
        // still be inferred to, unless it is the UNNEST or a later join.
        if (source != nullptr && hidden->contains(*source)) source = nullptr;
      }
      if (ambiguous) {
        if (!partial) failure = ResolverError{ResolverError::Kind::AmbiguousColumn, name};
        return vantrel::ok_unit();
      }
      // An unaliased derived table inside an expression has no name to
      // qualify with.
      if (source != nullptr)
        if (const SourceQualifier& q = qualifier(*source); q.named) {
          if (q.takes_qualifier) c.table.emplace(q.id);
          return vantrel::ok_unit();
        }
      for (auto it = r.extra_scopes.begin(); it != r.extra_scopes.end(); ++it) {
        Resolver enclosing(**it, ctx.schema, ctx.infer);
        if (enclosing.is_ambiguous(text)) break;
        if (auto source = enclosing.resolve_column_source(text)) {
          if (!nameless_source(*source)) {
            if (!is_unnest_value(enclosing, *source)) c.table.emplace(source_identifier(enclosing, *source));
            return vantrel::ok_unit();
          }
          break;
        }
      }
      if (!partial) failure = ResolverError{ResolverError::Kind::UnknownColumn, name};
      return vantrel::ok_unit();
    }
    if (const std::string* source = facts.source_named(*qualifier_facts)) {
      // Partial qualification leaves an unknown name of a known source as
      // it is: the source's columns are read only to refuse one.
      if (partial || is_unnest_value(r, *source)) return vantrel::ok_unit();
      auto columns = r.source_columns(*source);
      if (columns.ok() && !columns->empty()) {
        std::string key = r.normalize_column(text);
        bool found = false;
        for (const auto& col : *columns)
          if (col == "*" || col == key) found = true;
        if (!found) failure = ResolverError{ResolverError::Kind::UnknownColumn, name};
      }
      return vantrel::ok_unit();
    }
    if (!facts.is_extra_source(*qualifier_facts))
      failure = ResolverError{ResolverError::Kind::UnknownTable, c.table->name};
    return vantrel::ok_unit();
  };
  // A listed column that alias expansion replaced is walked whole: the
  // expression put in its place brings columns of its own.
  std::vector<std::unordered_set<std::string>> hidden_sets;
  hidden_sets.reserve(columns.unnest_arrays.size());
  for (const auto& [range, item] : columns.unnest_arrays)
    hidden_sets.push_back(sources_from_item(scope, select, item));
  std::vector<std::unordered_set<std::string>> condition_hidden;
  condition_hidden.reserve(columns.join_conditions.size());
  for (const auto& [range, join] : columns.join_conditions)
    condition_hidden.push_back(sources_outside_join(scope, *join));
  // A semi or anti join's relation is seen by that join's condition only:
  // everywhere else its sources are hidden.
  std::optional<SemiJoinHiding> semi;
  if (has_semi_joined_source(select)) [[unlikely]]
    semi.emplace(semi_joined_sources(scope, select));
  std::size_t next_unnest = 0, next_condition = 0;
  for (std::size_t i = 0; i < columns.slots.size(); ++i) {
    while (next_unnest < columns.unnest_arrays.size() && columns.unnest_arrays[next_unnest].first.second <= i)
      ++next_unnest;
    while (next_condition < columns.join_conditions.size() &&
           columns.join_conditions[next_condition].first.second <= i)
      ++next_condition;
    const bool in_unnest =
        next_unnest < columns.unnest_arrays.size() && columns.unnest_arrays[next_unnest].first.first <= i;
    const bool in_condition = next_condition < columns.join_conditions.size() &&
                              columns.join_conditions[next_condition].first.first <= i;
    hidden = in_condition ? &condition_hidden[next_condition] : in_unnest ? &hidden_sets[next_unnest] : nullptr;
    Expression* slot = columns.slots[i];
    if (semi) [[unlikely]] {
      hidden = semi->hidden_at(columns, i, hidden);
      if (!failure && names_hidden_side(*slot, *semi, r, failure)) continue;
    }
    VANTREL_TRY(slot->is(K::Column) ? qualify(*slot) : transform_clause(*slot, qualify));
  }
  if (failure) return make_err(std::move(*failure));
  return vantrel::ok_unit();
}

// A decimal integer, an optional leading "+" allowed.
std::optional<std::size_t> group_position(const Expression& e) {
  if (!e.is(K::Literal)) return std::nullopt;
  const auto* number = e.as<ast::Literal>().get_if<ast::Literal::Number>();
  if (number == nullptr) return std::nullopt;
  std::string_view text = ast::literal_text(e.as<ast::Literal>());
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || text.size() > 18) return std::nullopt;
  std::size_t n = 0;
  for (char ch : text) {
    if (ch < '0' || ch > '9') return std::nullopt;
    n = n * 10 + static_cast<std::size_t>(ch - '0');
  }
  return n;
}

// One condition of a join in parentheses, held aside while the rest of the
// join is qualified.
struct HeldCondition {
  ast::JoinedTable* join = nullptr;
  ast::Join* owner = nullptr;
  bool match = false;
  // Under an alias (its own join's or an enclosing one's): the SELECT's
  // walk does not reach its columns.
  bool behind_alias = false;
  Expression condition;
};

void take_conditions(Expression& item, bool behind_alias, std::vector<HeldCondition>& out) {
  ast::JoinedTable* jt = paren_joined_table(item);
  if (jt == nullptr) return;
  behind_alias = behind_alias || aliased_joined_table(item) != nullptr;
  take_conditions(jt->left, behind_alias, out);
  for (ast::Join& j : jt->joins) {
    take_conditions(j.this_, behind_alias, out);
    if (j.on) {
      out.push_back({jt, &j, false, behind_alias, std::move(*j.on)});
      j.on.reset();
    }
    if (j.match_condition) {
      out.push_back({jt, &j, true, behind_alias, std::move(*j.match_condition)});
      j.match_condition = std::nullopt;
    }
  }
}

// A SELECT of the join `jt` alone, its alias left off.
Expression lone_join_select(const ast::JoinedTable& jt) {
  Expression join = Expression::make(K::JoinedTable, jt);
  join.as<ast::JoinedTable>().alias.reset();
  Expression own = Expression::make_default<ast::Select>(K::Select);
  own.as<ast::Select>().from.emplace();
  own.as<ast::Select>().from->expressions.push_back(std::move(join));
  return own;
}

// A join in parentheses: its conditions, and the queries in them, read its
// relations only (an aliased join among them by its alias), never the items
// beside it; the rest of it (a LATERAL relation) is qualified with
// `with_progress`, the items before it in view. The columns of a condition
// under an alias are qualified here too: the SELECT sees that join only
// through the alias, and its walk leaves them out.
vantrel::Status<ResolverError> qualify_joined_item(Expression& item, const Context& ctx, const CteMap& ctes,
                                                   const std::vector<const QueryScope*>& outer,
                                                   const std::vector<const QueryScope*>& with_progress,
                                                   transform_detail::SlotStack& pending) {
  std::vector<HeldCondition> held;
  take_conditions(item, false, held);
  auto put_back = [&] {
    for (HeldCondition& h : held) {
      if (h.match) h.owner->match_condition = std::move(h.condition);
      else h.owner->on = std::move(h.condition);
    }
  };
  if (auto done = qualify_in_place(item, ctx, ctes, with_progress, pending); !done.ok()) {
    put_back();
    return done;
  }
  // A SELECT of each join alone, its alias left off: the scope its
  // conditions read. The joins stay as they are while the conditions are
  // held aside, so one copy serves all the conditions of a join.
  struct JoinScope {
    JoinScope(const ast::JoinedTable& jt, const CteMap& ctes, DialectType dialect)
        : join(&jt), own(lone_join_select(jt)), scope(build_flat_query_scope(own, ctes, dialect)) {}
    const ast::JoinedTable* join;
    Expression own;
    QueryScope scope;
  };
  std::vector<std::unique_ptr<JoinScope>> scopes;
  for (HeldCondition& h : held) {
    auto found = std::find_if(scopes.begin(), scopes.end(),
                              [&](const std::unique_ptr<JoinScope>& j) { return j->join == h.join; });
    if (found == scopes.end())
      found = scopes.insert(scopes.end(), std::make_unique<JoinScope>(*h.join, ctes, ctx.cte_dialect));
    const Expression& own = (*found)->own;
    const QueryScope& scope = (*found)->scope;
    std::vector<const QueryScope*> inner = outer;
    inner.push_back(&scope);
    auto done = qualify_in_place(h.condition, ctx, ctes, inner, pending);
    if (done.ok() && h.behind_alias) {
      ClauseColumns columns;
      (void)list_columns(h.condition, columns.slots, pending);
      Resolver r(scope, ctx.schema, ctx.infer);
      r.extra_scopes.assign(outer.rbegin(), outer.rend());
      done = qualify_column_refs(columns, own.as<ast::Select>(), scope, r, ctx);
    }
    if (!done.ok()) {
      put_back();
      return done;
    }
  }
  put_back();
  return vantrel::ok_unit();
}

// The scopes the queries in the ON condition `on` of one of `joins` see:
// `inner` in a condition reading the sides semi and anti joins hide,
// `outside` in any other.
[[gnu::cold, gnu::noinline]] const std::vector<const QueryScope*>& condition_sees(
    const std::vector<ast::Join>& joins, const Expression& on, const std::vector<const QueryScope*>& inner,
    const std::vector<const QueryScope*>& outside) {
  const std::size_t from = ast::joins_visible_from(joins);
  for (std::size_t i = 0; i < joins.size(); ++i)
    if (joins[i].on && &*joins[i].on == &on)
      return condition_reads_semi_joined(joins, i, from) ? inner : outside;
  return inner;
}

// The queries in the joins' ON conditions qualified, each in its place.
vantrel::Status<ResolverError> qualify_join_conditions(std::vector<ast::Join>& joins, const Context& ctx,
                                                       const CteMap& ctes,
                                                       const std::vector<const QueryScope*>& outer,
                                                       transform_detail::SlotStack& pending,
                                                       const std::vector<const QueryScope*>* outside_semi) {
  for (ast::Join& join : joins)
    if (join.on)
      VANTREL_TRY(qualify_in_place(*join.on, ctx, ctes,
                                   outside_semi ? condition_sees(joins, *join.on, outer, *outside_semi) : outer,
                                   pending));
  return vantrel::ok_unit();
}

// The scopes a query nested in a SELECT with semi or anti joins sees outside
// the conditions reading the sides they hide: the SELECT's without them.
struct BesideSemiJoins {
  QueryScope scope;
  std::vector<const QueryScope*> outside;
};
[[gnu::cold, gnu::noinline]] std::unique_ptr<BesideSemiJoins> see_beside_semi_joins(
    const QueryScope& scope, const ast::Select& select, const std::vector<const QueryScope*>& inner) {
  if (!has_semi_joined_source(select)) return nullptr;
  auto out = std::make_unique<BesideSemiJoins>(BesideSemiJoins{without_semi_joined_sources(scope, select), inner});
  out->outside.back() = &out->scope;
  return out;
}

ExprResult qualify_select(Expression e, const Context& ctx, const CteMap& ctes,
                          const std::vector<const QueryScope*>& outer) {
  auto& s = e.as<ast::Select>();
  // One walk list for every walk of this SELECT's own.
  transform_detail::BufferLease lease;
  auto& pending = (*lease).leaves;
  // FROM items and joins one by one: a lateral item sees the items before
  // it. Without one, no item reads another: each is qualified in its place.
  const bool any_lateral = (s.from && std::any_of(s.from->expressions.begin(), s.from->expressions.end(),
                                                  [](const Expression& item) {
                                                    return lateral_item(item) || joined_item(item);
                                                  })) ||
                           std::any_of(s.joins.begin(), s.joins.end(),
                                       [](const ast::Join& j) { return lateral_join(j) || joined_item(j.this_); });
  if (!any_lateral) {
    if (s.from)
      for (Expression& item : s.from->expressions) VANTREL_TRY(qualify_in_place(item, ctx, ctes, outer, pending));
    for (ast::Join& join : s.joins) VANTREL_TRY(qualify_in_place(join.this_, ctx, ctes, outer, pending));
  } else {
    std::vector<Expression> items;
    if (s.from) {
      items = std::move(s.from->expressions);
      s.from->expressions.clear();
      s.from->expressions.reserve(items.size());
    }
    for (Expression& item : items) {
      if (joined_item(item)) {
        // The scope is of a copy that holds the item: qualifying the item
        // changes the nodes a scope of the query itself would point at.
        s.from->expressions.push_back(without_join_alias(item));
        const Expression snapshot = e;
        s.from->expressions.pop_back();
        QueryScope progress = build_flat_query_scope(snapshot, ctes, ctx.cte_dialect);
        std::vector<const QueryScope*> with_progress = outer;
        with_progress.push_back(&progress);
        VANTREL_TRY(qualify_joined_item(item, ctx, ctes, outer, with_progress, pending));
      } else if (lateral_item(item)) {
        QueryScope progress = build_flat_query_scope(e, ctes, ctx.cte_dialect);
        std::vector<const QueryScope*> with_progress = outer;
        with_progress.push_back(&progress);
        VANTREL_TRY(qualify_in_place(item, ctx, ctes, with_progress, pending));
      } else {
        VANTREL_TRY(qualify_in_place(item, ctx, ctes, outer, pending));
      }
      s.from->expressions.push_back(std::move(item));
    }
    std::vector<ast::Join> joins = std::move(s.joins);
    s.joins.clear();
    s.joins.reserve(joins.size());
    for (ast::Join& join : joins) {
      if (joined_item(join.this_)) {
        s.joins.push_back(join);
        s.joins.back().this_ = without_join_alias(std::move(s.joins.back().this_));
        const Expression snapshot = e;
        s.joins.pop_back();
        QueryScope progress = build_flat_query_scope(snapshot, ctes, ctx.cte_dialect);
        std::vector<const QueryScope*> with_progress = outer;
        with_progress.push_back(&progress);
        VANTREL_TRY(qualify_joined_item(join.this_, ctx, ctes, outer, with_progress, pending));
      } else if (lateral_join(join)) {
        QueryScope progress = build_flat_query_scope(e, ctes, ctx.cte_dialect);
        std::vector<const QueryScope*> with_progress = outer;
        with_progress.push_back(&progress);
        VANTREL_TRY(qualify_in_place(join.this_, ctx, ctes, with_progress, pending));
      } else {
        VANTREL_TRY(qualify_in_place(join.this_, ctx, ctes, outer, pending));
      }
      s.joins.push_back(std::move(join));
    }
  }

  const QueryScope scope = build_flat_query_scope(e, ctes, ctx.cte_dialect);
  // In the lease's list: its room serves the next SELECT at this depth.
  std::vector<const QueryScope*>& inner = (*lease).scopes;
  inner.assign(outer.begin(), outer.end());
  inner.push_back(&scope);
  // The queries in the clauses, and in the conditions that do not read the
  // sides the semi and anti joins hide, see the SELECT without them.
  std::unique_ptr<BesideSemiJoins> beside_semi;
  if (scope.semi_joins) [[unlikely]]
    beside_semi = see_beside_semi_joins(scope, s, inner);
  const std::vector<const QueryScope*>& clause_inner = beside_semi ? beside_semi->outside : inner;
  // The walk that qualifies the queries nested in the clauses lists their
  // columns on the way, saving the steps below a walk of their own.
  // The column lists are the lease's, borrowed for this SELECT and handed
  // back on every way out: their room serves the next SELECT.
  ClauseColumns columns;
  columns.slots.swap((*lease).slots);
  columns.projections.swap((*lease).ranges);
  struct GiveBack {
    ClauseColumns& columns;
    transform_detail::Buffers& buffers;
    ~GiveBack() {
      columns.slots.clear();
      columns.projections.clear();
      buffers.slots.swap(columns.slots);
      buffers.ranges.swap(columns.projections);
    }
  } give_back{columns, *lease};
  bool columns_listed = false;
  {
    std::optional<ast::From> from = std::move(s.from);
    s.from.reset();
    std::vector<ast::Join> joins = std::move(s.joins);
    s.joins.clear();
    std::optional<ResolverError> failure;
    ClauseCursor cursor(s);
    columns.projections.reserve(s.expressions.size());
    // Room for a SELECT's usual columns at once: the list would otherwise
    // grow (and move) four or five times.
    columns.slots.reserve(2 * s.expressions.size() + 8);
    auto visit = [&](Expression& child) {
      if (failure) return;
      const ClauseCursor::Clause clause = cursor.next(child);
      const std::size_t begin = columns.slots.size();
      auto r = clause == ClauseCursor::Clause::None
                   ? qualify_in_place(child, ctx, ctes, clause_inner, pending)
                   : qualify_listing_columns(child, ctx, ctes, clause_inner, columns.slots, pending);
      if (!r.ok()) {
        failure = std::move(r).error();
        return;
      }
      const ClauseColumns::Range range{begin, columns.slots.size()};
      switch (clause) {
        case ClauseCursor::Clause::Projection: columns.projections.push_back(range); break;
        case ClauseCursor::Clause::Where: columns.where = range; break;
        case ClauseCursor::Clause::Having: columns.having = range; break;
        case ClauseCursor::Clause::Qualify: columns.qualify = range; break;
        case ClauseCursor::Clause::Filter: columns.filters.push_back(range); break;
        default: break;
      }
    };
    for_each_child(e, visit);
    columns_listed = cursor.complete();
    if (!failure) {
      // The sources' slots as collect_clause_columns lists them, the queries
      // in the ON conditions qualified on the way; a list that is not the
      // whole one is made again below, and only those queries are.
      std::span<Expression> from_items;
      if (from) from_items = from->expressions;
      auto listed = columns_listed ? list_source_columns(from_items, joins, s.lateral_views, columns, pending,
                                                         [&](Expression& on) {
                                                           return qualify_listing_columns(
                                                               on, ctx, ctes,
                                                               beside_semi ? condition_sees(joins, on, inner, beside_semi->outside) : inner,
                                                               columns.slots, pending);
                                                         })
                                   : qualify_join_conditions(joins, ctx, ctes, inner, pending,
                                                             beside_semi ? &beside_semi->outside : nullptr);
      if (!listed.ok()) failure = std::move(listed).error();
    }
    s.from = std::move(from);
    s.joins = std::move(joins);
    if (failure) return make_err(std::move(*failure));
  }

  Resolver r(scope, ctx.schema, ctx.infer);
  r.extra_scopes.assign(outer.rbegin(), outer.rend());
  r.enclosing_sources = &ctx.enclosing_sources;

  std::optional<JoinMerges> merges;
  // A rewritten join changes the columns of the clauses: they are listed
  // again.
  if (qualify_detail::rewrite_joins(e, r, merges, ctx.options.list_repeated_names) || !columns_listed) columns = collect_clause_columns(s);
  if (ctx.options.expand_alias_refs) VANTREL_TRY(expand_alias_refs(s, r, columns));
  std::vector<std::pair<std::size_t, std::string>> star_keys;
  if (ctx.options.expand_alias_refs && ctx.options.expand_stars) star_keys = bare_order_keys(s, r);
  VANTREL_TRY(qualify_column_refs(columns, s, scope, r, ctx));
  if (ctx.options.expand_stars)
    VANTREL_TRY(qualify_detail::expand_stars(e, r, merges ? &*merges : nullptr,
                                             ctx.star_room ? &*ctx.star_room : nullptr,
                                             ctx.options.max_ast_nodes.value_or(0),
                                             ctx.options.list_repeated_names));
  if (!star_keys.empty()) bind_order_keys_to_star_outputs(s, star_keys, r);
  for (std::size_t i = 0; i < s.expressions.size(); ++i) {
    Expression& p = s.expressions[i];
    // An alias or a star stays as it is: it is not moved out and back.
    if (!p.is(K::Alias) && !p.is(K::Star)) p = name_projection(p.take(), i);
  }
  if (s.group_by)
    for (Expression& written : s.group_by->expressions) {
      // A comment on the key stays on it: the position under it is replaced.
      Expression& g = unwrap_annotated(written);
      auto n = group_position(g);
      if (!n) continue;
      if (*n < 1 || *n > s.expressions.size())
        return make_err(ResolverError{ResolverError::Kind::UnknownOutputColumn, std::to_string(*n)});
      const Expression& p = unwrap_annotated(s.expressions[*n - 1]);
      const Expression& target = unwrap_annotated(p.is(K::Alias) ? p.as<ast::Alias>().this_ : p);
      // A constant written in its place would be read as a position again
      // (SELECT 5 AS k ... GROUP BY 1 is not GROUP BY 5) or refused: the
      // position stays.
      if (is_constant_key(target)) continue;
      // A copy of the projection, whose comments the projection writes.
      g = without_comments(target);
    }
  return e;
}

ExprResult qualify_scope_here(Expression e, const Context& ctx, const CteMap& outer_ctes,
                              const std::vector<const QueryScope*>& outer) {
  if (!is_query(e)) {
    VANTREL_TRY(qualify_in_place(e, ctx, outer_ctes, outer));
    return e;
  }
  // The WITH adds to what this query sees, not to what the enclosing ones do.
  CteMap ctes = outer_ctes;
  std::optional<ast::With> with;
  if (e.is(K::Select)) {
    with = e.as<ast::Select>().with.take();
  } else {
    with = std::move(*set_operation_fields(e).with);
    set_operation_fields(e).with->reset();
  }
  HeldCtes held;
  if (with) VANTREL_TRY(qualify_with(*with, ctx, ctes, outer, held));
  if (e.is(K::Select)) {
    VANTREL_ASSIGN_OR_RETURN(e, qualify_select(std::move(e), ctx, ctes, outer));
    if (with) {
      restore_ctes(*with, held);
      e.as<ast::Select>().with = std::move(*with);
    }
    return e;
  }
  MutableSetOperation op = set_operation_fields(e);
  VANTREL_TRY(qualify_in_place(*op.left, ctx, ctes, outer));
  VANTREL_TRY(qualify_in_place(*op.right, ctx, ctes, outer));
  if (with) {
    restore_ctes(*with, held);
    *set_operation_fields(e).with = std::move(*with);
  }
  return e;
}

ExprResult qualify_scope(Expression e, const Context& ctx, const CteMap& ctes,
                         const std::vector<const QueryScope*>& outer) {
  return vantrel::with_stack_growth([&] { return qualify_scope_here(std::move(e), ctx, ctes, outer); });
}

}  // namespace

Expression name_projection(Expression projection, std::size_t position) {
  switch (projection.kind()) {
    case K::Alias:
    case K::Star:
      return projection;
    case K::Column: {
      // Quoted as the column is: the output keeps the name the column has.
      // Written straight into the alias node, the commonest projection's.
      Expression node = Expression::make_default<ast::Alias>(K::Alias);
      auto& alias = node.as<ast::Alias>();
      const ast::Identifier& name = projection.as<ast::Column>().name;
      alias.alias.name = name.name;
      alias.alias.quoted = name.quoted;
      // The column's comments end the output, as a written alias's do.
      alias.trailing_comments = std::move(projection.as<ast::Column>().trailing_comments);
      alias.this_ = std::move(projection);
      return node;
    }
    case K::Annotated: {
      auto& a = projection.as<ast::Annotated>();
      a.this_ = name_projection(a.this_.take(), position);
      return projection;
    }
    default: {
      std::string name = projection.is(K::Identifier) ? projection.as<ast::Identifier>().name
                                                      : "_col_" + std::to_string(position);
      return plain_alias(std::move(projection), plain_identifier(std::move(name)));
    }
  }
}

vantrel::Result<Expression, ResolverError> qualify_columns(Expression statement, const SchemaLookup& schema,
                                                           const QualifyOptions& options) {
  Context ctx{schema, options, options.infer_schema.value_or(schema.schema_is_empty()),
              options.dialect.value_or(schema.schema_dialect()), std::nullopt, {}};
  // Most statements have neither table paths nor lambdas: one read-only
  // look at the tree is cheaper than the rewrites' walks.
  const unsigned found = options.resolve_table_paths || options.bind_lambda_parameters
                             ? contains_kinds(statement, K::Lambda, K::Dot)
                             : 0u;
  if (options.resolve_table_paths && (found & 2) != 0 && may_hold_table_path_columns(statement))
    resolve_table_path_columns(statement);
  if (options.bind_lambda_parameters && (found & 1) != 0)
    statement = bind_lambda_parameters(std::move(statement), ctx.cte_dialect, false);
  // The statement is measured only when a star grew it (few do): while
  // stars are expanded, the nodes they add alone are held to the limit,
  // which stops a runaway expansion early.
  const std::optional<std::uint64_t> limit = options.expand_stars ? options.max_ast_nodes : std::nullopt;
  ctx.star_room = limit;
  auto qualified = qualify_scope(std::move(statement), ctx, CteMap(), {});
  if (!qualified.ok() || !limit || *ctx.star_room == *limit) return qualified;
  const std::uint64_t nodes = measure_syntax_tree(std::span<const Expression>(&*qualified, 1), true, *limit, false, 0).nodes;
  if (nodes > *limit)
    return make_err(ResolverError{ResolverError::Kind::AstBudgetExceeded,
                                  guard_message(GuardCode::AstBudgetExceeded, nodes, *limit)});
  return qualified;
}

vantrel::Result<Expression, ResolverError> rewrite_statement_for_analysis(
    Expression statement, const SchemaLookup& schema, DialectType dialect,
    const std::optional<ComplexityGuardOptions>& guard, bool lambdas_bound, bool list_repeated_names) {
  if (dialect == kNoDialect) dialect = schema.schema_dialect();
  SourceAliasOptions aliasing;
  aliasing.prefix = "_";
  aliasing.alias_subqueries = true;
  aliasing.dialect = dialect;
  Expression aliased = alias_query_sources(std::move(statement), aliasing);
  QualifyOptions options;
  options.expand_alias_refs = true;
  options.expand_stars = true;
  options.allow_partial_qualification = true;
  options.dialect = dialect;
  // Analysis and validation resolve table paths when they take the statement.
  options.resolve_table_paths = false;
  options.bind_lambda_parameters = !lambdas_bound;
  options.max_ast_nodes = effective_guard_options(guard, dialect).max_ast_nodes;
  options.list_repeated_names = list_repeated_names;
  return qualify_columns(std::move(aliased), schema, options);
}

void rename_column_qualifiers(Expression& node, std::vector<std::string> names, const ast::Identifier& replacement,
                              DialectType dialect) {
  vantrel::with_stack_growth([&] {
    if (node.is(K::Select)) {
      QueryScope scope = build_flat_query_scope(node, CteMap(), dialect);
      std::erase_if(names, [&](const std::string& n) { return names_source(scope, n); });
      if (names.empty()) return;
    }
    if (node.is(K::Column) && node.as<ast::Column>().table) {
      auto& table = *node.as<ast::Column>().table;
      for (const auto& n : names)
        if (ascii_iequals(table.name, n)) {
          auto span = table.span;
          table = replacement;
          table.span = span;
          break;
        }
    }
    auto visit = [&](Expression& child) { rename_column_qualifiers(child, names, replacement, dialect); };
    for_each_child(node, visit);
  });
}

}  // namespace varilex::optimizer
