// The per-analysis context: schema column facts, the scope table with the
// sources outer joins make nullable, and the uncertain column occurrences.
#include <algorithm>

#include "sql/analysis/analysis_internal.h"
#include "sql/analysis/tree_helpers.h"
#include "sql/ast/records.h"
#include "sql/optimizer/resolve/resolver.h"
#include "sql/optimizer/schema/names.h"
#include "sql/optimizer/scope/expression_walk.h"
#include "sql/optimizer/scope/set_operations.h"
#include "sql/support/stack_growth.h"

namespace varilex::analysis {

namespace {

using K = ExpressionKind;
using optimizer::QueryScope;

bool extends_earlier(ast::JoinKind k) {
  using J = ast::JoinKind;
  return k == J::Right || k == J::Full || k == J::Outer || k == J::NaturalRight || k == J::NaturalFull ||
         k == J::AsOfRight;
}

bool extends_joined(ast::JoinKind k) {
  using J = ast::JoinKind;
  return k == J::Left || k == J::Full || k == J::Outer || k == J::NaturalLeft || k == J::NaturalFull ||
         k == J::OuterApply || k == J::AsOfLeft || k == J::LeftLateral || k == J::LeftArray;
}

struct TableBuilder {
  AnalysisContext& cx;

  std::size_t add(const QueryScope& scope, std::map<std::string, std::size_t> visible,
                  const Expression* recursive_cte) {
    return vantrel::with_stack_growth([&] { return add_here(scope, std::move(visible), recursive_cte); });
  }

  std::string fold(const ast::Identifier& id) { return optimizer::fold_identifier_case(id, cx.dialect); }

  std::size_t add_here(const QueryScope& scope, std::map<std::string, std::size_t> visible,
                       const Expression* recursive_cte) {
    const std::size_t index = cx.records.size();
    cx.record_index[&scope] = index;
    ScopeRecord rec;
    rec.scope = &scope;
    if (recursive_cte) visible[fold(recursive_cte->as<ast::Cte>().alias)] = index;
    const Expression& query = unwrap_query_wrappers(*scope.expression);
    if (query.is(K::Select)) {
      const auto& s = query.as<ast::Select>();
      if (s.from)
        for (const auto& item : s.from->expressions)
          if (auto n = from_item_name(item)) rec.from_join[n->name] = &strip_paren(item);
      for (const auto& j : s.joins)
        if (auto n = from_item_name(j.this_)) rec.from_join[n->name] = &strip_paren(j.this_);
    }
    if (const Expression* left = leftmost_select(query)) {
      const auto& s = left->as<ast::Select>();
      std::vector<std::string> names;
      if (s.from)
        for (const auto& item : s.from->expressions)
          if (auto n = from_item_name(item)) names.push_back(fold(*n));
      for (const auto& j : s.joins) {
        std::optional<ast::Identifier> n = from_item_name(j.this_);
        if (extends_earlier(j.kind)) rec.null_extended.insert(names.begin(), names.end());
        if (extends_joined(j.kind) && n) rec.null_extended.insert(fold(*n));
        if (n) names.push_back(fold(*n));
      }
    }
    cx.records.push_back(std::move(rec));
    bool recursive = false;
    if (query.is(K::Select) && query.as<ast::Select>().with) recursive = query.as<ast::Select>().with->recursive;
    if (optimizer::is_set_operation(query) && *optimizer::set_operation_view(query).with)
      recursive = (*optimizer::set_operation_view(query).with)->recursive;
    for (const auto& child : scope.cte_scopes) {
      if (!child.expression->is(K::Cte)) continue;
      std::size_t c = add(child, visible, recursive ? child.expression : nullptr);
      visible[fold(child.expression->as<ast::Cte>().alias)] = c;
    }
    cx.records[index].visible_ctes = visible;
    for (const auto& child : scope.derived_table_scopes) {
      std::size_t c = add(child, visible, nullptr);
      cx.records[index].derived_children.push_back(c);
    }
    for (const auto& child : scope.set_operand_scopes) {
      std::size_t c = add(child, visible, nullptr);
      cx.records[index].branch_children.push_back(c);
    }
    return index;
  }
};

bool is_merged_join_column(const Expression& query, const std::string& name) {
  if (!query.is(K::Select)) return false;
  const auto& s = query.as<ast::Select>();
  if (!s.from || s.from->expressions.size() != 1 || s.joins.empty()) return false;
  using J = ast::JoinKind;
  for (const auto& j : s.joins) {
    if (j.kind == J::Natural || j.kind == J::NaturalLeft || j.kind == J::NaturalRight || j.kind == J::NaturalFull)
      continue;
    bool listed = std::any_of(j.using_.begin(), j.using_.end(),
                              [&](const ast::Identifier& u) { return optimizer::ascii_iequals(u.name, name); });
    if (!listed) return false;
  }
  return true;
}

void record_scope_occurrences(const QueryScope& tree_scope, const optimizer::SchemaLookup& schema,
                              UncertainOccurrences& out, PrebuiltScopes& prebuilt) {
  PrebuiltScope& built = prebuilt_scope(prebuilt, tree_scope, schema);
  const QueryScope& scope = built.scope;
  optimizer::Resolver& resolver = *built.resolver;
  const std::size_t n = scope.sources.size();
  // Below two sources every unqualified column is certain: none has a
  // provider, or the one source provides it.
  if (n < 2) return;
  const Expression& query = *scope.expression;
  optimizer::ExpressionWalk walk(query, false);
  while (const Expression* e = walk.next()) {
    if (!e->is(K::Column)) continue;
    const auto& c = e->as<ast::Column>();
    if (c.table || c.name.name == "*") continue;
    std::vector<std::string> candidates = resolver.sources_with_column(c.name.name);
    const bool ambiguous = candidates.size() >= 2 && !is_merged_join_column(query, c.name.name);
    // The same position the readers of the map look up: the column's own
    // span, else its name's.
    const auto& span = c.span ? c.span : c.name.span;
    if (!span) continue;
    out[{span->start(), span->end()}] = ambiguous ? 1 : 2;
  }
}

void walk_occurrences(const QueryScope& scope, const optimizer::SchemaLookup& schema, UncertainOccurrences& out,
                      PrebuiltScopes& prebuilt) {
  vantrel::with_stack_growth([&] {
    record_scope_occurrences(scope, schema, out, prebuilt);
    for (const auto& c : scope.cte_scopes) walk_occurrences(c, schema, out, prebuilt);
    for (const auto& c : scope.derived_table_scopes) walk_occurrences(c, schema, out, prebuilt);
    for (const auto& c : scope.subquery_scopes) walk_occurrences(c, schema, out, prebuilt);
    for (const auto& c : scope.lateral_scopes) walk_occurrences(c, schema, out, prebuilt);
    for (const auto& c : scope.set_operand_scopes) walk_occurrences(c, schema, out, prebuilt);
  });
}

}  // namespace

SchemaColumnFacts build_schema_column_facts(const optimizer::ValidationSchema& schema) {
  SchemaColumnFacts facts;
  for (const auto& table : schema.tables) {
    std::vector<std::string> keys{optimizer::ascii_lower(table.name)};
    if (table.schema) keys.push_back(optimizer::ascii_lower(*table.schema) + "." + optimizer::ascii_lower(table.name));
    for (const auto& a : table.aliases) keys.push_back(optimizer::ascii_lower(a));
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    std::set<std::string> key_columns;
    for (const auto& k : table.primary_key) key_columns.insert(optimizer::ascii_lower(k));
    for (const auto& column : table.columns) {
      const std::string name = optimizer::ascii_lower(column.name);
      const bool is_key = column.primary_key || key_columns.contains(name);
      for (const auto& key : keys) facts[{key, name}] = {is_key, column.nullable};
    }
  }
  return facts;
}

void build_scope_table(AnalysisContext& cx, const QueryScope& root) { TableBuilder{cx}.add(root, {}, nullptr); }

PrebuiltScope& prebuilt_scope(PrebuiltScopes& map, const QueryScope& tree_scope, const optimizer::SchemaLookup& schema) {
  auto [it, added] = map.try_emplace(&tree_scope);
  if (added) {
    it->second.scope = optimizer::build_query_scope(tree_scope);
    it->second.resolver = std::make_unique<optimizer::Resolver>(it->second.scope, schema, false);
  }
  return it->second;
}

void collect_uncertain_occurrences(const QueryScope& root, const optimizer::SchemaLookup& schema, DialectType,
                                   UncertainOccurrences& out, PrebuiltScopes& prebuilt) {
  walk_occurrences(root, schema, out, prebuilt);
}

}  // namespace varilex::analysis
