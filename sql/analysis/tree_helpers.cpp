#include "sql/analysis/tree_helpers.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "sql/analysis/analysis.h"
#include "sql/analysis/lineage/lineage_sources.h"
#include "sql/ast/records.h"
#include "sql/optimizer/scope/query_scope.h"
#include "sql/optimizer/scope/set_operations.h"
#include "sql/traversal/column_uses.h"

namespace varilex::analysis {

using K = ExpressionKind;

const Expression& unwrap_query_wrappers(const Expression& e) {
  const Expression* p = &e;
  while (true) {
    switch (p->kind()) {
      case K::Subquery: p = &p->as<ast::Subquery>().this_; continue;
      case K::Alias: p = &p->as<ast::Alias>().this_; continue;
      case K::Cte: p = &p->as<ast::Cte>().this_; continue;
      case K::Paren: p = &p->as<ast::Paren>().this_; continue;
      case K::Annotated: p = &p->as<ast::Annotated>().this_; continue;
      case K::Prepare: p = &p->as<ast::PrepareStatement>().statement; continue;
      case K::CreateTable:
        if (p->as<ast::CreateTable>().as_select) {
          p = &*p->as<ast::CreateTable>().as_select;
          continue;
        }
        return *p;
      default:
        return *p;
    }
  }
}

const Expression* leftmost_select(const Expression& e) {
  const Expression* p = &e;
  while (true) {
    if (p->is(K::Select)) return p;
    if (p->is(K::Annotated)) p = &p->as<ast::Annotated>().this_;
    else if (p->is(K::Subquery)) p = &p->as<ast::Subquery>().this_;
    else if (p->is(K::Paren)) p = &p->as<ast::Paren>().this_;
    else if (optimizer::is_set_operation(*p)) p = optimizer::set_operation_view(*p).left;
    else return nullptr;
  }
}

const ast::Identifier* from_item_name(const Expression& raw) {
  const Expression& item = strip_paren(raw);
  if (const auto* cte = item.get_if<ast::Cte>()) return &cte->alias;
  return from_item_identifier(item);
}

std::optional<std::string> recorded_source_name(const optimizer::ScopeSource& s) {
  if (s.expression && s.expression->is(K::Cte)) return s.expression->as<ast::Cte>().alias.name;
  return std::nullopt;
}

std::vector<std::pair<std::string, const optimizer::ScopeSource*>> read_sources(const optimizer::QueryScope& scope) {
  // The names the query's own items give matter only to a CTE defined here
  // (most scopes define none): they are listed on first need, and a long
  // list is sorted to be searched by halves.
  std::optional<std::vector<std::string>> named;
  std::vector<std::string_view> sorted;
  auto is_named = [&](const std::string& key) {
    if (!named) {
      named = visible_source_names(unwrap_query_wrappers(*scope.expression));
      if (named->size() > 16) {
        sorted.assign(named->begin(), named->end());
        std::sort(sorted.begin(), sorted.end());
      }
    }
    if (!sorted.empty()) return std::binary_search(sorted.begin(), sorted.end(), std::string_view(key));
    return std::find(named->begin(), named->end(), key) != named->end();
  };
  std::vector<std::pair<std::string, const optimizer::ScopeSource*>> out;
  out.reserve(scope.sources.size());
  for (const auto& [key, s] : scope.sources) {
    const bool defined_here = s.kind == optimizer::SourceKind::Cte && s.expression && s.expression->is(K::Cte) &&
                              s.expression->as<ast::Cte>().alias.name == key;
    if (defined_here && !is_named(key)) continue;
    out.emplace_back(key, &s);
  }
  return out;
}

SourceKind analysis_source_kind(const optimizer::ScopeSource& s) {
  switch (s.kind) {
    case optimizer::SourceKind::Table:
      return SourceKind::Table;
    case optimizer::SourceKind::Query:
      return SourceKind::DerivedTable;
    case optimizer::SourceKind::Cte:
      return SourceKind::Cte;
    case optimizer::SourceKind::TableFunction:
      return SourceKind::Virtual;
  }
  return SourceKind::Unknown;
}

}  // namespace varilex::analysis
