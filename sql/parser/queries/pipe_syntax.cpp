// BigQuery's pipe syntax: a query followed by `|> operation` stages, each
// applied to the rows of everything before it. A stage is one PipeOperator
// whose `this` is the input and whose `expression` is the operation:
//   WHERE c                   Where
//   SELECT [DISTINCT] list    Select (no FROM)
//   ORDER BY keys             OrderBy
//   LIMIT n                   Limit
//   LIMIT n OFFSET m          Select marked LIMIT holding both
//   AS name                   TableAlias
//   [kind] JOIN t ON ...      Join
//   EXTEND / AGGREGATE / SET / DROP / RENAME / UNION ALL ...
//                             Select marked with the operator's word: EXTEND
//                             and AGGREGATE hold their items (AGGREGATE its
//                             GROUP BY too), SET holds `value AS name`, DROP
//                             the columns, RENAME `old AS new`, a set
//                             operation its queries as Subqueries.
// Any other operator is refused by name rather than kept as text: a stage
// the writers cannot see would vanish from every other dialect's query.
#include <string>

#include "sql/parser/core/names.h"
#include "sql/parser/core/statements.h"
#include "sql/parser/expressions/expressions.h"
#include "sql/parser/queries/clauses/query_clauses.h"
#include "sql/parser/queries/queries_internal.h"
#include "sql/parser/queries/query_readers.h"

#include "sql/ast/generated/records_operators.h"
#include "sql/ast/generated/records_select.h"
#include "sql/ast/generated/records_set_operations.h"
#include "sql/ast/generated/records_table_refs.h"

namespace varilex {

namespace queries {

namespace {

Expression marked_stage(ast::Select s, const char* word) {
  s.kind = std::string(word);
  return Expression::make(K::Select, std::move(s));
}

// name = value, ... (SET) or old [AS] new, ... (RENAME): each pair as
// `value AS name`.
ParseResult<std::vector<Expression>> parse_pipe_pairs(Parser& p, bool rename) {
  std::vector<Expression> items;
  do {
    if (rename) {
      VANTREL_ASSIGN_OR_RETURN(ast::Identifier old_name, parse_identifier(p));
      ast::Column column;
      column.name = std::move(old_name);
      ast::Alias a;
      a.this_ = Expression::make(K::Column, std::move(column));
      a.alias_explicit_as = p.eat(T::As);
      VANTREL_ASSIGN_OR_RETURN(a.alias, parse_identifier(p));
      items.push_back(Expression::make(K::Alias, std::move(a)));
    } else {
      ast::Alias a;
      VANTREL_ASSIGN_OR_RETURN(a.alias, parse_identifier(p));
      VANTREL_TRY(expect_kind(p, T::Eq));
      VANTREL_ASSIGN_OR_RETURN(a.this_, parse_expression_guarded(p));
      items.push_back(Expression::make(K::Alias, std::move(a)));
    }
  } while (p.eat(T::Comma));
  return items;
}

bool join_starts(const Parser& p) {
  switch (const Token* t = p.current(); t ? t->token_type : T::Eof) {
    case T::Join: case T::Left: case T::Right: case T::Full: case T::Inner: case T::Cross: case T::Outer:
      return true;
    default:
      return false;
  }
}

ParseResult<Expression> parse_pipe_operation(Parser& p) {
  if (p.check(T::Where)) {
    VANTREL_ASSIGN_OR_RETURN(std::optional<ast::Where> w, parse_where_clause(p));
    return Expression::make(K::Where, std::move(*w));
  }
  if (p.eat(T::Select)) {
    ast::Select s;
    s.distinct = p.eat(T::Distinct);
    if (!s.distinct) p.eat(T::All);
    VANTREL_ASSIGN_OR_RETURN(s.expressions, parse_select_expressions(p));
    return Expression::make(K::Select, std::move(s));
  }
  if (p.check(T::Order)) {
    VANTREL_ASSIGN_OR_RETURN(std::optional<ast::OrderBy> order, parse_order_by_clause(p));
    if (!order) return vantrel::make_err(make_parse_error(p, "Expected BY after ORDER"));
    return Expression::make(K::OrderBy, std::move(*order));
  }
  if (p.check(T::Limit)) {
    RowLimits limits;
    VANTREL_TRY(read_row_limit_clauses(p, limits));
    if (!limits.limit || limits.fetch || limits.limit_by || limits.outer_limit)
      return vantrel::make_err(make_parse_error(p, "Expected LIMIT count [OFFSET skip] in a pipe operator"));
    if (!limits.offset) return Expression::make(K::Limit, std::move(*limits.limit));
    ast::Select s;
    s.limit = std::move(limits.limit);
    s.offset = std::move(limits.offset);
    return marked_stage(std::move(s), "LIMIT");
  }
  if (p.eat(T::As)) {
    VANTREL_ASSIGN_OR_RETURN(ast::Identifier name, parse_identifier(p));
    ast::TableAlias alias;
    alias.this_ = Expression::make(K::Identifier, std::move(name));
    return Expression::make(K::TableAlias, std::move(alias));
  }
  if (join_starts(p)) {
    VANTREL_ASSIGN_OR_RETURN(std::vector<ast::Join> joins, parse_joins(p));
    if (joins.size() != 1) return vantrel::make_err(make_parse_error(p, "Expected one JOIN in a pipe operator"));
    return Expression::make(K::Join, std::move(joins.front()));
  }
  if (p.check(T::Union) || p.check(T::Intersect) || p.check(T::Except)) {
    // UNION | INTERSECT | EXCEPT, ALL | DISTINCT, then (query), ...: each
    // query a Subquery of the stage.
    std::string word = ascii_upper(token_text(p, p.tokens[p.cursor++]));
    if (p.eat(T::All))
      word += " ALL";
    else if (p.eat(T::Distinct))
      word += " DISTINCT";
    else
      return vantrel::make_err(make_parse_error(p, "Expected ALL or DISTINCT after " + word));
    ast::Select s;
    do {
      VANTREL_TRY(expect_kind(p, T::LParen));
      VANTREL_ASSIGN_OR_RETURN(Expression q, parse_statement(p));
      VANTREL_TRY(expect_kind(p, T::RParen));
      if (!q.is(K::Select) && !q.is(K::Union) && !q.is(K::Intersect) && !q.is(K::Except) && !q.is(K::PipeOperator))
        return vantrel::make_err(make_parse_error(p, "Expected a query in parentheses after " + word));
      s.expressions.push_back(subquery_of(std::move(q)));
    } while (p.eat(T::Comma));
    return marked_stage(std::move(s), word.c_str());
  }
  if (match_word(p, Word::Extend)) {
    ast::Select s;
    VANTREL_ASSIGN_OR_RETURN(s.expressions, parse_select_expressions(p));
    return marked_stage(std::move(s), "EXTEND");
  }
  if (match_word(p, Word::Aggregate)) {
    ast::Select s;
    // AGGREGATE GROUP BY k (no aggregates) is DISTINCT over the keys.
    if (!p.check(T::Group)) {
      VANTREL_ASSIGN_OR_RETURN(s.expressions, parse_select_expressions(p));
    }
    VANTREL_ASSIGN_OR_RETURN(s.group_by, parse_group_by_clause(p));
    if (s.expressions.empty() && !s.group_by)
      return vantrel::make_err(make_parse_error(p, "Expected aggregates or GROUP BY after AGGREGATE"));
    return marked_stage(std::move(s), "AGGREGATE");
  }
  if (p.eat(T::Set)) {
    ast::Select s;
    VANTREL_ASSIGN_OR_RETURN(s.expressions, parse_pipe_pairs(p, false));
    return marked_stage(std::move(s), "SET");
  }
  if (p.eat(T::Drop)) {
    ast::Select s;
    do {
      VANTREL_ASSIGN_OR_RETURN(ast::Identifier name, parse_identifier(p));
      ast::Column column;
      column.name = std::move(name);
      s.expressions.push_back(Expression::make(K::Column, std::move(column)));
    } while (p.eat(T::Comma));
    return marked_stage(std::move(s), "DROP");
  }
  if (match_word(p, Word::Rename)) {
    ast::Select s;
    VANTREL_ASSIGN_OR_RETURN(s.expressions, parse_pipe_pairs(p, true));
    return marked_stage(std::move(s), "RENAME");
  }
  const Token* t = p.current();
  std::string what = t ? "the pipe operator " + ascii_upper(token_text(p, *t)) : "a pipe operator at the end";
  return vantrel::make_err(unsupported_syntax_error(p, what));
}

}  // namespace

ParseResult<Expression> parse_pipe_operators(Parser& p, Expression query) {
  while (p.eat(T::PipeGt)) {
    ast::PipeOperator stage;
    stage.this_ = std::move(query);
    VANTREL_ASSIGN_OR_RETURN(stage.expression, parse_pipe_operation(p));
    query = Expression::make(K::PipeOperator, std::move(stage));
  }
  return query;
}

}  // namespace queries

}  // namespace varilex
