// NEXT VALUE FOR sequence [OVER (ORDER BY ...)].
#include "sql/parser/expressions/expr_internal.h"

#include "sql/ast/generated/records_literals.h"
#include "sql/ast/generated/records_statistics_functions.h"

namespace varilex {

using namespace expr_detail;

// Takes over once NEXT has been read: the words VALUE FOR, a dotted name, then an optional OVER
// clause whose parentheses hold an ORDER BY. A missing VALUE FOR or a missing first name is an
// error, while a name without OVER simply leaves `order` unset.
ParseResult<Expression> parse_next_value_for(Parser& p) {
  if (!match_words(p, {Word::Value, Word::For})) {
    // Failing here also moves the cursor back one token; the test keeps it from dropping below 0.
    if (p.cursor > 0) --p.cursor;
    return vantrel::make_err(make_parse_error(p, "Expected VALUE FOR after NEXT"));
  }
  VANTREL_ASSIGN_OR_RETURN(std::optional<Expression> first, take_identifier(p));
  if (!first) return vantrel::make_err(make_parse_error(p, "Expected sequence name after NEXT VALUE FOR"));
  std::vector<ast::Identifier> parts;
  ast::Identifier head = std::move(first->as<ast::Identifier>());
  head.span.reset();
  parts.push_back(std::move(head));
  while (p.eat(T::Dot)) {
    const T t = kind_at(p);
    if (!is_name_token(t) && !(p.current() && token_can_be_identifier(p))) break;
    ast::Identifier part = bare_identifier(std::string(text_at(p)));
    // The kind was read before the cursor moves on, so the flag describes this part's own token.
    part.quoted = t == T::QuotedIdentifier;
    ++p.cursor;
    parts.push_back(std::move(part));
  }
  ast::NextValueFor n;
  n.this_ = name_parts_expression(std::move(parts));
  if (p.eat(T::Over) && p.eat(T::LParen)) {
    VANTREL_ASSIGN_OR_RETURN(n.order, parse_order_by(p));
    VANTREL_TRY(expect_kind(p, T::RParen));
  }
  return Expression::make(K::NextValueFor, std::move(n));
}

}  // namespace varilex
