// WHERE, and the ClickHouse PREWHERE read before it.
#include "sql/parser/expressions/expressions.h"
#include "sql/parser/grammar.h"
#include "sql/parser/queries/clauses/query_clauses.h"

#include "sql/ast/generated/records_select.h"

namespace varilex {

namespace {

using T = TokenType;

}  // namespace

ParseResult<std::optional<Expression>> parse_prewhere_clause(Parser& p) {
  if (!p.check(T::Prewhere)) return std::optional<Expression>{};
  // The clause has no place for the comments before its keyword: they go
  // with the condition, as those after it do.
  std::vector<std::string> after_keyword = token_comments(p, p.tokens[p.cursor++]).vec();
  for (const auto& c : previous_token_trailing_comments(p)) after_keyword.push_back(c);
  VANTREL_ASSIGN_OR_RETURN(Expression condition, parse_expression_guarded(p));
  annotate_unkept_comments(p, condition, std::move(after_keyword));
  return std::optional<Expression>{std::move(condition)};
}

ParseResult<std::optional<ast::Where>> parse_where_clause(Parser& p) {
  if (!p.check(T::Where)) return std::optional<ast::Where>{};
  // Those on the lines before WHERE are written before it.
  std::vector<std::string> before = token_comments(p, p.tokens[p.cursor++]).copy();
  std::vector<std::string> after_keyword = previous_token_trailing_comments(p).copy();
  VANTREL_ASSIGN_OR_RETURN(Expression condition, parse_expression_guarded(p));
  // Those on the lines before a condition with no predicate (EXISTS, a
  // column) are left pending by the predicate level; no later reader of
  // this clause takes them.
  for (auto& c : p.pending_comments) after_keyword.push_back(std::move(c));
  p.pending_comments.clear();
  // A comment after WHERE, or after a condition that does not keep it (IN,
  // IS, BETWEEN ...), would be lost.
  annotate_unkept_comments(p, condition, std::move(after_keyword));
  return std::optional<ast::Where>{ast::Where{std::move(condition), std::move(before)}};
}

ParseResult<std::optional<Expression>> parse_optional_where(Parser& p) {
  using Out = std::optional<Expression>;
  if (!p.eat(T::Where)) return Out{};
  VANTREL_ASSIGN_OR_RETURN(Expression condition, parse_expression_guarded(p));
  return Out{Expression::make(ExpressionKind::Where, ast::Where{std::move(condition), {}})};
}
}  // namespace varilex
