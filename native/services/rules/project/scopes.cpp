/*
 * Lists the queries of a model that are examined separately, and offers helpers that unwrap
 * expressions and turn name spans into positions. Two functions call each other: collect lists a
 * query and descends into its CTEs, and collect_operands walks set-operation operands and returns
 * to collect at parentheses. The results point into the caller's tree, which must outlive them
 * unchanged.
 */
#include "native/services/rules/project/scopes.h"

#include "sql/ast/records.h"
#include "sql/traversal/walk.h"

namespace vantrel::rules {

namespace ast = varilex::ast;
using varilex::Expression;

namespace {

void collect(const Expression& query, std::vector<const Expression*>& out);

// Plain SELECT operands are not scopes; parenthesized ones are.
void collect_operands(const Expression& operand, std::vector<const Expression*>& out) {
  if (const auto* sub = operand.get_if<ast::Subquery>()) {
    collect(sub->this_, out);
  } else if (const auto* u = operand.get_if<ast::Union>()) {
    // A nested set operation without parentheses is walked through but not listed: `a UNION b
    // UNION (c)` yields the whole query and `c`.
    collect_operands(u->left, out);
    collect_operands(u->right, out);
  } else if (const auto* i = operand.get_if<ast::Intersect>()) {
    collect_operands(i->left, out);
    collect_operands(i->right, out);
  } else if (const auto* x = operand.get_if<ast::Except>()) {
    collect_operands(x->left, out);
    collect_operands(x->right, out);
  }
}

void collect(const Expression& query, std::vector<const Expression*>& out) {
  out.push_back(&query);
  if (const ast::With* with = query_with(query))
    for (const ast::Cte& cte : with->ctes) collect(cte.this_, out);
  if (query.get_if<ast::Union>() || query.get_if<ast::Intersect>() || query.get_if<ast::Except>()) {
    // The set operation itself is already listed; its operands follow.
    const Expression* left = nullptr;
    const Expression* right = nullptr;
    if (const auto* u = query.get_if<ast::Union>()) left = &u->left, right = &u->right;
    if (const auto* i = query.get_if<ast::Intersect>()) left = &i->left, right = &i->right;
    if (const auto* x = query.get_if<ast::Except>()) left = &x->left, right = &x->right;
    // The enclosing condition tests the same three kinds, so one of the branches above has set
    // both pointers.
    collect_operands(*left, out);
    collect_operands(*right, out);
  }
}

}  // namespace

// Stops at the first node that is not a parenthesis, so in `(x AS y)` the alias remains; unaliased
// is the counterpart for that layer.
const Expression& strip_parens(const Expression& e) {
  const Expression* at = &e;
  while (const auto* p = at->get_if<ast::Paren>()) at = &p->this_;
  return *at;
}

const Expression& unaliased(const Expression& e) {
  const Expression* at = &e;
  while (const auto* a = at->get_if<ast::Alias>()) at = &a->this_;
  return *at;
}

std::vector<const Expression*> collect_scope_tree(const Expression& query) {
  std::vector<const Expression*> out;
  collect(query, out);
  return out;
}

const ast::With* query_with(const Expression& query) {
  if (const auto* s = query.get_if<ast::Select>()) return s->with ? &*s->with : nullptr;
  if (const auto* u = query.get_if<ast::Union>()) return u->with ? &*u->with : nullptr;
  if (const auto* i = query.get_if<ast::Intersect>()) return i->with ? &*i->with : nullptr;
  if (const auto* x = query.get_if<ast::Except>()) return x->with ? &*x->with : nullptr;
  return nullptr;
}

std::pair<std::uint64_t, std::uint64_t> name_start(const ast::Identifier& id) {
  if (!id.span) return {1, 1};
  std::uint64_t width = id.span->end() - id.span->start();
  // A name 6 wide whose span column is 17 starts at 17 - 6 = 11. The values are unsigned, so
  // without the comparison a column smaller than the width would wrap to a huge number; such cases
  // become 1.
  std::uint64_t column = id.span->column() > width ? id.span->column() - width : 1;
  return {id.span->line(), column};
}

std::optional<std::pair<std::uint64_t, std::uint64_t>> expression_start(const Expression& root) {
  std::optional<std::pair<std::uint64_t, std::uint64_t>> best;
  auto consider = [&](const std::optional<varilex::Span>& span) {
    if (!span) return;
    std::uint64_t width = span->end() - span->start();
    std::pair<std::uint64_t, std::uint64_t> at{span->line(), span->column() > width ? span->column() - width : 1};
    // Pairs compare by line and then by column, so the earliest written name wins whatever order
    // the walk takes.
    if (!best || at < *best) best = at;
  };
  varilex::DfsIter walk(root);
  while (const Expression* node = walk.next()) {
    if (const auto* c = node->get_if<ast::Column>()) {
      consider(c->name.span);
      // The qualifier stands before the name, so for `o.id` it is `o` that gives the start.
      if (c->table) consider(c->table->span);
    } else if (const auto* id = node->get_if<ast::Identifier>()) {
      consider(id->span);
    }
  }
  return best;
}

}  // namespace vantrel::rules
