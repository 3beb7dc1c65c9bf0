// CACHE [LAZY] TABLE name [OPTIONS (key [=] value, ...)] [[AS] query].
#include "sql/ast/builders.h"
#include "sql/parser/admin/admin.h"
#include "sql/parser/core/names.h"
#include "sql/parser/core/statements.h"
#include "sql/parser/grammar.h"

#include "sql/ast/generated/records_literals.h"
#include "sql/ast/generated/records_other_statements.h"

namespace varilex {

namespace {

using T = TokenType;

// A string key stays a literal, with its national form kept apart from the plain one; any other
// key must read as a name and becomes an identifier.
ParseResult<Expression> parse_option_key(Parser& p) {
  if (p.check(T::String) || p.check(T::NationalString)) {
    // Taken before advance_token moves the cursor, since the check looks at the current token.
    const bool national = p.check(T::NationalString);
    VANTREL_ASSIGN_OR_RETURN(OwnedToken t, advance_token(p));
    if (!national) return string_literal(std::move(t.text));
    return Expression::make(ExpressionKind::Literal, ast::Literal(ast::Literal::NationalString{std::move(t.text)}));
  }
  VANTREL_ASSIGN_OR_RETURN(ast::Identifier key, expect_name_token(p));
  return identifier_node(std::move(key));
}

}  // namespace

ParseResult<Expression> parse_cache(Parser& p) {
  // Marks the CACHE keyword, so that the raw command for a dotted name covers the whole statement
  // and not just its rest.
  const std::size_t start = p.cursor;
  VANTREL_TRY(expect_kind(p, T::Cache));
  ast::Cache c;
  if (p.check(T::Var) && token_word(p.tokens[p.cursor]) == Word::Lazy) {
    ++p.cursor;
    c.lazy = true;
  }
  VANTREL_TRY(expect_kind(p, T::Table));
  VANTREL_ASSIGN_OR_RETURN(c.table, expect_name_token(p));
  // The node holds one name: a qualified table keeps the statement as written.
  if (p.check(T::Dot)) return make_raw_command(p, start);
  if (p.check(T::Var) && token_word(p.tokens[p.cursor]) == Word::Options) {
    ++p.cursor;
    VANTREL_TRY(expect_kind(p, T::LParen));
    // A key is read before any look at the closing parenthesis, so an empty list or a trailing
    // comma is an error.
    while (true) {
      VANTREL_ASSIGN_OR_RETURN(Expression key, parse_option_key(p));
      // The result is ignored because the sign is optional: 'a' 'b' and 'a' = 'b' give the same
      // pair.
      p.eat(T::Eq);
      VANTREL_ASSIGN_OR_RETURN(Expression value, parse_expression_guarded(p));
      c.options.emplace_back(std::move(key), std::move(value));
      if (!p.eat(T::Comma)) break;
    }
    VANTREL_TRY(expect_kind(p, T::RParen));
  }
  // SELECT and WITH are only looked at, as parse_statement needs them; AS is consumed. With none
  // of the three, query stays unset.
  if (p.check(T::Select) || p.check(T::With) || p.eat(T::As)) {
    VANTREL_ASSIGN_OR_RETURN(c.query, guarded_step(p, [&] { return parse_statement(p); }));
  }
  return Expression::make(ExpressionKind::Cache, std::move(c));
}

}  // namespace varilex
