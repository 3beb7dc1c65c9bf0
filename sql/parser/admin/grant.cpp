// GRANT / REVOKE: privilege lists with their columns and grantee lists.
#include "sql/ast/builders.h"
#include "sql/parser/admin/admin.h"
#include "sql/parser/core/data_types.h"
#include "sql/parser/core/names.h"
#include "sql/parser/core/quoted_text.h"
#include "sql/parser/core/statements.h"
#include "sql/parser/expressions/expressions.h"
#include "sql/parser/grammar.h"
#include "sql/parser/primary/primary.h"
#include "sql/parser/queries/clauses/query_clauses.h"

namespace varilex {

namespace {

using T = TokenType;
using K = ExpressionKind;

bool word_token(const Parser& p) {
  const Token* t = p.current();
  return t && (is_name_token(t->token_type) || token_can_be_identifier(p));
}

}  // namespace

ParseResult<std::vector<ast::Privilege>> parse_on_name_list(Parser& p) {
  std::vector<ast::Privilege> privileges;
  while (true) {
    std::string name;
    while (word_token(p) && !p.check(T::On)) {
      if (!name.empty()) name += ' ';
      name += ascii_upper(token_text(p.tokens[p.cursor++]));
    }
    if (name.empty()) return privileges;
    ast::Privilege priv;
    priv.name = std::move(name);
    if (p.eat(T::LParen)) {
      while (word_token(p)) {
        priv.columns.emplace_back(token_text(p.tokens[p.cursor++]));
        if (!p.eat(T::Comma)) break;
      }
      VANTREL_TRY(expect_token(p, T::RParen));
    }
    privileges.push_back(std::move(priv));
    if (!p.eat(T::Comma)) return privileges;
  }
}

ParseResult<std::vector<ast::GrantPrincipal>> parse_name_list(Parser& p) {
  std::vector<ast::GrantPrincipal> principals;
  while (true) {
    ast::GrantPrincipal g;
    if (p.eat(T::Group)) {
      g.is_group = true;
    } else if (p.check(T::Var) && token_word(p.tokens[p.cursor]) == Word::Role) {
      ++p.cursor;
      g.is_role = true;
    } else if (check_plain_word(p, Word::Share)) {
      ++p.cursor;
      g.is_share = true;
    }
    VANTREL_ASSIGN_OR_RETURN(g.name, parse_identifier(p));
    principals.push_back(std::move(g));
    if (!p.eat(T::Comma)) return principals;
  }
}

}  // namespace varilex
