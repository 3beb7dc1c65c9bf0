// DROP INDEX [CONCURRENTLY] [IF EXISTS] name [ON table].
#include "sql/ast/builders.h"
#include "sql/parser/core/names.h"
#include "sql/parser/ddl/ddl.h"

#include "sql/ast/generated/records_index_view_schema_ddl.h"

namespace varilex {

ParseResult<Expression> parse_drop_index(Parser& p) {
  VANTREL_TRY(expect_kind(p, TokenType::Index));
  ast::DropIndex d;
  d.concurrently = match_plain_word(p, Word::Concurrently);
  d.if_exists = eat_if_exists(p);
  VANTREL_ASSIGN_OR_RETURN(d.name, parse_qualified_name(p));
  if (p.eat(TokenType::On)) {
    VANTREL_ASSIGN_OR_RETURN(d.table, parse_qualified_name(p));
  }
  return Expression::make(ExpressionKind::DropIndex, std::move(d));
}

}  // namespace varilex
