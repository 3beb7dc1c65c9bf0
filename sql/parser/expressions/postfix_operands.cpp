// A light operand (an option value, a name read as a column) and the postfix
// access that may follow it: a subscript, dotted fields, a qualified star,
// a model attribute, "::" and the Teradata FORMAT phrase.
#include <string>

#include "sql/ast/builders.h"
#include "sql/parser/core/names.h"
#include "sql/parser/grammar.h"

#include "sql/ast/generated/records_conversion_functions.h"
#include "sql/ast/generated/records_literals.h"
#include "sql/ast/generated/records_operators.h"
#include "sql/ast/generated/records_statistics_functions.h"

namespace varilex {

namespace {

using T = TokenType;
using K = ExpressionKind;

// The dotted text of a Dot chain (qualifier of a star).
std::string chain_text(const Expression& e) {
  // The recursion reaches the base before it appends a field, so the text comes out in source
  // order: column t.a under field b gives "t.a" and then "t.a.b".
  if (const auto* c = e.get_if<ast::Column>()) return c->table ? c->table->name + "." + c->name.name : c->name.name;
  if (const auto* d = e.get_if<ast::DotAccess>(); d && e.is(K::Dot)) return chain_text(d->this_) + "." + d->field.name;
  return {};
}

}  // namespace

std::optional<Span> expression_name_parts(const Expression& e) {
  if (const auto* id = e.get_if<ast::Identifier>()) return id->span;
  if (const auto* c = e.get_if<ast::Column>()) return c->span;
  if (e.is(K::Dot)) {
    const auto& d = e.as<ast::DotAccess>();
    auto inner = expression_name_parts(d.this_);
    // A chain has a span only if its base and each field have one; otherwise the result is absent
    // instead of covering a part.
    if (inner && d.field.span)
      return Span::covering(*inner, *d.field.span);
  }
  return std::nullopt;
}

ParseResult<std::optional<Expression>> parse_option_value_expression(Parser& p) {
  VANTREL_ASSIGN_OR_RETURN(auto value, parse_option_value(p));
  // Only a plain identifier is turned into a column. An absent value and every other kind of
  // expression pass through unchanged.
  if (!value || !value->is(K::Identifier)) return value;
  ast::Identifier id = std::move(value->as<ast::Identifier>());
  ast::Column col;
  // The span is copied before id is moved into the column's name.
  col.span = id.span;
  col.name = std::move(id);
  return std::optional<Expression>{Expression::make(K::Column, std::move(col))};
}

// The suffixes are tried once and in a fixed order: subscript, dotted fields, "!", "::", FORMAT.
// So in x[1].a both are read, while in x.a[1] the "[" stays unread.
ParseResult<Expression> parse_postfix_access(Parser& p, Expression operand) {
  if (p.eat(T::LBracket)) {
    VANTREL_ASSIGN_OR_RETURN(auto index, parse_disjunction(p));
    p.eat(T::RBracket);
    if (index) operand = Expression::make(K::Subscript, ast::Subscript{std::move(operand), std::move(*index)});
  }
  while (p.eat(T::Dot)) {
    const Token* t = p.current();
    if (!t) break;
    bool name = t->token_type == T::Identifier || t->token_type == T::QuotedIdentifier || t->token_type == T::Var ||
                token_can_be_identifier(p) || (p.is(DialectType::ClickHouse) && t->token_type == T::Number);
    if (name) {
      // t still points at the name after this step, because moving the cursor does not change the
      // token list.
      ++p.cursor;
      ast::DotAccess d;
      d.this_ = std::move(operand);
      d.field.name = std::string(token_text(p, *t));
      d.field.quoted = t->token_type == T::QuotedIdentifier;
      d.field.span = t->span;
      operand = Expression::make(K::Dot, std::move(d));
      continue;
    }
    if (t->token_type == T::Star) {
      ++p.cursor;
      std::optional<ast::Identifier> qualifier;
      if (operand.is(K::Dot)) {
        // A dotted chain becomes one bare identifier holding its full text. A lone column name,
        // handled next, keeps its quoting and comments instead.
        qualifier = bare_identifier(chain_text(operand));
      } else if (const auto* c = operand.get_if<ast::Column>(); c && !c->table) {
        qualifier = bare_identifier(c->name.name);
        qualifier->quoted = c->name.quoted;
        qualifier->trailing_comments = c->name.trailing_comments;
      }
      if (qualifier) qualifier->span = expression_name_parts(operand);
      VANTREL_ASSIGN_OR_RETURN(ast::Star star, parse_star_modifiers(p, std::move(qualifier), {}));
      // A star ends the operand at once, so none of the suffixes further down are tried after it.
      return Expression::make(K::Star, std::move(star));
    }
    break;
  }
  if (p.eat(T::Exclamation)) {
    VANTREL_ASSIGN_OR_RETURN(Expression attribute, parse_unary(p));
    // The attribute is read at the unary level and wraps everything gathered so far, subscripts
    // and fields included.
    operand = Expression::make(K::ModelAttribute, ast::ModelAttribute{std::move(operand), std::move(attribute)});
  }
  if (p.eat(T::DColon)) {
    if (check_word(p, Word::Sysudtlib) && p.check_next(T::Dot)) {
      // Skips the word and its dot together, and returns before the FORMAT phrase is tried.
      p.cursor += 2;
      return operand;
    }
    if (!match_words(p, {Word::With, Word::Time, Word::Zone})) match_words(p, {Word::With, Word::Local, Word::Time, Word::Zone});
  }
  // Both tokens are checked before either is consumed, so a "(" that opens something else stays in
  // place for the caller.
  if (p.is(DialectType::Teradata) && p.check(T::LParen) && p.check_next(T::Format)) {
    p.cursor += 2;
    VANTREL_ASSIGN_OR_RETURN(std::string format, expect_string(p));
    VANTREL_TRY(expect_kind(p, T::RParen));
    operand = Expression::make(K::FormatPhrase, ast::FormatPhrase{std::move(operand), std::move(format)});
  }
  return operand;
}

}  // namespace varilex
