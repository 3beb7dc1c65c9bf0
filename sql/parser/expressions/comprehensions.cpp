// Bracketed literals: [...] and {...} lists, slices and comprehensions.
#include "sql/parser/expressions/expr_internal.h"

#include "sql/ast/generated/records_operators.h"

namespace varilex {

using namespace expr_detail;

namespace {

// One element of a bracketed literal: a named entry, else an expression.
ParseResult<Expression> parse_literal_element(Parser& p) {
  if (auto named = try_parse_named_argument(p)) return std::move(*named);
  return grown_expression(p);
}

// Starts with the cursor on FOR and the element already read, and consumes the closing bracket
// itself. In [x + 1 FOR x IN xs IF x > 2] the element is x + 1, the iterator xs and the condition
// x > 2.
ParseResult<Expression> parse_comprehension(Parser& p, Expression element) {
  ++p.cursor;  // FOR
  ast::Comprehension c;
  c.this_ = std::move(element);
  // Only a primary is read here: a full expression would take x IN xs as a membership test and
  // leave no IN to find below.
  VANTREL_ASSIGN_OR_RETURN(c.expression, guarded_primary(p));
  if (p.eat(T::Comma)) {
    VANTREL_ASSIGN_OR_RETURN(c.position, guarded_primary(p));
  }
  if (!p.eat(T::In)) return vantrel::make_err(make_parse_error(p, "Expected IN in comprehension"));
  VANTREL_ASSIGN_OR_RETURN(c.iterator, parse_expression_guarded(p));
  if (p.eat(T::If)) {
    VANTREL_ASSIGN_OR_RETURN(c.condition, parse_expression_guarded(p));
  }
  VANTREL_TRY(expect_kind(p, T::RBracket));
  return Expression::make(K::Comprehension, std::move(c));
}

}  // namespace

// With neither bracket next, the result is empty and nothing has been consumed.
ParseResult<std::optional<Expression>> parse_slice_or_comprehension(Parser& p) {
  using Out = std::optional<Expression>;
  if (p.eat(T::LBrace)) {
    ast::Struct s;
    if (!p.check(T::RBrace)) {
      while (true) {
        VANTREL_ASSIGN_OR_RETURN(Expression e, parse_literal_element(p));
        // The field's own name slot stays empty; a named entry carries its name inside the
        // expression.
        s.fields.emplace_back(std::nullopt, std::move(e));
        if (!p.eat(T::Comma)) break;
      }
    }
    VANTREL_TRY(expect_kind(p, T::RBrace));
    return Out{Expression::make(K::Struct, std::move(s))};
  }
  if (!p.eat(T::LBracket)) return Out{};
  ast::Array a;
  if (!p.check(T::RBracket)) {
    Expression first;
    if (p.check(T::Colon)) {
      VANTREL_ASSIGN_OR_RETURN(Out slice, parse_slice_tail(p, std::nullopt));
      // Always a slice here (a colon is next); value_or reads only a value.
      first = std::move(slice).value_or(Expression());
    } else if (auto named = try_parse_named_argument(p)) {
      first = std::move(*named);
    } else {
      VANTREL_ASSIGN_OR_RETURN(first, grown_expression(p));
      // A colon after the first expression makes that expression the slice's lower bound, as in
      // [a:b]; the branch for a leading colon covers [:b].
      if (p.check(T::Colon)) {
        VANTREL_ASSIGN_OR_RETURN(Out slice, parse_slice_tail(p, std::move(first)));
        first = std::move(slice).value_or(Expression());
      }
    }
    // Tested only after the first element, so a FOR behind a later one fails at the closing
    // bracket.
    if (p.check(T::For)) {
      VANTREL_ASSIGN_OR_RETURN(Expression c, parse_comprehension(p, std::move(first)));
      return Out{std::move(c)};
    }
    a.expressions.push_back(std::move(first));
    while (p.eat(T::Comma)) {
      VANTREL_ASSIGN_OR_RETURN(Expression e, parse_literal_element(p));
      a.expressions.push_back(std::move(e));
    }
  }
  VANTREL_TRY(expect_kind(p, T::RBracket));
  return Out{Expression::make(K::Array, std::move(a))};
}

}  // namespace varilex
