// DuckDB SUMMARIZE [TABLE] of a table or a query.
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

namespace varilex {

namespace {

using T = TokenType;
using K = ExpressionKind;

}  // namespace

ParseResult<Expression> parse_summarize(Parser& p) {
  ast::Summarize s;
  const bool table = p.eat(T::Table);
  if (p.check(T::String)) {
    VANTREL_ASSIGN_OR_RETURN(s.this_, guarded_primary(p));
  } else if (p.check(T::Select)) {
    VANTREL_ASSIGN_OR_RETURN(Expression query, parse_select(p));
    VANTREL_ASSIGN_OR_RETURN(s.this_, parse_set_operations(p, std::move(query)));
  } else if (p.check(T::With)) {
    // The WITH reader takes the query after the CTEs with its set operations.
    VANTREL_ASSIGN_OR_RETURN(s.this_, guarded_step(p, [&] { return parse_with_clause(p); }));
  } else {
    VANTREL_ASSIGN_OR_RETURN(std::optional<Expression> name, parse_dotted_reference(p));
    s.this_ = name ? std::move(*name) : identifier_node(ast::Identifier{});
  }
  if (table) s.table = Expression::make(K::Boolean, ast::BooleanLiteral{true});
  return Expression::make(K::Summarize, std::move(s));
}

}  // namespace varilex
