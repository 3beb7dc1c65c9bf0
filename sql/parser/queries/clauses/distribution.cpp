// The clauses that spread and sort rows across workers: DISTRIBUTE BY,
// CLUSTER BY and SORT BY.
#include "sql/parser/grammar.h"
#include "sql/parser/queries/clauses/query_clauses.h"

#include "sql/ast/generated/records_select.h"

namespace varilex {

namespace {

using T = TokenType;

}  // namespace

// Needs at least one item, and another after each comma. Every item is an expression with its sort
// direction, so "a DESC, b" gives two Ordered records.
ParseResult<std::vector<ast::Ordered>> parse_cluster_by_list(Parser& p) {
  std::vector<ast::Ordered> items;
  while (true) {
    ast::Ordered item;
    VANTREL_ASSIGN_OR_RETURN(item.this_, parse_expression_guarded(p));
    read_sort_direction(p, item);
    items.push_back(std::move(item));
    if (!p.eat(T::Comma)) return items;
  }
}

ParseResult<std::optional<ast::DistributeBy>> parse_distribute_by_clause(Parser& p) {
  // Both words are checked before the cursor moves, so an empty result leaves the tokens for the
  // next clause reader. Once they are taken, a failure is an error, not an empty result.
  if (!(p.check(T::Distribute) && p.check_next(T::By))) return std::optional<ast::DistributeBy>{};
  p.cursor += 2;
  ast::DistributeBy d;
  // Plain expressions: unlike the other two clauses, no sort direction is read here.
  VANTREL_ASSIGN_OR_RETURN(d.expressions, parse_comma_separated_expressions(p));
  return std::optional<ast::DistributeBy>{std::move(d)};
}

ParseResult<std::optional<ast::ClusterBy>> parse_cluster_by_clause(Parser& p) {
  if (!(p.check(T::Cluster) && p.check_next(T::By))) return std::optional<ast::ClusterBy>{};
  p.cursor += 2;
  ast::ClusterBy c;
  VANTREL_ASSIGN_OR_RETURN(c.expressions, parse_cluster_by_list(p));
  return std::optional<ast::ClusterBy>{std::move(c)};
}

ParseResult<std::optional<ast::SortBy>> parse_sort_by_clause(Parser& p) {
  if (!(p.check(T::Sort) && p.check_next(T::By))) return std::optional<ast::SortBy>{};
  p.cursor += 2;
  ast::SortBy s;
  // Shares the ordered list reader, while CLUSTER BY has its own above.
  VANTREL_ASSIGN_OR_RETURN(s.expressions, parse_ordered_list(p));
  return std::optional<ast::SortBy>{std::move(s)};
}

}  // namespace varilex
