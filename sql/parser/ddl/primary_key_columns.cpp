// What follows PRIMARY KEY in a column list or a ClickHouse table clause:
// the parenthesised key list (a PrimaryKey node) or, where the caller allows
// it, the column-level form (a PrimaryKeyColumnConstraint).
#include "sql/ast/builders.h"
#include "sql/parser/core/names.h"
#include "sql/parser/ddl/ddl.h"
#include "sql/parser/grammar.h"

#include "sql/ast/generated/records_constraint_nodes.h"

namespace varilex {

namespace {

using T = TokenType;
using K = ExpressionKind;

}  // namespace

ParseResult<Expression> parse_key_list_element(Parser& p) {
  if (!p.is(DialectType::ClickHouse)) {
    const Token* t = p.current();
    const bool call = t && (is_name_token(t->token_type) || token_can_be_alias(p)) && p.check_next(T::LParen);
    if (!call) {
      VANTREL_ASSIGN_OR_RETURN(std::optional<Expression> value, parse_option_value(p));
      if (value) return std::move(*value);
    }
  }
  return parse_expression_guarded(p);
}

ParseResult<Expression> parse_primary_key_columns(Parser& p, bool list_required) {
  bool desc = false;
  if (p.eat(T::Asc)) desc = false;
  else if (p.eat(T::Desc)) desc = true;
  std::optional<Expression> name;
  if (const Token* t = p.current(); t && is_word_type(t->token_type) && p.check_next(T::LParen)) {
    VANTREL_ASSIGN_OR_RETURN(name, take_identifier(p));
  }
  if (!p.check(T::LParen)) {
    if (list_required) return vantrel::make_err(make_parse_error(p, "Expected '(' for PRIMARY KEY column list"));
    ast::PrimaryKeyColumnConstraint c;
    if (desc) c.desc = boolean_node(true);
    c.options = parse_constraint_characteristics(p);
    return Expression::make(K::PrimaryKeyColumnConstraint, std::move(c));
  }
  ++p.cursor;
  ast::PrimaryKey key;
  key.this_ = std::move(name);
  do {
    VANTREL_ASSIGN_OR_RETURN(Expression element, parse_key_list_element(p));
    key.expressions.push_back(std::move(element));
  } while (p.eat(T::Comma));
  VANTREL_TRY(expect_kind(p, T::RParen));
  // INCLUDE keeps its column list (and USING INDEX TABLESPACE its name).
  VANTREL_ASSIGN_OR_RETURN(key.include, parse_index_parameters_suffix(p));
  key.options = parse_constraint_characteristics(p);
  return Expression::make(K::PrimaryKey, std::move(key));
}

}  // namespace varilex
