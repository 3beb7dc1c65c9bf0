// FOR VALUES of PARTITION OF: IN ( values ), FROM ( bounds ) TO ( bounds )
// with MINVALUE and MAXVALUE, or WITH ( MODULUS m, REMAINDER r ).
#include "sql/ast/builders.h"
#include "sql/parser/ddl/ddl.h"
#include "sql/parser/grammar.h"

#include "sql/ast/generated/records_operators.h"
#include "sql/ast/generated/records_storage_properties.h"

namespace varilex {

namespace {

using T = TokenType;
using K = ExpressionKind;

// One value alone, two or more as a Tuple.
Expression single_or_tuple(std::vector<Expression> values) {
  // Readers of the node must handle both shapes: IN (1) stores the value itself, IN (1, 2) stores
  // a Tuple of two.
  if (values.size() == 1) return std::move(values.front());
  return Expression::make(K::Tuple, ast::Tuple{std::move(values)});
}

// ( item, ... ) with at least one item.
template <class ReadItem>
ParseResult<Expression> read_list(Parser& p, ReadItem read_item) {
  VANTREL_TRY(expect_kind(p, T::LParen));
  std::vector<Expression> values;
  // An item is read before any closing parenthesis is looked for, so empty parentheses and a
  // trailing comma both go to read_item instead of ending the list.
  do {
    VANTREL_ASSIGN_OR_RETURN(Expression value, read_item(p));
    values.push_back(std::move(value));
  } while (p.eat(T::Comma));
  VANTREL_TRY(expect_kind(p, T::RParen));
  return single_or_tuple(std::move(values));
}

}  // namespace

// The two keywords are tested before the expression parser runs, so they become Var nodes. FROM
// and TO lists read their items through this; the IN list uses the plain expression parser.
ParseResult<Expression> parse_range_bound_value(Parser& p) {
  if (p.eat(T::Maxvalue)) return var_node("MAXVALUE");
  if (p.eat(T::Minvalue)) return var_node("MINVALUE");
  return parse_expression_guarded(p);
}

// Starts at the word after FOR VALUES. The form is told by the fields filled: IN sets this_, FROM
// sets the two bound lists, WITH sets this_ and expression.
ParseResult<Expression> parse_partition_bound_spec(Parser& p) {
  ast::PartitionBoundSpec bound;
  if (p.eat(T::In)) {
    VANTREL_ASSIGN_OR_RETURN(bound.this_, read_list(p, parse_expression_guarded));
  } else if (p.eat(T::From)) {
    VANTREL_ASSIGN_OR_RETURN(bound.from_expressions, read_list(p, parse_range_bound_value));
    VANTREL_TRY(expect_kind(p, T::To));
    VANTREL_ASSIGN_OR_RETURN(bound.to_expressions, read_list(p, parse_range_bound_value));
  } else if (p.eat(T::With)) {
    VANTREL_TRY(expect_kind(p, T::LParen));
    // The result is ignored, so MODULUS, like REMAINDER below, may be left out: WITH (MODULUS 4,
    // REMAINDER 1) and WITH (4, 1) both store 4 in this_ and 1 in expression.
    match_word(p, Word::Modulus);
    VANTREL_ASSIGN_OR_RETURN(bound.this_, parse_expression_guarded(p));
    VANTREL_TRY(expect_kind(p, T::Comma));
    match_word(p, Word::Remainder);
    VANTREL_ASSIGN_OR_RETURN(bound.expression, parse_expression_guarded(p));
    VANTREL_TRY(expect_kind(p, T::RParen));
  } else {
    return vantrel::make_err(make_parse_error(p, "Expected IN, FROM, or WITH after FOR VALUES in PARTITION OF"));
  }
  return Expression::make(K::PartitionBoundSpec, std::move(bound));
}

}  // namespace varilex
