// PRAGMA [schema.]name [= value | (argument, ...)]; ON and OFF are bare words.
#include "sql/ast/builders.h"
#include "sql/parser/admin/admin.h"
#include "sql/parser/core/names.h"
#include "sql/parser/grammar.h"

#include "sql/ast/generated/records_literals.h"
#include "sql/ast/generated/records_session_statements.h"

namespace varilex {

namespace {

using T = TokenType;

ParseResult<Expression> parse_pragma_value(Parser& p) {
  if (p.check(T::On) || check_plain_word(p, Word::On)) {
    ++p.cursor;
    return var_node("on");
  }
  if (check_plain_word(p, Word::Off)) {
    ++p.cursor;
    return var_node("off");
  }
  return parse_expression_guarded(p);
}

// A name with its quoted flag and no span.
ParseResult<ast::Identifier> pragma_name(Parser& p) {
  VANTREL_ASSIGN_OR_RETURN(ast::Identifier id, expect_name_or_keyword(p));
  id.span.reset();
  return id;
}

}  // namespace

ParseResult<Expression> parse_pragma(Parser& p) {
  VANTREL_TRY(expect_kind(p, T::Pragma));
  ast::Pragma pr;
  VANTREL_ASSIGN_OR_RETURN(pr.name, pragma_name(p));
  if (p.eat(T::Dot)) {
    pr.schema = std::move(pr.name);
    VANTREL_ASSIGN_OR_RETURN(pr.name, pragma_name(p));
  }
  if (p.eat(T::Eq)) {
    VANTREL_ASSIGN_OR_RETURN(pr.value, parse_pragma_value(p));
    pr.use_assignment_syntax = true;
  } else if (p.eat(T::LParen)) {
    if (!p.check(T::RParen)) {
      while (true) {
        VANTREL_ASSIGN_OR_RETURN(Expression arg, parse_pragma_value(p));
        pr.args.push_back(std::move(arg));
        if (!p.eat(T::Comma)) break;
      }
    }
    VANTREL_TRY(expect_kind(p, T::RParen));
  }
  return Expression::make(ExpressionKind::Pragma, std::move(pr));
}

}  // namespace varilex
