// Column references of one SELECT resolved against the sources it sees: its
// own, then those of each enclosing query, nearest first.
#include <algorithm>
#include <deque>
#include <unordered_map>
#include <unordered_set>

#include "sql/ast/node_ops.h"
#include "sql/ast/records.h"
#include "sql/optimizer/resolve/resolver.h"
#include "sql/optimizer/resolve/source_columns.h"
#include "sql/optimizer/schema/names.h"
#include "sql/optimizer/scope/expression_walk.h"
#include "sql/optimizer/scope/query_scope.h"
#include "sql/optimizer/scope/other_clauses.h"
#include "sql/optimizer/scope/source_key.h"
#include "sql/support/stack_growth.h"
#include "sql/traversal/walk.h"
#include "sql/validation/select_checks.h"

namespace varilex::validation {

namespace {

using optimizer::ColumnList;
using optimizer::QueryScope;

// What one source offers to references. A source that offers no names, or
// a "*", is open: it never proves a column absent. A schema table's names
// are the run's (SchemaTableNames), borrowed.
struct LexicalSource {
  NameSet own;
  const NameSet* shared = nullptr;
  bool no_columns = false;
  bool has_star = false;
  bool open() const { return no_columns || has_star; }
  const NameSet& columns() const { return shared != nullptr ? *shared : own; }
};

struct LexicalScope {
  const QueryScope* scope;
  std::unordered_map<std::string, LexicalSource> sources;
};

// The key a name is matched under: the dialect's rule for columns, so that
// MySQL's column names match whatever their case.
std::string normalized(const ast::Identifier& id, DialectType dialect) {
  return optimizer::identifier_match_key(id, dialect);
}

// The identifiers naming a source's output columns, so that a quoted alias
// keeps its quoting when the source is indexed.
// A CTE whose list is shorter keeps the body's later names; `kept` holds
// those copies while `out` points at them.
void source_output_identifiers(const Expression& source, std::vector<const ast::Identifier*>& out,
                               DialectType dialect, std::deque<ast::Identifier>& kept) {
  const Expression* node = &source;
  while (node->is(ExpressionKind::Paren)) node = &node->as<ast::Paren>().this_;
  auto take = [&](const std::vector<ast::Identifier>& ids) {
    for (const auto& id : ids) out.push_back(&id);
    return !ids.empty();
  };
  if (const auto* t = node->get_if<ast::TableRef>(); t && take(t->column_aliases)) return;
  if (const auto* s = node->get_if<ast::Subquery>(); s && take(s->column_aliases)) return;
  if (node->is(ExpressionKind::Alias) && take(node->as<ast::Alias>().column_aliases)) return;
  if (const auto* c = node->get_if<ast::Cte>(); c && take(c->columns)) {
    for (auto& id : optimizer::cte_outputs_past_list(*c, dialect)) out.push_back(&kept.emplace_back(std::move(id)));
    return;
  }
  for (;;) {
    const Expression* inner = &look_through_wrappers(*node);
    if (const auto* u = inner->get_if<ast::Union>()) inner = &u->left;
    else if (const auto* i = inner->get_if<ast::Intersect>()) inner = &i->left;
    else if (const auto* e = inner->get_if<ast::Except>()) inner = &e->left;
    if (inner == node) break;
    node = inner;
  }
  const auto* select = node->get_if<ast::Select>();
  if (!select) return;
  for (const auto& wrapped : select->expressions) {
    const Expression& item = optimizer::unwrap_annotated(wrapped);
    if (item.is(ExpressionKind::Alias)) out.push_back(&item.as<ast::Alias>().alias);
    else if (const auto* column = item.get_if<ast::Column>()) out.push_back(&column->name);
    else if (const auto* id = item.get_if<ast::Identifier>()) out.push_back(id);
  }
}

LexicalSource build_lexical_source(const QueryScope& scope, const std::string& name, const ColumnList& names,
                                   DialectType dialect) {
  LexicalSource out;
  std::unordered_map<std::string, const ast::Identifier*> written;
  std::deque<ast::Identifier> kept;
  if (const auto* source = scope.sources.find(name); source && source->expression) {
    std::vector<const ast::Identifier*> ids;
    // A CTE read under an alias with a column list: those names first.
    if (source->renamed_columns != nullptr)
      for (const auto& id : *source->renamed_columns) ids.push_back(&id);
    source_output_identifiers(*source->expression, ids, dialect, kept);
    for (const auto* id : ids) written.emplace(id->name, id);
  }
  for (const auto& column : names) {
    if (column == "*") out.has_star = true;
    auto it = written.find(column);
    ast::Identifier id = it != written.end() ? *it->second : optimizer::parse_identifier_text(column);
    out.own.insert(normalized(id, dialect));
  }
  out.no_columns = names.empty();
  return out;
}

LexicalScope index_scope(const QueryScope& scope, const optimizer::NamespaceSchema& schema,
                         DialectType dialect, SchemaTableNames* tables) {
  LexicalScope out{&scope, {}};
  optimizer::Resolver resolver(scope, schema, false);
  for (const auto& [name, source] : scope.sources) {
    if (tables != nullptr)
      if (const NameSet* names = tables->find(source, schema, dialect, NameForm::MatchKey)) {
        out.sources.emplace(name, LexicalSource{{}, names, false, false});
        continue;
      }
    auto columns = resolver.source_columns(name);
    out.sources.emplace(name, build_lexical_source(scope, name, columns.ok() ? *columns : ColumnList{}, dialect));
  }
  return out;
}

std::optional<Span> name_span(const ast::Column& column) {
  return column.name.span ? column.name.span : column.span;
}

// A relation of a join in parentheses as its conditions name it: its
// written name, quoted as written, and its key in the scope.
struct NamedRelation {
  ast::Identifier written;
  std::string key;
};
using NamedRelations = std::vector<NamedRelation>;

class ColumnChecker {
 public:
  ColumnChecker(const QueryScope& scope, const std::vector<const QueryScope*>& outer, const TableColumnIndex& index,
                const optimizer::NamespaceSchema& schema, const WalkFlags& flags, Diagnostics& out)
      : scope_(scope), outer_(outer), index_(index), flags_(flags), out_(out),
        dialect_(flags.dialect) {
    scopes_.push_back(index_scope(scope, schema, dialect_, flags.table_names));
    for (const QueryScope* s : outer) scopes_.push_back(index_scope(*s, schema, dialect_, flags.table_names));
    const auto& select = scope.expression->as<ast::Select>();
    // The hierarchical query's pseudo-columns, in the dialects that have them.
    connect_by_ = select.connect &&
                  dialect_in(flags.dialect, {DialectType::Snowflake, DialectType::Oracle, DialectType::Exasol});
    // Each USING or NATURAL join makes one column of the two its sides give
    // for a name, the joins in parentheses as the SELECT's own.
    for (std::size_t i = 0; i < select.joins.size(); ++i) {
      const ast::Join& join = select.joins[i];
      for (const auto& id : join.using_) ++using_names_[optimizer::unicode_lower(id.name)];
      if (ast::is_natural_join(join.kind) && join.using_.empty())
        count_natural_merges(join.this_, [&](std::unordered_set<std::string>& left) {
          if (select.from)
            for (const auto& item : select.from->expressions) relation_columns(item, left);
          for (std::size_t k = 0; k < i; ++k) relation_columns(select.joins[k].this_, left);
        });
    }
    if (select.from)
      for (const auto& item : select.from->expressions) add_joined_using_names(item);
    for (const auto& join : select.joins) add_joined_using_names(join.this_);
    // Select-list names ORDER BY may use; a star leaves none.
    for (const auto& wrapped : select.expressions) {
      const Expression& item = optimizer::unwrap_annotated(wrapped);
      const auto* column = item.get_if<ast::Column>();
      if (item.is(ExpressionKind::Star) || (column && column->name.name == "*")) {
        output_names_.clear();
        break;
      }
      if (item.is(ExpressionKind::Alias)) ++output_names_[normalized(item.as<ast::Alias>().alias, dialect_)];
      else if (column) ++output_names_[normalized(column->name, dialect_)];
    }
    for (const auto& wrapped : select.expressions)
      if (const Expression& item = optimizer::unwrap_annotated(wrapped); item.is(ExpressionKind::Alias))
        ++alias_names_[normalized(item.as<ast::Alias>().alias, dialect_)];
    // A star's RENAME gives its columns names no source has: ORDER BY, and
    // the clauses where an alias stands for its expression, may use them as
    // they use any output name. Each source of the star that has the column
    // gives one: over two such sources the name is ambiguous.
    for (const auto& wrapped : select.expressions)
      if (const Expression& item = optimizer::unwrap_annotated(wrapped); item.is(ExpressionKind::Star)) {
        const auto& star = item.as<ast::Star>();
        if (!star.rename) continue;
        std::optional<std::string> only;
        if (star.table) only = find_named_source(scope, *star.table, dialect_);
        const bool qualified = star.rename_tables.size() == star.rename->size();
        for (std::size_t i = 0; i < star.rename->size(); ++i) {
          const auto& pair = (*star.rename)[i];
          const std::string from = normalized(pair.first, dialect_);
          // A qualified name (DuckDB: t.b) renames the column of that
          // source only.
          std::optional<std::string> named;
          if (qualified && !star.rename_tables[i].empty()) {
            named = find_named_source(scope, star.rename_tables[i].back(), dialect_);
            if (!named) continue;
          }
          std::size_t count = 0;
          for (const auto& [name, source] : scopes_.front().sources)
            if ((!only || name == *only) && (!named || name == *named) && !source.has_star &&
                source.columns().contains(from))
              ++count;
          renamed_names_[normalized(pair.second, dialect_)] += std::max<std::size_t>(count, 1);
        }
      }
  }

  // A qualifier naming no source but a column of one: a field of a struct
  // column, checked as that column.
  bool is_struct_field(const ast::Column& column) const {
    ast::Identifier field_owner = *column.table;
    const std::string key = normalized(field_owner, dialect_);
    const optimizer::HashedName hashed(key);
    for (const auto& lexical : scopes_) {
      for (const auto& [name, source] : lexical.sources)
        if (!is_hidden(lexical, name) && source.columns().contains(hashed)) return true;
    }
    return false;
  }

  // The sources of this SELECT a column may not see: while the arrays of
  // an UNNEST or a lateral view's call are checked, that item's own source
  // and those after it.
  void hide(const std::unordered_set<std::string>* names) { hidden_ = names; }

  // In a join's conditions: the join's relations, which a qualifier names
  // by their written names, never an item beside the join of that name.
  void name_relations(const NamedRelations* relations) { relations_ = relations; }

  // Whether a star's RENAME names stand for their columns where an alias
  // may: in GROUP BY, HAVING and QUALIFY, read after the select list, not
  // in WHERE or the select list itself.
  void show_renamed(bool visible) { renamed_visible_ = visible; }

  // context: 0 an ordinary clause, 1 ORDER BY (a select-list name settles
  // the reference), 2 nested in an ORDER BY expression of a dialect that
  // resolves names there too (a select-list name is the fallback when no
  // source has the column), 3 a clause where the dialect lets a select-list
  // alias stand for its expression (an alias is the fallback).
  void check(const ast::Column& column, int context) {
    const std::string message_name = optimizer::unicode_lower(column.name.name);
    if (column.name.name.empty() || column.name.name == "*") return;
    const std::string key = normalized(column.name, dialect_);
    if (!column.table && connect_by_ && !column.name.quoted) {
      const std::string upper = optimizer::ascii_upper(column.name.name);
      if (upper == "CONNECT_BY_ISCYCLE" || upper == "CONNECT_BY_ISLEAF" || upper == "LEVEL") return;
    }
    if (!column.table) {
      bool output_name = false;
      const auto& names = context == 3 ? alias_names_ : output_names_;
      if (context != 0) {
        std::size_t count = 0;
        if (auto it = names.find(key); it != names.end()) count += it->second;
        if (context != 3 || renamed_visible_)
          if (auto it = renamed_names_.find(key); it != renamed_names_.end()) count += it->second;
        if (count == 1) {
          if (context == 1) return;
          output_name = true;
        }
      }
      return check_unqualified(column, key, message_name, output_name);
    }
    const std::string qualifier = column.table->name;
    for (const auto& lexical : scopes_) {
      std::optional<std::string> found = lexical.scope == &scope_ ? relation_key(*column.table) : std::nullopt;
      if (!found) found = find_named_source(*lexical.scope, *column.table, flags_.dialect);
      if (!found || is_hidden(lexical, *found)) continue;
      const LexicalSource& source = lexical.sources.at(*found);
      if (optimizer::names_unnest_value(*lexical.scope, *found, flags_.dialect)) return;
      if (!source.open() && !source.columns().contains(key))
        out_.push_back(make_diagnostic(MessageId::unknown_column_in_table, flags_.strict, name_span(column),
                                       {message_name, source_display_name(*lexical.scope, *found)}));
      return;
    }
    if (is_struct_field(column)) return;
    out_.push_back(make_diagnostic(MessageId::unknown_qualifier, flags_.strict,
                                   column.table->span ? column.table->span : column.span,
                                   {qualifier, message_name}));
  }

 private:
  // The key of the relation `qualifier` names, by the rule the scope's
  // own lookups follow (find_named_source).
  std::optional<std::string> relation_key(const ast::Identifier& qualifier) const {
    if (relations_ == nullptr) return std::nullopt;
    for (const NamedRelation& r : *relations_)
      if (optimizer::qualifier_names_source(qualifier, r.written, flags_.dialect)) return r.key;
    return std::nullopt;
  }


  void check_unqualified(const ast::Column& column, const std::string& key, const std::string& message_name,
                         bool output_name) {
    const optimizer::HashedName hashed(key);
    for (const auto& lexical : scopes_) {
      std::size_t count = 0;
      bool open = false;
      for (const auto& [name, source] : lexical.sources) {
        if (is_hidden(lexical, name)) continue;
        if (source.open()) open = true;
        if (!source.has_star && source.columns().contains(hashed)) ++count;
      }
      if (count == 0 && !open) continue;
      // Each of this SELECT's joins that merges the name takes one source
      // off the count. Found in an enclosing query instead, a name this
      // SELECT merges is not reported ambiguous: that query's own merging
      // joins are not counted here.
      std::size_t merged = 0;
      if (auto it = using_names_.find(message_name); it != using_names_.end())
        merged = lexical.scope == &scope_ ? it->second : count;
      if (count > merged + 1 && flags_.check_references)
        out_.push_back(make_diagnostic(MessageId::ambiguous_column, flags_.strict, name_span(column),
                                       {message_name, std::to_string(count)}));
      return;
    }
    if (output_name) return;
    if (hidden_ != nullptr) {
      // Only the sources before the UNNEST or lateral view can be meant.
      const std::string* only = nullptr;
      std::size_t visible = 0;
      for (const auto& [name, source] : scope_.sources)
        if (!hidden_->contains(name)) {
          only = &name;
          ++visible;
        }
      if (visible == 1)
        out_.push_back(make_diagnostic(MessageId::unknown_column_in_table, flags_.strict, name_span(column),
                                       {message_name, source_display_name(scope_, *only)}));
      else
        out_.push_back(make_diagnostic(MessageId::unknown_column_anywhere, flags_.strict, name_span(column),
                                       {message_name}));
      return;
    }
    if (outer_.empty() && scope_.sources.size() == 0) {
      if (index_.keys.empty()) return;
      for (const auto& [key, table] : index_.keys)
        if (index_.tables[table].has(message_name)) return;
    }
    if (scope_.sources.size() == 1)
      out_.push_back(make_diagnostic(MessageId::unknown_column_in_table, flags_.strict, name_span(column),
                                     {message_name, source_display_name(scope_, scope_.sources.begin()->first)}));
    else
      out_.push_back(make_diagnostic(MessageId::unknown_column_anywhere, flags_.strict, name_span(column),
                                     {message_name}));
  }

  bool is_hidden(const LexicalScope& lexical, const std::string& name) const {
    return hidden_ != nullptr && lexical.scope == &scope_ && hidden_->contains(name);
  }

  const QueryScope& scope_;
  const std::vector<const QueryScope*>& outer_;
  const TableColumnIndex& index_;
  const WalkFlags& flags_;
  Diagnostics& out_;
  DialectType dialect_;
  std::vector<LexicalScope> scopes_;
  // Per name, the USING and NATURAL joins of this SELECT that merge it.
  std::unordered_map<std::string, std::size_t> using_names_;

  void add_joined_using_names(const Expression& item) {
    const auto* jt = ast::strip_paren_annotated(item).get_if<ast::JoinedTable>();
    // Under an alias the merged columns are the alias's, counted as its.
    if (jt == nullptr || jt->alias) return;
    add_joined_using_names(jt->left);
    for (std::size_t i = 0; i < jt->joins.size(); ++i) {
      const ast::Join& join = jt->joins[i];
      for (const auto& id : join.using_) ++using_names_[optimizer::unicode_lower(id.name)];
      if (ast::is_natural_join(join.kind) && join.using_.empty())
        count_natural_merges(join.this_, [&](std::unordered_set<std::string>& left) {
          relation_columns(jt->left, left);
          for (std::size_t k = 0; k < i; ++k) relation_columns(jt->joins[k].this_, left);
        });
      add_joined_using_names(join.this_);
    }
  }

  // A NATURAL join makes one column of each name its two sides share:
  // `add_left` lists the left side's known columns.
  template <class AddLeft>
  void count_natural_merges(const Expression& right_item, const AddLeft& add_left) {
    std::unordered_set<std::string> left, right;
    add_left(left);
    relation_columns(right_item, right);
    for (const auto& c : right)
      if (left.contains(c)) ++using_names_[c];
  }


  // The known columns of the relations under `item`, a join in parentheses
  // without an alias standing for its relations.
  void relation_columns(const Expression& item, std::unordered_set<std::string>& out) const {
    const Expression& e = ast::strip_paren_annotated(item);
    if (const auto* jt = e.get_if<ast::JoinedTable>(); jt != nullptr && !jt->alias) {
      relation_columns(jt->left, out);
      for (const auto& j : jt->joins) relation_columns(j.this_, out);
      return;
    }
    std::optional<std::string> found;
    if (const auto* t = e.get_if<ast::TableRef>()) {
      found = find_scope_source(scope_, t->alias ? t->alias->name : t->name.name);
    } else {
      // Any other relation (a derived table, a call) by its scope entry.
      for (const auto& [name, source] : scope_.sources)
        if (source.expression == &e || source.expression == &item) {
          found = name;
          break;
        }
    }
    if (!found) return;
    auto it = scopes_.front().sources.find(*found);
    if (it != scopes_.front().sources.end()) out.insert(it->second.columns().begin(), it->second.columns().end());
  }
  std::unordered_map<std::string, int> output_names_;
  std::unordered_map<std::string, int> alias_names_;
  std::unordered_map<std::string, std::size_t> renamed_names_;
  bool renamed_visible_ = false;
  const std::unordered_set<std::string>* hidden_ = nullptr;
  const NamedRelations* relations_ = nullptr;
  bool connect_by_ = false;
};

void collect_columns(const Expression& root, std::vector<const Expression*>& out) {
  optimizer::ExpressionWalk walk(root, false);
  while (const Expression* node = walk.next())
    if (node->is(ExpressionKind::Column)) out.push_back(node);
}

// The columns in the arrays of each UNNEST among a SELECT's FROM and JOIN
// items, and in the call of each lateral view, with the names of the
// sources they cannot see: the item's own and every later item's. An
// UNNEST or a lateral view reads the sources before it, as a lateral call
// does.
struct UnnestArguments {
  std::vector<std::unordered_set<std::string>> hidden;
  std::unordered_map<const Expression*, std::size_t> columns;
};

// The name a lateral view's source bears in its scope, if it has one.
const std::string* lateral_view_name(const ast::LateralView& lv) {
  if (lv.table_alias) return &lv.table_alias->name;
  if (!lv.column_aliases.empty()) return &lv.column_aliases.front().name;
  return nullptr;
}

UnnestArguments unnest_arguments(const QueryScope& scope, const ast::Select& select) {
  UnnestArguments out;
  std::vector<const Expression*> items;
  if (select.from)
    for (const auto& e : select.from->expressions) items.push_back(&e);
  for (const auto& join : select.joins) items.push_back(&join.this_);
  // Most SELECTs read no UNNEST and no lateral view: no map of item
  // positions for them.
  if (select.lateral_views.empty() && std::none_of(items.begin(), items.end(), [](const Expression* item) {
        return optimizer::item_unnest(*item) != nullptr || optimizer::call_definition_alias(*item) != nullptr;
      }))
    return out;
  std::unordered_map<const Expression*, std::size_t> position;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const Expression* node = items[i];
    position.emplace(node, i);
    while (node->is(ExpressionKind::Paren)) {
      node = &node->as<ast::Paren>().this_;
      position.emplace(node, i);
    }
  }
  // A lateral view's source holds a copy of it: it is known by its name.
  // The views come after every FROM and JOIN item.
  std::unordered_map<std::string_view, std::size_t> view_position;
  for (std::size_t k = 0; k < select.lateral_views.size(); ++k)
    if (const std::string* name = lateral_view_name(select.lateral_views[k]))
      view_position.emplace(*name, items.size() + k);
  auto hidden_from = [&](std::size_t i) {
    std::unordered_set<std::string> hidden;
    for (const auto& [name, source] : scope.sources) {
      if (!source.expression) continue;
      if (source.expression->is(ExpressionKind::LateralView)) {
        auto at = view_position.find(name);
        if (at != view_position.end() && at->second >= i) hidden.insert(name);
        continue;
      }
      auto at = position.find(source.item != nullptr ? source.item : source.expression);
      if (at != position.end() && at->second >= i) hidden.insert(name);
    }
    return hidden;
  };
  auto add = [&](std::unordered_set<std::string> hidden, const std::vector<const Expression*>& columns) {
    const std::size_t slot = out.hidden.size();
    out.hidden.push_back(std::move(hidden));
    for (const Expression* c : columns) out.columns.emplace(c, slot);
  };
  std::vector<const Expression*> columns;
  for (std::size_t i = 0; i < items.size(); ++i) {
    // A call whose alias defines its columns reads, like an UNNEST, only
    // the sources before it: its alias names what it makes.
    if (optimizer::call_definition_alias(*items[i]) != nullptr) {
      columns.clear();
      collect_columns(items[i]->as<ast::Tuple>().expressions[0], columns);
      if (!columns.empty()) add(hidden_from(i), columns);
      continue;
    }
    const ast::UnnestFunc* u = optimizer::item_unnest(*items[i]);
    if (!u) continue;
    columns.clear();
    collect_columns(u->this_, columns);
    for (const auto& e : u->expressions) collect_columns(e, columns);
    add(hidden_from(i), columns);
  }
  for (std::size_t k = 0; k < select.lateral_views.size(); ++k) {
    columns.clear();
    collect_columns(select.lateral_views[k].this_, columns);
    if (!columns.empty()) add(hidden_from(items.size() + k), columns);
  }
  return out;
}

// A join in parentheses under an alias: the alias stands for its
// relations, which only its own conditions see.
struct AliasedJoins {
  std::unordered_set<std::string> relations;
  std::unordered_set<const Expression*> inside;
  // The aliases, which the joins' own conditions do not see.
  std::unordered_set<std::string> aliases;
};

AliasedJoins aliased_joins(const QueryScope& scope, const ast::Select& select) {
  AliasedJoins out;
  std::unordered_set<const Expression*> nodes, aliased_nodes;
  auto visit = [&](auto& self, const Expression& item, bool under) -> void {
    if (under)
      for (const Expression* node = &item;; node = &node->as<ast::Paren>().this_) {
        nodes.insert(node);
        if (!node->is(ExpressionKind::Paren)) break;
      }
    const Expression& bare = ast::strip_paren_annotated(item);
    if (under) nodes.insert(&bare);
    const ast::JoinedTable* aliased = optimizer::aliased_joined_table(bare);
    const auto* jt = aliased != nullptr ? aliased : bare.get_if<ast::JoinedTable>();
    if (jt == nullptr) return;
    if (aliased != nullptr) aliased_nodes.insert(&bare);
    if (aliased != nullptr && !under) {
      under = true;
      optimizer::ExpressionWalk walk(bare, false);
      while (const Expression* node = walk.next())
        if (node->is(ExpressionKind::Column)) out.inside.insert(node);
    }
    self(self, jt->left, under);
    for (const auto& j : jt->joins) self(self, j.this_, under);
  };
  if (select.from)
    for (const auto& e : select.from->expressions) visit(visit, e, false);
  for (const auto& join : select.joins) visit(visit, join.this_, false);
  if (nodes.empty()) return out;
  for (const auto& [name, source] : scope.sources) {
    if (optimizer::read_by_one_of(source, aliased_nodes)) out.aliases.insert(name);
    else if (optimizer::read_by_one_of(source, nodes)) out.relations.insert(name);
  }
  return out;
}

// The conditions of a join in parentheses see only its relations (and the
// outer queries), not the items beside it nor an alias over it: each column
// in them is mapped to the names of the SELECT's sources it may not read.
struct JoinConditionScopes {
  std::vector<std::unordered_set<std::string>> hidden;
  // Per slot, the join's relations by their written names.
  std::vector<NamedRelations> relations;
  std::unordered_map<const Expression*, std::size_t> columns;
};

JoinConditionScopes join_condition_scopes(const QueryScope& scope, const ast::Select& select) {
  JoinConditionScopes out;
  std::vector<const Expression*> columns;
  auto visit = [&](auto& self, const Expression& item) -> void {
    const ast::JoinedTable* jt = optimizer::paren_joined_table(item);
    if (jt == nullptr) return;
    columns.clear();
    for (const auto& j : jt->joins) {
      if (j.on) collect_columns(*j.on, columns);
      if (j.match_condition) collect_columns(*j.match_condition, columns);
    }
    if (!columns.empty()) {
      const std::unordered_set<const Expression*> nodes = optimizer::paren_join_relation_nodes(*jt);
      // Every source but the join's relations is hidden, an item beside the
      // join named like one of them too. A relation may be keyed apart from
      // such an item (query_scope.cpp): here its written name is its own.
      std::unordered_set<std::string> hidden;
      NamedRelations relations;
      for (const auto& [name, source] : scope.sources) {
        if (!optimizer::read_by_one_of(source, nodes)) {
          hidden.insert(name);
          continue;
        }
        relations.push_back({optimizer::written_source_identifier(source, name), name});
      }
      const std::size_t slot = out.hidden.size();
      out.hidden.push_back(std::move(hidden));
      out.relations.push_back(std::move(relations));
      for (const Expression* c : columns) out.columns.emplace(c, slot);
    }
    self(self, jt->left);
    for (const auto& j : jt->joins) self(self, j.this_);
  };
  if (select.from)
    for (const auto& e : select.from->expressions) visit(visit, e);
  for (const auto& join : select.joins) visit(visit, join.this_);
  return out;
}

// The columns of ORDER BY items with the context each is checked in.
void order_by_columns(const Expression& node, int context, DialectType dialect,
                      std::vector<std::pair<const Expression*, int>>& out) {
  using K = ExpressionKind;
  if (node.is(K::Column)) {
    out.emplace_back(&node, context);
    return;
  }
  if (is_nested_query(node)) return;
  if (node.is(K::Paren) || node.is(K::Annotated))
    return order_by_columns(optimizer::strip_paren_annotated(node), context, dialect, out);
  if (context == 0 || validation::is_aggregate_kind(node.kind()) || node.is(K::WindowFunction) || node.is(K::WithinGroup) ||
      node.is(K::Filter)) {
    optimizer::ExpressionWalk walk(node, false);
    while (const Expression* n = walk.next())
      if (n->is(K::Column)) out.emplace_back(n, 0);
    return;
  }
  const int nested = dialect == DialectType::BigQuery || dialect == DialectType::Snowflake ? 1
                     : dialect_in(dialect, {DialectType::DuckDB, DialectType::Spark, DialectType::Databricks,
                                            DialectType::Hive})
                         ? 2
                         : 0;
  for (const Expression* child : direct_children(node))
    vantrel::with_stack_growth([&] { order_by_columns(*child, nested, dialect, out); });
}

// The columns of the clauses in which the dialect lets a select-list alias
// stand for its expression (the clauses the placement check follows
// aliases in): there a select-list name is accepted when no source has the
// column, as the dialect itself would resolve it. Each is mapped to whether
// its clause is read after the select list (GROUP BY, HAVING, QUALIFY),
// where a star's RENAME names stand for their columns as well.
std::unordered_map<const Expression*, bool> lateral_alias_columns(const ast::Select& select, DialectType dialect) {
  using D = DialectType;
  std::unordered_map<const Expression*, bool> out;
  auto add = [&](const Expression& clause, bool after_select) {
    optimizer::ExpressionWalk walk(clause, false);
    while (const Expression* node = walk.next())
      if (node->is(ExpressionKind::Column)) out.emplace(node, after_select);
  };
  if (dialect_in(dialect, {D::Snowflake, D::DuckDB, D::Spark, D::Redshift, D::Databricks}))
    for (const auto& item : select.expressions) add(item, false);
  if (dialect_in(dialect, {D::Snowflake, D::DuckDB})) {
    if (select.prewhere) add(*select.prewhere, false);
    if (select.where_clause) add(select.where_clause->this_, false);
  }
  if (select.group_by && dialect_in(dialect, {D::PostgreSQL, D::MySQL, D::BigQuery, D::Snowflake, D::DuckDB,
                                              D::SQLite, D::Spark, D::Redshift, D::ClickHouse, D::Databricks}))
    for (const auto& key : select.group_by->expressions) add(key, true);
  if (select.having && dialect_in(dialect, {D::MySQL, D::BigQuery, D::Snowflake, D::DuckDB, D::SQLite, D::Spark,
                                            D::Redshift, D::Databricks}))
    add(select.having->this_, true);
  if (select.qualify && dialect_in(dialect, {D::BigQuery, D::Snowflake, D::DuckDB, D::Redshift, D::Databricks}))
    add(select.qualify->this_, true);
  return out;
}

}  // namespace

namespace {

// Snowflake and DuckDB: a derived table may not name more columns than its
// query gives.
void check_derived_alias_counts(const QueryScope& scope, const ast::Select& select,
                                const optimizer::NamespaceSchema& schema, const WalkFlags& flags, Diagnostics& out) {
  if (flags.dialect != DialectType::Snowflake && flags.dialect != DialectType::DuckDB) return;
  std::vector<const Expression*> items;
  if (select.from)
    for (const auto& e : select.from->expressions) items.push_back(&e);
  for (const auto& join : select.joins) items.push_back(&join.this_);
  for (const Expression* item : items) {
    const std::vector<ast::Identifier>* aliases = nullptr;
    const Expression* inner = nullptr;
    if (const auto* sub = item->get_if<ast::Subquery>()) {
      aliases = &sub->column_aliases;
      inner = &sub->this_;
    } else if (item->is(ExpressionKind::Alias)) {
      aliases = &item->as<ast::Alias>().column_aliases;
      inner = &item->as<ast::Alias>().this_;
    }
    if (!aliases || aliases->empty()) continue;
    auto count = query_output_column_count(*inner, scope, schema, flags.dialect);
    if (count && *count < aliases->size())
      out.push_back(make_diagnostic(MessageId::derived_column_alias_count, flags.strict, aliases->back().span));
  }
}

// The name an unknown column of a MATCH_RECOGNIZE's input is reported in:
// the input table's, else its alias; empty for an unaliased derived table.
std::string match_input_display_name(const Expression& raw) {
  const Expression* input = &ast::strip_paren_annotated(raw);
  if (const auto* table = input->get_if<ast::TableRef>())
    return optimizer::unicode_lower(table->alias ? table->alias->name : table_display_name(*table));
  if (const auto* sub = input->get_if<ast::Subquery>(); sub && sub->alias)
    return optimizer::unicode_lower(sub->alias->name);
  return std::string();
}

// The columns a PIVOT or MATCH_RECOGNIZE names belong to its input, not to
// the SELECT's sources: they are left out of the walk. The input columns an UNPIVOT
// names must be columns of its input (unless those are not all known).
void check_pivots(const QueryScope& scope, const optimizer::NamespaceSchema& schema, const WalkFlags& flags,
                  std::unordered_set<const Expression*>& skipped, Diagnostics& out) {
  optimizer::ExpressionWalk walk(*scope.expression, false);
  std::vector<const Expression*> columns;
  while (const Expression* node = walk.next()) {
    columns.clear();
    if (const auto* pivot = node->get_if<ast::Pivot>()) {
      for (const auto* list : {&pivot->expressions, &pivot->fields, &pivot->using_})
        for (const auto& e : *list) collect_columns(e, columns);
      if (pivot->group) collect_columns(*pivot->group, columns);
      skipped.insert(columns.begin(), columns.end());
      continue;
    }
    // The normalised column names of an item's input; none when not all
    // are known.
    auto input_names = [&](const Expression& input) -> std::optional<std::unordered_set<std::string>> {
      optimizer::Resolver resolver(scope, schema, false);
      const ColumnList names = optimizer::expression_output_columns(resolver, input);
      bool open = names.empty();
      for (const auto& name : names) open = open || name == "*";
      if (open) return std::nullopt;
      std::unordered_set<std::string> available;
      std::unordered_map<std::string, const ast::Identifier*> written;
      std::vector<const ast::Identifier*> ids;
      std::deque<ast::Identifier> kept;
      source_output_identifiers(input, ids, flags.dialect, kept);
      for (const auto* id : ids) written.emplace(id->name, id);
      for (const auto& name : names) {
        auto it = written.find(name);
        available.insert(
            normalized(it != written.end() ? *it->second : optimizer::parse_identifier_text(name), flags.dialect));
      }
      return available;
    };
    // So do a MATCH_RECOGNIZE's, which pattern variables may qualify; those
    // read unqualified or through a pattern variable must be the input's.
    if (const auto* match = node->get_if<ast::MatchRecognize>()) {
      std::vector<const Expression*> row_columns;
      if (match->partition_by)
        for (const auto& e : *match->partition_by) collect_columns(e, columns);
      if (match->order_by)
        for (const auto& o : *match->order_by) collect_columns(o.this_, columns);
      if (match->measures)
        for (const auto& m : *match->measures) collect_columns(m.this_, row_columns);
      if (match->define)
        for (const auto& d : *match->define) collect_columns(d.second, row_columns);
      skipped.insert(columns.begin(), columns.end());
      skipped.insert(row_columns.begin(), row_columns.end());
      if (!match->this_) continue;
      const auto available = input_names(*match->this_);
      if (!available) continue;
      const auto variables = optimizer::match_recognize_pattern_variables(*match);
      std::vector<const Expression*> checked;
      for (const Expression* e : columns)
        if (!e->as<ast::Column>().table) checked.push_back(e);
      for (const Expression* e : row_columns) {
        const auto& column = e->as<ast::Column>();
        if (!column.table || std::any_of(variables.begin(), variables.end(), [&](const std::string& v) {
              return optimizer::ascii_iequals(v, column.table->name);
            }))
          checked.push_back(e);
      }
      const std::string input_name = match_input_display_name(*match->this_);
      for (const Expression* e : checked) {
        const auto& column = e->as<ast::Column>();
        if (available->contains(normalized(column.name, flags.dialect))) continue;
        const auto span = column.name.span ? column.name.span : column.span;
        if (input_name.empty())
          out.push_back(make_diagnostic(MessageId::unknown_column_anywhere, flags.strict, span, {column.name.name}));
        else
          out.push_back(
              make_diagnostic(MessageId::unknown_column_in_table, flags.strict, span, {column.name.name, input_name}));
      }
      continue;
    }
    const auto* unpivot = node->get_if<ast::Unpivot>();
    if (!unpivot) continue;
    for (const auto& e : unpivot->columns) collect_columns(e, columns);
    skipped.insert(columns.begin(), columns.end());
    const auto names = input_names(unpivot->this_);
    if (!names) continue;
    const std::unordered_set<std::string>& available = *names;
    for (const Expression* node : columns) {
      const auto& column = node->as<ast::Column>();
      if (!available.contains(normalized(column.name, flags.dialect)))
        out.push_back(make_diagnostic(MessageId::unknown_unpivot_column, flags.strict,
                                      column.span ? column.span : column.name.span, {column.name.name}));
    }
  }
}

}  // namespace

std::optional<std::string> find_scope_source(const QueryScope& scope, std::string_view name) {
  if (scope.sources.contains(name)) return std::string(name);
  for (const auto& [key, source] : scope.sources)
    if (optimizer::ascii_iequals(key, name)) return key;
  return std::nullopt;
}

std::optional<std::string> find_named_source(const QueryScope& scope, const ast::Identifier& qualifier,
                                             DialectType dialect) {
  if (const std::string* key =
          optimizer::named_scope_source(scope, qualifier, dialect, optimizer::NamedSourcePick::OwnKeyThenFirst).key)
    return *key;
  return std::nullopt;
}

std::string source_display_name(const QueryScope& scope, const std::string& name) {
  if (const auto* source = scope.sources.find(name); source && source->expression)
    if (const auto* table = source->expression->get_if<ast::TableRef>())
      return optimizer::unicode_lower(table_display_name(*table));
  return optimizer::unicode_lower(name);
}

Diagnostics check_column_references(const QueryScope& scope, const std::vector<const QueryScope*>& outer,
                                    const TableColumnIndex& index, const optimizer::NamespaceSchema& schema,
                                    const WalkFlags& flags) {
  Diagnostics out;
  if (!scope.expression->is(ExpressionKind::Select)) return out;
  ColumnChecker checker(scope, outer, index, schema, flags, out);
  const auto& select = scope.expression->as<ast::Select>();
  check_derived_alias_counts(scope, select, schema, flags, out);
  std::unordered_set<const Expression*> skipped;
  check_pivots(scope, schema, flags, skipped, out);
  if (select.order_by)
    for (const auto& item : select.order_by->expressions) {
      optimizer::ExpressionWalk walk(item.this_, false);
      while (const Expression* node = walk.next())
        if (node->is(ExpressionKind::Column)) skipped.insert(node);
    }
  // SORT BY, CLUSTER BY, DISTRIBUTE BY, DISTINCT ON and LIMIT BY name their
  // keys as ORDER BY does: a select-list name settles the reference.
  std::vector<const Expression*> ordering_keys;
  if (optimizer::has_other_clauses(select))
    optimizer::for_each_other_clause(select, [&](const Expression& e, optimizer::OtherClause kind) {
      if (kind == optimizer::OtherClause::Key) ordering_keys.push_back(&e);
    });
  for (const Expression* key : ordering_keys) {
    optimizer::ExpressionWalk walk(*key, false);
    while (const Expression* node = walk.next())
      if (node->is(ExpressionKind::Column)) skipped.insert(node);
  }
  // Only a column checked in an alias clause reads a star's RENAME names
  // (see ColumnChecker::check): those read after the select list are told
  // apart by the one walk that lists the alias clauses' columns.
  const std::unordered_map<const Expression*, bool> alias_clauses = lateral_alias_columns(select, flags.dialect);
  const UnnestArguments unnests = unnest_arguments(scope, select);
  const AliasedJoins aliased = aliased_joins(scope, select);
  const JoinConditionScopes conditions = join_condition_scopes(scope, select);
  const std::unordered_set<std::string>* outside = aliased.relations.empty() ? nullptr : &aliased.relations;
  std::unordered_set<std::string> both;
  // The side a semi or anti join hides gives a name a column in that join's
  // condition only (a left side in the conditions before it too): elsewhere
  // a qualifier naming it names no relation.
  const std::unordered_set<std::string> semi = optimizer::semi_joined_sources(scope, select);
  std::unordered_set<const Expression*> in_semi_conditions;
  if (!semi.empty())
    for (std::size_t i = 0, from = ast::joins_visible_from(select.joins); i < select.joins.size(); ++i)
      if (const auto& join = select.joins[i]; optimizer::condition_reads_semi_joined(select.joins, i, from) && join.on) {
        optimizer::ExpressionWalk on(*join.on, false);
        while (const Expression* node = on.next())
          if (node->is(ExpressionKind::Column)) in_semi_conditions.insert(node);
      }
  std::unordered_set<std::string> with_semi;
  // The bare name a dotted call is made on (util.f(x) where the dialect
  // calls methods so, or "util".f(x)) is a column only when a source has
  // it; otherwise the engine reads it as the function's schema: never an
  // unknown column.
  std::unordered_set<const Expression*> receivers;
  optimizer::ExpressionWalk walk(*scope.expression, false);
  while (const Expression* node = walk.next()) {
    if (const auto* call = node->get_if<ast::MethodCall>()) {
      if (const auto* name = call->this_.get_if<ast::Column>(); name != nullptr && !name->table)
        receivers.insert(&call->this_);
      continue;
    }
    const auto* column = node->get_if<ast::Column>();
    if (!column || skipped.contains(node) || receivers.contains(node)) continue;
    auto unnest = unnests.columns.find(node);
    const std::unordered_set<std::string>* hidden =
        unnest != unnests.columns.end() ? &unnests.hidden[unnest->second] : nullptr;
    const NamedRelations* relations = nullptr;
    if (auto in_condition = conditions.columns.find(node); in_condition != conditions.columns.end()) {
      // Seen from a join's conditions the SELECT is that join's relations.
      hidden = &conditions.hidden[in_condition->second];
      relations = &conditions.relations[in_condition->second];
    } else if (outside != nullptr) {
      const std::unordered_set<std::string>* unseen =
          aliased.inside.contains(node) ? &aliased.aliases : outside;
      if (hidden == nullptr) {
        hidden = unseen;
      } else {
        both = *hidden;
        both.insert(unseen->begin(), unseen->end());
        hidden = &both;
      }
    }
    if (!semi.empty() && !in_semi_conditions.contains(node)) {
      with_semi = semi;
      if (hidden != nullptr) with_semi.insert(hidden->begin(), hidden->end());
      hidden = &with_semi;
    }
    checker.hide(hidden);
    checker.name_relations(relations);
    const auto alias_clause = alias_clauses.find(node);
    const bool in_alias_clause = alias_clause != alias_clauses.end();
    checker.show_renamed(in_alias_clause && alias_clause->second);
    checker.check(*column, in_alias_clause ? 3 : 0);
  }
  checker.hide(outside);
  checker.name_relations(nullptr);
  checker.show_renamed(false);
  // Ordering keys read the SELECT's sources as its other clauses do: a name
  // there sees no side a semi or anti join hides either.
  if (!semi.empty()) {
    with_semi = semi;
    if (outside != nullptr) with_semi.insert(outside->begin(), outside->end());
  }
  auto check_key = [&](const Expression* node, int context) {
    const auto& column = node->as<ast::Column>();
    checker.hide(!semi.empty() ? &with_semi : outside);
    checker.check(column, context);
  };
  if (select.order_by && !is_order_by_all(*select.order_by, flags.dialect)) {
    std::vector<std::pair<const Expression*, int>> order_by;
    for (const auto& item : select.order_by->expressions) order_by_columns(item.this_, 1, flags.dialect, order_by);
    for (const auto& [node, context] : order_by) check_key(node, context);
  }
  if (!ordering_keys.empty()) {
    std::vector<std::pair<const Expression*, int>> keys;
    for (const Expression* key : ordering_keys) order_by_columns(*key, 1, flags.dialect, keys);
    for (const auto& [node, context] : keys) check_key(node, context);
  }
  return out;
}

}  // namespace varilex::validation
