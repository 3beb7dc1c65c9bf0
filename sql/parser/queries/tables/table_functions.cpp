// SEMANTIC_VIEW, a table function with an argument grammar of its own.
#include "sql/parser/core/data_types.h"
#include "sql/parser/grammar.h"
#include "sql/parser/core/names.h"
#include "sql/parser/primary/primary.h"
#include "sql/parser/queries/clauses/query_clauses.h"
#include "sql/parser/queries/queries_internal.h"
#include "sql/parser/queries/tables/tables.h"

#include "sql/ast/generated/records_literals.h"
#include "sql/ast/generated/records_operators.h"
#include "sql/ast/generated/records_table_properties.h"

namespace varilex::queries {

using namespace tables_detail;

namespace {

// Reads the argument of SEMANTIC_VIEW: one guarded primary, then METRICS, DIMENSIONS and FACTS
// lists in whatever order they come, then an optional WHERE that ends the reading. The clause loop
// hands each list to the list reader, which builds a Tuple of items that may carry an alias. The
// parser's cursor is the only state they share, and a token that starts no clause stops the loop
// without being consumed.
bool clause_word_at(const Parser& p) {
  return check_plain_word(p, Word::Metrics) || check_plain_word(p, Word::Dimensions) || check_plain_word(p, Word::Facts);
}

ParseResult<Expression> semantic_view_item(Parser& p) {
  VANTREL_ASSIGN_OR_RETURN(std::optional<Expression> e, parse_disjunction(p));
  // An empty optional is a success that read no expression, so a clause word with no item after it
  // becomes an error here.
  if (!e) return vantrel::make_err(make_parse_error(p, "Expected expression in SEMANTIC_VIEW clause"));
  if (p.eat(T::As)) {
    VANTREL_ASSIGN_OR_RETURN(ast::Identifier name, parse_identifier(p));
    return plain_alias(std::move(*e), std::move(name));
  }
  return std::move(*e);
}

ParseResult<Expression> semantic_view_list(Parser& p) {
  ast::Tuple items;
  VANTREL_ASSIGN_OR_RETURN(Expression first, semantic_view_item(p));
  items.expressions.push_back(std::move(first));
  while (p.eat(T::Comma)) {
    // The comma is already consumed at this point, so a trailing one is accepted: in METRICS a,
    // DIMENSIONS b the metrics Tuple holds a alone and the clause loop sees DIMENSIONS next.
    if (clause_word_at(p) || p.check(T::RParen) || p.check(T::Where)) break;
    VANTREL_ASSIGN_OR_RETURN(Expression next, semantic_view_item(p));
    items.expressions.push_back(std::move(next));
  }
  return Expression::make(K::Tuple, std::move(items));
}

}  // namespace

ParseResult<Expression> parse_semantic_view(Parser& p) {
  ast::SemanticView v;
  VANTREL_ASSIGN_OR_RETURN(v.this_, guarded_primary(p));
  while (const Token* t = p.current()) {
    if (check_plain_word_at(p, 0, Word::Metrics)) {
      ++p.cursor;
      VANTREL_ASSIGN_OR_RETURN(v.metrics, semantic_view_list(p));
    } else if (check_plain_word_at(p, 0, Word::Dimensions)) {
      ++p.cursor;
      VANTREL_ASSIGN_OR_RETURN(v.dimensions, semantic_view_list(p));
    } else if (check_plain_word_at(p, 0, Word::Facts)) {
      ++p.cursor;
      VANTREL_ASSIGN_OR_RETURN(v.facts, semantic_view_list(p));
    } else if (t->token_type == T::Where) {
      ++p.cursor;
      VANTREL_ASSIGN_OR_RETURN(v.where_, parse_expression_guarded(p));
      break;
    } else {
      break;
    }
  }
  return Expression::make(K::SemanticView, std::move(v));
}

}  // namespace varilex::queries
