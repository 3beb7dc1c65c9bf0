// Transactions: START TRANSACTION with its modes and the bare END.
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

#include "sql/ast/generated/records_other_statements.h"
#include "sql/ast/generated/records_session_statements.h"

namespace varilex {

namespace {

using T = TokenType;
using K = ExpressionKind;

// Word tokens of a transaction mode.
bool mode_word(const Parser& p) {
  const Token* t = p.current();
  // The comma is ruled out before the alias test because it separates modes and the caller has to
  // eat it; end of input can be a token as well as null.
  if (!t || t->token_type == T::Comma || t->token_type == T::Eof) return false;
  return t->token_type == T::Identifier || t->token_type == T::QuotedIdentifier || t->token_type == T::Var ||
         token_can_be_alias(p);
}

}  // namespace

// Folds the whole mode list into one bare identifier: words are joined by a space and modes by a
// comma and a space, so ISOLATION LEVEL SERIALIZABLE, READ ONLY stays a single text.
ParseResult<Expression> parse_start_transaction(Parser& p) {
  VANTREL_TRY(expect_kind(p, T::Start));
  VANTREL_TRY(expect_kind(p, T::Transaction));
  std::string modes;
  while (mode_word(p)) {
    std::string mode;
    while (mode_word(p)) {
      if (!mode.empty()) mode += ' ';
      mode += token_text(p, p.tokens[p.cursor]);
      ++p.cursor;
    }
    if (!modes.empty()) modes += ", ";
    modes += mode;
    // Without a comma the list is over, and the token that stopped it is left for the caller.
    if (!p.eat(T::Comma)) break;
  }
  ast::Transaction tx;
  if (!modes.empty()) tx.modes = identifier_node(bare_identifier(std::move(modes)));
  // Tells this form from BEGIN TRANSACTION, whose mark is TRANSACTION.
  tx.mark = identifier_node(bare_identifier("START"));
  return Expression::make(K::Transaction, std::move(tx));
}

ParseResult<Expression> parse_end_command(Parser& p) {
  // T-SQL END CONVERSATION @handle [WITH ...] is a statement of its own.
  const bool conversation = tsql_family(p) && tsql_end_conversation_at(p, p.cursor);
  // Moves only after the conversation test, which has to look from END itself.
  ++p.cursor;
  if (conversation) return parse_command_statement(p);
  return Expression::make(K::Command, ast::Command{"END", {}});
}

}  // namespace varilex
