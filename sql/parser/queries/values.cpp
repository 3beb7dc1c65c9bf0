// VALUES lists: rows of values (DEFAULT included), optionally continued by
// set operations.
#include "sql/dialects/query_rules.h"
#include "sql/parser/core/names.h"
#include "sql/parser/grammar.h"
#include "sql/parser/queries/query_readers.h"
#include "sql/parser/queries/queries_internal.h"

#include "sql/ast/generated/records_literals.h"
#include "sql/ast/generated/records_operators.h"
#include "sql/ast/generated/records_set_operations.h"

namespace varilex {

namespace {

using T = TokenType;
using K = ExpressionKind;

// DEFAULT is tested before the expression parser runs. Its node holds the fixed text DEFAULT, not
// the spelling in the source.
ParseResult<Expression> parse_value_item(Parser& p) {
  if (p.check(T::Default)) {
    ++p.cursor;
    return Expression::make(K::Var, ast::Var{"DEFAULT"});
  }
  return parse_expression_guarded(p);
}

}  // namespace

// Looks ahead without moving the cursor. Both tokens are required, so ROW without a parenthesis
// after it does not start a row.
bool at_values_row_constructor(const Parser& p, std::size_t ahead) {
  return p.is(DialectType::MySQL) && next_is(p, ahead, T::Row) && next_is(p, ahead + 1, T::LParen);
}

// The offset is that of the VALUES token itself, which is not tested here, so the look at the rows
// starts one token later. A dialect with the RowKeyword rule needs ROW and a parenthesis there,
// while a plain parenthesis is enough under the Parenthesis rule.
bool values_query_at(const Parser& p, std::size_t ahead) {
  switch (query_rules(p.dialect()).values_in_expression) {
    case ValuesRowsStart::RowKeyword:
      return at_values_row_constructor(p, ahead + 1);
    case ValuesRowsStart::None:
      return false;
    case ValuesRowsStart::Parenthesis:
      break;
  }
  return next_is(p, ahead + 1, T::LParen);
}

// ROW is skipped just when a parenthesis follows it, so MySQL rows may be written ROW(1, 2) or (1,
// 2), even mixed in one list.
ParseStatus expect_values_row_opening(Parser& p) {
  if (at_values_row_constructor(p)) ++p.cursor;
  return expect_kind(p, T::LParen);
}

// Stops in front of the closing parenthesis, which the caller has to consume.
ParseResult<std::vector<Expression>> parse_value_row_items(Parser& p, bool bare_alias) {
  std::vector<Expression> items;
  while (true) {
    VANTREL_ASSIGN_OR_RETURN(Expression item, parse_value_item(p));
    // Must run before the cursor moves on, because the comments are looked up on the token just
    // consumed. Comments after other kinds of item are not attached here.
    const std::vector<std::string>& comments = previous_token_trailing_comments(p);
    if (!comments.empty() && (item.is(K::Literal) || item.is(K::Boolean) || item.is(K::Null) || item.is(K::Star))) {
      ast::Annotated a;
      a.this_ = std::move(item);
      a.trailing_comments = comments;
      item = Expression::make(K::Annotated, std::move(a));
    }
    // A RETURNING item may be aliased without AS (RETURNING a foo).
    const Token* next = p.current();
    // This is a peek: the name stays current for parse_identifier. When it holds, the test for AS
    // below is short-circuited.
    const bool bare = bare_alias && next &&
                      (next->token_type == T::Var || next->token_type == T::Identifier ||
                       next->token_type == T::QuotedIdentifier);
    if (bare || p.eat(T::As)) {
      VANTREL_ASSIGN_OR_RETURN(ast::Identifier name, parse_identifier(p));
      ast::Alias alias;
      alias.this_ = std::move(item);
      alias.alias = std::move(name);
      item = Expression::make(K::Alias, std::move(alias));
    }
    items.push_back(std::move(item));
    if (!p.eat(T::Comma)) break;
    // Accepts a trailing comma: (1, 2,) gives two items.
    if (p.check(T::RParen)) break;
  }
  return items;
}

ParseResult<Expression> parse_values_list(Parser& p, bool allow_set_operations) {
  VANTREL_TRY(expect_kind(p, T::Values));
  ast::Values values;
  // Without parentheses each expression becomes a row of one column, so VALUES 1, 2 is two rows,
  // whereas VALUES (1, 2) is one row of two.
  if (!p.check(T::LParen) && !at_values_row_constructor(p)) {
    while (true) {
      VANTREL_ASSIGN_OR_RETURN(Expression e, parse_expression_guarded(p));
      ast::Tuple row;
      row.expressions.push_back(std::move(e));
      values.expressions.push_back(std::move(row));
      if (!p.eat(T::Comma)) break;
    }
  } else {
    while (true) {
      VANTREL_TRY(expect_values_row_opening(p));
      VANTREL_ASSIGN_OR_RETURN(auto items, parse_value_row_items(p));
      VANTREL_TRY(expect_kind(p, T::RParen));
      values.expressions.push_back(ast::Tuple{std::move(items)});
      if (!p.eat(T::Comma)) break;
      // ClickHouse ends the rows at a comma not followed by "(".
      if (p.is(DialectType::ClickHouse) && !p.check(T::LParen)) break;
    }
  }
  bool alias = false;
  // Without AS, just a Var token counts as the alias; other tokens are left for the caller.
  if (p.check(T::Var)) {
    values.alias = bare_identifier(std::string(token_text(p, p.tokens[p.cursor++])));
    alias = true;
  } else if (p.eat(T::As)) {
    VANTREL_ASSIGN_OR_RETURN(std::string name, expect_identifier_token(p));
    values.alias = bare_identifier(std::move(name));
    alias = true;
  }
  // The alias flag is tested first, so a parenthesis after a list with no alias stays unread.
  if (alias && p.eat(T::LParen)) {
    VANTREL_ASSIGN_OR_RETURN(values.column_aliases, parse_dotted_name(p));
    VANTREL_TRY(expect_kind(p, T::RParen));
  }
  Expression node = Expression::make(K::Values, std::move(values));
  // When set operations are not allowed, a following UNION is left unread for the caller.
  if (allow_set_operations) return parse_set_operations(p, std::move(node));
  return node;
}

}  // namespace varilex
