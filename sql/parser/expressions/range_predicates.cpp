// The predicate handlers that read more than one operand or test several
// words: BETWEEN, IN, the IS forms with the postfix null tests, and OVERLAPS.
#include "sql/parser/expressions/expr_internal.h"

#include "sql/ast/generated/records_data_types.h"
#include "sql/ast/generated/records_operators.h"
#include "sql/ast/generated/records_set_operations.h"
#include "sql/dialects/operator_ranks.h"
#include "sql/parser/queries/query_readers.h"

namespace varilex::expr_detail {

namespace {

using Handled = ParseResult<std::optional<Expression>>;

Handled built(Expression e) { return std::optional<Expression>{std::move(e)}; }

// Tokens after IS or OVERLAPS that end the operand instead (IS and OVERLAPS
// are then names the caller reads). OVERLAPS also stops at JOIN, ON and AS.
bool ends_operand_after(T t, bool overlaps) {
  switch (t) {
    case T::RParen: case T::Comma: case T::Semicolon: case T::Except: case T::From: case T::GroupBy:
    case T::Having: case T::Intersect: case T::Limit: case T::OrderBy: case T::Union: case T::Where: case T::Eof:
      return true;
    case T::Join: case T::On: case T::As:
      return overlaps;
    default:
      return false;
  }
}

// The values of an IN list, "(" consumed. Most lists are numbers and
// strings: each one with a comma or ")" after it and no comment is read by
// the literal's reader under the primary's depth unit and steps, as the
// argument reader would read it through the expression entry; the first
// value of another kind, and the rest of the list, go to that reader.
// ClickHouse's arguments may be more (star patterns, aliases): all go there.
ParseResult<std::vector<Expression>> parse_in_values(Parser& p) {
  std::vector<Expression> items;
  if (!p.is(DialectType::ClickHouse)) {
    while (simple_literal_at(p) && p.tokens[p.cursor].comment_entry == 0 && primary_unit_free(p)) {
      const T after = p.tokens[p.cursor + 1].token_type;
      if (after != T::Comma && after != T::RParen) break;
      // The step of the prefix level, as the expression entry counts it.
      ++p.steps;
      ParseResult<Expression> read = literal_under_unit(p);
      if (!read.ok()) return std::move(read).take_error();
      items.push_back(std::move(read.value()));
      if (after == T::RParen) return items;
      ++p.cursor;
    }
  }
  VANTREL_TRY(read_function_arguments(p, items));
  return items;
}

}  // namespace

Handled parse_between(Parser& p, Expression& left, bool negated) {
  ++p.cursor;
  ast::Between b;
  if (match_word(p, Word::Symmetric))
    b.symmetric = true;
  else if (match_word(p, Word::Asymmetric))
    b.symmetric = false;
  VANTREL_ASSIGN_OR_RETURN(b.low, parse_predicate_operand(p));
  VANTREL_TRY(expect_kind(p, T::And));
  VANTREL_ASSIGN_OR_RETURN(b.high, parse_predicate_operand(p));
  if (between_bound_takes_predicate(p.options.dialect)) VANTREL_TRY(read_predicate_above_comparisons(p, b.high));
  b.this_ = std::move(left);
  b.not_ = negated;
  return built(Expression::make(K::Between, std::move(b)));
}

Handled parse_in(Parser& p, Expression& left, bool negated, bool global) {
  ++p.cursor;
  ast::In in;
  in.not_ = negated;
  in.global = global;
  if (check_plain_word_at(p, 0, Word::Unnest)) {
    ++p.cursor;
    VANTREL_TRY(expect_kind(p, T::LParen));
    VANTREL_ASSIGN_OR_RETURN(Expression e, guarded_expression(p));
    VANTREL_TRY(expect_kind(p, T::RParen));
    in.unnest = std::move(e);
  } else if (!p.check(T::LParen)) {
    // The bare form: IN reads an arithmetic operand, NOT IN a primary.
    if (negated) {
      VANTREL_ASSIGN_OR_RETURN(Expression e, guarded_primary(p));
      in.expressions.push_back(std::move(e));
    } else {
      VANTREL_ASSIGN_OR_RETURN(Expression e, parse_bitwise_operand(p));
      in.expressions.push_back(std::move(e));
    }
    in.is_field = true;
  } else {
    ++p.cursor;
    if (p.eat(T::RParen)) {
      // the empty list
    } else if (p.check(T::Select) || p.check(T::With)) {
      VANTREL_ASSIGN_OR_RETURN(Expression q, parse_statement(p));
      VANTREL_TRY(expect_kind(p, T::RParen));
      in.query = std::move(q);
    } else if (p.check(T::Values) && values_query_at(p)) {
      // IN (VALUES (1), (2)) reads rows, as a subquery does, not a call.
      VANTREL_ASSIGN_OR_RETURN(Expression q, parse_values_list(p, true));
      VANTREL_TRY(expect_kind(p, T::RParen));
      in.query = std::move(q);
    } else {
      VANTREL_ASSIGN_OR_RETURN(in.expressions, guarded_step(p, [&] { return parse_in_values(p); }));
      if (in.expressions.size() == 1 && !p.check(T::RParen) && is_query_in_parentheses(in.expressions[0])) {
        // IN ((SELECT ...) LIMIT 1), IN (((SELECT ...)) LIMIT 1): the pairs
        // around the query kept with their comments, the limit inside the
        // IN's own pair with them, as for any such operand.
        Expression query = std::move(in.expressions[0]);
        VANTREL_ASSIGN_OR_RETURN(const bool limited, read_limited_query_rest(p, query));
        if (limited) {
          in.query = std::move(query);
          in.expressions.clear();
        } else {
          in.expressions[0] = std::move(query);
        }
      }
      VANTREL_TRY(expect_kind(p, T::RParen));
    }
  }
  in.this_ = std::move(left);
  return built(Expression::make(K::In, std::move(in)));
}

Handled parse_is(Parser& p, Expression& left) {
  if (ends_operand_after(kind_at(p, 1), false)) return std::optional<Expression>{};
  ++p.cursor;
  const bool negated = p.eat(T::Not);
  switch (kind_at(p)) {
    case T::Distinct: {
      ++p.cursor;
      VANTREL_TRY(expect_kind(p, T::From));
      VANTREL_ASSIGN_OR_RETURN(Expression right, parse_distinct_from_operand(p));
      return built(binary_node(negated ? K::NullSafeEq : K::NullSafeNeq, std::move(left), std::move(right)));
    }
    case T::True:
    case T::False: {
      const bool is_true = p.check(T::True);
      ++p.cursor;
      return built(Expression::make(is_true ? K::IsTrue : K::IsFalse, ast::IsTrueFalse{std::move(left), negated}));
    }
    case T::Null: {
      ++p.cursor;
      Expression e = Expression::make(K::IsNull, ast::IsNull{std::move(left), negated, false});
      if (p.is(DialectType::ClickHouse) && p.eat(T::DColon)) {
        VANTREL_ASSIGN_OR_RETURN(ast::DataType to, parse_cast_target_type(p));
        e = cast_node(K::Cast, std::move(e), std::move(to), true);
      }
      return built(std::move(e));
    }
    default:
      break;
  }
  if (match_plain_word(p, Word::Unknown))
    return built(Expression::make(K::IsNull, ast::IsNull{std::move(left), negated, false}));
  if (match_word(p, Word::Json)) {
    ast::IsJson j;
    for (Word word : {Word::Value, Word::Scalar, Word::Object, Word::Array}) {
      if (match_word(p, word)) {
        j.json_type = std::string(word_spelling(word));
        break;
      }
    }
    if (match_words(p, {Word::With, Word::Unique, Word::Keys}))
      j.unique_keys = ast::JsonUniqueKeys::With;
    else if (match_words(p, {Word::Without, Word::Unique, Word::Keys}))
      j.unique_keys = ast::JsonUniqueKeys::Without;
    else if (match_words(p, {Word::Unique, Word::Keys}))
      j.unique_keys = ast::JsonUniqueKeys::Shorthand;
    j.this_ = std::move(left);
    j.negated = negated;
    return built(Expression::make(K::IsJson, std::move(j)));
  }
  VANTREL_ASSIGN_OR_RETURN(Expression right, guarded_primary(p));
  Expression e = binary_node(K::Is, std::move(left), std::move(right));
  return built(negated ? unary(K::Not, std::move(e)) : std::move(e));
}

Handled parse_postfix_null_test(Parser& p, Expression& left) {
  const bool negated = p.check(T::NotNull);
  ++p.cursor;
  return built(Expression::make(K::IsNull, ast::IsNull{std::move(left), negated, true}));
}

Handled parse_overlaps(Parser& p, Expression& left) {
  if (ends_operand_after(kind_at(p, 1), true)) return std::optional<Expression>{};
  ++p.cursor;
  VANTREL_ASSIGN_OR_RETURN(Expression right, parse_bitwise_operand(p));
  ast::OverlapsExpr o;
  o.this_ = std::move(left);
  o.expression = std::move(right);
  return built(Expression::make(K::Overlaps, std::move(o)));
}

}  // namespace varilex::expr_detail
