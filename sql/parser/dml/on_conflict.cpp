// The conflict clauses of INSERT: ON CONFLICT [keys | ON CONSTRAINT name]
// [WHERE] DO NOTHING | DO UPDATE SET ... [WHERE], and ON DUPLICATE KEY
// UPDATE assignments. Both build an OnConflict node.
#include "sql/ast/builders.h"
#include "sql/parser/core/names.h"
#include "sql/parser/dml/dml.h"
#include "sql/parser/grammar.h"

#include "sql/ast/generated/records_dml.h"
#include "sql/ast/generated/records_literals.h"
#include "sql/ast/generated/records_operators.h"
#include "sql/ast/generated/records_select.h"

namespace varilex {

namespace {

using T = TokenType;
using K = ExpressionKind;

// A span from the start of `a` to the end of `b`, when both have one.
std::optional<Span> joined_span(const ast::Identifier& a, const ast::Identifier& b) {
  // A span missing on either side gives none at all, rather than one that covers half of the name.
  if (!a.span || !b.span) return std::nullopt;
  return Span::covering(*a.span, *b.span);
}

// name or table.name = value; the qualified target carries a span only when
// `with_span`.
ParseResult<Expression> parse_assignment(Parser& p, bool with_span) {
  // Used by both conflict forms: ON CONFLICT passes true for with_span, ON DUPLICATE KEY UPDATE
  // passes false. In t.a = 1 the first name becomes the table and the second the column.
  VANTREL_ASSIGN_OR_RETURN(ast::Identifier first, expect_identifier_or_number(p));
  Expression target;
  if (p.eat(T::Dot)) {
    VANTREL_ASSIGN_OR_RETURN(ast::Identifier second, expect_identifier_or_number(p));
    ast::Column c;
    // The span is taken while both identifiers are intact, before they are moved into the column
    // below.
    if (with_span) c.span = joined_span(first, second);
    c.name = std::move(second);
    c.table = std::move(first);
    target = Expression::make(K::Column, std::move(c));
  } else {
    target = identifier_node(std::move(first));
  }
  // The "=" is mandatory, so an item without it fails the parse, unlike in the UPDATE action of
  // MERGE, which drops such an item.
  VANTREL_TRY(expect_kind(p, T::Eq));
  VANTREL_ASSIGN_OR_RETURN(Expression value, parse_expression_guarded(p));
  return binary_node(K::Eq, std::move(target), std::move(value));
}

// ( key [ASC|DESC] [NULLS ...], ... ) after the consumed "(".
ParseResult<Expression> parse_conflict_keys(Parser& p) {
  std::vector<Expression> keys;
  // Testing for ")" at the top lets an empty list and a trailing comma through: (a, ) gives one
  // key. At end of input the loop stops and the check for ")" after it reports the error.
  while (!p.at_end() && !p.check(T::RParen)) {
    VANTREL_ASSIGN_OR_RETURN(ast::Ordered key, parse_ordered_item(p));
    keys.push_back(Expression::make(K::Ordered, std::move(key)));
    if (!p.eat(T::Comma)) break;
  }
  VANTREL_TRY(expect_kind(p, T::RParen));
  return Expression::make(K::Tuple, ast::Tuple{std::move(keys)});
}

}  // namespace

// Expects ON CONFLICT to be consumed already. A constraint name and a key list exclude each other,
// and with neither, as in ON CONFLICT DO NOTHING, both fields stay unset.
ParseResult<Expression> parse_on_conflict(Parser& p) {
  ast::OnConflict oc;
  if (p.eat(T::On) && p.eat(T::Constraint)) {
    VANTREL_ASSIGN_OR_RETURN(ast::Identifier name, expect_name_token(p));
    oc.constraint = identifier_node(std::move(name));
  } else if (p.eat(T::LParen)) {
    VANTREL_ASSIGN_OR_RETURN(oc.conflict_keys, parse_conflict_keys(p));
  }
  // Position decides the meaning of WHERE: before DO it narrows the conflict target and goes to
  // index_predicate, after the action it goes to where_.
  if (p.eat(T::Where)) {
    VANTREL_ASSIGN_OR_RETURN(oc.index_predicate, parse_expression_guarded(p));
  }
  if (!check_plain_word(p, Word::Do)) return vantrel::make_err(make_parse_error(p, "Expected DO after ON CONFLICT"));
  ++p.cursor;
  if (check_plain_word(p, Word::Nothing)) {
    ++p.cursor;
    // The action is an Identifier for NOTHING and a Tuple of Eq nodes for UPDATE, so readers can
    // tell the two apart by node kind.
    oc.action = identifier_node(bare_identifier("NOTHING"));
  } else if (p.eat(T::Update)) {
    VANTREL_TRY(expect_kind(p, T::Set));
    std::vector<Expression> assignments;
    while (true) {
      VANTREL_ASSIGN_OR_RETURN(Expression a, parse_assignment(p, true));
      assignments.push_back(std::move(a));
      if (!p.eat(T::Comma)) break;
    }
    oc.action = Expression::make(K::Tuple, ast::Tuple{std::move(assignments)});
  } else {
    return vantrel::make_err(make_parse_error(p, "Expected NOTHING or UPDATE after DO"));
  }
  // This test follows both actions, so a WHERE after DO NOTHING is accepted too.
  if (p.eat(T::Where)) {
    VANTREL_ASSIGN_OR_RETURN(oc.where_, parse_expression_guarded(p));
  }
  return Expression::make(K::OnConflict, std::move(oc));
}

// Expects the cursor on KEY, with ON DUPLICATE already consumed.
ParseResult<Expression> parse_on_duplicate_key_update(Parser& p) {
  VANTREL_TRY(expect_kind(p, T::Key));
  VANTREL_TRY(expect_kind(p, T::Update));
  ast::OnConflict oc;
  // At least one assignment is required, because parse_assignment fails when no target follows
  // UPDATE or a comma.
  while (true) {
    VANTREL_ASSIGN_OR_RETURN(Expression a, parse_assignment(p, false));
    // The assignments go into expressions, not into action as for DO UPDATE, so code that walks an
    // OnConflict has to look in both places.
    oc.expressions.push_back(std::move(a));
    if (!p.eat(T::Comma)) break;
  }
  // This flag marks the ON DUPLICATE KEY form; parse_on_conflict leaves it unset.
  oc.duplicate = boolean_node(true);
  return Expression::make(K::OnConflict, std::move(oc));
}

}  // namespace varilex
