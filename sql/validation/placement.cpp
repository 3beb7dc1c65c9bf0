// Where window functions and aggregates may stand, clause by clause, with
// select-list aliases followed to what they name in the dialects that let
// later clauses use them.
#include <algorithm>
#include <charconv>
#include <optional>
#include <set>
#include <tuple>
#include <vector>

#include "sql/ast/records.h"
#include "sql/optimizer/schema/names.h"
#include "sql/optimizer/scope/query_scope.h"
#include "sql/traversal/walk.h"
#include "sql/validation/select_checks.h"

namespace varilex::validation {

namespace {

using K = ExpressionKind;
using D = DialectType;
using optimizer::fold_identifier_case;

struct Item {
  const Expression* node;
  bool in_aggregate;
  bool in_window;
  bool exempt;
};

using AliasMap = std::unordered_map<std::string, const Expression*>;

// Whether `target` stands in `expression` where an aggregate of the query
// `expression` belongs to may: nullopt where it is not there at all.
// `aggregates_allowed` is what the clause allows; inside an aggregate no
// other may stand.
std::optional<bool> aggregate_allowed_at(const Expression& expression, const Expression* target,
                                         bool aggregates_allowed) {
  struct Step {
    const Expression* node;
    bool in_aggregate;
    bool exempt;
  };
  std::vector<Step> stack{{&expression, false, false}};
  std::vector<const Expression*> children;
  while (!stack.empty()) {
    const Step step = stack.back();
    stack.pop_back();
    if (step.node == target) return aggregates_allowed && !step.in_aggregate;
    const Expression& node = *step.node;
    children.clear();
    append_direct_children(node, children);
    const auto* window = node.get_if<ast::WindowFunction>();
    const bool aggregate = validation::is_aggregate_kind(node.kind()) && !step.exempt;
    for (const Expression* child : children)
      stack.push_back({child, window == nullptr && (step.in_aggregate || aggregate),
                       window != nullptr && child == &window->this_});
  }
  return std::nullopt;
}

// What tells a column of a query around from one of the SELECT's own.
struct Owner {
  const optimizer::QueryScope& scope;
  const SelectColumns& columns;
  const std::vector<const optimizer::QueryScope*>& outer;
  const optimizer::NamespaceSchema& names;
  DialectType dialect;
  SchemaTableNames* tables;
  // The columns of each query around, listed when first asked for.
  mutable std::vector<std::optional<SelectColumns>> outer_columns =
      std::vector<std::optional<SelectColumns>>(outer.size());

  // The level of `outer` the column is read from; nullopt for the SELECT's
  // own or an unknown qualifier. A bare name its sources lack is taken as
  // the nearest query's.
  std::optional<std::size_t> outer_level(const ast::Column& column) const {
    if (column.table) {
      if (find_named_source(scope, *column.table, dialect)) return std::nullopt;
      for (std::size_t level = 0; level < outer.size(); ++level)
        if (find_named_source(*outer[level], *column.table, dialect)) return level;
      return std::nullopt;
    }
    const std::string key = fold_identifier_case(column.name, dialect);
    if (columns.opaque || columns.folded.contains(key)) return std::nullopt;
    // The nearest query around that has it; a name none has is unknown
    // (reported as such), not a value from outside.
    for (std::size_t level = 0; level < outer.size(); ++level) {
      std::optional<SelectColumns>& around = outer_columns[level];
      if (!around) around = scope_columns(*outer[level], names, dialect, tables);
      if (around->opaque || around->folded.contains(key)) return level;
    }
    return std::nullopt;
  }

  // An aggregate whose arguments read only columns of queries around is
  // the nearest of those queries' aggregate, one value for this SELECT:
  // the level of `outer` it belongs to.
  std::optional<std::size_t> outer_aggregate(const Expression& aggregate) const {
    if (outer.empty()) return std::nullopt;
    std::optional<std::size_t> nearest;
    std::vector<const Expression*> stack{&aggregate};
    std::vector<const Expression*> children;
    while (!stack.empty()) {
      const Expression& node = *stack.back();
      stack.pop_back();
      if (is_nested_query(node)) return std::nullopt;
      if (const auto* column = node.get_if<ast::Column>()) {
        const auto level = outer_level(*column);
        if (!level) return std::nullopt;
        nearest = nearest ? std::min(*nearest, *level) : *level;
        continue;
      }
      children.clear();
      append_direct_children(node, children);
      for (const Expression* child : children) stack.push_back(child);
    }
    return nearest;
  }

  // Whether the query at `level` of `outer` allows its aggregate where the
  // query nested in it that leads here stands: in its select list, HAVING,
  // QUALIFY or ORDER BY, outside any aggregate; not in its WHERE, JOIN ON,
  // GROUP BY or FROM. Where that query is not found, nothing is told.
  bool allowed_in_owner(std::size_t level) const {
    const Expression* target = level == 0 ? scope.expression : outer[level - 1]->expression;
    const Expression* query = outer[level]->expression;
    if (target == nullptr || query == nullptr || !query->is(K::Select)) return true;
    const auto& select = query->as<ast::Select>();
    std::vector<const Expression*> allowing;
    for (const Expression& item : select.expressions) allowing.push_back(&item);
    if (select.having) allowing.push_back(&select.having->this_);
    if (select.qualify) allowing.push_back(&select.qualify->this_);
    if (select.order_by)
      for (const ast::Ordered& item : select.order_by->expressions) allowing.push_back(&item.this_);
    for (const Expression* clause : allowing)
      if (const auto found = aggregate_allowed_at(*clause, target, true)) return *found;
    return !aggregate_allowed_at(*query, target, false).has_value();
  }
};

void check_clause_placement(const Expression& expression, bool aggregates_allowed, bool windows_allowed,
                            const AliasMap& aliases, const Owner& owner, Diagnostics& out) {
  const DialectType dialect = owner.dialect;
  std::vector<Item> stack{{&expression, false, false, false}};
  std::set<std::tuple<std::string, bool, bool>> followed;
  std::vector<const Expression*> children;
  while (!stack.empty()) {
    const Item item = stack.back();
    stack.pop_back();
    const Expression& node = *item.node;
    if (is_nested_query(node)) continue;
    if (const auto* column = node.get_if<ast::Column>(); column && !column->table && !aliases.empty()) {
      const std::string key = fold_identifier_case(column->name, dialect);
      if (auto it = aliases.find(key); it != aliases.end()) {
        if (followed.emplace(key, item.in_aggregate, item.in_window).second)
          stack.push_back({it->second, item.in_aggregate, item.in_window, false});
        continue;
      }
    }
    if (const auto* window = node.get_if<ast::WindowFunction>()) {
      if (!windows_allowed || item.in_aggregate || item.in_window) {
        out.push_back(scope_diagnostic(MessageId::window_not_allowed, node));
        continue;
      }
      children.clear();
      append_direct_children(node, children);
      for (auto it = children.rbegin(); it != children.rend(); ++it)
        stack.push_back({*it, false, true, *it == &window->this_});
      continue;
    }
    if (validation::needs_over_kind(node.kind()) && !item.exempt &&
        dialect_in(dialect, {D::PostgreSQL, D::BigQuery, D::Snowflake, D::DuckDB}))
      out.push_back(scope_diagnostic(MessageId::window_requires_over, node));
    const bool aggregate = validation::is_aggregate_kind(node.kind()) && !item.exempt;
    // An aggregate inside another is refused whatever it reads; one of a
    // query around is judged where that query holds this one.
    const auto refused = [&] {
      if (item.in_aggregate) return true;
      const std::optional<std::size_t> level = owner.outer_aggregate(node);
      return level ? !owner.allowed_in_owner(*level) : !aggregates_allowed;
    };
    if (aggregate && refused()) {
      out.push_back(scope_diagnostic(MessageId::aggregate_not_allowed, node));
      continue;
    }
    children.clear();
    append_direct_children(node, children);
    for (auto it = children.rbegin(); it != children.rend(); ++it)
      stack.push_back({*it, item.in_aggregate || aggregate, item.in_window, false});
  }
}

}  // namespace

bool dialect_in(DialectType d, std::initializer_list<DialectType> set) {
  for (DialectType x : set)
    if (x == d) return true;
  return false;
}

std::optional<std::size_t> select_position(const Expression& e, std::size_t count) {
  const auto* literal = optimizer::unwrap_annotated(e).get_if<ast::Literal>();
  const auto* number = literal ? literal->get_if<ast::Literal::Number>() : nullptr;
  if (!number) return std::nullopt;
  std::string_view text = number->value;
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  for (char c : text)
    if (c < '0' || c > '9') return std::nullopt;
  std::uint64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (value < 1 || value > count) return std::nullopt;
  return static_cast<std::size_t>(value);
}

LateralAliases check_placement(const ast::Select& select, const optimizer::QueryScope& scope,
                               const SelectColumns& columns, const std::vector<const optimizer::QueryScope*>& outer,
                               const optimizer::NamespaceSchema& names, DialectType dialect, Diagnostics& out,
                               SchemaTableNames* tables) {
  const Owner owner{scope, columns, outer, names, dialect, tables};
  LateralAliases aliases;
  const AliasMap none;
  auto offered = [&](std::initializer_list<DialectType> dialects) -> const AliasMap& {
    return !columns.opaque && dialect_in(dialect, dialects) ? aliases.map : none;
  };
  for (const Expression& item : select.expressions) {
    check_clause_placement(item, true, true, offered({D::Snowflake, D::DuckDB, D::Spark, D::Redshift, D::Databricks}),
                           owner, out);
    if (!item.is(K::Alias)) continue;
    const auto& alias = item.as<ast::Alias>();
    const std::string key = fold_identifier_case(alias.alias, dialect);
    if (const auto* column = alias.this_.get_if<ast::Column>();
        column && !column->table && fold_identifier_case(column->name, dialect) == key)
      continue;
    // ClickHouse reads a name as the select list's alias before a column of
    // that name; elsewhere the column wins.
    if ((columns.folded.contains(key) && dialect != D::ClickHouse) || aliases.ambiguous.contains(key)) continue;
    if (!aliases.map.emplace(key, &alias.this_).second) {
      aliases.map.erase(key);
      aliases.ambiguous.insert(key);
    }
  }
  const AliasMap& in_where = offered({D::Snowflake, D::DuckDB});
  if (select.prewhere) check_clause_placement(*select.prewhere, false, false, in_where, owner, out);
  if (select.where_clause) check_clause_placement(select.where_clause->this_, false, false, in_where, owner, out);
  for (const ast::Join& join : select.joins)
    if (join.on) check_clause_placement(*join.on, false, false, none, owner, out);
  if (select.group_by) {
    const AliasMap& in_group = offered({D::PostgreSQL, D::MySQL, D::BigQuery, D::Snowflake, D::DuckDB, D::SQLite,
                                        D::Spark, D::Redshift, D::ClickHouse, D::Databricks});
    for (const Expression& key : select.group_by->expressions) {
      auto position = select_position(key, select.expressions.size());
      const Expression& checked = position ? select.expressions[*position - 1] : key;
      check_clause_placement(checked, false, false, in_group, owner, out);
    }
  }
  if (select.having)
    check_clause_placement(select.having->this_, true, false,
                           offered({D::MySQL, D::BigQuery, D::Snowflake, D::DuckDB, D::SQLite, D::Spark, D::Redshift,
                                    D::Databricks}),
                           owner, out);
  if (select.qualify)
    check_clause_placement(select.qualify->this_, true, true,
                           offered({D::BigQuery, D::Snowflake, D::DuckDB, D::Redshift, D::Databricks}), owner, out);
  if (select.order_by && !is_order_by_all(*select.order_by, dialect))
    for (const ast::Ordered& item : select.order_by->expressions)
      check_clause_placement(item.this_, true, true, columns.opaque ? none : aliases.map, owner, out);
  return aliases;
}

}  // namespace varilex::validation
