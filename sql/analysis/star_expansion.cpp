// Stars whose sources are all known become column lists before the
// statement is typed and scoped: the columns of the statement's CTEs
// (declared or derived), of the caller's schema tables and of PIVOT and
// UNPIVOT items over those (named as the qualification names them). A star
// over any source whose columns are not known stays as written.
#include <map>

#include "sql/analysis/analysis_internal.h"
#include "sql/analysis/lineage/lineage_sources.h"
#include "sql/ast/records.h"
#include "sql/optimizer/resolve/source_columns.h"
#include "sql/optimizer/schema/names.h"
#include "sql/optimizer/scope/query_scope.h"
#include "sql/optimizer/scope/set_operations.h"
#include "sql/support/stack_growth.h"
#include "sql/traversal/walk.h"

namespace varilex::analysis {

namespace {

using K = ExpressionKind;
using ColumnMap = std::map<std::string, std::vector<std::string>>;

std::string cte_key(const ast::Identifier& id) { return id.quoted ? id.name : optimizer::unicode_lower(id.name); }

std::optional<std::vector<std::string>> schema_table_columns(const optimizer::SchemaLookup* schema,
                                                             const std::string& name) {
  if (schema == nullptr || name.empty()) return std::nullopt;
  auto cols = schema->schema_column_names(name);
  if (!cols.ok() || std::find(cols->begin(), cols->end(), "*") != cols->end()) return std::nullopt;
  return *cols;
}

// The columns of a PIVOT or UNPIVOT item as match keys, over an input whose
// columns are all known (see operator_input_keys).
std::optional<std::vector<std::string>> operator_columns(const Expression& item, const ColumnMap& ctes,
                                                         const optimizer::SchemaLookup* schema, DialectType dialect) {
  return vantrel::with_stack_growth([&]() -> std::optional<std::vector<std::string>> {
    const Expression& input = item.is(K::Pivot) ? item.as<ast::Pivot>().this_ : item.as<ast::Unpivot>().this_;
    const std::vector<std::string> keys = operator_input_keys(
        input, schema, dialect,
        [&](const Expression& below) { return operator_columns(below, ctes, schema, dialect).value_or(std::vector<std::string>{}); },
        [&](const Expression& table) -> std::vector<std::string> {
          const auto& t = table.as<ast::TableRef>();
          if (!t.schema && !t.catalog)
            if (auto it = ctes.find(cte_key(t.name)); it != ctes.end()) return column_keys(it->second, dialect);
          // The schema lists keys already.
          return schema_table_columns(schema, optimizer::table_path_text(table)).value_or(std::vector<std::string>{});
        });
    if (keys.empty()) return std::nullopt;
    std::vector<std::string> out = item.is(K::Pivot)
                                       ? optimizer::pivot_output_columns(item.as<ast::Pivot>(), keys, dialect)
                                       : optimizer::unpivot_output_columns(item.as<ast::Unpivot>(), keys, dialect);
    if (out.empty()) return std::nullopt;
    return out;
  });
}

std::optional<std::vector<std::string>> source_columns(const SelectSource& s, const ColumnMap& ctes,
                                                       const optimizer::SchemaLookup* schema, DialectType dialect) {
  if (s.table_operator != nullptr) return operator_columns(*s.table_operator, ctes, schema, dialect);
  // Its name is its input's, not its columns.
  if (s.matched) return std::nullopt;
  if (auto it = ctes.find(s.key); it != ctes.end()) return it->second;
  return schema_table_columns(schema, s.qualified_name);
}

using Pairs = std::vector<std::pair<std::string, std::string>>;

std::optional<Pairs> star_source_columns(const std::optional<ast::Identifier>& qualifier,
                                         const std::vector<SelectSource>& sources, const ColumnMap& ctes,
                                         const optimizer::SchemaLookup* schema, DialectType dialect) {
  Pairs out;
  if (!qualifier) {
    if (sources.empty()) return std::nullopt;
    for (const auto& s : sources) {
      auto cols = source_columns(s, ctes, schema, dialect);
      if (!cols) return std::nullopt;
      for (const auto& c : *cols) out.emplace_back(s.display_name, c);
    }
    return out;
  }
  const std::string key = qualifier->quoted ? qualifier->name : optimizer::unicode_lower(qualifier->name);
  for (const auto& s : sources) {
    if (s.key != key && optimizer::unicode_lower(s.display_name) != key) continue;
    auto cols = source_columns(s, ctes, schema, dialect);
    if (!cols) continue;
    for (const auto& c : *cols) out.emplace_back(s.display_name, c);
    return out;
  }
  return std::nullopt;
}

std::optional<std::string> plain_projection_name(const Expression& item) {
  const Expression& p = optimizer::unwrap_annotated(item);
  switch (p.kind()) {
    case K::Identifier:
      return p.as<ast::Identifier>().name;
    case K::Column:
      return p.as<ast::Column>().name.name;
    case K::Alias:
      return p.as<ast::Alias>().alias.name;
    case K::Star:
      return std::string("*");
    default:
      return std::nullopt;
  }
}

Expression column_of(const std::string& name, std::optional<ast::Identifier> table) {
  ast::Column c;
  c.name.name = name;
  if (table) c.table = std::move(*table);
  return Expression::make(K::Column, std::move(c));
}

// With `list_names`, the output names of the first SELECT are returned.
std::optional<std::vector<std::string>> expand_query_stars(Expression& query, const ColumnMap& ctes,
                                                           const optimizer::SchemaLookup* schema, DialectType dialect,
                                                           bool list_names) {
  std::optional<std::vector<std::string>> first;
  std::vector<Expression*> stack{&query};
  while (!stack.empty()) {
    Expression* q = stack.back();
    stack.pop_back();
    if (optimizer::is_set_operation(*q)) {
      auto op = optimizer::set_operation_fields(*q);
      stack.push_back(op.right);
      stack.push_back(op.left);
      continue;
    }
    if (q->is(K::Subquery)) {
      stack.push_back(&q->as<ast::Subquery>().this_);
      continue;
    }
    if (q->is(K::Paren)) {
      stack.push_back(&q->as<ast::Paren>().this_);
      continue;
    }
    if (q->is(K::Annotated)) {
      stack.push_back(&q->as<ast::Annotated>().this_);
      continue;
    }
    if (!q->is(K::Select)) continue;
    auto& select = q->as<ast::Select>();
    // Only the first SELECT's names are kept: the others' are not listed.
    const bool named = list_names && !first;
    std::vector<std::string> names;
    if (named) names.reserve(select.expressions.size());
    const bool any_star = std::any_of(select.expressions.begin(), select.expressions.end(),
                                      [](const Expression& e) { return is_star_item(e); });
    if (any_star) {
      std::vector<SelectSource> sources = collect_select_sources(select);
      std::vector<Expression> projections;
      for (auto& p : select.expressions) {
        if (!is_star_item(p)) {
          if (named)
            if (auto n = plain_projection_name(p)) names.push_back(*n);
          projections.push_back(std::move(p));
          continue;
        }
        std::optional<ast::Identifier> qualifier = star_qualifier(p);
        auto pairs = star_source_columns(qualifier, sources, ctes, schema, dialect);
        if (!pairs) {
          if (named) names.emplace_back("*");
          projections.push_back(std::move(p));
          continue;
        }
        for (const auto& [source, column] : *pairs) {
          std::optional<ast::Identifier> table;
          if (optimizer::unwrap_annotated(p).is(K::Column)) {
            table = qualifier;
          } else {
            ast::Identifier id;
            id.name = source;
            table = std::move(id);
          }
          projections.push_back(column_of(column, std::move(table)));
          if (named) names.push_back(column);
        }
      }
      select.expressions = std::move(projections);
    } else if (named) {
      for (const auto& p : select.expressions)
        if (auto n = plain_projection_name(p)) names.push_back(*n);
    }
    if (named) first = std::move(names);
  }
  return first;
}

// Whether a recursive CTE's body reads the CTE itself.
bool refers_to_itself(const ast::Cte& cte) {
  const std::string key = cte_key(cte.alias);
  DfsIter it(cte.this_);
  while (const Expression* n = it.next()) {
    if (!n->is(K::Select)) continue;
    for (const auto& s : collect_select_sources(n->as<ast::Select>()))
      if (s.key == key) return true;
  }
  return false;
}

}  // namespace

void expand_statement_stars(Expression& statement, const optimizer::SchemaLookup* schema, DialectType dialect) {
  Expression* root = &statement;
  while (root->is(K::Prepare)) root = &root->as<ast::PrepareStatement>().statement;
  Expression* q = root;
  while (q->is(K::Paren) || q->is(K::Annotated) || q->is(K::Subquery)) {
    if (q->is(K::Paren)) q = &q->as<ast::Paren>().this_;
    else if (q->is(K::Annotated)) q = &q->as<ast::Annotated>().this_;
    else q = &q->as<ast::Subquery>().this_;
  }
  ColumnMap ctes;
  ast::With* with = nullptr;
  if (q->is(K::Select) && q->as<ast::Select>().with) with = &*q->as<ast::Select>().with;
  if (optimizer::is_set_operation(*q) && *optimizer::set_operation_fields(*q).with)
    with = &**optimizer::set_operation_fields(*q).with;
  if (with != nullptr)
    for (auto& cte : with->ctes) {
      std::vector<std::string> declared;
      for (const auto& c : cte.columns) declared.push_back(c.name);
      if (with->recursive && refers_to_itself(cte)) {
        if (!declared.empty()) ctes[cte_key(cte.alias)] = std::move(declared);
        continue;
      }
      auto names = expand_query_stars(cte.this_, ctes, schema, dialect, declared.empty());
      if (!declared.empty()) ctes[cte_key(cte.alias)] = std::move(declared);
      else if (names) ctes[cte_key(cte.alias)] = std::move(*names);
    }
  expand_query_stars(*root, ctes, schema, dialect, false);
}

}  // namespace varilex::analysis
