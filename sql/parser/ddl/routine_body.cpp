// T-SQL routine bodies: a body after AS runs to the end of the batch, so the
// statements that follow it without a ";" are read as more of it.
#include "sql/ast/node_ops.h"
#include "sql/parser/core/statements.h"
#include "sql/parser/ddl/ddl.h"
#include "sql/parser/grammar.h"

#include "sql/ast/generated/records_routine_ddl.h"

namespace varilex {

namespace {

using T = TokenType;

// Whether a routine's body ends at the cursor: at a ";", the end of the
// input or the END of a block the statement stands in.
bool routine_body_ends(const Parser& p) {
  return p.at_statement_end() || p.check(T::Eof) || (p.open_statement_blocks > 0 && p.check(T::End));
}

// A statement whose first word no reader knows (THROW 50000, 'x', 1): its
// text runs to the next statement's first word, a ";" or a block's END,
// with its parentheses paired. Cursor on the word.
ParseStatus skip_unread_statement(Parser& p) {
  std::size_t depth = 0;
  ++p.cursor;
  while (!p.check(T::Eof) && !p.at_end() && (depth > 0 || !tsql_statement_boundary_at(p, p.cursor))) {
    if (p.check(T::LParen)) {
      ++depth;
    } else if (p.check(T::RParen)) {
      if (depth == 0) return vantrel::make_err(make_parse_error(p, "Invalid expression / Unexpected token"));
      --depth;
    }
    ++p.cursor;
  }
  if (depth > 0) return vantrel::make_err(make_parse_error(p, "Expected RParen, got end of input"));
  return vantrel::ok_unit();
}

}  // namespace

ParseStatus read_rest_of_routine_body(Parser& p) {
  if (routine_body_ends(p)) return vantrel::ok_unit();
  // Each statement is read as a block's would be, so that what starts none
  // (a stray ELSE or END, a lone value, an unpaired parenthesis) stays an
  // error; the record holds the one body it has read, so the statement
  // keeps its text.
  while (!routine_body_ends(p)) {
    // An ELSE or END here has no IF or block to belong to.
    if (p.check(T::Else) || (p.check(T::End) && !tsql_end_conversation_at(p, p.cursor)))
      return vantrel::make_err(make_parse_error(p, "Invalid expression / Unexpected token"));
    const std::size_t start = p.cursor;
    const bool plain_word = p.check(T::Var);
    ParseResult<Expression> statement = parse_statement(p);
    if (!statement.ok() && (!plain_word || statement.error().is_guard_failure() || p.guard->first_failure()))
      return vantrel::make_err(std::move(statement).error());
    if (statement.ok() && ast::is_statement(*statement)) continue;
    p.cursor = start;
    // A value is no statement; a word no reader knows (THROW, REVERT, a
    // label) fails or reads as a name or a call, and its statement's text
    // is taken as it stands.
    if (!plain_word) return vantrel::make_err(make_parse_error(p, "Invalid expression / Unexpected token"));
    VANTREL_TRY(skip_unread_statement(p));
  }
  keep_statement_as_text(p);
  return vantrel::ok_unit();
}

bool tsql_body_runs_on(const Parser& p, const std::optional<ast::FunctionBody>& body) {
  if (!tsql_family(p)) return false;
  // A body in quotes is another dialect's form, its clauses after it.
  using Tag = ast::FunctionBody::Tag;
  return !body || (body->tag() != Tag::StringLiteral && body->tag() != Tag::DollarQuoted);
}

}  // namespace varilex
