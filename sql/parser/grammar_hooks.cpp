// Provisional bodies of the grammar entries that the call, query and
// statement parsers own (see hooks.h). They cover what the parser core and
// its tests need: a SELECT of a projection list, argument lists, ordering
// items and option values. Every other construct fails with a parse error
// that names it ("Unsupported syntax: ..."), so no input is ever parsed into
// a partial tree. Each body leaves as its owner's folder joins the build.
#include <string>

#include "sql/parser/core/data_types.h"
#include "sql/parser/grammar.h"
#include "sql/parser/core/names.h"
#include "sql/parser/core/statements.h"

namespace varilex {

namespace {

using T = TokenType;
using K = ExpressionKind;

SqlError unsupported(const Parser& p, std::string_view what) {
  std::string msg = "Unsupported syntax: ";
  msg += what;
  return make_parse_error_owned(p, std::move(msg));
}

}  // namespace

ParseResult<std::optional<Expression>> parse_dotted_reference(Parser& p) {
  const Token* t = p.current();
  if (!t || !(t->token_type == T::Identifier || t->token_type == T::QuotedIdentifier || t->token_type == T::Var ||
              t->token_type == T::Placeholder || token_can_be_identifier(p)))
    return std::optional<Expression>{};
  VANTREL_ASSIGN_OR_RETURN(ast::TableRef ref, parse_qualified_name(p));
  return std::optional<Expression>{Expression::make(K::Table, std::move(ref))};
}

ParseResult<Expression> parse_table_constraint(Parser& p, std::optional<ast::Identifier> name) {
  return vantrel::make_err(unsupported(p, "table constraint"));
}

ParseResult<std::optional<Expression>> parse_table_element(Parser& p) {
  if (p.at_end() || p.check(T::RParen) || p.check(T::Comma)) return std::optional<Expression>{};
  return vantrel::make_err(unsupported(p, "table element"));
}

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
  if (t->token_type == T::Identifier || t->token_type == T::QuotedIdentifier || t->token_type == T::Var ||
      token_can_be_identifier(p)) {
    VANTREL_ASSIGN_OR_RETURN(OwnedToken tok, advance_token(p));
    return Out{identifier_node(identifier_from_token(tok, tok.token_type == T::QuotedIdentifier))};
  }
  return Out{};
}

}  // namespace varilex
