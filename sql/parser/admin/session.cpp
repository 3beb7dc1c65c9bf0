// Session statements: USE, Teradata DATABASE and SET QUERY_BAND.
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

}  // namespace

// Turns session statements into small nodes: USE and DATABASE both give a Use node, and the band
// reader gives a QueryBand. The last two rely on their caller for the cursor: DATABASE must be the
// current token, and the words before the = of a query band must already be consumed.
ParseResult<Expression> parse_use_statement(Parser& p) {
  VANTREL_TRY(expect_kind(p, T::Use));
  ast::Use use;
  // Both words are checked before either is consumed, so a lone SECONDARY falls through to the
  // identifier below.
  if (check_plain_word_at(p, 0, Word::Secondary) && check_plain_word_at(p, 1, Word::Roles)) {
    p.cursor += 2;
    std::string roles;
    while (p.check(T::Identifier) || p.check(T::Var) || p.check(T::All)) {
      if (!roles.empty()) roles += ", ";
      // The names are joined into one text: roles a and b give the single identifier "a, b".
      roles += token_text(p, p.tokens[p.cursor]);
      ++p.cursor;
      if (!p.eat(T::Comma)) break;
    }
    use.kind = ast::UseKind::SecondaryRoles;
    use.this_ = bare_identifier(roles.empty() ? "ALL" : std::move(roles));
    return Expression::make(K::Use, std::move(use));
  }
  // Role and Catalog are matched as Var tokens and consumed inside the condition; the incremented
  // cursor is nonzero, so the test stays true.
  if (p.eat(T::Database))
    use.kind = ast::UseKind::Database;
  else if (p.eat(T::Schema))
    use.kind = ast::UseKind::Schema;
  else if (p.eat(T::Warehouse))
    use.kind = ast::UseKind::Warehouse;
  else if (p.check(T::Var) && token_word(p.tokens[p.cursor]) == Word::Role && ++p.cursor)
    use.kind = ast::UseKind::Role;
  else if (p.check(T::Var) && token_word(p.tokens[p.cursor]) == Word::Catalog && ++p.cursor)
    use.kind = ast::UseKind::Catalog;
  VANTREL_ASSIGN_OR_RETURN(use.this_, parse_identifier(p));
  if (p.eat(T::Dot)) {
    VANTREL_ASSIGN_OR_RETURN(ast::Identifier second, parse_identifier(p));
    // A two-part name is folded into one identifier: USE db.s gives the name db.s.
    use.this_.name = use.this_.name + "." + second.name;
  }
  return Expression::make(K::Use, std::move(use));
}

ParseResult<Expression> parse_database_statement(Parser& p) {
  // Steps over the keyword without checking it. No kind is set on the node, unlike USE DATABASE x.
  ++p.cursor;
  VANTREL_ASSIGN_OR_RETURN(std::string name, expect_identifier(p));
  ast::Use use;
  use.this_ = bare_identifier(std::move(name));
  return Expression::make(K::Use, std::move(use));
}

ParseResult<Expression> parse_query_band_value(Parser& p) {
  VANTREL_TRY(expect_kind(p, T::Eq));
  ast::QueryBand band;
  if (p.check(T::String)) {
    VANTREL_ASSIGN_OR_RETURN(std::string text, expect_string(p));
    band.this_ = string_literal(std::move(text));
  } else if (check_plain_word(p, Word::None)) {
    ++p.cursor;
    band.this_ = var_node("NONE");
  } else {
    VANTREL_ASSIGN_OR_RETURN(band.this_, guarded_primary(p));
  }
  // Update, Session and Transaction may arrive as keyword tokens or plain words, so both are
  // tried.
  if (p.eat(T::Update) || (check_plain_word(p, Word::Update) && ++p.cursor)) band.update = boolean_node(true);
  // The result is ignored because FOR is optional: a scope word is read with or without it.
  p.eat(T::For);
  if (p.eat(T::Session) || (check_plain_word(p, Word::Session) && ++p.cursor)) {
    // SESSION VOLATILE becomes one scope value, while VOLATILE alone has its own branch below.
    if (check_plain_word(p, Word::Volatile)) {
      ++p.cursor;
      band.scope = var_node("SESSION VOLATILE");
    } else {
      band.scope = var_node("SESSION");
    }
  } else if (p.eat(T::Transaction) || (check_plain_word(p, Word::Transaction) && ++p.cursor)) {
    band.scope = var_node("TRANSACTION");
  } else if (check_plain_word(p, Word::Volatile)) {
    ++p.cursor;
    band.scope = var_node("VOLATILE");
  }
  return Expression::make(K::QueryBand, std::move(band));
}

}  // namespace varilex
