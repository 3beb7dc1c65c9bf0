// GRANT / REVOKE: the privileges on an object given to or taken from
// principals, with the privilege lists, their columns and the grantee lists.
// The role form (GRANT r TO u, no ON) has no tree and is kept as written.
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

#include "sql/ast/generated/records_literals.h"
#include "sql/ast/generated/records_session_statements.h"

namespace varilex {

namespace {

using T = TokenType;
using K = ExpressionKind;

bool word_token(const Parser& p) {
  const Token* t = p.current();
  return t && (is_name_token(t->token_type) || token_can_be_identifier(p));
}

// The role form: TO (FROM for REVOKE) at parenthesis depth 0 before the
// statement's end and no ON there.
bool is_role_form(const Parser& p, T to_word) {
  int depth = 0;
  bool on = false, to = false;
  for (std::size_t i = p.cursor; i < p.tokens.size(); ++i) {
    const T k = p.tokens[i].token_type;
    if (k == T::Semicolon) break;
    if (k == T::LParen) ++depth;
    else if (k == T::RParen) --depth;
    else if (depth == 0 && k == T::On) on = true;
    else if (depth == 0 && k == to_word) to = true;
  }
  return to && !on;
}

// The object name after ON [kind]: its parts (or "*") joined by ".". A lone
// quoted name keeps its flag; a quoted part of a dotted name keeps its quotes
// in the joined text, so that the name reads back as written.
ParseResult<ast::Identifier> parse_securable(Parser& p) {
  ast::Identifier id;
  std::size_t parts = 0;
  bool quoted = false;
  while (true) {
    ++parts;
    if (p.eat(T::Star)) {
      id.name += '*';
    } else if (p.check(T::QuotedIdentifier)) {
      quoted = true;
      id.name += token_sql_text(p, p.tokens[p.cursor++]);
    } else {
      VANTREL_ASSIGN_OR_RETURN(std::string part, expect_identifier(p));
      id.name += part;
    }
    if (!p.eat(T::Dot)) break;
    id.name += '.';
  }
  if (quoted && parts == 1) {
    id.name = std::string(token_text(p, p.tokens[p.cursor - 1]));
    id.quoted = true;
  }
  return id;
}

// ON [kind] name [(params)]: the part both statements share.
template <class Node>
ParseStatus parse_grant_object(Parser& p, Node& node) {
  VANTREL_ASSIGN_OR_RETURN(node.privileges, parse_on_name_list(p));
  VANTREL_TRY(expect_kind(p, T::On));
  node.kind = parse_securable_kind(p);
  VANTREL_ASSIGN_OR_RETURN(node.securable, parse_securable(p));
  if (p.check(T::LParen)) {
    VANTREL_ASSIGN_OR_RETURN(node.function_params, parse_parenthesized_identifier_list(p));
  }
  return vantrel::ok_unit();
}

bool option_word(const Parser& p) { return p.check(T::Var) && token_word(p.tokens[p.cursor]) == Word::Option; }

}  // namespace

ParseResult<Expression> parse_grant(Parser& p) {
  const std::size_t start = p.cursor;
  VANTREL_TRY(expect_kind(p, T::Grant));
  if (is_role_form(p, T::To)) return make_raw_command(p, start);
  ast::Grant g;
  VANTREL_TRY(parse_grant_object(p, g));
  VANTREL_TRY(expect_kind(p, T::To));
  VANTREL_ASSIGN_OR_RETURN(g.principals, parse_name_list(p));
  // Each word stays consumed once it matches: WITH ADMIN OPTION leaves ADMIN
  // for the caller.
  if (p.eat(T::With) && p.eat(T::Grant) && option_word(p)) {
    ++p.cursor;
    g.grant_option = true;
  }
  if (p.eat(T::As)) {
    VANTREL_ASSIGN_OR_RETURN(g.as_principal, expect_name_or_keyword(p));
    g.as_principal->span.reset();
  }
  return Expression::make(K::Grant, std::move(g));
}

ParseResult<Expression> parse_revoke(Parser& p) {
  const std::size_t start = p.cursor;
  VANTREL_TRY(expect_kind(p, T::Revoke));
  if (is_role_form(p, T::From)) return make_raw_command(p, start);
  ast::Revoke r;
  if (p.eat(T::Grant)) {
    if (!option_word(p)) return vantrel::make_err(make_parse_error(p, "Expected OPTION after GRANT in REVOKE"));
    ++p.cursor;
    VANTREL_TRY(expect_kind(p, T::For));
    r.grant_option = true;
  }
  VANTREL_TRY(parse_grant_object(p, r));
  VANTREL_TRY(expect_kind(p, T::From));
  VANTREL_ASSIGN_OR_RETURN(r.principals, parse_name_list(p));
  if (p.eat(T::Cascade))
    r.cascade = true;
  else if (p.eat(T::Restrict))
    r.restrict = true;
  return Expression::make(K::Revoke, std::move(r));
}

ParseResult<std::vector<ast::Privilege>> parse_on_name_list(Parser& p) {
  std::vector<ast::Privilege> privileges;
  while (true) {
    std::string name;
    while (word_token(p) && !p.check(T::On)) {
      if (!name.empty()) name += ' ';
      name += ascii_upper(token_text(p, p.tokens[p.cursor++]));
    }
    if (name.empty()) return privileges;
    ast::Privilege priv;
    priv.name = std::move(name);
    if (p.eat(T::LParen)) {
      while (word_token(p)) {
        // A quoted column keeps its quotes, so that the name reads back as written.
        priv.columns.push_back(token_sql_text(p, p.tokens[p.cursor++]));
        if (!p.eat(T::Comma)) break;
      }
      VANTREL_TRY(expect_kind(p, T::RParen));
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
