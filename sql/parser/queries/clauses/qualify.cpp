// QUALIFY: the filter on window results.
#include "sql/parser/expressions/expressions.h"
#include "sql/parser/grammar.h"
#include "sql/parser/queries/clauses/query_clauses.h"

#include "sql/ast/generated/records_select.h"

namespace varilex {

namespace {

using T = TokenType;

}  // namespace

ParseResult<std::optional<ast::Qualify>> parse_qualify_clause(Parser& p) {
  if (!p.check(T::Qualify)) return std::optional<ast::Qualify>{};
  // Those on the lines before QUALIFY are written before it.
  std::vector<std::string> before = token_comments(p, p.tokens[p.cursor++]).copy();
  std::vector<std::string> after_keyword = previous_token_trailing_comments(p).copy();
  VANTREL_ASSIGN_OR_RETURN(Expression condition, parse_expression_guarded(p));
  // As after WHERE: after the keyword, or after a condition that does not
  // keep them, they go with the condition.
  annotate_unkept_comments(p, condition, std::move(after_keyword));
  return std::optional<ast::Qualify>{ast::Qualify{std::move(condition), std::move(before)}};
}

}  // namespace varilex
