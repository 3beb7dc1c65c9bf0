// ALTER SESSION SET name = value, ... and ALTER SESSION UNSET name, ...
#include "sql/ast/builders.h"
#include "sql/parser/admin/admin.h"
#include "sql/parser/core/names.h"
#include "sql/parser/grammar.h"
#include "sql/parser/queries/clauses/query_clauses.h"

#include "sql/ast/generated/records_literals.h"
#include "sql/ast/generated/records_session_statements.h"

namespace varilex {

namespace {

using T = TokenType;
using K = ExpressionKind;

// The value after "=": TRUE, FALSE, a string, a bare name as a Var, else a
// primary (a qualified column keeps its qualifier); NULL when none follows.
ParseResult<Expression> parse_session_value(Parser& p) {
  if (p.eat(T::True)) return boolean_node(true);
  if (p.eat(T::False)) return boolean_node(false);
  if (p.check(T::String)) return string_literal_of(token_text(p, p.tokens[p.cursor++]));
  VANTREL_ASSIGN_OR_RETURN(std::optional<Expression> name, take_identifier(p));
  if (name) return var_node(name->as<ast::Identifier>().name);
  std::optional<Expression> value = parse_primary_guarded(p);
  if (!value) return null_node();
  // A plain name that comes back from the primary reader becomes a Var as well, so both ways of
  // reading a name give the same node. A column that has a table part fails the next test and is
  // returned whole.
  if (value->is(K::Identifier)) return var_node(value->as<ast::Identifier>().name);
  if (const auto* c = value->get_if<ast::Column>(); c && value->is(K::Column) && !c->table) return var_node(c->name.name);
  return std::move(*value);
}

}  // namespace

ParseResult<std::optional<Expression>> parse_alter_session_set_item(Parser& p) {
  using Out = std::optional<Expression>;
  const std::size_t start = p.cursor;
  ast::SetItem item;
  // TRANSACTION is taken without an assignment mark: the item gets that name and a null value, and
  // the words after it stay at the cursor.
  if (match_words(p, {Word::Transaction})) {
    item.name = var_node("TRANSACTION");
    item.value = null_node();
    return Out{Expression::make(K::SetItem, std::move(item))};
  }
  std::optional<Expression> name = parse_primary_guarded(p);
  // The marks =, := and TO are all accepted, and the item does not record which one was written.
  // Without a mark the name already read is given back, so the caller finds the cursor where it
  // was.
  if (!name || !(p.eat(T::Eq) || p.eat(T::ColonEq) || p.eat(T::To))) {
    p.cursor = start;
    return Out{};
  }
  item.name = std::move(*name);
  VANTREL_ASSIGN_OR_RETURN(item.value, parse_session_value(p));
  return Out{Expression::make(K::SetItem, std::move(item))};
}

ParseResult<std::optional<Expression>> parse_alter_session_body(Parser& p) {
  using Out = std::optional<Expression>;
  ast::AlterSession s;
  if (p.eat(T::Set)) {
    do {
      VANTREL_ASSIGN_OR_RETURN(std::optional<Expression> item, parse_alter_session_set_item(p));
      // An item that is not there is skipped, and only a comma keeps the loop going: SET a = 1, b
      // = 2 gives two SetItem nodes.
      if (item) s.expressions.push_back(std::move(*item));
    } while (p.eat(T::Comma));
  } else if (match_words(p, {Word::Unset})) {
    do {
      VANTREL_ASSIGN_OR_RETURN(std::optional<Expression> name, take_identifier(p));
      if (name) s.expressions.push_back(std::move(*name));
    } while (p.eat(T::Comma));
    // The flag tells the two lists apart: UNSET holds plain identifiers, SET holds SetItem nodes.
    s.unset = boolean_node(true);
  } else {
    return Out{};
  }
  return Out{Expression::make(K::AlterSession, std::move(s))};
}

}  // namespace varilex
