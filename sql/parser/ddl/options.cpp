// Option values of CREATE and ALTER statements: a literal, a session
// parameter, a star with its modifiers or a name.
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

#include "sql/ast/generated/records_literals.h"
#include "sql/ast/generated/records_operators.h"
#include "sql/ast/generated/records_table_properties.h"

namespace varilex {

namespace {

using T = TokenType;
using K = ExpressionKind;

}  // namespace

// Turns the token at the cursor into one value node; the star case also reads the modifiers after
// it. When no case fits, the result is empty and the cursor has not moved, so a caller can try
// another reading from the same token.
ParseResult<std::optional<Expression>> parse_option_value(Parser& p) {
  using Out = std::optional<Expression>;
  const Token* t = p.current();
  if (!t) return Out{};
  switch (t->token_type) {
    case T::String:
      ++p.cursor;
      return Out{Expression::make(K::Literal, ast::Literal(ast::Literal::String{std::string(token_text(p, *t))}))};
    case T::Number:
      ++p.cursor;
      return Out{Expression::make(K::Literal, ast::Literal(ast::Literal::Number{std::string(token_text(p, *t))}))};
    // UNKNOWN gives the same Null node as NULL, so later code cannot tell which word was written.
    case T::Null:
    case T::Unknown:
      ++p.cursor;
      return Out{Expression::empty(K::Null)};
    case T::True:
    case T::False:
      ++p.cursor;
      return Out{Expression::make(K::Boolean, ast::BooleanLiteral{t->token_type == T::True})};
    case T::Star: {
      // A star with its EXCEPT, REPLACE and RENAME modifiers, read as in a
      // query's select list.
      ++p.cursor;
      VANTREL_ASSIGN_OR_RETURN(ast::Star star, parse_star_modifiers(p, std::nullopt, {}));
      return Out{Expression::make(K::Star, std::move(star))};
    }
    case T::SessionParameter:
    case T::Parameter:
      ++p.cursor;
      return Out{Expression::make(K::Var, ast::Var{std::string(token_text(p, *t))})};
    default:
      break;
  }
  // Names come last because the switch has already taken NULL, TRUE and the other literal words.
  // Keywords that may serve as identifiers pass here too, and a quoted name is marked as quoted
  // from its token type.
  if (is_name_token(t->token_type) || token_can_be_identifier(p)) {
    VANTREL_ASSIGN_OR_RETURN(OwnedToken tok, advance_token(p));
    return Out{identifier_node(identifier_from_token(tok, tok.token_type == T::QuotedIdentifier))};
  }
  return Out{};
}

// Matches only an equality with a column on the left and a literal on the right: format = 'csv'
// gives the pair format and csv. The texts are copied, so the expression stays intact whatever the
// result.
std::optional<std::pair<std::string, std::string>> option_pair_from_equality(const Expression& e) {
  if (!e.is(K::Eq)) return std::nullopt;
  const auto& op = e.as<ast::BinaryOp>();
  const auto* column = op.left.get_if<ast::Column>();
  if (!column || !op.right.is(K::Literal)) return std::nullopt;
  const auto& lit = op.right.as<ast::Literal>();
  std::string value;
  if (const auto* s = lit.get_if<ast::Literal::String>()) value = s->value;
  return std::pair<std::string, std::string>{column->name.name, std::move(value)};
}

// Reads OPTIONS ( ... ) as all or nothing: with a usable key in each item the result is an
// OptionsProperty, otherwise the whole list becomes a Properties node. The cursor does not move
// when the word OPTIONS is not there.
ParseResult<std::optional<Expression>> parse_options_property(Parser& p) {
  using Out = std::optional<Expression>;
  if (!(p.current() && is_word_type(p.current()->token_type) && token_word(*p.current()) == Word::Options))
    return Out{};
  ++p.cursor;
  VANTREL_ASSIGN_OR_RETURN(auto items, parse_parenthesized_expression_list(p));
  std::vector<ast::OptionEntry> entries;
  // Keys and values are copied out of the items, not moved, because a later item may still send
  // the untouched list to the fallback below.
  for (const auto& item : items) {
    const ast::BinaryOp* op = item.is(K::Eq) ? &item.as<ast::BinaryOp>() : nullptr;
    std::optional<ast::Identifier> key;
    if (op) {
      if (const auto* id = op->left.get_if<ast::Identifier>()) {
        key = *id;
      } else if (const auto* c = op->left.get_if<ast::Column>(); c && !c->table) {
        key = c->name;
      } else if (const auto* v = op->left.get_if<ast::Var>(); v && op->left.is(K::Var)) {
        key = bare_identifier(v->this_);
      }
    }
    // One item without a key drops the entries gathered so far and hands back the full list, so no
    // item is lost. Past this point op cannot be null, since a key is set only when the item is an
    // equality.
    if (!key) return Out{Expression::make(K::Properties, ast::Properties{std::move(items)})};
    entries.push_back(ast::OptionEntry{std::move(*key), op->right});
  }
  return Out{Expression::make(K::OptionsProperty, ast::OptionsProperty{std::move(entries)})};
}

// Returns the index of the closing parenthesis and leaves the cursor just after it; read_codec
// uses that index as the exclusive end of the inner text. For the tokens ( a ( b ) ) at 0 to 5,
// depth goes 1, 2, 1, 0 and the result is 5.
ParseResult<std::size_t> skip_balanced_group(Parser& p) {
  VANTREL_TRY(expect_kind(p, T::LParen));
  int depth = 1;
  while (!p.at_end()) {
    if (p.check(T::LParen)) ++depth;
    // Depth drops only on a closing parenthesis, and the break comes before the advance, so the
    // cursor still stands on the matching one.
    if (p.check(T::RParen) && --depth == 0) break;
    ++p.cursor;
  }
  // If the input ended first, this is the end position and the check below reports the missing
  // parenthesis.
  const std::size_t close = p.cursor;
  VANTREL_TRY(expect_kind(p, T::RParen));
  return close;
}

// Gives the value as text, not as a node: a parenthesized group whole, a string or quoted name
// with quotes, a number or word as its token text.
ParseResult<std::string> parse_snowflake_option_value(Parser& p) {
  const Token* t = p.current();
  if (t && t->token_type == T::LParen) {
    const std::size_t first = p.cursor;
    // Depth starts at 0, unlike in skip_balanced_group, because this loop reads the opening
    // parenthesis itself.
    int depth = 0;
    while (p.cursor < p.size() && !p.check(T::Eof)) {
      T k = p.tokens[p.cursor].token_type;
      // Advancing before the depth test puts the cursor past the closing parenthesis, so the text
      // taken below includes both outer parentheses.
      ++p.cursor;
      if (k == T::LParen) ++depth;
      if (k == T::RParen && --depth == 0) break;
    }
    return format_token_context(p.tokens, first, p.cursor);
  }
  if (t && t->token_type == T::String) {
    ++p.cursor;
    // Single quotes are put around the token text, which keeps a string apart from a bare word in
    // the result.
    return quoted(token_text(p, *t), '\'');
  }
  if (t && t->token_type == T::QuotedIdentifier) {
    // A quoted name keeps its quotes in the text.
    ++p.cursor;
    return token_range_source_text(p, p.cursor - 1, p.cursor);
  }
  if (t && (t->token_type == T::Number || is_name_token(t->token_type))) {
    ++p.cursor;
    return std::string(token_text(p, *t));
  }
  // The end of the input is no value either: the same message.
  if (!t || !(token_can_be_alias(p) || token_can_be_identifier(p)))
    return vantrel::make_err(make_parse_error(p, "Expected Snowflake table option value"));
  ++p.cursor;
  return std::string(token_text(p, *t));
}

}  // namespace varilex
