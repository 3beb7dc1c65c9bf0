// Option values of CREATE and ALTER statements: a literal, a session
// parameter or a name.
#include "sql/parser/core/names.h"
#include "sql/parser/ddl/ddl_internal.h"

namespace varilex {

using namespace ddl_detail;

ParseResult<std::optional<Expression>> parse_option_value(Parser& p) {
  using Out = std::optional<Expression>;
  const Token* t = p.current();
  if (!t) return Out{};
  switch (t->token_type) {
    case T::String:
      ++p.cursor;
      return Out{Expression::make(K::Literal, ast::Literal(ast::Literal::String{std::string(token_text(*t))}))};
    case T::Number:
      ++p.cursor;
      return Out{Expression::make(K::Literal, ast::Literal(ast::Literal::Number{std::string(token_text(*t))}))};
    case T::Null:
    case T::Unknown:
      ++p.cursor;
      return Out{Expression::empty(K::Null)};
    case T::True:
    case T::False:
      ++p.cursor;
      return Out{Expression::make(K::Boolean, ast::BooleanLiteral{t->token_type == T::True})};
    case T::SessionParameter:
    case T::Parameter:
      ++p.cursor;
      return Out{Expression::make(K::Var, ast::Var{std::string(token_text(*t))})};
    default:
      break;
  }
  if (is_name_token(t->token_type) || token_can_be_identifier(p)) {
    VANTREL_ASSIGN_OR_RETURN(OwnedToken tok, advance_token(p));
    return Out{identifier_node(identifier_from_token(tok, tok.token_type == T::QuotedIdentifier))};
  }
  return Out{};
}

}  // namespace varilex
