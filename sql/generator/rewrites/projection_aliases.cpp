// Explicit aliases for bare projected columns, for a query that is about to
// become a derived table where every output column needs its own name.
#include <utility>

#include "sql/ast/records.h"
#include "sql/ast/wrappers.h"
#include "sql/generator/rewrites/rewrites.h"
#include "sql/support/stack_growth.h"

namespace varilex {

namespace {

using K = ExpressionKind;

Expression alias_of(Expression projection, const ast::Identifier& name) {
  ast::Alias alias;
  alias.alias = name;
  // An aliased column writes its name only: its comments go before AS.
  if (auto* column = projection.get_if<ast::Column>(); column != nullptr && projection.is(K::Column))
    alias.pre_alias_comments = column->trailing_comments.take();
  alias.this_ = std::move(projection);
  return Expression::make(K::Alias, std::move(alias));
}

}  // namespace

Expression alias_bare_projection(Expression projection) {
  // A comment around the projection changes nothing of its name.
  Expression& bare = ast::unwrap_annotated(projection);
  if (bare.is(K::Identifier)) {
    ast::Identifier name = bare.as<ast::Identifier>();
    name.trailing_comments = vantrel::CommentList();
    return alias_of(std::move(projection), name);
  }
  if (bare.is(K::Column)) {
    ast::Identifier name = bare.as<ast::Column>().name;
    name.trailing_comments = vantrel::CommentList();
    return alias_of(std::move(projection), name);
  }
  if (bare.is(K::Subquery)) {
    bare = rewrite_query_projections(std::move(bare));
    return projection;
  }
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
    } else if (query.is(K::Annotated)) {
      auto& annotated = query.as<ast::Annotated>();
      annotated.this_ = rewrite_query_projections(annotated.this_.take());
    }
    return std::move(query);
  });
}

}  // namespace varilex
