// Columns a grouped query uses outside an aggregate without grouping by
// them. One finding per root (select item, HAVING, QUALIFY, ORDER BY item).
#include <set>
#include <unordered_set>

#include "sql/ast/display.h"
#include "sql/ast/node_ops.h"
#include "sql/ast/records.h"
#include "sql/optimizer/resolve/resolver.h"
#include "sql/optimizer/scope/query_scope.h"
#include "sql/optimizer/schema/names.h"
#include "sql/traversal/walk.h"
#include "sql/validation/checks.h"
#include "sql/validation/select_checks.h"

namespace varilex::validation {

namespace {

using K = ExpressionKind;
using D = DialectType;
using optimizer::fold_identifier_case;
using optimizer::unwrap_annotated;

// An aggregate, bare or under WITHIN GROUP: the columns under it are read
// by the group, not per row.
bool is_aggregate_call(const Expression& e) {
  if (validation::is_aggregate_kind(e.kind())) return true;
  const auto* within = e.get_if<ast::WithinGroup>();
  return within != nullptr && validation::is_aggregate_kind(within->this_.kind());
}

// Holds an aggregate at this level that is not a window's own function.
bool has_aggregate_outside_window(const Expression& root) {
  std::vector<std::pair<const Expression*, bool>> stack{{&root, false}};  // node, function position
  std::vector<const Expression*> children;
  while (!stack.empty()) {
    auto [node, position] = stack.back();
    stack.pop_back();
    if (is_nested_query(*node)) continue;
    if (!position && validation::is_aggregate_kind(node->kind())) return true;
    const auto* window = node->get_if<ast::WindowFunction>();
    children.clear();
    append_direct_children(*node, children);
    for (const Expression* child : children) stack.push_back({child, window && child == &window->this_});
  }
  return false;
}

bool is_grouping_construct(const Expression& e) {
  if (e.is(K::Tuple) || e.is(K::Paren) || e.is(K::Cube) || e.is(K::Rollup) || e.is(K::GroupingSets)) return true;
  const auto* call = e.get_if<ast::Function>();
  return call && !call->quoted &&
         (optimizer::ascii_iequals(call->name, "CUBE") || optimizer::ascii_iequals(call->name, "ROLLUP") ||
          optimizer::ascii_iequals(call->name, "GROUPING SETS"));
}

using ColumnKey = std::pair<std::optional<std::string>, std::string>;

class Grouping {
 public:
  Grouping(const ast::Select& select, const optimizer::QueryScope& scope, const optimizer::NamespaceSchema& schema,
           const SelectColumns& columns, const LateralAliases& aliases, DialectType dialect,
           const std::vector<const optimizer::QueryScope*>& outer, SchemaTableNames* tables)
      : select_(select),
        scope_(scope),
        outer_(outer),
        schema_(schema),
        resolver_(scope, schema, false),
        columns_(columns),
        aliases_(aliases),
        dialect_(dialect),
        tables_(tables) {}

  // A column's key: the source it reads and its name, each folded, so that
  // j.a and "J".A are one column where the dialect folds both to J (Oracle)
  // and two where it keeps the quoted name's case. A qualifier stands for
  // the source it names by the rule every qualifier follows
  // (find_named_source).
  ColumnKey key_of(const ast::Column& column) {
    const std::string name = fold_identifier_case(column.name, dialect_);
    if (column.table) {
      if (auto source = find_named_source(scope_, *column.table, dialect_)) return {source_key(*source), name};
      return {fold_identifier_case(*column.table, dialect_), name};
    }
    if (auto source = resolver_.resolve_column_source(ast::render_identifier(column.name)))
      return {source_key(*source), name};
    if (scope_.sources.size() == 1) return {source_key(scope_.sources.begin()->first), name};
    return {std::nullopt, name};
  }

  std::string source_key(const std::string& source) const {
    return fold_identifier_case(optimizer::parse_identifier_text(source), dialect_);
  }

  void collect_keys() {
    if (!select_.group_by) return;
    // Each element with whether it stands inside a select item a position
    // or an alias named: there a literal is a value and a name a column,
    // never a position or an alias again (GROUP BY 1 over the item (1), or
    // GROUP BY a over (a) AS a, would otherwise name itself without end).
    std::vector<std::pair<const Expression*, bool>> work;
    for (const auto& e : select_.group_by->expressions) work.emplace_back(&e, false);
    std::vector<const Expression*> children;
    for (std::size_t i = 0; i < work.size(); ++i) {
      const Expression* e = &unwrap_annotated(*work[i].first);
      bool in_item = work[i].second;
      if (!in_item)
        if (auto position = select_position(*e, select_.expressions.size())) {
          e = &unwrap_annotated(select_.expressions[*position - 1]);
          if (e->is(K::Alias)) e = &unwrap_annotated(e->as<ast::Alias>().this_);
          in_item = true;
        }
      if (const auto* column = e->get_if<ast::Column>(); column && !column->table && !in_item)
        if (auto it = aliases_.map.find(fold_identifier_case(column->name, dialect_)); it != aliases_.map.end()) {
          e = it->second;
          in_item = true;
        }
      keys_.push_back(e);
      if (is_grouping_construct(*e)) {
        children.clear();
        append_direct_children(*e, children);
        for (const Expression* child : children) work.emplace_back(child, in_item);
      }
    }
    for (const Expression* e : keys_)
      if (const auto* column = e->get_if<ast::Column>()) column_keys_.insert(key_of(*column));
  }

  bool grouped_by_primary_key(const optimizer::ValidationSchema* schema) const {
    if (dialect_ != D::PostgreSQL || !schema || !select_.joins.empty() || !select_.from ||
        select_.from->expressions.size() != 1)
      return false;
    const auto* table = select_.from->expressions.front().get_if<ast::TableRef>();
    if (!table) return false;
    for (const auto& candidate : schema->tables) {
      if (!optimizer::ascii_iequals(candidate.name, table->name.name)) continue;
      std::vector<std::string> key = candidate.primary_key;
      for (const auto& c : candidate.columns)
        if (c.primary_key) key.push_back(c.name);
      if (key.empty()) continue;
      bool all = true;
      for (const auto& name : key) {
        ast::Identifier id;
        id.name = name;
        const std::string folded = fold_identifier_case(id, dialect_);
        bool found = false;
        for (const auto& [qualifier, column] : column_keys_) found |= column == folded;
        all &= found;
      }
      if (all) return true;
    }
    return false;
  }

  // ORDER BY names the output first: a name one select-list item bears
  // stands for that item's expression, even when a source has a column of
  // the same name.
  void collect_output_names() {
    std::unordered_map<std::string, int> count;
    for (const auto& wrapped : select_.expressions) {
      const Expression& item = unwrap_annotated(wrapped);
      const ast::Identifier* name = nullptr;
      const Expression* target = &item;
      if (item.is(K::Alias)) {
        name = &item.as<ast::Alias>().alias;
        target = &item.as<ast::Alias>().this_;
      } else if (const auto* column = item.get_if<ast::Column>()) {
        name = &column->name;
      } else if (const auto* star = item.get_if<ast::Star>(); star && star->replace) {
        // A star's replaced column is an output of that name.
        for (const ast::Alias& replaced : *star->replace) add(count, replaced.alias, &replaced.this_);
      }
      if (name) add(count, *name, target);
    }
  }

  void add(std::unordered_map<std::string, int>& count, const ast::Identifier& name, const Expression* target) {
    const std::string key = fold_identifier_case(name, dialect_);
    if (++count[key] == 1) output_names_[key] = target;
    else output_names_.erase(key);
  }

  // The first ungrouped column of `root`, if any.
  const Expression* first_ungrouped(const Expression& root, bool follow_aliases, bool order_by = false) {
    std::vector<const Expression*> stack{&root};
    std::set<std::string> followed;
    std::vector<const Expression*> children;
    while (!stack.empty()) {
      const Expression* node = stack.back();
      stack.pop_back();
      if (is_aggregate_call(*node)) continue;
      if (is_key(*node)) continue;
      if (is_nested_query(*node)) {
        if (const Expression* column = first_ungrouped_inside(*node)) return column;
        continue;
      }
      children.clear();
      if (const auto* window = node->get_if<ast::WindowFunction>()) {
        std::vector<const Expression*> own;
        append_direct_children(*node, own);
        for (const Expression* child : own) {
          if (child == &window->this_) append_direct_children(*child, children);
          else children.push_back(child);
        }
      } else if (const auto* column = node->get_if<ast::Column>()) {
        if (column_keys_.contains(key_of(*column))) continue;
        if (order_by && !column->table) {
          const std::string name = fold_identifier_case(column->name, dialect_);
          if (auto it = output_names_.find(name); it != output_names_.end() && it->second != node) {
            if (followed.insert(name).second) stack.push_back(it->second);
            continue;
          }
        }
        if (follow_aliases && !column->table) {
          const std::string name = fold_identifier_case(column->name, dialect_);
          if (auto it = aliases_.map.find(name); it != aliases_.map.end()) {
            if (followed.insert(name).second) stack.push_back(it->second);
            continue;
          }
        }
        // No source has it: a value of the query around, the same for the
        // whole group, or an unknown name, which the reference check
        // reports.
        if (absent(*column) || outer_reference(*column)) continue;
        return node;
      } else {
        append_direct_children(*node, children);
      }
      for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
    }
    return nullptr;
  }

 private:
  // An unqualified name no source of the SELECT has, all of their columns
  // known.
  bool absent(const ast::Column& column) const {
    return !column.table && !columns_.opaque && !columns_.folded.contains(fold_identifier_case(column.name, dialect_));
  }

  // The sources of every query inside a nested one: their names as keys,
  // in the dialect's fold and in ASCII lower case (either may be how the
  // qualifier names them), and their columns' keys, unless some source's
  // columns are not known.
  struct Inner {
    std::unordered_set<std::string> names;
    std::unordered_set<std::string> columns;
    bool opaque = false;
  };

  Inner inner_sources(const Expression& nested) const {
    Inner inner;
    std::vector<const Expression*> stack{&nested};
    std::vector<const Expression*> children;
    while (!stack.empty()) {
      const Expression* node = stack.back();
      stack.pop_back();
      if (node->is(K::Select)) {
        // Its own level alone: the queries below are met by this walk.
        optimizer::QueryScope scope = optimizer::build_flat_query_scope(*node, optimizer::CteMap{}, dialect_);
        scope.expression = node;
        for (const auto& [name, source] : scope.sources) {
          const ast::Identifier id = optimizer::parse_identifier_text(name);
          inner.names.insert(fold_identifier_case(id, dialect_));
          inner.names.insert(optimizer::ascii_lower(id.name));
        }
        SelectColumns listed = scope_columns(scope, schema_, dialect_, tables_);
        listed.folded.for_each([&](const std::string& name) { inner.columns.insert(name); });
        inner.opaque = inner.opaque || listed.opaque;
      }
      children.clear();
      append_direct_children(*node, children);
      for (const Expression* child : children) stack.push_back(child);
    }
    return inner;
  }

  bool reads_this_select(const ast::Column& column, const Inner& inner) {
    if (column.table) {
      if (inner.names.contains(fold_identifier_case(*column.table, dialect_)) ||
          inner.names.contains(optimizer::ascii_lower(column.table->name)))
        return false;
      return find_named_source(scope_, *column.table, dialect_).has_value();
    }
    const std::string name = fold_identifier_case(column.name, dialect_);
    return !inner.opaque && !inner.columns.contains(name) && !columns_.opaque && columns_.folded.contains(name);
  }

  // A qualifier naming no source of the SELECT: a column of a query
  // around (one value for the whole group), or an unknown qualifier, which
  // the reference check reports. Not when it names a column of a source,
  // whose field it reads.
  bool outer_reference(const ast::Column& column) const {
    if (!column.table || find_named_source(scope_, *column.table, dialect_)) return false;
    for (const optimizer::QueryScope* scope : outer_)
      if (find_named_source(*scope, *column.table, dialect_)) return true;
    return !columns_.opaque && !columns_.folded.contains(fold_identifier_case(*column.table, dialect_));
  }

  // A nested query reads this SELECT's columns as the group's values: the
  // first one it reads that is not grouped. A column counts as this
  // SELECT's only when no query inside can be its owner: its qualifier
  // names none of their sources, or, unqualified, all their sources'
  // columns are known and none has it. Aggregates are passed by, as at the
  // top.
  const Expression* first_ungrouped_inside(const Expression& nested) {
    Inner inner = inner_sources(nested);
    std::vector<const Expression*> stack{&nested};
    std::vector<const Expression*> children;
    while (!stack.empty()) {
      const Expression* node = stack.back();
      stack.pop_back();
      if (is_aggregate_call(*node)) continue;
      if (const auto* column = node->get_if<ast::Column>()) {
        if (reads_this_select(*column, inner) && !column_keys_.contains(key_of(*column))) return node;
        continue;
      }
      children.clear();
      append_direct_children(*node, children);
      for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
    }
    return nullptr;
  }

  bool is_key(const Expression& node) const {
    for (const Expression* key : keys_)
      if (ast::same_ignoring_comments(*key, node)) return true;
    return false;
  }

  const ast::Select& select_;
  const optimizer::QueryScope& scope_;
  const std::vector<const optimizer::QueryScope*>& outer_;
  const optimizer::NamespaceSchema& schema_;
  optimizer::Resolver resolver_;
  const SelectColumns& columns_;
  const LateralAliases& aliases_;
  DialectType dialect_;
  SchemaTableNames* tables_;
  std::vector<const Expression*> keys_;
  std::set<ColumnKey> column_keys_;
  std::unordered_map<std::string, const Expression*> output_names_;
};

}  // namespace

void check_grouping(const ast::Select& select, const optimizer::QueryScope& scope,
                    const optimizer::NamespaceSchema& schema, const optimizer::ValidationSchema* validation_schema,
                    const SelectColumns& columns, const LateralAliases& aliases, DialectType dialect,
                    Diagnostics& out, const std::vector<const optimizer::QueryScope*>& outer,
                    SchemaTableNames* tables) {
  if (select.group_by) {
    if (select.group_by->all.value_or(false) && select.group_by->expressions.empty()) return;
  } else {
    bool aggregated = select.having && has_aggregate_outside_window(select.having->this_);
    for (const auto& item : select.expressions) aggregated = aggregated || has_aggregate_outside_window(item);
    if (select.order_by)
      for (const auto& item : select.order_by->expressions)
        aggregated = aggregated || has_aggregate_outside_window(item.this_);
    if (!aggregated) return;
  }
  Grouping grouping(select, scope, schema, columns, aliases, dialect, outer, tables);
  grouping.collect_keys();
  if (grouping.grouped_by_primary_key(validation_schema)) return;
  const bool lenient = dialect_in(dialect, {D::MySQL, D::SQLite}) ||
                       (dialect == D::PostgreSQL && select.group_by && !validation_schema);
  grouping.collect_output_names();
  auto report = [&](const Expression& root, bool follow, bool order_by = false) {
    if (const Expression* column = grouping.first_ungrouped(root, follow, order_by)) {
      ValidationDiagnostic d = scope_diagnostic(
          lenient ? MessageId::ungrouped_column_lenient : MessageId::ungrouped_column, *column);
      out.push_back(std::move(d));
    }
  };
  const bool in_select = dialect_in(dialect, {D::Snowflake, D::DuckDB, D::Spark, D::Redshift, D::Databricks});
  for (const auto& wrapped : select.expressions) {
    const Expression& item = unwrap_annotated(wrapped);
    report(item.is(K::Alias) ? item.as<ast::Alias>().this_ : item, in_select);
  }
  if (select.having)
    report(select.having->this_, dialect_in(dialect, {D::MySQL, D::BigQuery, D::Snowflake, D::DuckDB, D::SQLite,
                                                      D::Spark, D::Redshift, D::Databricks}));
  if (select.qualify)
    report(select.qualify->this_, dialect_in(dialect, {D::BigQuery, D::Snowflake, D::DuckDB, D::Redshift,
                                                       D::Databricks}));
  if (select.order_by && !is_order_by_all(*select.order_by, dialect))
    for (const auto& item : select.order_by->expressions) report(item.this_, true, true);
}

}  // namespace varilex::validation
