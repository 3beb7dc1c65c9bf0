// DROP TYPE [IF EXISTS] name [CASCADE | RESTRICT].
#include "sql/ast/builders.h"
#include "sql/parser/core/names.h"
#include "sql/parser/ddl/ddl.h"

#include "sql/ast/generated/records_sequence_type_ddl.h"

namespace varilex {

ParseResult<Expression> parse_drop_type(Parser& p) {
  VANTREL_TRY(expect_kind(p, TokenType::Type));
  ast::DropType d;
  d.if_exists = eat_if_exists(p);
  VANTREL_ASSIGN_OR_RETURN(d.name, parse_qualified_name(p));
  // RESTRICT is consumed here yet leaves cascade false, so DROP TYPE t RESTRICT builds the same
  // node as DROP TYPE t.
  d.cascade = eat_cascade(p);
  return Expression::make(ExpressionKind::DropType, std::move(d));
}

}  // namespace varilex
