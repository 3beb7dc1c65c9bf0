// KILL [CONNECTION | QUERY] id.
#include "sql/ast/builders.h"
#include "sql/parser/admin/admin.h"
#include "sql/parser/grammar.h"

#include "sql/ast/generated/records_session_statements.h"

namespace varilex {

// Reads KILL, an optional CONNECTION or QUERY word, then the id as a guarded primary. With neither
// word nothing is assigned to kind, so KILL 5 carries only its id.
ParseResult<Expression> parse_kill_statement(Parser& p) {
  VANTREL_TRY(expect_kind(p, TokenType::Kill));
  ast::Kill k;
  if (match_plain_word(p, Word::Connection))
    k.kind = "CONNECTION";
  else if (match_plain_word(p, Word::Query))
    k.kind = "QUERY";
  VANTREL_ASSIGN_OR_RETURN(k.this_, guarded_primary(p));
  return Expression::make(ExpressionKind::Kill, std::move(k));
}

}  // namespace varilex
