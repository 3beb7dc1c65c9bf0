// Parts that INSERT, UPDATE and DELETE read alike: the optimizer hint after
// the keyword and the WHERE and ORDER BY clauses of the tail.
#include "sql/parser/core/statements.h"
#include "sql/parser/dml/dml.h"
#include "sql/parser/expressions/expressions.h"
#include "sql/parser/grammar.h"

#include "sql/ast/generated/records_select.h"

namespace varilex {

ParseResult<std::optional<ast::Hint>> parse_statement_hint(Parser& p) {
  if (!p.check(TokenType::Hint)) return std::optional<ast::Hint>{};
  VANTREL_ASSIGN_OR_RETURN(auto hints, take_token_value(p));
  return std::optional<ast::Hint>{ast::Hint{std::move(hints)}};
}

ParseResult<std::optional<ast::Where>> parse_where_condition(Parser& p) {
  if (!p.check(TokenType::Where)) return std::optional<ast::Where>{};
  // Those on the lines before WHERE are written before it.
  std::vector<std::string> before = token_comments(p, p.tokens[p.cursor++]).vec();
  std::vector<std::string> after_keyword = previous_token_trailing_comments(p).copy();
  VANTREL_ASSIGN_OR_RETURN(Expression condition, parse_expression_guarded(p));
  // A comment after WHERE, or after a condition that does not keep it, is
  // written after the condition, as a query's WHERE writes it.
  annotate_unkept_comments(p, condition, std::move(after_keyword));
  return std::optional<ast::Where>{ast::Where{std::move(condition), std::move(before)}};
}

void keep_untaken_statement_comments(const Parser& p, std::size_t from, std::size_t to,
                                     const ::vantrel::CommentList& after_keyword, ::vantrel::CommentList& leading) {
  if (p.tokens.comment_entry_count() == 0) [[likely]]
    return;
  std::vector<std::string> untaken = after_keyword.vec();
  append_untaken_comments(p, from, to, untaken);
  if (untaken.empty()) return;
  auto& kept = leading.edit();
  kept.insert(kept.end(), untaken.begin(), untaken.end());
}

ParseResult<std::optional<ast::OrderBy>> parse_order_by_list(Parser& p) {
  if (!p.check(TokenType::Order) || !p.check_next(TokenType::By)) return std::optional<ast::OrderBy>{};
  ast::OrderBy order;
  // Those on the lines before ORDER are written before it.
  order.comments = token_comments(p, *p.current()).vec();
  p.cursor += 2;
  VANTREL_ASSIGN_OR_RETURN(order.expressions, parse_ordered_list(p));
  return std::optional<ast::OrderBy>{std::move(order)};
}

}  // namespace varilex
