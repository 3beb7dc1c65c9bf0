// The walk over a query's scope tree: per scope the query-scope checks, the
// child scopes (correlated ones seeing this scope's sources), then the
// unknown tables and the column references of the scope itself.
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "sql/ast/records.h"
#include "sql/optimizer/schema/names.h"
#include "sql/optimizer/scope/expression_walk.h"
#include "sql/optimizer/scope/source_key.h"
#include "sql/support/stack_growth.h"
#include "sql/traversal/column_uses.h"
#include "sql/validation/checks.h"

namespace varilex::validation {

using K = ExpressionKind;
using optimizer::QueryScope;

const Expression& look_through_wrappers(const Expression& node) {
  const Expression* e = &node;
  for (;;) {
    if (const auto* s = e->get_if<ast::Subquery>()) e = &s->this_;
    else if (e->is(K::Alias)) e = &e->as<ast::Alias>().this_;
    else if (const auto* c = e->get_if<ast::Cte>()) e = &c->this_;
    else if (e->is(K::Paren)) e = &e->as<ast::Paren>().this_;
    else if (e->is(K::Annotated)) e = &e->as<ast::Annotated>().this_;
    else if (const auto* t = e->get_if<ast::CreateTable>(); t && t->as_select) e = &*t->as_select;
    else return *e;
  }
}

bool is_query(const Expression& node) {
  return node.is(K::Select) || node.is(K::Union) || node.is(K::Intersect) || node.is(K::Except);
}

bool is_nested_query(const Expression& node) {
  return is_query(node) || node.is(K::Subquery) || node.is(K::Exists) || node.is(K::Cte);
}

namespace {

bool is_set_operation(const Expression& node) {
  return node.is(K::Union) || node.is(K::Intersect) || node.is(K::Except);
}

bool level_reads_a_table(const Expression& query) {
  optimizer::ExpressionWalk walk(query, false);
  while (const Expression* node = walk.next())
    if (node->is(K::Table)) return true;
  return false;
}

bool names_visible_cte(const QueryScope& scope, const ast::TableRef& table) {
  if (table.schema || table.catalog) return false;
  return optimizer::find_cte(scope.cte_sources, table.name, scope.dialect).source != nullptr;
}

bool is_lateral_of(const Expression& item, const QueryScope& child) {
  const Expression* e = &item;
  while (const auto* p = e->get_if<ast::Paren>()) e = &p->this_;
  const auto* sub = e->get_if<ast::Subquery>();
  return sub && sub->lateral && sub->this_ == *child.expression;
}

// What a LATERAL subquery of the SELECT `working` sees of it: the sources of
// the FROM items and joined tables before the subquery.
QueryScope sources_before(const QueryScope& working, const QueryScope& child) {
  const auto& select = working.expression->as<ast::Select>();
  std::vector<const Expression*> items;
  // A join in parentheses lists its relations where it stands; under an
  // alias it is one item, its relations hidden behind the alias.
  auto add = [&](auto& self, const Expression& e) -> void {
    const auto* jt = ast::strip_paren_annotated(e).get_if<ast::JoinedTable>();
    if (jt == nullptr || jt->alias) return items.push_back(&e);
    self(self, jt->left);
    for (const auto& join : jt->joins) self(self, join.this_);
  };
  if (select.from)
    for (const auto& e : select.from->expressions) add(add, e);
  for (const auto& join : select.joins) add(add, join.this_);
  std::unordered_set<std::string> visible;
  for (const Expression* item : items) {
    if (is_lateral_of(*item, child)) break;
    std::optional<std::string> key;
    if (const auto* lateral = item->get_if<ast::Lateral>(); lateral && lateral->alias)
      key = find_scope_source(working, *lateral->alias);
    else if (const ast::Identifier* name = from_item_identifier(*item))
      key = find_scope_source(working, name->name);
    if (!key)
      for (const auto& [name, source] : working.sources)
        if (source.expression && *source.expression == *item) {
          key = name;
          break;
        }
    if (key) visible.insert(*key);
  }
  QueryScope reduced = working;
  reduced.sources.erase_if([&](const auto& entry) { return !visible.contains(entry.first); });
  return reduced;
}

// What the queries nested in a SELECT's clauses see of it where a join in
// parentheses decides it: a query in a condition of such a join sees that
// join's relations only (an aliased join among them by its alias), under
// the names written for them; a query anywhere else sees an aliased join
// by its alias only.
class NestedQueryViews {
 public:
  NestedQueryViews(const Expression& query, const QueryScope& working) {
    const auto* select = query.get_if<ast::Select>();
    if (select == nullptr) return;
    bool aliased = false;
    auto visit = [&](auto& self, const Expression& item) -> void {
      const Expression& bare = ast::strip_paren_annotated(item);
      const ast::JoinedTable* named = optimizer::aliased_joined_table(bare);
      const auto* jt = named != nullptr ? named : bare.get_if<ast::JoinedTable>();
      if (jt == nullptr) return;
      aliased = aliased || named != nullptr;
      add_join(*jt, working);
      self(self, jt->left);
      for (const auto& j : jt->joins) self(self, j.this_);
    };
    if (select->from)
      for (const auto& e : select->from->expressions) visit(visit, e);
    for (const auto& join : select->joins) visit(visit, join.this_);
    if (!aliased) return;
    outside_ = working;
    outside_->sources.erase_if([](const auto& entry) { return entry.second.behind_alias; });
  }

  // The scope `child`, a query nested in the SELECT's clauses, sees in
  // place of the SELECT's; null when that is the SELECT's own.
  const QueryScope* view_of(const QueryScope& child) const {
    if (auto it = queries_.find(child.expression); it != queries_.end()) return &views_[it->second];
    return outside_ ? &*outside_ : nullptr;
  }

 private:
  void add_join(const ast::JoinedTable& jt, const QueryScope& working) {
    std::vector<const Expression*> conditions;
    for (const auto& j : jt.joins) {
      if (j.on) conditions.push_back(&*j.on);
      if (j.match_condition) conditions.push_back(&*j.match_condition);
    }
    const std::size_t slot = views_.size();
    bool any = false;
    for (const Expression* condition : conditions) {
      optimizer::ExpressionWalk walk(*condition, false);
      while (const Expression* node = walk.next()) {
        // A query is yielded bare, or held by a subquery, EXISTS, IN, ANY
        // or ALL (as the scope's collector meets it).
        const Expression* query = node;
        if (const auto* sq = node->get_if<ast::Subquery>()) query = &sq->this_;
        else if (const auto* in = node->get_if<ast::In>(); in != nullptr && in->query) query = &*in->query;
        else if (const auto* exists = node->get_if<ast::Exists>()) query = &exists->this_;
        else if (node->is(K::Any) || node->is(K::All)) query = &node->as<ast::QuantifiedExpr>().subquery;
        // ANY and ALL hold theirs as it stands, subquery or bare.
        const auto* quantified = query->get_if<ast::Subquery>();
        if (quantified != nullptr && query != node) {
          queries_.emplace(query, slot);
          query = &quantified->this_;
        }
        if (!is_query(optimizer::unwrap_annotated(*query))) continue;
        queries_.emplace(&optimizer::unwrap_annotated(*query), slot);
        any = true;
      }
    }
    if (!any) return;
    const std::unordered_set<const Expression*> nodes = optimizer::paren_join_relation_nodes(jt);
    QueryScope view = working;
    view.sources = optimizer::SourceMap();
    for (const auto& [name, source] : working.sources) {
      if (!optimizer::read_by_one_of(source, nodes)) continue;
      // A relation named as an item beside the join is keyed apart from
      // it: here it has its written name back.
      const std::string key(optimizer::split_source_key(name).name);
      optimizer::ScopeSource seen = source;
      seen.behind_alias = false;
      view.sources.insert(key, std::move(seen));
    }
    views_.push_back(std::move(view));
  }

  std::unordered_map<const Expression*, std::size_t> queries_;
  std::vector<QueryScope> views_;
  std::optional<QueryScope> outside_;
};

struct Walk {
  const TableColumnIndex& index;
  const optimizer::NamespaceSchema& schema;
  const WalkFlags& flags;
  ScopeCheckContext* context;
  TypeCheckMap* type_map;

  void visit(const QueryScope& scope, const std::vector<const QueryScope*>& outer, Diagnostics& out) {
    vantrel::with_stack_growth([&] { visit_here(scope, outer, out); });
  }

  // A query nested in a SELECT with semi or anti joins sees the sides they
  // hide only from a condition that reads them.
  [[gnu::cold, gnu::noinline]] void visit_beside_semi_joins(const QueryScope& child,
                                                            std::vector<const QueryScope*>& seen,
                                                            Diagnostics& out) {
    const QueryScope& around = *seen.front();
    const auto* select = around.expression->get_if<ast::Select>();
    if (select == nullptr || optimizer::in_condition_reading_semi_joined(*select, *child.expression))
      return visit(child, seen, out);
    const QueryScope reduced = optimizer::without_semi_joined_sources(around, *select);
    const QueryScope* kept = seen.front();
    seen.front() = &reduced;
    visit(child, seen, out);
    seen.front() = kept;
  }

  void visit_here(const QueryScope& scope, const std::vector<const QueryScope*>& outer, Diagnostics& out) {
    const Expression& query = look_through_wrappers(*scope.expression);
    if (is_set_operation(query) && scope.subquery_scopes.empty() && scope.lateral_scopes.empty() &&
        !level_reads_a_table(query)) {
      for (const auto* group : {&scope.cte_scopes, &scope.derived_table_scopes, &scope.set_operand_scopes})
        for (const QueryScope& child : *group) visit(child, outer, out);
      return;
    }
    // Over the query as written, its WITH kept (the walks of its clauses
    // pass the CTEs by): the sources point at its own nodes.
    QueryScope working = optimizer::build_query_scope_in_place(scope);
    if (context && working.expression->is(K::Select)) {
      ++context->checked_scopes;
      const auto& select = working.expression->as<ast::Select>();
      const ast::Select* written = query.get_if<ast::Select>();
      const ast::With* with = written && written->with ? &*written->with : select.with ? &*select.with : nullptr;
      validate_query_scope(*working.expression, select, with, working,
                           flags.dialect, context->schema, *context->namespace_schema, context->diagnostics, outer,
                           flags.table_names);
    }
    Diagnostics children;
    for (const auto* group : {&scope.cte_scopes, &scope.derived_table_scopes, &scope.set_operand_scopes})
      for (const QueryScope& child : *group) visit(child, outer, children);
    std::vector<const QueryScope*> inner_outer{&working};
    inner_outer.insert(inner_outer.end(), outer.begin(), outer.end());
    if (!scope.subquery_scopes.empty()) {
      const NestedQueryViews views(query, working);
      std::vector<const QueryScope*> seen = inner_outer;
      for (const QueryScope& child : scope.subquery_scopes) {
        const QueryScope* view = views.view_of(child);
        seen.front() = view != nullptr ? view : &working;
        if (scope.semi_joins) [[unlikely]] {
          visit_beside_semi_joins(child, seen, children);
          continue;
        }
        visit(child, seen, children);
      }
    }
    for (const QueryScope& child : scope.lateral_scopes) {
      if (child.kind != optimizer::ScopeKind::LateralSubquery || !working.expression->is(K::Select)) {
        visit(child, inner_outer, children);
        continue;
      }
      const QueryScope reduced = sources_before(working, child);
      std::vector<const QueryScope*> lateral_outer = inner_outer;
      lateral_outer.front() = &reduced;
      visit(child, lateral_outer, children);
    }

    if (type_map)
      type_check_scope(working, outer, schema, flags.dialect, flags.check_types, *type_map, flags.table_names);

    optimizer::ExpressionWalk walk(*working.expression, false);
    while (const Expression* node = walk.next())
      if (const auto* table = node->get_if<ast::TableRef>(); table && !names_visible_cte(working, *table))
        check_table_reference(*table, index, flags.strict, out);
    Diagnostics columns =
        check_column_references(working, outer, index, schema, flags);
    out.insert(out.end(), std::make_move_iterator(columns.begin()), std::make_move_iterator(columns.end()));
    out.insert(out.end(), std::make_move_iterator(children.begin()), std::make_move_iterator(children.end()));
  }
};

}  // namespace

void validate_scope_tree(const QueryScope& scope, const std::vector<const QueryScope*>& outer,
                         const TableColumnIndex& index, const optimizer::NamespaceSchema& schema,
                         const WalkFlags& flags, Diagnostics& out, ScopeCheckContext* context,
                         TypeCheckMap* type_map) {
  Walk{index, schema, flags, context, type_map}.visit(scope, outer, out);
}

}  // namespace varilex::validation
