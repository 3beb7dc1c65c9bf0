// TiDB FLASHBACK TABLE t [TO new_name]: a dropped or truncated table back.
#include "sql/ast/builders.h"
#include "sql/parser/core/names.h"
#include "sql/parser/ddl/ddl.h"

#include "sql/ast/generated/records_drop_partition_ddl.h"

namespace varilex {

ParseResult<Expression> parse_flashback_table(Parser& p) {
  if (!match_plain_word(p, Word::Flashback)) return vantrel::make_err(make_parse_error(p, "Expected FLASHBACK"));
  VANTREL_TRY(expect_kind(p, TokenType::Table));
  ast::FlashbackTable f;
  VANTREL_ASSIGN_OR_RETURN(f.table, parse_qualified_name(p));
  if (p.eat(TokenType::To)) {
    VANTREL_ASSIGN_OR_RETURN(f.rename_to, parse_identifier(p));
  }
  return Expression::make(ExpressionKind::FlashbackTable, std::move(f));
}

}  // namespace varilex
