// INSTALL name [FROM source] and FORCE INSTALL: an extension to load; any
// other FORCE statement (FORCE CHECKPOINT) is kept as written.
#include "sql/ast/builders.h"
#include "sql/parser/admin/admin.h"
#include "sql/parser/core/names.h"
#include "sql/parser/core/statements.h"
#include "sql/parser/grammar.h"

#include "sql/ast/generated/records_literals.h"
#include "sql/ast/generated/records_other_statements.h"

namespace varilex {

ParseResult<Expression> parse_install_statement(Parser& p, bool force) {
  ast::Install in;
  VANTREL_ASSIGN_OR_RETURN(ast::Identifier name, expect_name_or_keyword(p));
  in.this_ = identifier_node(std::move(name));
  if (p.eat(TokenType::From)) {
    VANTREL_ASSIGN_OR_RETURN(in.from_, guarded_primary(p));
  }
  if (force) in.force = boolean_node(true);
  return Expression::make(ExpressionKind::Install, std::move(in));
}

ParseResult<Expression> parse_force_statement(Parser& p) {
  if (match_plain_word(p, Word::Install)) return parse_install_statement(p, true);
  // The text ends at the statement's ";": a following statement is its own.
  return make_raw_command(p, p.cursor - 1);
}

}  // namespace varilex
