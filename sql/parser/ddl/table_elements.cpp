// One unnamed constraint element of a column list outside the CREATE TABLE
// body (PRIMARY KEY, UNIQUE, CHECK, NOT NULL, NULL, DEFAULT ... and the
// ClickHouse INDEX and PROJECTION forms) as a node; nothing when no element
// starts at the cursor, which ends a CONSTRAINT name's run of elements.
#include <string>

#include "sql/ast/builders.h"
#include "sql/parser/core/names.h"
#include "sql/parser/core/statements.h"
#include "sql/parser/ddl/ddl.h"
#include "sql/parser/expressions/expressions.h"
#include "sql/parser/grammar.h"

#include "sql/ast/generated/records_constraint_nodes.h"
#include "sql/ast/generated/records_other_statements.h"

namespace varilex {

namespace {

using T = TokenType;
using K = ExpressionKind;
using Out = std::optional<Expression>;

Out raw_node(std::string sql) { return Out{Expression::make(K::Raw, ast::Raw{std::move(sql)})}; }

// The source text of the tokens from `first` to the cursor.
std::string text_since(const Parser& p, std::size_t first) { return token_range_source_text(p, first, p.cursor); }

// ClickHouse PRIMARY KEY expr without "(".
ParseResult<Out> read_clickhouse_primary_key(Parser& p) {
  const std::size_t first = p.cursor;
  VANTREL_TRY(parse_expression_guarded(p));
  return raw_node("PRIMARY KEY " + text_since(p, first));
}

// UNIQUE [KEY | INDEX] [NULLS NOT DISTINCT] [( columns )] [characteristics].
ParseResult<Out> read_unique_element(Parser& p) {
  ast::UniqueColumnConstraint c;
  match_any_word(p, {Word::Key, Word::Index});
  if (match_words(p, {Word::Nulls, Word::Not, Word::Distinct})) c.nulls = boolean_node(true);
  if (p.check(T::LParen)) {
    VANTREL_ASSIGN_OR_RETURN(c.this_, parse_parenthesized_name_tuple(p));
  }
  c.options = parse_constraint_characteristics(p);
  return Out{Expression::make(K::UniqueColumnConstraint, std::move(c))};
}

// A failed sub-expression is no element unless the depth guard stopped it.
template <class R>
ParseResult<bool> failed_without_guard(const Parser& p, R& result) {
  if (result.ok()) return false;
  if (const DepthFailure* f = p.guard->first_failure()) return depth_failure_err(*f);
  return true;
}

// INDEX name expr [TYPE type] [GRANULARITY n], kept as written.
ParseResult<Out> read_clickhouse_index(Parser& p) {
  const std::size_t first = p.cursor++;
  VANTREL_TRY(parse_identifier(p));
  std::optional<Expression> expression = parse_conjunction(p);
  if (!expression) {
    if (const DepthFailure* f = p.guard->first_failure()) return depth_failure_err(*f);
    return vantrel::make_err(make_parse_error(p, "Expected expression in ClickHouse INDEX definition"));
  }
  if (p.eat(T::Type)) VANTREL_TRY(parse_clickhouse_index_type(p));
  // GRANULARITY is kept too: the whole element is its source text.
  if (match_plain_word(p, Word::Granularity)) VANTREL_TRY(parse_expression_guarded(p));
  return raw_node(text_since(p, first));
}

// PROJECTION name [( query ) | INDEX expr [TYPE type]], kept as written.
ParseResult<Out> read_clickhouse_projection(Parser& p) {
  const std::size_t first = p.cursor++;
  VANTREL_TRY(parse_identifier(p));
  if (p.check(T::LParen)) {
    VANTREL_TRY(skip_balanced_group(p));
  } else if (p.eat(T::Index)) {
    auto expression = parse_bitwise(p);
    VANTREL_ASSIGN_OR_RETURN(bool failed, failed_without_guard(p, expression));
    if (failed || !*expression)
      return vantrel::make_err(make_parse_error(p, "Expected expression in ClickHouse PROJECTION INDEX definition"));
    if (p.eat(T::Type) && !p.at_end()) ++p.cursor;
  }
  return raw_node(text_since(p, first));
}

}  // namespace

ParseResult<std::optional<Expression>> parse_table_element(Parser& p) {
  const bool ch = p.is(DialectType::ClickHouse);
  if (match_words(p, {Word::Primary, Word::Key})) {
    if (ch && !p.check(T::LParen)) return read_clickhouse_primary_key(p);
    VANTREL_ASSIGN_OR_RETURN(Expression key, parse_primary_key_columns(p, false));
    return Out{std::move(key)};
  }
  if (match_any_word(p, {Word::Unique})) return read_unique_element(p);
  if (match_words(p, {Word::Foreign, Word::Key})) {
    if (match_words(p, {Word::No, Word::Action})) return Out{Expression::make(K::ForeignKey, ast::ForeignKey{})};
    return vantrel::make_err(unsupported_syntax_error(p, "FOREIGN KEY in a column list"));
  }
  if (match_any_word(p, {Word::Check}) && p.eat(T::LParen)) {
    auto condition = parse_disjunction(p);
    VANTREL_ASSIGN_OR_RETURN(bool failed, failed_without_guard(p, condition));
    if (!failed && *condition) {
      p.eat(T::RParen);
      ast::CheckColumnConstraint c;
      c.this_ = std::move(**condition);
      return Out{Expression::make(K::CheckColumnConstraint, std::move(c))};
    }
  }
  if (match_words(p, {Word::Not, Word::Null}))
    return Out{Expression::make(K::NotNullColumnConstraint, ast::NotNullColumnConstraint{})};
  if (match_any_word(p, {Word::Null})) {
    ast::NotNullColumnConstraint c;
    c.allow_null = boolean_node(true);
    return Out{Expression::make(K::NotNullColumnConstraint, std::move(c))};
  }
  if (p.eat(T::Default)) {
    auto value = parse_bitwise(p);
    VANTREL_ASSIGN_OR_RETURN(bool failed, failed_without_guard(p, value));
    if (!failed && *value) {
      ast::DefaultColumnConstraint c;
      c.this_ = std::move(**value);
      if (p.eat(T::For)) {
        VANTREL_ASSIGN_OR_RETURN(c.for_column, expect_identifier_or_number(p));
      }
      return Out{Expression::make(K::DefaultColumnConstraint, std::move(c))};
    }
  }
  if (match_any_word(p, {Word::References})) return reject_repeated_references(p);
  if (!ch) return Out{};
  if (p.check(T::Index)) return read_clickhouse_index(p);
  if (check_plain_word(p, Word::Projection)) return read_clickhouse_projection(p);
  return Out{};
}

ParseResult<std::vector<Expression>> parse_table_element_run(Parser& p) {
  std::vector<Expression> out;
  while (true) {
    VANTREL_ASSIGN_OR_RETURN(auto element, parse_table_element(p));
    if (!element) break;
    out.push_back(std::move(*element));
  }
  return out;
}

}  // namespace varilex
