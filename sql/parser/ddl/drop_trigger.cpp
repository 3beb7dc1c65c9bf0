// DROP TRIGGER [IF EXISTS] name [ON table] [CASCADE | RESTRICT].
#include "sql/ast/builders.h"
#include "sql/parser/core/names.h"
#include "sql/parser/ddl/ddl.h"

#include "sql/ast/generated/records_sequence_type_ddl.h"

namespace varilex {

ParseResult<Expression> parse_drop_trigger(Parser& p) {
  VANTREL_TRY(expect_kind(p, TokenType::Trigger));
  ast::DropTrigger d;
  d.if_exists = eat_if_exists(p);
  VANTREL_ASSIGN_OR_RETURN(d.name, expect_name_token(p));
  // ON is optional: without it table keeps its default. Once ON is consumed a table name must
  // follow, and CASCADE or RESTRICT is looked for only after that name.
  if (p.eat(TokenType::On)) {
    VANTREL_ASSIGN_OR_RETURN(d.table, parse_qualified_name(p));
  }
  d.cascade = eat_cascade(p);
  return Expression::make(ExpressionKind::DropTrigger, std::move(d));
}

}  // namespace varilex
