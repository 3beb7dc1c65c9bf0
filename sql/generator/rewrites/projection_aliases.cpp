// Explicit aliases for bare projected columns, for a query that is about to
// become a derived table where every output column needs its own name.
#include <utility>

#include "sql/ast/records.h"
#include "sql/generator/rewrites/rewrites.h"
#include "sql/support/stack_growth.h"

namespace varilex {

namespace {

using K = ExpressionKind;

Expression alias_of(Expression projection, const ast::Identifier& name) {
  ast::Alias alias;
  alias.alias = name;
  alias.this_ = std::move(projection);
  return Expression::make(K::Alias, std::move(alias));
}

}  // namespace

Expression alias_bare_projection(Expression projection) {
  if (projection.is(K::Identifier)) {
    const ast::Identifier name = projection.as<ast::Identifier>();
    return alias_of(std::move(projection), name);
  }
  if (projection.is(K::Column)) {
    const ast::Identifier name = projection.as<ast::Column>().name;
    return alias_of(std::move(projection), name);
  }
  if (projection.is(K::Subquery)) return rewrite_query_projections(std::move(projection));
  return projection;
}

Expression rewrite_query_projections(Expression query) {
  return vantrel::with_stack_growth([&]() -> Expression {
    if (query.is(K::Select)) {
      auto& select = query.as<ast::Select>();
      for (Expression& item : select.expressions) item = alias_bare_projection(item.take());
      if (select.from.has_value()) {
        for (Expression& source : select.from->expressions) source = rewrite_query_projections(source.take());
      }
    } else if (query.is(K::Subquery)) {
      auto& sub = query.as<ast::Subquery>();
      sub.this_ = rewrite_query_projections(sub.this_.take());
    } else if (query.is(K::Paren)) {
      auto& paren = query.as<ast::Paren>();
      paren.this_ = rewrite_query_projections(paren.this_.take());
    }
    return std::move(query);
  });
}

}  // namespace varilex
