// Where window functions and aggregates may stand, clause by clause, with
// select-list aliases followed to what they name in the dialects that let
// later clauses use them.
#include <charconv>
#include <set>
#include <tuple>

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

bool is_nested_query(const Expression& e) {
  return e.is(K::Select) || e.is(K::Union) || e.is(K::Intersect) || e.is(K::Except) || e.is(K::Subquery) ||
         e.is(K::Exists);
}

using AliasMap = std::unordered_map<std::string, const Expression*>;

// What tells a column of a query around from one of the SELECT's own.
struct Owner {
  const optimizer::QueryScope& scope;
  const SelectColumns& columns;
  const std::vector<const optimizer::QueryScope*>& outer;
  DialectType dialect;

  bool outer_column(const ast::Column& column) const {
    if (column.table) {
      if (find_named_source(scope, *column.table, dialect)) return false;
      for (const optimizer::QueryScope* around : outer)
        if (find_named_source(*around, *column.table, dialect)) return true;
      return false;
    }
    return !columns.opaque && !columns.folded.contains(fold_identifier_case(column.name, dialect));
  }

  // An aggregate whose arguments read only columns of a query around is
  // that query's aggregate, one value for this SELECT wherever it stands.
  bool outer_aggregate(const Expression& aggregate) const {
    if (outer.empty()) return false;
    bool any = false;
    std::vector<const Expression*> stack{&aggregate};
    std::vector<const Expression*> children;
    while (!stack.empty()) {
      const Expression& node = *stack.back();
      stack.pop_back();
      if (is_nested_query(node)) return false;
      if (const auto* column = node.get_if<ast::Column>()) {
        if (!outer_column(*column)) return false;
        any = true;
        continue;
      }
      children.clear();
      append_direct_children(node, children);
      for (const Expression* child : children) stack.push_back(child);
    }
    return any;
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
    if (aggregate && owner.outer_aggregate(node)) continue;
    if (aggregate && (item.in_aggregate || !aggregates_allowed)) {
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
                               DialectType dialect, Diagnostics& out) {
  const Owner owner{scope, columns, outer, dialect};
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
