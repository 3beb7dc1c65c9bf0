// DROP INDEX [CONCURRENTLY] [IF EXISTS] name [ON table].
#include "sql/ast/builders.h"
#include "sql/parser/core/names.h"
#include "sql/parser/core/statements.h"
#include "sql/parser/ddl/ddl.h"

#include "sql/ast/generated/records_index_view_schema_ddl.h"
#include "sql/ast/generated/records_other_statements.h"

namespace varilex {

ParseResult<Expression> parse_drop_index(Parser& p) {
  VANTREL_TRY(expect_kind(p, TokenType::Index));
  ast::DropIndex d;
  d.concurrently = match_plain_word(p, Word::Concurrently);
  d.if_exists = eat_if_exists(p);
  VANTREL_ASSIGN_OR_RETURN(d.name, parse_qualified_name(p));
  if (p.eat(TokenType::On)) {
    VANTREL_ASSIGN_OR_RETURN(d.table, parse_qualified_name(p));
    // MySQL's ALGORITHM and LOCK say how the index goes, not what goes: the
    // DEFAULT of either changes nothing; another value is kept as written.
    bool kept_default = true;
    while (check_plain_word(p, Word::Algorithm) || check_plain_word(p, Word::Lock) || p.check(TokenType::Lock)) {
      ++p.cursor;
      p.eat(TokenType::Eq);
      const Token* value = p.current();
      if (!value || value->token_type == TokenType::Eof)
        return vantrel::make_err(make_parse_error(p, "Expected a value after ALGORITHM or LOCK"));
      kept_default = kept_default && value->token_type == TokenType::Default;
      ++p.cursor;
    }
    if (!kept_default) {
      std::size_t start = p.cursor;
      while (start > 0 && p.tokens[start].token_type != TokenType::Drop) --start;
      return Expression::make(ExpressionKind::Command, ast::Command{token_range_source_text(p, start, p.cursor), {}});
    }
  }
  d.cascade = eat_cascade(p);
  return Expression::make(ExpressionKind::DropIndex, std::move(d));
}

}  // namespace varilex
