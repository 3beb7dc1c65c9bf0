// Statements kept as their text: a Snowflake DECLARE ... BEGIN ... END
// block and CREATE FILE FORMAT. The text is the source as written (or the
// tokens rebuilt with their quotes), so that it writes back unchanged.
#include <string>

#include "sql/ast/builders.h"
#include "sql/parser/core/statements.h"
#include "sql/parser/ddl/ddl.h"

#include "sql/ast/generated/records_other_statements.h"

namespace varilex {

namespace {

using T = TokenType;
using K = ExpressionKind;

}  // namespace

bool declare_has_begin_ahead(const Parser& p) {
  if (!p.check(T::Declare)) return false;
  for (std::size_t ahead = 1; ahead <= kDeclareBeginLookahead; ++ahead) {
    const Token* t = p.peek(ahead);
    if (!t) return false;
    if (t->token_type == T::Begin) return true;
  }
  return false;
}

Expression parse_declare_block_text(Parser& p) {
  const std::size_t from = p.cursor;
  while (!p.at_end() && !p.check(T::Begin)) ++p.cursor;
  if (!p.at_end()) {
    // END IF, END LOOP and the like close no block: the text runs to the END
    // of the outer BEGIN.
    const std::size_t end = block_end(p, p.cursor + 1);
    p.cursor = end < p.tokens.size() ? end + 1 : end;
  }
  return Expression::make(K::Command, ast::Command{token_range_source_text(p, from, p.cursor), {}});
}

ParseResult<Expression> parse_create_file_format(Parser& p, bool or_replace, bool temporary) {
  for (int word = 0; word < 2 && !p.at_end(); ++word) ++p.cursor;  // FILE FORMAT
  const std::size_t from = p.cursor;
  while (!p.at_end() && !p.check(T::Semicolon)) ++p.cursor;
  std::string text = "CREATE";
  if (or_replace) text += " OR REPLACE";
  if (temporary) text += " TEMPORARY";
  text += " FILE FORMAT ";
  text += token_range_source_text(p, from, p.cursor);
  return Expression::make(K::Raw, ast::Raw{std::move(text)});
}

}  // namespace varilex
