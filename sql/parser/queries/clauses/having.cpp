// HAVING, with the comments written before the keyword.
#include "sql/parser/expressions/expressions.h"
#include "sql/parser/grammar.h"
#include "sql/parser/queries/clauses/query_clauses.h"

#include "sql/ast/generated/records_select.h"

namespace varilex {

namespace {

using T = TokenType;

}  // namespace

// Without HAVING the result is empty and the cursor stays; once the keyword is taken, a condition
// that fails to parse is an error.
ParseResult<std::optional<ast::Having>> parse_having_clause(Parser& p) {
  if (!p.check(T::Having)) return std::optional<ast::Having>{};
  std::vector<std::string> comments = token_comments(p, *p.current()).copy();
  ++p.cursor;
  // Must be read before the condition, while HAVING is still the token just before the cursor.
  std::vector<std::string> after_keyword = previous_token_trailing_comments(p).copy();
  VANTREL_ASSIGN_OR_RETURN(Expression condition, parse_expression_guarded(p));
  annotate_unkept_comments(p, condition, std::move(after_keyword));
  return std::optional<ast::Having>{ast::Having{std::move(condition), std::move(comments)}};
}

}  // namespace varilex
