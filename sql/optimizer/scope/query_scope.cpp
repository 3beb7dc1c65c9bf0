#include "sql/optimizer/scope/query_scope.h"

#include <algorithm>
#include <cctype>
#include <unordered_set>
#include <utility>

#include "sql/ast/leaf_kinds.h"
#include "sql/ast/node_ops.h"
#include "sql/ast/records.h"
#include "sql/ast/wrappers.h"
#include "sql/optimizer/resolve/source_columns.h"
#include "sql/optimizer/schema/names.h"
#include "sql/optimizer/scope/binary_operands.h"
#include "sql/optimizer/scope/expression_walk.h"
#include "sql/optimizer/scope/set_operations.h"
#include "sql/optimizer/scope/source_key.h"
#include "sql/optimizer/scope/walk_child_list.h"
#include "sql/support/internal_failure.h"
#include "sql/support/stack_growth.h"
#include "sql/traversal/walk.h"

namespace varilex::optimizer {

namespace {

using K = ExpressionKind;

// Whether the subquery walk of a query level meets `child`: not a CTE or an
// aliased subquery (which ExpressionWalk drops), and not a node that holds
// no query and that the walk yields no child of.
bool walked_further(const Expression& child) {
  // The leaves (columns and literals, the most common children) first, in
  // one comparison.
  if (ast::childless_kind(child.kind())) return false;
  switch (child.kind()) {
    case K::Cte:
    case K::Table:
      return false;
    case K::Subquery:
      return !child.as<ast::Subquery>().alias.has_value();
    default:
      return true;
  }
}

// Whether the walk, met with `node`, collects a query's scope from it and
// walks nothing below it: a bare query, or an unaliased subquery.
bool is_met_as_query(const Expression& node) {
  switch (node.kind()) {
    case K::Select:
    case K::Union:
    case K::Intersect:
    case K::Except:
      return true;
    case K::Subquery:
      return !node.as<ast::Subquery>().alias.has_value();
    default:
      return false;
  }
}

std::size_t count_table_functions(const SourceMap& sources) {
  std::size_t n = 0;
  for (const auto& [name, s] : sources)
    if (s.kind == SourceKind::TableFunction) ++n;
  return n;
}

void add_table_function_source(QueryScope& scope, std::string name, const Expression& node,
                               std::shared_ptr<const Expression> owner = nullptr) {
  scope.sources.insert(std::move(name), ScopeSource{.alias = std::nullopt,
                                                    .expression = &node,
                                                    .owner = owner ? std::move(owner) : scope.owner,
                                                    .kind = SourceKind::TableFunction});
}

// What new_child_scope sets in `child`, made with the parent's CTE map.
void fill_child_scope(QueryScope& child, const QueryScope& parent, const Expression& expression, ScopeKind kind,
                      std::vector<std::string> outer_columns, std::shared_ptr<const Expression> owner) {
  // A query a comment is kept around is read as the query itself.
  child.expression = &unwrap_annotated(expression);
  // A child of a scope over a node the scopes built lies inside that node.
  child.owner = owner ? std::move(owner) : parent.owner;
  child.kind = kind;
  child.dialect = parent.dialect;
  child.outer_columns = std::move(outer_columns);
  child.can_be_correlated =
      parent.can_be_correlated || kind == ScopeKind::Subquery || kind == ScopeKind::LateralSubquery;
}

// new_child_scope made in its place at the end of `into`, a list of
// `parent`'s, instead of built aside and moved there. The collector fills it
// there: no other scope joins that list before it is done.
QueryScope& add_child_scope(std::vector<QueryScope>& into, const QueryScope& parent, const Expression& expression,
                            ScopeKind kind, std::vector<std::string> outer_columns = {},
                            std::shared_ptr<const Expression> owner = nullptr) {
  QueryScope& child = into.emplace_back(parent.cte_sources, parent.dialect);
  fill_child_scope(child, parent, expression, kind, std::move(outer_columns), std::move(owner));
  return child;
}

// One step through the wrappers around a query: subquery, PREPARE,
// parentheses, annotation, and with `alias_and_cte` also alias and CTE; null
// at any other node. CREATE TABLE is its caller's.
const Expression* query_wrapper_inner(const Expression& q, bool alias_and_cte) {
  switch (q.kind()) {
    case K::Subquery:
      return &q.as<ast::Subquery>().this_;
    case K::Prepare:
      return &q.as<ast::PrepareStatement>().statement;
    case K::Paren:
      return &q.as<ast::Paren>().this_;
    case K::Annotated:
      return &q.as<ast::Annotated>().this_;
    case K::Alias:
      return alias_and_cte ? &q.as<ast::Alias>().this_ : nullptr;
    case K::Cte:
      return alias_and_cte ? &q.as<ast::Cte>().this_ : nullptr;
    default:
      return nullptr;
  }
}

// Fills one scope. Without `fill_children` only the scope's own sources are
// registered: the flat scopes of the qualification pass need nothing else,
// and building every nested scope at every level would make deep nesting
// cubic.
struct Collector {
  bool fill_children;
  // The CTE records of the WITH of the query collected next (not of the
  // queries nested in it) are moved into their nodes instead of copied: the
  // caller gave that WITH up to the scopes. A nested WITH lies inside
  // clauses whose whole expressions are still walked.
  bool take_ctes = false;
  // How many PIVOT, UNPIVOT or MATCH_RECOGNIZE items read a CTE as their
  // input: a SELECT with none has no CTE source to drop.
  std::size_t cte_inputs = 0;
  // How many relations behind a join's alias were added so far: without
  // any no later item can take one's name.
  std::size_t hidden_relations = 0;
  // The SELECT whose items are being added.
  const ast::Select* select_ = nullptr;
  // Whether only the subqueries of the select items, FROM calls and lateral
  // views are collected (see build_query_scope_taking_ctes).
  bool projections_only = false;
  // The SELECT-level children being walked, of every level collected now.
  std::vector<const Expression*> level_children{};

  void collect(const Expression& query, QueryScope& scope) {
    vantrel::with_stack_growth([&] { collect_here(query, scope); });
  }

  void collect_here(const Expression& query, QueryScope& scope) {
    const bool take = take_ctes;
    take_ctes = false;
    const Expression* q = &query;
    while (true) {
      if (const Expression* inner = query_wrapper_inner(*q, false)) {
        q = inner;
        continue;
      }
      if (!q->is(K::CreateTable)) break;
      const auto& ct = q->as<ast::CreateTable>();
      if (ct.with_cte) add_ctes(*ct.with_cte, scope, take);
      if (!ct.as_select) return;
      q = &*ct.as_select;
    }
    if (q->is(K::Select)) {
      collect_select(*q, scope, take);
    } else if (is_statement_pivot(*q)) {
      add_statement_pivot_input(q->as<ast::Pivot>(), scope);
    } else if (q->is(K::Values)) {
      // A query in a row is a subquery of the VALUES.
      if (!fill_children) return;
      WalkList pending;
      collect_subquery_scopes(*q, scope, pending);
    } else if (is_set_operation(*q)) {
      SetOperationView op = set_operation_view(*q);
      if (*op.with) add_ctes(**op.with, scope, take);
      if (!fill_children) return;
      // Both operands at once: the list does not move its first scope.
      scope.set_operand_scopes.reserve(scope.set_operand_scopes.size() + 2);
      for (const Expression* side : {op.left, op.right}) {
        collect(*side, add_child_scope(scope.set_operand_scopes, scope, *side, ScopeKind::SetOperand));
      }
    }
  }

  void collect_select(const Expression& node, QueryScope& scope, bool take_ctes_here) {
    const auto& s = node.as<ast::Select>();
    // A source per CTE, FROM item, join and lateral view at most: the list
    // grows once instead of moving its entries at each doubling.
    scope.sources.reserve(scope.sources.size() + (s.with ? s.with->ctes.size() : 0) +
                          (s.from ? s.from->expressions.size() : 0) + s.joins.size() + s.lateral_views.size());
    if (s.with) add_ctes(*s.with, scope, take_ctes_here);
    // The count is this SELECT's: its items' nested queries keep their own.
    const std::size_t outer_cte_inputs = std::exchange(cte_inputs, 0);
    const ast::Select* outer_select = std::exchange(select_, &s);
    if (s.from)
      for (const auto& item : s.from->expressions) keeping_hidden(scope, [&] { add_from_source(item, scope); });
    // A join that applies its relation to each row before it (CROSS APPLY,
    // OUTER APPLY, a LATERAL join) makes a query there a lateral one.
    for (const auto& j : s.joins) {
      keeping_hidden(scope, [&] { add_join_source(j, scope); });
      if (ast::is_semi_or_anti_join(j.kind)) [[unlikely]]
        scope.semi_joins = true;
    }
    for (const auto& lv : s.lateral_views) add_lateral_view_source(lv, scope);
    if (cte_inputs != 0) drop_ctes_read_through(s, scope);
    cte_inputs = outer_cte_inputs;
    select_ = outer_select;
    if (!fill_children) return;
    // The children of every level are listed on one list, each level's
    // after those of the levels it is nested in and taken off it when done.
    const std::size_t first = level_children.size();
    select_level_children(node, level_children);
    const std::size_t last = level_children.size();
    // The level's walk is one: the children it starts from go on its list
    // at once, in reverse, so that they come off in order, each walked
    // whole before the next. The nested scopes collected meanwhile walk
    // with lists of their own.
    WalkList pending;
    // A column, literal or table (most projections are columns), aliased
    // or not, holds nothing to walk.
    auto start_at_level_child = [&](std::size_t i) {
      const Expression& child = *level_children[i];
      const Expression& named = child.is(K::Alias) ? child.get_if<ast::Alias>()->this_ : child;
      if (ast::childless_kind(named.kind()) || named.is(K::Table)) return;
      pending.push_back(&child);
    };
    // A query inside a call that is a FROM item, a join relation (UNNEST,
    // a table function) or a lateral view reads the SELECT's sources as a
    // lateral item does: a subquery scope of this level, met after the
    // projections.
    const std::size_t projections = std::min(s.expressions.size(), last - first);
    if (!projections_only || !items_lead(s, first))
      for (std::size_t i = last; i-- > first + projections;) start_at_level_child(i);
    for (auto lv = s.lateral_views.rbegin(); lv != s.lateral_views.rend(); ++lv) pending.push_back(&lv->this_);
    for (auto j = s.joins.rbegin(); j != s.joins.rend(); ++j) {
      if (is_call_item(j->this_)) pending.push_back(&j->this_);
      push_joined_conditions(j->this_, pending);
    }
    if (s.from)
      for (auto item = s.from->expressions.rbegin(); item != s.from->expressions.rend(); ++item) {
        if (is_call_item(*item)) pending.push_back(&*item);
        push_joined_conditions(*item, pending);
      }
    for (std::size_t i = first + projections; i-- > first;) start_at_level_child(i);
    walk_for_subqueries(scope, pending);
    level_children.resize(first);
  }

  void add_join_source(const ast::Join& j, QueryScope& scope) {
    // An ARRAY JOIN's `expression AS x` names a column x of the rows it
    // unfolds the array into: a source that makes that column.
    if ((j.kind == ast::JoinKind::Array || j.kind == ast::JoinKind::LeftArray) && j.this_.is(K::Alias) &&
        !is_query(strip_paren(j.this_.as<ast::Alias>().this_)) &&
        !strip_paren(j.this_.as<ast::Alias>().this_).is(K::Subquery)) {
      add_table_function_source(scope, j.this_.as<ast::Alias>().alias.name, j.this_);
      scope.sources.find(j.this_.as<ast::Alias>().alias.name)->names_its_value = true;
      return;
    }
    add_from_source(j.this_, scope,
                    j.kind == ast::JoinKind::CrossApply || j.kind == ast::JoinKind::OuterApply ||
                        j.kind == ast::JoinKind::Lateral || j.kind == ast::JoinKind::LeftLateral);
  }

  // Whether the level children listed from `first` on begin with the select
  // items of `s` themselves, as they do for every SELECT of the common
  // clauses: the children after those are then its other clauses.
  bool items_lead(const ast::Select& s, std::size_t first) const {
    if (level_children.size() - first < s.expressions.size()) return false;
    for (std::size_t i = 0; i < s.expressions.size(); ++i)
      if (level_children[first + i] != &s.expressions[i]) return false;
    return true;
  }

  // The conditions of a join in parentheses are expressions of this level:
  // their queries are subqueries of it. Pushed last first, as the others.
  static void push_joined_conditions(const Expression& item, WalkList& pending) {
    const auto* jt = strip_paren_annotated(item).get_if<ast::JoinedTable>();
    if (jt == nullptr) return;
    for (auto j = jt->joins.rbegin(); j != jt->joins.rend(); ++j) {
      if (j->match_condition) pending.push_back(&*j->match_condition);
      if (j->on) pending.push_back(&*j->on);
      if (is_call_item(j->this_)) pending.push_back(&j->this_);
      push_joined_conditions(j->this_, pending);
    }
    if (is_call_item(jt->left)) pending.push_back(&jt->left);
    push_joined_conditions(jt->left, pending);
  }

  // A FROM item that is a call or a bare VALUES list, perhaps aliased or
  // parenthesised, whose arguments or rows are expressions of this level.
  static bool is_call_item(const Expression& item) {
    const Expression& e = strip_paren_alias(item);
    return is_table_call(e) || e.is(K::Values);
  }

  // The subquery scopes under `root`, in the order a depth-first
  // ExpressionWalk from `root` meets their nodes. A column, literal,
  // identifier or table has no query and nothing below it for that walk:
  // such a node is left off the list instead of taken off it.
  void collect_subquery_scopes(const Expression& root, QueryScope& scope, WalkList& pending) {
    pending.clear();
    pending.push_back(&root);
    walk_for_subqueries(scope, pending);
  }

  // The same from each node on `pending`, the last one first, until the
  // list is empty. The nodes walked are disjoint subtrees, so each query is
  // met once: by the node that holds it, or as itself.
  void walk_for_subqueries(QueryScope& scope, WalkList& pending) {
    while (!pending.empty()) {
      const Expression* n = pending[pending.size() - 1];
      pending.truncate(pending.size() - 1);
      // An operator holds no query of its own: its operands go on as they
      // come off, the left one first.
      if (const ast::BinaryOp* b = walked_binary_operands(*n)) {
        if (walked_further(b->right)) pending.push_back(&b->right);
        if (walked_further(b->left)) pending.push_back(&b->left);
        continue;
      }
      const Expression* query = nullptr;
      switch (n->kind()) {
        // A query held bare by an expression, as in ARRAY(SELECT ...), is
        // a subquery without the parentheses: a level of its own, not
        // entered here.
        case K::Select:
        case K::Union:
        case K::Intersect:
        case K::Except:
          query = n;
          break;
        case K::Subquery:
          if (!n->as<ast::Subquery>().alias) query = &n->as<ast::Subquery>().this_;
          break;
        case K::In:
          if (n->as<ast::In>().query) query = &*n->as<ast::In>().query;
          break;
        case K::Exists:
          query = &n->as<ast::Exists>().this_;
          break;
        case K::Any:
        case K::All:
          query = &n->as<ast::QuantifiedExpr>().subquery;
          break;
        default:
          break;
      }
      // Children first onto the list, as the walk does, then the query's
      // scope: collecting it does not touch the list.
      const std::size_t first = pending.size();
      if (query != n)
        for_each_walk_child(*n, [&](const Expression& child) {
          if (walked_further(child)) pending.push_back(&child);
        });
      // ANY and ALL hold their query in a slot the walk also yields, in an
      // unaliased subquery or bare: met here, that slot would only meet it
      // again (one query, one scope), and holds nothing else to walk.
      if ((n->is(K::Any) || n->is(K::All)) && is_met_as_query(*query)) {
        const Expression** kept_end = std::remove(pending.begin() + static_cast<std::ptrdiff_t>(first), pending.end(), query);
        pending.truncate(static_cast<std::size_t>(kept_end - pending.begin()));
      }
      const std::size_t kept = pending.size();
      if (kept - first > 1)
        std::reverse(pending.begin() + static_cast<std::ptrdiff_t>(first), pending.end());
      if (query == nullptr) continue;
      collect(*query, add_child_scope(scope.subquery_scopes, scope, *query, ScopeKind::Subquery));
    }
  }

  void add_ctes(const ast::With& with, QueryScope& scope, bool take = false) {
    // Each CTE adds a source: the list grows once instead of moving its
    // entries at each doubling.
    scope.sources.reserve(scope.sources.size() + with.ctes.size());
    // And a scope per CTE: scopes are large to move.
    if (fill_children) scope.cte_scopes.reserve(scope.cte_scopes.size() + with.ctes.size());
    for (const auto& cte : with.ctes) {
      // The tree holds a CTE as a record, not a node: the one node built for
      // it serves its source and its scope, whose children point into it.
      // Made as a mutable object (read through a const pointer): a taken
      // record is moved back out of it by give_back_taken_ctes.
      std::shared_ptr<const Expression> cte_node = std::make_shared<Expression>(
          take ? Expression::make(K::Cte, std::move(const_cast<ast::Cte&>(cte))) : Expression::make(K::Cte, cte));
      // Read from the node: a taken record is left empty.
      const ast::Cte& record = cte_node->as<ast::Cte>();
      if (!fill_children) {
        add_cte_source(scope, std::move(cte_node));
        continue;
      }
      QueryScope& child = add_child_scope(scope.cte_scopes, scope, *cte_node, ScopeKind::Cte, {}, cte_node);
      if (cte_reads_itself(with, record, scope.dialect)) add_cte_source(child, cte_node);
      collect(record.this_, child);
      add_cte_source(scope, std::move(cte_node));
    }
  }

  // The CTE a PIVOT, UNPIVOT or MATCH_RECOGNIZE input names, by the name
  // the query knows it under; null for any other input.
  static const std::string* cte_input(const Expression& input, const QueryScope& scope) {
    if (!input.is(K::Table)) return nullptr;
    const auto& t = input.as<ast::TableRef>();
    if (t.schema || t.catalog || t.alias) return nullptr;
    return find_cte(scope.cte_sources, t.name, scope.dialect).name;
  }

  // A CTE such an item reads is read through the item, not a source of the
  // SELECT's own as well (whose columns would make the item's outputs
  // ambiguous), unless another item of the SELECT reads it itself.
  void drop_ctes_read_through(const ast::Select& s, QueryScope& scope) {
    std::vector<const Expression*> items;
    if (s.from)
      for (const auto& item : s.from->expressions) items.push_back(&strip_paren_annotated(item));
    for (const auto& j : s.joins) items.push_back(&strip_paren_annotated(j.this_));
    for (const Expression* item : items) {
      const Expression* input = nullptr;
      if (item->is(K::Pivot)) input = &item->as<ast::Pivot>().this_;
      if (item->is(K::Unpivot)) input = &item->as<ast::Unpivot>().this_;
      if (item->is(K::MatchRecognize) && item->as<ast::MatchRecognize>().this_)
        input = &*item->as<ast::MatchRecognize>().this_;
      const std::string* name = input != nullptr ? cte_input(strip_paren(*input), scope) : nullptr;
      if (name == nullptr) continue;
      const bool read_itself = std::any_of(items.begin(), items.end(), [&](const Expression* other) {
        return other->is(K::Table) && cte_input(*other, scope) == name;
      });
      if (!read_itself)
        scope.sources.erase_if([&](const auto& e) { return e.first == *name && e.second.kind == SourceKind::Cte; });
    }
  }

  // A PIVOT or UNPIVOT written as a statement (PIVOT t ON b USING SUM(a))
  // reads its input as a SELECT reads its one FROM item. A bare name there
  // is parsed as a column: it is read as the table (or CTE) it names.
  void add_statement_pivot_input(const ast::Pivot& p, QueryScope& scope) {
    const Expression& input = strip_paren(p.this_);
    if (!input.is(K::Column)) return add_from_source(input, scope);
    const auto& c = input.as<ast::Column>();
    ast::TableRef t;
    t.name = c.name;
    if (c.table) t.schema = *c.table;
    const auto node = std::make_shared<const Expression>(Expression::make(K::Table, std::move(t)));
    // A CTE's source is copied in: nothing points into the node made here.
    if (!c.table && cte_input(*node, scope) != nullptr) return add_from_source(*node, scope);
    ScopeSource s;
    s.expression = node.get();
    s.owner = node;
    s.kind = SourceKind::Table;
    scope.sources.insert(c.name.name, std::move(s));
  }

  // A second item under a name it was not given (none, or its input
  // table's) keeps the first: it gets a key of its own, as no written name
  // can be. A CTE of the SELECT's WITH that no item reads as a table is no
  // item: it is read through this one, which takes its name.
  std::string unwritten_key(std::string name, const QueryScope& scope) {
    const ScopeSource* taken = scope.sources.find(name);
    if (taken == nullptr) return name;
    if (taken->kind == SourceKind::Cte && select_ != nullptr && !read_as_table(*select_, name, scope)) return name;
    std::string key;
    for (std::size_t n = 1;; ++n) {
      key = numbered_source_key(name, n);
      if (!scope.sources.contains(key)) return key;
    }
  }

  // Whether an item of the SELECT is a table naming the CTE `name`.
  bool read_as_table(const ast::Select& s, const std::string& name, const QueryScope& scope) {
    auto names = [&](const Expression& raw) {
      const Expression& item = strip_paren_annotated(raw);
      const std::string* cte = item.is(K::Table) ? cte_input(item, scope) : nullptr;
      return cte != nullptr && *cte == name;
    };
    if (s.from && std::any_of(s.from->expressions.begin(), s.from->expressions.end(), names)) return true;
    return std::any_of(s.joins.begin(), s.joins.end(), [&](const ast::Join& j) { return names(j.this_); });
  }

  // `applied`: the item is the relation of a join that reads the items
  // before it whatever the item says.
  void add_from_source(const Expression& raw, QueryScope& scope, bool applied = false) {
    const Expression& item = strip_paren_annotated(raw);
    switch (item.kind()) {
      case K::Table: {
        // The kind is known: read without the checked accessor, kept out of
        // line, for the most common item.
        const auto& t = *item.get_if<ast::TableRef>();
        // Copied once, into the entry: a name built here would be moved in
        // again.
        const std::string& name = t.alias ? t.alias->name : t.name.name;
        if (!t.schema && !t.catalog && !scope.cte_sources.empty()) {
          const ScopeSource* cte = find_cte(scope.cte_sources, t.name, scope.dialect).source;
          if (cte != nullptr) {
            // Copied straight into the entry, then renamed there.
            ScopeSource& s = scope.sources.insert(name, *cte);
            s.item = &item;
            if (!t.column_aliases.empty()) s.renamed_columns = &t.column_aliases;
            return;
          }
        }
        // Made in the argument's place: no record built aside to move in.
        scope.sources.insert(name,
                             ScopeSource{.alias = t.alias ? std::optional<std::string>(t.alias->name) : std::nullopt,
                                         .expression = &item,
                                         .owner = scope.owner,
                                         .kind = SourceKind::Table});
        return;
      }
      case K::Subquery: {
        const auto& sq = item.as<ast::Subquery>();
        std::string name = sq.alias ? sq.alias->name : unwritten_key(std::string(), scope);
        ScopeSource s;
        s.expression = &item;
        s.owner = scope.owner;
        s.has_scope = true;
        s.kind = SourceKind::Query;
        const bool lateral = sq.lateral || applied;
        if (lateral) scope.lateral_sources.insert(name, s);
        scope.sources.insert(name, std::move(s));
        if (!fill_children) return;
        collect(sq.this_, add_child_scope(lateral ? scope.lateral_scopes : scope.derived_table_scopes, scope, sq.this_,
                                          lateral ? ScopeKind::LateralSubquery : ScopeKind::DerivedTable));
        return;
      }
      case K::Alias: {
        const auto& a = item.as<ast::Alias>();
        if (a.this_.is(K::Unnest)) {
          add_table_function_source(scope, a.alias.name, item);
          return;
        }
        const Expression& inner = strip_paren(a.this_);
        // A join in parentheses whose alias lists its columns' names.
        if (const auto* jt = strip_paren_annotated(a.this_).get_if<ast::JoinedTable>()) {
          add_joined_table_source(*jt, scope, applied, &a.alias.name, item);
          return;
        }
        // A table-valued call under an alias (generate_series(...) AS g,
        // Snowflake's TABLE(FLATTEN(...)) AS f) is a source whose columns
        // its call makes; a schema-qualified call with a quoted part is
        // read as a method call on its schema.
        if (inner.is(K::Function) || inner.is(K::JSONTable) || inner.is(K::MethodCall)) {
          add_table_function_source(scope, a.alias.name, item);
          return;
        }
        if (!is_query(inner) && !inner.is(K::Subquery)) return;
        ScopeSource s;
        s.expression = &item;
        s.owner = scope.owner;
        s.has_scope = true;
        s.kind = SourceKind::Query;
        scope.sources.insert(a.alias.name, std::move(s));
        if (!fill_children) return;
        std::vector<std::string> outer;
        for (const auto& c : a.column_aliases) outer.push_back(c.name);
        collect(a.this_,
                add_child_scope(scope.derived_table_scopes, scope, a.this_, ScopeKind::DerivedTable, std::move(outer)));
        return;
      }
      case K::Pivot:
      case K::Unpivot: {
        ScopeSource s;
        s.expression = &item;
        s.owner = scope.owner;
        s.kind = SourceKind::Query;
        // Named by its input, or "_0", a second one keeps the first.
        const bool aliased = item.is(K::Pivot) ? item.as<ast::Pivot>().alias.has_value()
                                               : item.as<ast::Unpivot>().alias.has_value();
        std::string name = pivot_source_name(item);
        scope.sources.insert(aliased ? std::move(name) : unwritten_key(std::move(name), scope), std::move(s));
        const Expression& input =
            strip_paren(item.is(K::Pivot) ? item.as<ast::Pivot>().this_ : item.as<ast::Unpivot>().this_);
        if (cte_input(input, scope) != nullptr) ++cte_inputs;
        if (fill_children) add_input_scope(item, scope);
        return;
      }
      case K::MatchRecognize:
        add_match_recognize_source(item, scope);
        return;
      case K::Values: {
        const auto& v = item.as<ast::Values>();
        add_table_function_source(
            scope, v.alias ? v.alias->name : "_" + std::to_string(count_table_functions(scope.sources)), item);
        return;
      }
      case K::Lateral: {
        const auto& l = item.as<ast::Lateral>();
        add_table_function_source(scope,
                                  l.alias ? *l.alias : "_" + std::to_string(count_table_functions(scope.sources)),
                                  item);
        return;
      }
      case K::Unnest: {
        const auto& u = item.as<ast::UnnestFunc>();
        if (u.alias) add_table_function_source(scope, u.alias->name, item);
        return;
      }
      case K::LateralView:
        add_lateral_view_source(item.as<ast::LateralView>(), scope);
        return;
      case K::RowsFrom: {
        // Named by its alias, else by its first call's function.
        std::string name = rows_from_source_name(item.as<ast::RowsFrom>());
        if (!name.empty()) add_table_function_source(scope, name, item);
        return;
      }
      case K::JoinedTable: {
        const auto& jt = item.as<ast::JoinedTable>();
        add_joined_table_source(jt, scope, applied, jt.alias ? &jt.alias->name : nullptr, item);
        return;
      }
      case K::Tuple:
        // A call whose alias defines its columns (f(x) AS r(a INT)).
        if (const ast::TableAlias* alias = call_definition_alias(item))
          add_table_function_source(scope, alias->this_->as<ast::Identifier>().name, item);
        return;
      default:
        return;
    }
  }

  // Runs `add`, which adds an item to the scope. A relation behind a join's
  // alias whose name the item takes keeps its entry under a key of its own,
  // as one named like an item before the join does: the join still reads it.
  template <class Add>
  void keeping_hidden(QueryScope& scope, Add&& add) {
    if (hidden_relations == 0) return add();
    std::vector<std::pair<std::string, ScopeSource>> hidden;
    for (const auto& [key, entry] : scope.sources)
      if (entry.behind_alias) hidden.emplace_back(key, entry);
    add();
    for (auto& [key, entry] : hidden) {
      const ScopeSource* now = scope.sources.find(key);
      if (now == nullptr || now->behind_alias) continue;
      scope.sources.insert(unwritten_key(key, scope), std::move(entry));
    }
  }

  // A join in parentheses adds its relations as the SELECT's own items;
  // without an alias their names are visible to the whole query. An alias
  // names the join's columns as one relation (`item` its node), and its
  // relations are marked as behind it: known to the join's own conditions
  // only, by name unless an item before the join has it.
  void add_joined_table_source(const ast::JoinedTable& jt, QueryScope& scope, bool applied, const std::string* alias,
                               const Expression& item) {
    const std::size_t first = scope.sources.size();
    // Behind an alias a relation named as an item before the join takes
    // that item's entry: the item is kept here to be put back.
    std::vector<ScopeSource> earlier;
    if (alias != nullptr) {
      earlier.reserve(first);
      for (const auto& entry : scope.sources) earlier.push_back(entry.second);
    }
    add_from_source(jt.left, scope, applied);
    for (const auto& j : jt.joins) keeping_hidden(scope, [&] { add_join_source(j, scope); });
    for (const auto& lv : jt.lateral_views) add_lateral_view_source(lv, scope);
    if (alias == nullptr) return;
    for (std::size_t at = first; at < scope.sources.size(); ++at)
      scope.sources.begin()[static_cast<std::ptrdiff_t>(at)].second.behind_alias = true;
    hidden_relations += scope.sources.size() - first;
    // The hidden relation goes under a key of its own; the item the SELECT
    // sees by the name goes back to its place.
    std::vector<std::pair<std::string, ScopeSource>> displaced;
    for (std::size_t at = 0; at < first; ++at) {
      auto& entry = scope.sources.begin()[static_cast<std::ptrdiff_t>(at)];
      if (entry.second.expression == earlier[at].expression) continue;
      ScopeSource hidden = std::move(entry.second);
      hidden.behind_alias = true;
      entry.second = std::move(earlier[at]);
      displaced.emplace_back(entry.first, std::move(hidden));
    }
    for (auto& [name, hidden] : displaced) scope.sources.insert(unwritten_key(name, scope), std::move(hidden));
    ScopeSource s;
    s.expression = &item;
    s.owner = scope.owner;
    s.kind = SourceKind::Query;
    scope.sources.insert(*alias, std::move(s));
  }

  // Its rows are the input's, matched: a source of its own, whose input is a
  // table or a derived table as any other.
  void add_match_recognize_source(const Expression& item, QueryScope& scope) {
    ScopeSource s;
    s.expression = &item;
    s.owner = scope.owner;
    s.kind = SourceKind::Query;
    scope.sources.insert(unwritten_key(match_recognize_source_name(item), scope), std::move(s));
    const auto& input = item.as<ast::MatchRecognize>().this_;
    if (!input) return;
    if (cte_input(strip_paren(*input), scope) != nullptr) ++cte_inputs;
    if (fill_children) add_input_scope(item, scope);
  }

  // A derived table read by a PIVOT, UNPIVOT or MATCH_RECOGNIZE item, or by
  // the bottom one of a chain of them, is a derived table of the scope.
  void add_input_scope(const Expression& item, QueryScope& scope) {
    const Expression* read = table_operator_input(item);
    while (read != nullptr && table_operator_input(*read) != nullptr) read = table_operator_input(*read);
    if (read == nullptr || !read->is(K::Subquery)) return;
    const Expression& q = read->as<ast::Subquery>().this_;
    collect(q, add_child_scope(scope.derived_table_scopes, scope, q, ScopeKind::DerivedTable));
  }

  void add_lateral_view_source(const ast::LateralView& lv, QueryScope& scope) {
    std::string name;
    if (lv.table_alias)
      name = lv.table_alias->name;
    else if (!lv.column_aliases.empty())
      name = lv.column_aliases.front().name;
    else
      return;
    // Like a CTE, a LATERAL VIEW is a record of its SELECT, not a node.
    const auto node = std::make_shared<const Expression>(Expression::make(K::LateralView, lv));
    add_table_function_source(scope, std::move(name), *node, node);
  }
};

// The bare name a PIVOT or UNPIVOT statement reads (parsed as a column),
// when it reads one: a table or CTE it names.
const std::string* statement_pivot_name(const Expression& query) {
  if (!is_statement_pivot(query)) return nullptr;
  const Expression& input = strip_paren(query.as<ast::Pivot>().this_);
  if (!input.is(K::Column) || input.as<ast::Column>().table) return nullptr;
  return &input.as<ast::Column>().name.name;
}

// The names under which the query reads tables (alias, else name), without
// entering nested queries.
std::unordered_set<std::string> table_names_of(const Expression& query) {
  std::unordered_set<std::string> names;
  if (const std::string* name = statement_pivot_name(query)) names.insert(*name);
  ExpressionWalk walk(query, false);
  while (const Expression* n = walk.next()) {
    if (!n->is(K::Table)) continue;
    const auto& t = n->as<ast::TableRef>();
    names.insert(t.alias ? t.alias->name : t.name.name);
  }
  return names;
}

// Whether a scope over `query` keeps a source: every source but a CTE the
// query does not name. The query's table names are gathered only when there
// is a CTE source to test.
class KeptSources {
 public:
  explicit KeptSources(const Expression& query) : query_(query) {}
  bool keeps(const std::string& name, const ScopeSource& source) {
    if (source.kind != SourceKind::Cte) return true;
    if (!used_) used_ = table_names_of(query_);
    return used_->contains(name);
  }

 private:
  const Expression& query_;
  std::optional<std::unordered_set<std::string>> used_;
};

// The sources of `from` less the CTE sources `query` does not name.
void keep_named_cte_sources(const SourceMap& from, const Expression& query, SourceMap& into) {
  KeptSources kept(query);
  for (const auto& [name, source] : from)
    if (kept.keeps(name, source)) into.insert(name, source);
}

}  // namespace

QueryScope new_query_scope(const Expression& expression, std::shared_ptr<const Expression> owner,
                           DialectType dialect) {
  QueryScope scope;
  scope.expression = &expression;
  scope.owner = std::move(owner);
  scope.dialect = dialect;
  return scope;
}

QueryScope new_child_scope(const QueryScope& parent, const Expression& expression, ScopeKind kind,
                           std::vector<std::string> outer_columns, std::shared_ptr<const Expression> owner) {
  QueryScope child(parent.cte_sources, parent.dialect);
  fill_child_scope(child, parent, expression, kind, std::move(outer_columns), std::move(owner));
  return child;
}

void add_cte_source(QueryScope& scope, std::shared_ptr<const Expression> cte) {
  const ast::Identifier& name = cte->as<ast::Cte>().alias;
  ScopeSource s;
  s.expression = cte.get();
  s.owner = std::move(cte);
  s.has_scope = true;
  s.kind = SourceKind::Cte;
  // An earlier CTE the name matches, of its spelling or another, is hidden
  // by this one: the map's last match is the visible one.
  std::string key = scope.cte_sources.add(name, s, scope.dialect, CteMap::Place::Kept);
  scope.sources.insert(std::move(key), std::move(s));
}

void collect_scope(const Expression& query, QueryScope& scope) { Collector{true}.collect(query, scope); }

QueryScope build_query_scope_with_schema(const Expression& expression, const SourceMap& initial_ctes,
                                         DialectType dialect) {
  QueryScope scope = new_query_scope(expression, nullptr, dialect);
  scope.cte_sources = CteMap::from(initial_ctes, dialect);
  collect_scope(expression, scope);
  return scope;
}

QueryScope build_query_scope_taking_ctes(Expression& expression, DialectType dialect, bool projections_only) {
  QueryScope scope = new_query_scope(expression, nullptr, dialect);
  // The walk reads the tree as const; `expression` is not, so its CTE
  // records may be moved from.
  Collector collector{true};
  collector.take_ctes = true;
  collector.projections_only = projections_only;
  collector.collect(expression, scope);
  return scope;
}

void give_back_taken_ctes(QueryScope& scope, Expression& expression) {
  // The WITH lists taken, in the order the collector met them: each of
  // their records is the CTE node of the root's next CTE scope.
  std::size_t next = 0;
  auto give_back = [&](ast::With& with) {
    for (ast::Cte& record : with.ctes) {
      // A record left empty would be read as a CTE with no name and no query.
      if (next >= scope.cte_scopes.size())
        throw vantrel::InternalFailure("scope tree: more CTE records than CTE scopes to give back");
      const Expression& node = *scope.cte_scopes[next++].expression;
      // The node is the scopes' own; its record was built from this one.
      record = std::move(const_cast<ast::Cte&>(node.as<ast::Cte>()));
    }
  };
  Expression* q = &expression;
  while (true) {
    if (const Expression* inner = query_wrapper_inner(*q, false)) {
      q = const_cast<Expression*>(inner);
      continue;
    }
    if (!q->is(K::CreateTable)) break;
    auto& ct = q->as<ast::CreateTable>();
    if (ct.with_cte) give_back(*ct.with_cte);
    if (!ct.as_select) return;
    q = &*ct.as_select;
  }
  if (q->is(K::Select)) {
    if (auto& with = q->as<ast::Select>().with) give_back(*with);
  } else if (is_set_operation(*q)) {
    if (auto& with = *set_operation_fields(*q).with) give_back(*with);
  }
  if (next != scope.cte_scopes.size())
    throw vantrel::InternalFailure("scope tree: CTE scopes left over after giving the records back");
}

QueryScope build_query_scope_no_schema(const Expression& expression, DialectType dialect) {
  return build_query_scope_with_schema(expression, SourceMap(), dialect);
}

QueryScope derive_query_scope(const QueryScope& parent, const Expression& query,
                              std::shared_ptr<const Expression> owner) {
  QueryScope scope(parent.cte_sources, parent.dialect);
  scope.expression = &query;
  scope.owner = owner ? std::move(owner) : parent.owner;
  keep_named_cte_sources(parent.sources, query, scope.sources);
  return scope;
}

const Expression& scope_query_proper(const QueryScope& parent) {
  const Expression* q = parent.expression;
  while (true) {
    if (const Expression* inner = query_wrapper_inner(*q, true)) {
      q = inner;
    } else if (q->is(K::CreateTable) && q->as<ast::CreateTable>().as_select) {
      q = &*q->as<ast::CreateTable>().as_select;
    } else {
      break;
    }
  }
  return *q;
}

namespace {

// The CTE sources of `parent` that no table of its query proper names (by
// its alias, else its name): the test keep_named_cte_sources applies,
// without the copy. The few names asked are crossed off as the walk meets
// them, and the walk stops once none is left.
std::vector<std::string_view> unnamed_cte_sources(const QueryScope& parent) {
  std::vector<std::string_view> unnamed;
  for (const auto& [name, source] : parent.sources)
    if (source.kind == SourceKind::Cte) unnamed.push_back(name);
  if (unnamed.empty()) return unnamed;
  const Expression& query = scope_query_proper(parent);
  auto cross_off_name = [&](std::string_view named) {
    auto it = std::find(unnamed.begin(), unnamed.end(), named);
    if (it == unnamed.end()) return;
    *it = unnamed.back();
    unnamed.pop_back();
  };
  auto cross_off = [&](const ast::TableRef& t) { cross_off_name(t.alias ? t.alias->name : t.name.name); };
  if (const std::string* name = statement_pivot_name(query)) cross_off_name(*name);
  // A CTE is mostly read as a FROM or JOIN item of the query's own: those
  // few items, which the walk would meet too, are asked first.
  if (query.is(K::Select)) {
    const auto& s = query.as<ast::Select>();
    auto item_table = [&](const Expression& raw) {
      const Expression& item = strip_paren_annotated(raw);
      if (item.is(K::Table)) cross_off(item.as<ast::TableRef>());
    };
    if (s.from)
      for (const auto& item : s.from->expressions) item_table(item);
    for (const auto& j : s.joins) item_table(j.this_);
    if (unnamed.empty()) return unnamed;
  }
  ExpressionWalk walk(query, false);
  while (const Expression* n = walk.next()) {
    if (!n->is(K::Table)) continue;
    cross_off(n->as<ast::TableRef>());
    if (unnamed.empty()) break;
  }
  return unnamed;
}

}  // namespace

bool query_names_every_cte_source(const QueryScope& parent) { return unnamed_cte_sources(parent).empty(); }

std::optional<QueryScope> build_query_scope_in_place_unless_same(const QueryScope& parent) {
  const std::vector<std::string_view> unnamed = unnamed_cte_sources(parent);
  if (unnamed.empty()) return std::nullopt;
  // What build_query_scope_in_place builds, with the names the walk left
  // instead of a second walk for the names the query reads.
  std::optional<QueryScope> scope(std::in_place, parent.cte_sources, parent.dialect);
  scope->expression = &scope_query_proper(parent);
  scope->owner = parent.owner;
  // Exactly the parent's sources less the unnamed ones: one allocation.
  scope->sources.reserve(parent.sources.size() - unnamed.size());
  for (const auto& [name, source] : parent.sources)
    if (source.kind != SourceKind::Cte || std::find(unnamed.begin(), unnamed.end(), name) == unnamed.end())
      scope->sources.insert(name, source);
  return scope;
}

QueryScope build_query_scope_in_place(const QueryScope& parent) {
  return derive_query_scope(parent, scope_query_proper(parent));
}

QueryScope build_query_scope(const QueryScope& parent) {
  const Expression* q = &scope_query_proper(parent);
  // The query proper has no WITH: only a SELECT that has one is copied
  // without it.
  if (!q->is(K::Select) || !q->as<ast::Select>().with) return derive_query_scope(parent, *q);
  auto copy = std::make_shared<Expression>(*q);
  copy->as<ast::Select>().with.reset();
  const Expression& query = *copy;
  return derive_query_scope(parent, query, std::move(copy));
}

QueryScope build_flat_query_scope(const Expression& select, CteMap ctes, DialectType dialect) {
  // Without a WITH of its own, the SELECT has a CTE source only where a FROM
  // or JOIN item names it: the filter would keep every source, and the
  // scope is the one collected, less the lateral sources (the scope of the
  // query proper lists those among its sources only).
  // One scope returned on both paths, built in the caller's place.
  QueryScope scope(std::move(ctes), dialect);
  if (select.is(K::Select) && !select.as<ast::Select>().with) {
    Collector{false}.collect(select, scope);
    if (!scope.lateral_sources.empty()) scope.lateral_sources = SourceMap();
    return scope;
  }
  // The CTE map is the parent's while it collects, then the scope's again.
  QueryScope parent(std::move(scope.cte_sources), dialect);
  Collector{false}.collect(select, parent);
  scope.cte_sources = parent.cte_sources;
  scope.semi_joins = parent.semi_joins;
  keep_named_cte_sources(parent.sources, select, scope.sources);
  return scope;
}

bool item_name_quoted(const Expression& item, std::string_view name) {
  const Expression& e = strip_paren(item);
  bool quoted = false;
  // The identifier the query wrote for the source, if any. Each payload is
  // read without the checked accessor: the kind is the one switched on.
  const ast::Identifier* written = nullptr;
  auto optional_alias = [](const std::optional<ast::Identifier>& alias) { return alias ? &*alias : nullptr; };
  switch (e.kind()) {
    case K::Table: {
      const auto& t = *e.get_if<ast::TableRef>();
      written = t.alias ? &*t.alias : &t.name;
      break;
    }
    case K::Subquery:
      written = optional_alias(e.get_if<ast::Subquery>()->alias);
      break;
    case K::Alias:
      written = &e.get_if<ast::Alias>()->alias;
      break;
    case K::Cte:
      written = &e.get_if<ast::Cte>()->alias;
      break;
    case K::Tuple:
      if (const ast::TableAlias* alias = call_definition_alias(e)) written = &alias->this_->as<ast::Identifier>();
      break;
    case K::Values:
      written = optional_alias(e.get_if<ast::Values>()->alias);
      break;
    case K::JoinedTable:
      written = optional_alias(e.get_if<ast::JoinedTable>()->alias);
      break;
    case K::Unnest:
      written = optional_alias(e.get_if<ast::UnnestFunc>()->alias);
      break;
    case K::Lateral:
      quoted = e.get_if<ast::Lateral>()->alias_quoted;
      break;
    case K::LateralView:
      written = optional_alias(e.get_if<ast::LateralView>()->table_alias);
      break;
    case K::Pivot:
      written = optional_alias(e.get_if<ast::Pivot>()->alias);
      break;
    case K::Unpivot:
      written = optional_alias(e.get_if<ast::Unpivot>()->alias);
      break;
    case K::MatchRecognize:
      written = optional_alias(e.get_if<ast::MatchRecognize>()->alias);
      break;
    default:
      break;
  }
  // Most names are written plain: their text is not compared.
  if (written != nullptr && written->quoted && written->name == name) quoted = true;
  return quoted;
}

namespace {

// Whether the query wrote source `name` quoted.
bool written_quoted(const ScopeSource& source, std::string_view name) {
  return source.expression && item_name_quoted(*source.expression, name);
}

}  // namespace

bool scope_source_quoted(const ScopeSource& source, std::string_view name) {
  return written_quoted(source, name) || !is_plain_identifier(name);
}

bool qualifier_names_scope_source(const ast::Identifier& qualifier, const ScopeSource& source, std::string_view key,
                                  DialectType dialect) {
  // Written plain and spelled as the qualifier: the common case, no key built.
  const bool quoted = written_quoted(source, key);
  if (!qualifier.quoted && !quoted && qualifier.name == key) return true;
  return qualifier_names_source(
      qualifier, ast::Identifier{.name = std::string(key), .quoted = quoted, .trailing_comments = {}, .span = {}},
      dialect);
}

NamedScopeSource named_scope_source(const QueryScope& scope, const ast::Identifier& qualifier, DialectType dialect,
                                    NamedSourcePick pick) {
  // The source keyed by the qualifier's own text is the common case: found
  // without a scan.
  if (pick != NamedSourcePick::First)
    if (const ScopeSource* entry = scope.sources.find(qualifier.name);
        entry != nullptr && qualifier_names_scope_source(qualifier, *entry, qualifier.name, dialect))
      return {&qualifier.name, entry};
  NamedScopeSource found;
  for (const auto& [key, source] : scope.sources) {
    if (!qualifier_names_scope_source(qualifier, source, key, dialect)) continue;
    if (pick != NamedSourcePick::OwnKeyThenSole) return {&key, &source};
    if (found.key != nullptr) return {};
    found = {&key, &source};
  }
  return found;
}

const std::string* named_scope_source_among(const QueryScope& scope, std::span<const std::string> keys,
                                            const ast::Identifier& qualifier, DialectType dialect) {
  for (const std::string& key : keys)
    if (const ScopeSource* entry = scope.sources.find(key);
        entry != nullptr && qualifier_names_scope_source(qualifier, *entry, key, dialect))
      return &key;
  return nullptr;
}

ast::Identifier written_source_identifier(const ScopeSource& source, std::string_view key) {
  ast::Identifier id{.name = std::string(split_source_key(key).name), .quoted = false, .trailing_comments = {}, .span = {}};
  const auto* table = source.item != nullptr ? source.item->get_if<ast::TableRef>() : nullptr;
  const ast::Identifier* written = table == nullptr ? nullptr : table->alias ? &*table->alias : &table->name;
  id.quoted = written != nullptr && written->name == id.name ? written->quoted : scope_source_quoted(source, id.name);
  return id;
}

ast::Identifier scope_source_identifier(const QueryScope& scope, const std::string& name) {
  // The name copied in as the identifier is made, not assigned after.
  ast::Identifier id{.name = name, .quoted = false, .trailing_comments = {}, .span = {}};
  if (const ScopeSource* s = scope.sources.find(name)) id.quoted = scope_source_quoted(*s, name);
  return id;
}

const ast::JoinedTable* aliased_joined_table(const Expression& item) {
  const Expression& bare = strip_paren_annotated(item);
  if (const auto* jt = bare.get_if<ast::JoinedTable>()) return jt->alias ? jt : nullptr;
  if (const auto* a = bare.get_if<ast::Alias>()) return strip_paren_annotated(a->this_).get_if<ast::JoinedTable>();
  return nullptr;
}

const ast::JoinedTable* paren_joined_table(const Expression& item) {
  const Expression& bare = strip_paren_annotated(item);
  if (const auto* jt = bare.get_if<ast::JoinedTable>()) return jt;
  if (const auto* a = bare.get_if<ast::Alias>()) return strip_paren_annotated(a->this_).get_if<ast::JoinedTable>();
  return nullptr;
}

ast::JoinedTable* paren_joined_table(Expression& item) {
  // The node is the caller's own, mutable one.
  return const_cast<ast::JoinedTable*>(paren_joined_table(std::as_const(item)));
}

namespace {
void add_relation_nodes(const Expression& item, std::unordered_set<const Expression*>& nodes) {
  for (const Expression* node = &item;; node = &node->as<ast::Paren>().this_) {
    nodes.insert(node);
    if (!node->is(K::Paren)) break;
  }
  const Expression& bare = strip_paren_annotated(item);
  nodes.insert(&bare);
  const auto* jt = bare.get_if<ast::JoinedTable>();
  if (jt == nullptr || jt->alias) return;
  vantrel::with_stack_growth([&] {
    add_relation_nodes(jt->left, nodes);
    for (const auto& j : jt->joins) add_relation_nodes(j.this_, nodes);
  });
}
}  // namespace

std::unordered_set<const Expression*> paren_join_relation_nodes(const ast::JoinedTable& jt) {
  std::unordered_set<const Expression*> nodes;
  add_relation_nodes(jt.left, nodes);
  for (const auto& j : jt.joins) add_relation_nodes(j.this_, nodes);
  return nodes;
}

bool has_semi_joined_source(const ast::Select& select) noexcept {
  for (const auto& j : select.joins)
    if (ast::is_semi_or_anti_join(j.kind)) return true;
  return false;
}

bool condition_reads_semi_joined(const std::vector<ast::Join>& joins, std::size_t i,
                                 std::size_t visible_from) noexcept {
  return ast::is_semi_or_anti_join(joins[i].kind) || i + 1 < visible_from;
}

bool condition_reads_semi_joined(const std::vector<ast::Join>& joins, std::size_t i) noexcept {
  return condition_reads_semi_joined(joins, i, ast::joins_visible_from(joins));
}

std::unordered_set<std::string> semi_joined_sources(const QueryScope& scope, const ast::Select& select) {
  std::unordered_set<std::string> out;
  if (!has_semi_joined_source(select)) return out;
  std::unordered_set<const Expression*> nodes;
  const std::size_t from = ast::joins_visible_from(select.joins);
  if (from != 0 && select.from)
    for (const auto& f : select.from->expressions) add_relation_nodes(f, nodes);
  for (std::size_t i = 0; i < select.joins.size(); ++i)
    if (!ast::joined_item_visible(select.joins, i, from)) add_relation_nodes(select.joins[i].this_, nodes);
  for (const auto& [name, source] : scope.sources)
    if (read_by_one_of(source, nodes)) out.insert(name);
  return out;
}

QueryScope without_semi_joined_sources(const QueryScope& scope, const ast::Select& select) {
  QueryScope out;
  out.expression = scope.expression;
  out.owner = scope.owner;
  out.lateral_sources = scope.lateral_sources;
  out.cte_sources = scope.cte_sources;
  out.outer_columns = scope.outer_columns;
  out.can_be_correlated = scope.can_be_correlated;
  out.semi_joins = scope.semi_joins;
  out.kind = scope.kind;
  out.dialect = scope.dialect;
  const std::unordered_set<std::string> hidden = semi_joined_sources(scope, select);
  for (const auto& [name, source] : scope.sources)
    if (!hidden.contains(name)) out.sources.insert(name, source);
  return out;
}

bool in_condition_reading_semi_joined(const ast::Select& select, const Expression& query) {
  const std::size_t from = ast::joins_visible_from(select.joins);
  for (std::size_t i = 0; i < select.joins.size(); ++i) {
    const ast::Join& join = select.joins[i];
    if (!join.on || !condition_reads_semi_joined(select.joins, i, from)) continue;
    ExpressionWalk walk(*join.on, false);
    while (const Expression* node = walk.next()) {
      // A query is yielded bare, or held by a subquery, EXISTS, IN, ANY or
      // ALL, under the wrappers the scope's collector looks through.
      const Expression* e = node;
      if (const auto* in = e->get_if<ast::In>(); in != nullptr && in->query) e = &*in->query;
      else if (const auto* exists = e->get_if<ast::Exists>()) e = &exists->this_;
      else if (e->is(K::Any) || e->is(K::All)) e = &e->as<ast::QuantifiedExpr>().subquery;
      for (;;) {
        if (e == &query) return true;
        if (const auto* sq = e->get_if<ast::Subquery>()) e = &sq->this_;
        else if (e->is(K::Annotated)) e = &e->as<ast::Annotated>().this_;
        else if (e->is(K::Paren)) e = &e->as<ast::Paren>().this_;
        else break;
      }
    }
  }
  return false;
}

std::string rows_from_source_name(const ast::RowsFrom& rf) {
  const ast::TableAlias* alias = rf.alias ? rf.alias->get_if<ast::TableAlias>() : nullptr;
  if (alias != nullptr && alias->this_ && alias->this_->is(K::Identifier))
    return alias->this_->as<ast::Identifier>().name;
  if (rf.expressions.empty()) return std::string();
  // A call with a definition list is held with it in a pair.
  const Expression* call = &rf.expressions.front();
  if (call->is(K::Tuple) && !call->as<ast::Tuple>().expressions.empty()) call = &call->as<ast::Tuple>().expressions[0];
  return call->is(K::Function) ? call->as<ast::Function>().name : std::string();
}

std::string pivot_source_name(const Expression& node) {
  const std::optional<ast::Identifier>& alias =
      node.is(K::Pivot) ? node.as<ast::Pivot>().alias : node.as<ast::Unpivot>().alias;
  if (alias) return alias->name;
  const Expression& input = strip_paren(node.is(K::Pivot) ? node.as<ast::Pivot>().this_ : node.as<ast::Unpivot>().this_);
  if (input.is(K::Table)) {
    const auto& t = input.as<ast::TableRef>();
    return t.alias ? t.alias->name : t.name.name;
  }
  if (input.is(K::Subquery) && input.as<ast::Subquery>().alias) return input.as<ast::Subquery>().alias->name;
  return "_0";
}

const Expression* table_operator_input(const Expression& item) {
  if (item.is(K::Pivot)) return &strip_paren(item.as<ast::Pivot>().this_);
  if (item.is(K::Unpivot)) return &strip_paren(item.as<ast::Unpivot>().this_);
  if (item.is(K::MatchRecognize) && item.as<ast::MatchRecognize>().this_)
    return &strip_paren(*item.as<ast::MatchRecognize>().this_);
  return nullptr;
}

std::string match_recognize_source_name(const Expression& node) {
  const auto& m = node.as<ast::MatchRecognize>();
  if (m.alias) return m.alias->name;
  if (m.this_) {
    const Expression& input = strip_paren(*m.this_);
    if (input.is(K::Table)) {
      const auto& t = input.as<ast::TableRef>();
      return t.alias ? t.alias->name : t.name.name;
    }
    if (input.is(K::Subquery) && input.as<ast::Subquery>().alias) return input.as<ast::Subquery>().alias->name;
  }
  // No name to qualify its columns with, as an unaliased derived table.
  return std::string();
}

// The names of a MATCH_RECOGNIZE's pattern variables: the words of its
// PATTERN (quantifiers and anchors aside) and the names DEFINE gives.
std::vector<std::string> match_recognize_pattern_variables(const ast::MatchRecognize& m) {
  std::vector<std::string> out;
  if (m.pattern) {
    const std::string& p = *m.pattern;
    for (std::size_t i = 0; i < p.size();) {
      const auto ch = static_cast<unsigned char>(p[i]);
      if (p[i] == '"') {
        const std::size_t end = p.find('"', i + 1);
        if (end == std::string::npos) break;
        out.push_back(p.substr(i + 1, end - i - 1));
        i = end + 1;
      } else if (std::isalpha(ch) || p[i] == '_') {
        std::size_t end = i;
        while (end < p.size() &&
               (std::isalnum(static_cast<unsigned char>(p[end])) || p[end] == '_' || p[end] == '$'))
          ++end;
        std::string word = p.substr(i, end - i);
        if (!ascii_iequals(word, "PERMUTE")) out.push_back(std::move(word));
        i = end;
      } else {
        ++i;
      }
    }
  }
  if (m.define)
    for (const auto& d : *m.define) out.push_back(d.first.name);
  return out;
}

std::optional<MatchRecognizeOutputs> match_recognize_outputs(const ast::MatchRecognize& m) {
  MatchRecognizeOutputs out;
  out.keeps_input = m.rows && *m.rows != ast::MatchRecognizeRows::OneRowPerMatch;
  if (!out.keeps_input && m.partition_by)
    for (const Expression& e : *m.partition_by) {
      if (!e.is(K::Column)) return std::nullopt;
      out.names.push_back(&e.as<ast::Column>().name);
    }
  if (m.measures)
    for (const auto& measure : *m.measures) {
      if (!measure.this_.is(K::Alias)) return std::nullopt;
      out.names.push_back(&measure.this_.as<ast::Alias>().alias);
    }
  return out;
}

bool with_may_recurse(const ast::With& with, DialectType dialect) {
  return with.recursive || self_named_cte_recurses(dialect);
}

bool cte_names_itself(const ast::Cte& cte, DialectType dialect) {
  return query_names_table(cte.this_, [&](const ast::Identifier& name) {
    return cte_name_matches(cte.alias, name, dialect);
  });
}

bool with_is_recursive(const ast::With& with, DialectType dialect) {
  if (with.recursive) return true;
  if (!with_may_recurse(with, dialect)) return false;
  return std::any_of(with.ctes.begin(), with.ctes.end(),
                     [&](const ast::Cte& cte) { return cte_names_itself(cte, dialect); });
}

bool is_statement_pivot(const Expression& query) {
  return query.is(K::Pivot) && query.as<ast::Pivot>().fields.empty();
}

const ast::UnnestFunc* item_unnest(const Expression& item) {
  const Expression* node = &ast::strip_paren_annotated(item);
  if (const auto* l = node->get_if<ast::Lateral>(); l && !l->view) node = &l->this_;
  if (node->is(ExpressionKind::Alias)) node = &node->as<ast::Alias>().this_;
  return node->get_if<ast::UnnestFunc>();
}

bool names_unnest_value(const QueryScope& scope, std::string_view name, DialectType dialect) {
  const ScopeSource* source = scope.sources.find(name);
  if (source != nullptr && source->names_its_value) return true;
  if (dialect != DialectType::BigQuery) return false;
  if (source == nullptr) return false;
  const Expression& e = *source->expression;
  return e.is(ExpressionKind::Unnest) ||
         (e.is(ExpressionKind::Alias) && e.as<ast::Alias>().this_.is(ExpressionKind::Unnest));
}

}  // namespace varilex::optimizer
