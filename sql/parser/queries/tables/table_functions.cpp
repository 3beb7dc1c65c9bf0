// Table functions with an argument grammar of their own: JSON_TABLE and
// SEMANTIC_VIEW.
#include "sql/parser/data_types.h"
#include "sql/parser/hooks.h"
#include "sql/parser/names.h"
#include "sql/parser/primary/primary.h"
#include "sql/parser/queries/clauses/query_clauses.h"
#include "sql/parser/queries/queries_internal.h"
#include "sql/parser/queries/tables/tables.h"

namespace varilex::queries {

using namespace tables_detail;

namespace {

// ERROR ON <word> / NULL ON <word>; nothing consumed when incomplete.
std::optional<Expression> handling(Parser& p, std::string_view word) {
  if (name_word_at(p, 0, "ERROR") && any_word_at(p, 1, "ON") && any_word_at(p, 2, word)) {
    p.cursor += 3;
    return Expression::make(K::Var, ast::Var{"ERROR ON " + std::string(word)});
  }
  if (match_keyword_sequence(p, {"NULL", "ON", word}))
    return Expression::make(K::Var, ast::Var{"NULL ON " + std::string(word)});
  return std::nullopt;
}

bool clause_word_at(const Parser& p) {
  return name_word_at(p, 0, "METRICS") || name_word_at(p, 0, "DIMENSIONS") || name_word_at(p, 0, "FACTS");
}

ParseResult<Expression> semantic_view_item(Parser& p) {
  VANTREL_ASSIGN_OR_RETURN(std::optional<Expression> e, parse_disjunction(p));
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
    if (clause_word_at(p) || p.check(T::RParen) || p.check(T::Where)) break;
    VANTREL_ASSIGN_OR_RETURN(Expression next, semantic_view_item(p));
    items.expressions.push_back(std::move(next));
  }
  return Expression::make(K::Tuple, std::move(items));
}

}  // namespace

ParseResult<Expression> parse_json_table(Parser& p) {
  ast::JSONTable jt;
  VANTREL_ASSIGN_OR_RETURN(std::optional<Expression> doc, parse_bitwise(p));
  jt.this_ = doc ? std::move(*doc) : Expression::empty(K::Null);
  if (match_keyword_sequence(p, {"FORMAT", "JSON"})) {
    ast::JSONFormat f;
    f.this_ = std::move(jt.this_);
    jt.this_ = Expression::make(K::JSONFormat, std::move(f));
  }
  if (p.eat(T::Comma)) jt.path = take_string_literal(p);
  jt.error_handling = handling(p, "ERROR");
  jt.empty_handling = handling(p, "EMPTY");
  VANTREL_ASSIGN_OR_RETURN(jt.schema, parse_columns_clause(p));
  VANTREL_TRY(expect_token(p, T::RParen));
  return Expression::make(K::JSONTable, std::move(jt));
}

ParseResult<Expression> parse_semantic_view(Parser& p) {
  ast::SemanticView v;
  VANTREL_ASSIGN_OR_RETURN(v.this_, guarded_primary(p));
  while (const Token* t = p.current()) {
    if (name_word_at(p, 0, "METRICS")) {
      ++p.cursor;
      VANTREL_ASSIGN_OR_RETURN(v.metrics, semantic_view_list(p));
    } else if (name_word_at(p, 0, "DIMENSIONS")) {
      ++p.cursor;
      VANTREL_ASSIGN_OR_RETURN(v.dimensions, semantic_view_list(p));
    } else if (name_word_at(p, 0, "FACTS")) {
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
