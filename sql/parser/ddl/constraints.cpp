// Constraint elements of column lists: a name with its column list, an ALTER
// TABLE ADD constraint, CONSTRAINT name with its elements, and a repeated
// REFERENCES.
#include "sql/ast/builders.h"
#include "sql/parser/core/data_types.h"
#include "sql/parser/core/names.h"
#include "sql/parser/core/quoted_text.h"
#include "sql/parser/core/statements.h"
#include "sql/parser/ddl/ddl.h"
#include "sql/parser/expressions/expressions.h"
#include "sql/parser/grammar.h"
#include "sql/parser/primary/primary.h"
#include "sql/parser/queries/clauses/query_clauses.h"

#include "sql/ast/generated/records_constraint_nodes.h"
#include "sql/ast/generated/records_index_view_schema_ddl.h"
#include "sql/ast/generated/records_literals.h"
#include "sql/ast/generated/records_table_constraints.h"

namespace varilex {

namespace {

using T = TokenType;
using K = ExpressionKind;

}  // namespace

ParseResult<Expression> parse_name_with_column_list(Parser& p) {
  VANTREL_ASSIGN_OR_RETURN(ast::Identifier name, expect_identifier_or_number(p));
  if (!p.eat(T::LParen)) return identifier_node(std::move(name));
  ast::Schema schema;
  schema.this_ = identifier_node(std::move(name));
  while (true) {
    VANTREL_ASSIGN_OR_RETURN(ast::Identifier item, expect_identifier_or_number(p));
    schema.expressions.push_back(identifier_node(std::move(item)));
    if (!p.eat(T::Comma)) break;
  }
  VANTREL_TRY(expect_kind(p, T::RParen));
  return Expression::make(K::Schema, std::move(schema));
}

ParseResult<ast::TableConstraint> parse_added_table_constraint(Parser& p) {
  return parse_table_constraint(p, std::nullopt);
}

ParseResult<std::optional<Expression>> parse_named_constraint_element(Parser& p) {
  if (!p.check(T::Constraint)) return parse_table_element(p);
  std::size_t at = p.cursor++;
  VANTREL_ASSIGN_OR_RETURN(auto name, take_identifier(p));
  if (!name) {
    // CONSTRAINT without a name is no element here; give the word back so
    // that the caller meets it instead of losing it.
    p.cursor = at;
    return std::optional<Expression>{};
  }
  VANTREL_ASSIGN_OR_RETURN(auto elements, parse_table_element_run(p));
  ast::Constraint c;
  c.this_ = std::move(*name);
  c.expressions = std::move(elements);
  return std::optional<Expression>{Expression::make(K::Constraint, std::move(c))};
}

// Called right after a table element's leading REFERENCES word. The element
// has no node that could hold a bare REFERENCES clause, so it is refused
// instead of being dropped.
ParseResult<std::optional<Expression>> reject_repeated_references(Parser& p) {
  if (p.eat(T::References)) {
    if (!match_words(p, {Word::Rows, Word::From}) && !p.eat(T::Star)) match_words(p, {Word::Not, Word::Indexed});
    return vantrel::make_err(make_parse_error(p, "Expected table name after REFERENCES"));
  }
  return vantrel::make_err(make_parse_error(p, "Unsupported syntax: REFERENCES table element"));
}

}  // namespace varilex
