/*
 * Flattens a scope tree into pointers, each scope ahead of those below it. Derived tables and
 * LATERAL subqueries sit in separate lists, so their order comes from the scope's sources, each
 * matched to its child by the query it wraps. The pointers lead into the caller's tree, which must
 * outlive the list unchanged.
 */
#include "sql/validation/scope_list.h"

#include "sql/ast/records.h"
#include "sql/support/stack_growth.h"

namespace varilex::validation {

namespace {

// The child scope a FROM source stands for, by the query it wraps.
const optimizer::QueryScope* source_scope(const optimizer::ScopeSource& source,
                                          const std::vector<const optimizer::QueryScope*>& children) {
  if (!source.has_scope || !source.expression) return nullptr;
  const Expression* e = source.expression;
  while (const auto* alias = e->get_if<ast::Alias>()) e = &alias->this_;
  const auto* sub = e->get_if<ast::Subquery>();
  const Expression& query = sub ? sub->this_ : *e;
  for (const optimizer::QueryScope* child : children)
    if (*child->expression == query) return child;
  return nullptr;
}

void collect_here(const optimizer::QueryScope& scope, std::vector<const optimizer::QueryScope*>& out) {
  out.push_back(&scope);
  for (const auto& cte : scope.cte_scopes) vantrel::with_stack_growth([&] { collect_here(cte, out); });
  std::vector<const optimizer::QueryScope*> from_children;
  for (const auto& child : scope.derived_table_scopes) from_children.push_back(&child);
  for (const auto& child : scope.lateral_scopes) from_children.push_back(&child);
  // Queries are compared, not addresses: in FROM (SELECT 1) a, (SELECT 1) b both sources match the
  // first child. The flag keeps it from being listed twice, and the second child is added by the
  // later loop.
  std::vector<bool> listed(from_children.size(), false);
  for (const auto& [name, source] : scope.sources) {
    const optimizer::QueryScope* child = source_scope(source, from_children);
    if (!child) continue;
    for (std::size_t i = 0; i < from_children.size(); ++i)
      if (from_children[i] == child && !listed[i]) {
        listed[i] = true;
        vantrel::with_stack_growth([&] { collect_here(*child, out); });
      }
  }
  // Sources whose scope could not be matched keep their own order after.
  for (std::size_t i = 0; i < from_children.size(); ++i)
    if (!listed[i]) vantrel::with_stack_growth([&] { collect_here(*from_children[i], out); });
  for (const auto& operand : scope.set_operand_scopes)
    vantrel::with_stack_growth([&] { collect_here(operand, out); });
}

}  // namespace

void collect_scope_tree(const optimizer::QueryScope& scope, std::vector<const optimizer::QueryScope*>& out) {
  collect_here(scope, out);
}

}  // namespace varilex::validation
