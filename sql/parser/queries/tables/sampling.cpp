// Sampling clauses: TABLESAMPLE / SAMPLE after a table and at query level,
// with the BUCKET, ClickHouse, Teradata and DuckDB USING SAMPLE forms.
#include "sql/parser/grammar.h"
#include "sql/parser/queries/tables/tables.h"

#include "sql/ast/generated/records_operators.h"
#include "sql/ast/generated/records_table_refs.h"

namespace varilex::queries {

using namespace tables_detail;

namespace {

using Method = ast::SampleMethod;

// BERNOULLI, SYSTEM, BLOCK, ROW or RESERVOIR at the cursor (consumed).
std::optional<Method> take_method_word(Parser& p) {
  const Token* t = p.current();
  if (!t) return std::nullopt;
  std::optional<Method> m;
  switch (t->token_type) {
    case T::Bernoulli: m = Method::Bernoulli; break;
    case T::System: m = Method::System; break;
    case T::Block: m = Method::Block; break;
    case T::Row: m = Method::Row; break;
    default:
      if (check_plain_word_at(p, 0, Word::Reservoir)) m = Method::Reservoir;
      break;
  }
  if (m) ++p.cursor;
  return m;
}

// BUCKET x [OUT] [OF] y [ON field] [")"] (cursor on BUCKET).
ParseResult<ast::Sample> read_bucket(Parser& p, ast::Sample s, bool close_paren) {
  ++p.cursor;
  VANTREL_ASSIGN_OR_RETURN(Expression numerator, guarded_primary(p));
  if (check_plain_word_at(p, 0, Word::Out)) ++p.cursor;
  p.eat(T::Of);
  VANTREL_ASSIGN_OR_RETURN(Expression denominator, guarded_primary(p));
  if (p.eat(T::On)) {
    VANTREL_ASSIGN_OR_RETURN(Expression field, guarded_primary(p));
    s.bucket_field = std::move(field);
  }
  if (close_paren) VANTREL_TRY(expect_kind(p, T::RParen));
  s.method = Method::Bucket;
  s.size = numerator;
  s.bucket_numerator = std::move(numerator);
  s.bucket_denominator = std::move(denominator);
  s.explicit_method = true;
  return s;
}

// The size inside "(": an operand and the + - * / arithmetic that continues
// it, as in (1 / 10) or (10 + 1). A "%" or PERCENT after it is the unit,
// never the modulo operator, so the general operator levels are not used.
// One call reads one level: products, or sums of products.
ParseResult<Expression> parse_sample_size(Parser& p, bool sums = true) {
  const auto operand = [&] { return sums ? parse_sample_size(p, false) : parse_unary(p); };
  const T first = sums ? T::Plus : T::Star, second = sums ? T::Dash : T::Slash;
  VANTREL_ASSIGN_OR_RETURN(Expression left, operand());
  while (p.check(first) || p.check(second)) {
    const bool is_first = p.check(first);
    ++p.cursor;
    VANTREL_ASSIGN_OR_RETURN(Expression right, operand());
    const K kind = sums ? (is_first ? K::Add : K::Sub) : (is_first ? K::Mul : K::Div);
    left = binary_node(kind, std::move(left), std::move(right));
  }
  return left;
}

// "(" expression ")" after SEED or REPEATABLE.
ParseResult<Expression> parenthesized_seed(Parser& p) {
  VANTREL_TRY(expect_kind(p, T::LParen));
  VANTREL_ASSIGN_OR_RETURN(Expression e, parse_expression_guarded(p));
  VANTREL_TRY(expect_kind(p, T::RParen));
  return e;
}

// SEED (x) or REPEATABLE (x); nothing consumed without either word.
ParseStatus read_seed(Parser& p, ast::Sample& s) {
  if (check_word(p, Word::Seed) && p.check_next(T::LParen)) {
    ++p.cursor;
    VANTREL_ASSIGN_OR_RETURN(s.seed, parenthesized_seed(p));
    s.use_seed_keyword = true;
  } else if (check_word(p, Word::Repeatable) && p.check_next(T::LParen)) {
    ++p.cursor;
    VANTREL_ASSIGN_OR_RETURN(s.seed, parenthesized_seed(p));
  }
  return vantrel::Unit{};
}

// TABLESAMPLE or SAMPLE, with `using_sample` also USING SAMPLE; false
// (nothing consumed) for anything else.
bool take_sample_keyword(Parser& p, ast::Sample& s, bool using_sample) {
  if (p.eat(T::TableSample)) return true;
  if (p.eat(T::Sample)) {
    s.use_sample_keyword = true;
    return true;
  }
  if (using_sample && p.check(T::Using) && p.check_next(T::Sample)) {
    p.cursor += 2;
    s.use_sample_keyword = true;
    s.is_using_sample = true;
    return true;
  }
  return false;
}

}  // namespace

ParseResult<std::optional<ast::Sample>> parse_query_sample(Parser& p) {
  using Out = std::optional<ast::Sample>;
  ast::Sample s;
  if (!take_sample_keyword(p, s, true)) return Out{};
  std::optional<Method> method = take_method_word(p);
  const bool explicit_method = method.has_value();
  const bool paren = p.eat(T::LParen);
  if (check_plain_word_at(p, 0, Word::Bucket)) {
    VANTREL_ASSIGN_OR_RETURN(s, read_bucket(p, std::move(s), paren));
    return Out{std::move(s)};
  }
  if (paren) {
    VANTREL_ASSIGN_OR_RETURN(s.size, parse_sample_size(p));
  } else {
    VANTREL_ASSIGN_OR_RETURN(s.size, parse_unary(p));
  }
  std::optional<Method> unit;
  if (p.eat(T::Percent)) {
    s.is_percent = true;
    unit = Method::Percent;
  } else if (p.eat(T::Rows)) {
    unit = Method::Row;
  }
  if (unit && !explicit_method) method = unit;
  if (paren) VANTREL_TRY(expect_kind(p, T::RParen));
  if (s.is_using_sample && p.check(T::LParen)) {
    // USING SAMPLE n% (method [, seed]).
    ++p.cursor;
    if (p.eat(T::Bernoulli) || match_plain_word(p, Word::Bernoulli))
      method = Method::Bernoulli;
    else if (p.eat(T::System) || match_plain_word(p, Word::System))
      method = Method::System;
    else if (match_plain_word(p, Word::Reservoir))
      method = Method::Reservoir;
    if (p.eat(T::Comma)) {
      VANTREL_ASSIGN_OR_RETURN(s.seed, parse_expression_guarded(p));
    }
    VANTREL_TRY(expect_kind(p, T::RParen));
    if (unit && !explicit_method && !method) method = unit;
  } else {
    VANTREL_TRY(read_seed(p, s));
    if (s.is_using_sample && !unit && !explicit_method) method = Method::Reservoir;
  }
  // DuckDB's defaults: a row count samples by reservoir, a percentage by system.
  if (s.is_using_sample && unit && !explicit_method && method == unit)
    method = *unit == Method::Row ? Method::Reservoir : Method::System;
  s.method = method.value_or(Method::Bernoulli);
  s.unit_after_size = unit.has_value();
  s.explicit_method = true;
  s.method_before_size = true;
  return Out{std::move(s)};
}

ParseResult<std::optional<ast::Sample>> parse_table_sample(Parser& p) {
  using Out = std::optional<ast::Sample>;
  ast::Sample s;
  if (!take_sample_keyword(p, s, false)) return Out{};
  if (s.use_sample_keyword && !p.check(T::LParen)) {
    if (p.is(DialectType::ClickHouse)) {
      // SAMPLE k [OFFSET m] with whole expressions.
      VANTREL_ASSIGN_OR_RETURN(s.size, parse_expression_guarded(p));
      s.clickhouse_size = true;
      if (p.eat(T::Offset)) {
        VANTREL_ASSIGN_OR_RETURN(s.offset, parse_expression_guarded(p));
      }
      return Out{std::move(s)};
    }
    if (p.is(DialectType::Teradata)) {
      // SAMPLE n [, n ...]: several sizes form a tuple.
      std::vector<Expression> sizes;
      while (true) {
        VANTREL_ASSIGN_OR_RETURN(Expression e, parse_unary(p));
        sizes.push_back(std::move(e));
        if (!p.eat(T::Comma)) break;
      }
      if (sizes.size() == 1) {
        s.size = std::move(sizes.front());
      } else {
        ast::Tuple t;
        t.expressions = std::move(sizes);
        s.size = Expression::make(K::Tuple, std::move(t));
      }
      s.method = Method::Percent;
      return Out{std::move(s)};
    }
  }
  std::optional<Method> method = take_method_word(p);
  const bool explicit_method = method.has_value();
  VANTREL_TRY(expect_kind(p, T::LParen));
  if (check_plain_word_at(p, 0, Word::Bucket)) {
    VANTREL_ASSIGN_OR_RETURN(s, read_bucket(p, std::move(s), true));
    return Out{std::move(s)};
  }
  VANTREL_ASSIGN_OR_RETURN(s.size, parse_sample_size(p));
  std::optional<Method> unit;
  if (p.eat(T::Rows)) {
    unit = Method::Row;
  } else if (p.check(T::Percent) && (token_word(p.tokens[p.cursor]) == Word::Percent ||
                                     token_text(p, p.tokens[p.cursor]) == "%")) {
    ++p.cursor;
    unit = Method::Percent;
    s.is_percent = true;
  }
  if (unit && !explicit_method) method = unit;
  VANTREL_TRY(expect_kind(p, T::RParen));
  VANTREL_TRY(read_seed(p, s));
  s.method = method.value_or(Method::Bernoulli);
  s.unit_after_size = unit.has_value();
  s.explicit_method = explicit_method;
  s.method_before_size = explicit_method;
  return Out{std::move(s)};
}

}  // namespace varilex::queries
