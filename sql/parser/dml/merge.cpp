// MERGE [INTO] target [hints] [alias] USING source [alias] [ON cond]
// [USING (cols)] WHEN ... [RETURNING | OUTPUT]: one Merge node, the same
// grammar in every dialect.
#include "sql/ast/builders.h"
#include "sql/parser/core/names.h"
#include "sql/parser/core/statements.h"
#include "sql/parser/dml/dml.h"
#include "sql/parser/grammar.h"
#include "sql/parser/queries/tables/tables.h"

#include "sql/ast/generated/records_dml.h"
#include "sql/ast/generated/records_literals.h"
#include "sql/ast/generated/records_operators.h"
#include "sql/ast/generated/records_set_operations.h"
#include "sql/ast/generated/records_table_refs.h"

namespace varilex {

namespace {

using T = TokenType;
using K = ExpressionKind;

// [AS] name after a target or source table: the Table wrapped in an Alias,
// or the Table itself when no name follows (a consumed AS stays consumed).
Expression with_table_alias(Parser& p, Expression table) {
  p.eat(T::As);
  std::optional<ast::Identifier> name = take_name(p);
  if (!name) return table;
  return plain_alias(std::move(table), std::move(*name));
}

// USING ( statement ) [[AS] alias [(columns)]] after the consumed "(".
ParseResult<Expression> parse_merge_subquery(Parser& p) {
  ast::Subquery sq;
  VANTREL_ASSIGN_OR_RETURN(sq.this_, parse_statement(p));
  VANTREL_TRY(expect_kind(p, T::RParen));
  sq.trailing_comments = previous_token_trailing_comments(p);
  const Token* t = p.current();
  const bool named = t && (is_name_token(t->token_type) || p.eat(T::As) || token_can_be_alias(p));
  if (!named) return Expression::make(K::Subquery, std::move(sq));
  VANTREL_ASSIGN_OR_RETURN(sq.alias, expect_name_or_keyword(p));
  if (p.eat(T::LParen)) {
    while (true) {
      VANTREL_ASSIGN_OR_RETURN(ast::Identifier column, expect_name_or_keyword(p));
      sq.column_aliases.push_back(std::move(column));
      if (!p.eat(T::Comma)) break;
    }
    VANTREL_TRY(expect_kind(p, T::RParen));
  }
  return Expression::make(K::Subquery, std::move(sq));
}

// USING (a, b) or USING a, b after ON: the join columns, nothing when none.
std::optional<Expression> parse_using_columns(Parser& p) {
  const bool parenthesised = p.eat(T::LParen);
  std::vector<Expression> names;
  while (std::optional<ast::Identifier> name = take_name(p)) {
    names.push_back(identifier_node(std::move(*name)));
    if (!p.eat(T::Comma)) break;
  }
  if (parenthesised) p.eat(T::RParen);
  if (names.empty()) return std::nullopt;
  return Expression::make(K::Tuple, ast::Tuple{std::move(names)});
}

}  // namespace

ParseResult<Expression> parse_merge(Parser& p) {
  ast::Merge m;
  // The comments before MERGE, which the dispatch has read past.
  if (p.cursor > 0 && p.tokens[p.cursor - 1].token_type == T::Merge)
    m.leading_comments = token_comments(p, p.tokens[p.cursor - 1]).vec();
  p.eat(T::Into);
  VANTREL_ASSIGN_OR_RETURN(ast::TableRef target, parse_qualified_name(p));
  if (p.check(T::With) && p.check_next(T::LParen)) {
    VANTREL_ASSIGN_OR_RETURN(auto hints, queries::parse_index_hints(p));
    if (hints) target.hints = std::move(*hints);
  }
  m.this_ = Expression::make(K::Table, std::move(target));
  if (!p.check(T::Using)) m.this_ = with_table_alias(p, std::move(m.this_));
  if (!p.check(T::Using)) return vantrel::make_err(make_parse_error(p, "Expected USING in MERGE statement"));
  ++p.cursor;
  if (p.eat(T::LParen)) {
    VANTREL_ASSIGN_OR_RETURN(m.using_, parse_merge_subquery(p));
  } else {
    VANTREL_ASSIGN_OR_RETURN(ast::TableRef source, parse_qualified_name(p));
    m.using_ = Expression::make(K::Table, std::move(source));
    if (!p.check(T::On)) m.using_ = with_table_alias(p, std::move(m.using_));
  }
  if (p.eat(T::On)) {
    VANTREL_ASSIGN_OR_RETURN(m.on, parse_expression_guarded(p));
  }
  if (p.eat(T::Using)) m.using_cond = parse_using_columns(p);
  VANTREL_ASSIGN_OR_RETURN(m.whens, parse_merge_whens(p));
  VANTREL_ASSIGN_OR_RETURN(m.returning, parse_returning_clause(p));
  if (!m.returning && p.eat(T::Output)) {
    VANTREL_ASSIGN_OR_RETURN(ast::OutputClause out, parse_output_clause(p));
    ast::Returning r;
    r.expressions = std::move(out.columns);
    r.into = std::move(out.into_table);
    m.returning = Expression::make(K::Returning, std::move(r));
  }
  return Expression::make(K::Merge, std::move(m));
}

}  // namespace varilex
