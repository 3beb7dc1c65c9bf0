// Small nodes the query rebuilds make: an unquoted name, a column of a
// name, an expression under an alias.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "sql/ast/expression.h"
#include "sql/ast/generated/records_select.h"

namespace varilex::built {

inline ast::Identifier plain_name(std::string name) {
  return ast::Identifier{std::move(name), false, {}, std::nullopt};
}

inline Expression column_named(ast::Identifier name) {
  ast::Column column;
  column.name = std::move(name);
  return Expression::make(ExpressionKind::Column, std::move(column));
}

// `e AS name`, the AS written.
inline Expression aliased(Expression e, std::string name) {
  ast::Alias a;
  a.this_ = std::move(e);
  a.alias = plain_name(std::move(name));
  a.alias_explicit_as = true;
  return Expression::make(ExpressionKind::Alias, std::move(a));
}

}  // namespace varilex::built
