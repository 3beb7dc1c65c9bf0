// DROP SCHEMA [IF EXISTS] name [CASCADE | RESTRICT] (cursor on SCHEMA).
#include "sql/parser/core/names.h"
#include "sql/parser/ddl/ddl.h"

#include "sql/ast/generated/records_index_view_schema_ddl.h"

namespace varilex {

ParseResult<Expression> parse_drop_schema(Parser& p) {
  using T = TokenType;
  VANTREL_TRY(expect_kind(p, T::Schema));
  ast::DropSchema drop;
  drop.if_exists = eat_if_exists(p);
  VANTREL_ASSIGN_OR_RETURN(drop.name, expect_alias_name(p));
  if (p.eat(T::Cascade)) drop.cascade = true;
  else p.eat(T::Restrict);
  return Expression::make(ExpressionKind::DropSchema, std::move(drop));
}

}  // namespace varilex
