// Helpers shared by the operator-expression files: node builders, token
// look-ahead and the guarded descents. Private to sql/parser/expressions.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sql/ast/builders.h"
#include "sql/ast/wrappers.h"
#include "sql/ast/generated/records_generic_functions.h"
#include "sql/parser/core/data_types.h"
#include "sql/parser/core/names.h"
#include "sql/parser/core/quoted_text.h"
#include "sql/parser/core/statements.h"
#include "sql/parser/expressions/expressions.h"
#include "sql/parser/grammar.h"

namespace varilex {
// Owned by the call grammar: parse_function_arguments into `args`.
ParseStatus read_function_arguments(Parser& p, std::vector<Expression>& args);
}  // namespace varilex

namespace varilex::expr_detail {

using T = TokenType;
using K = ExpressionKind;

inline bool is_word_token(T t) { return t == T::Identifier || t == T::Var; }
// The comparison a token spells (=, <>, <, <=, >, >=); K::Null for any other.
inline K comparison_kind(T t) {
  switch (t) {
    case T::Eq: return K::Eq;
    case T::Neq: return K::Neq;
    case T::Lt: return K::Lt;
    case T::Lte: return K::Lte;
    case T::Gt: return K::Gt;
    case T::Gte: return K::Gte;
    default: return K::Null;
  }
}
inline std::string_view text_at(const Parser& p, std::size_t ahead = 0) {
  const Token* t = p.peek(ahead);
  return t ? token_text(p, *t) : std::string_view();
}

inline Expression unary(K kind, Expression inner) {
  return Expression::make(kind, ast::UnaryOp{std::move(inner), std::nullopt});
}
inline Expression binary_func(K kind, Expression left, Expression right, std::optional<std::string> name) {
  ast::BinaryFunc f;
  f.this_ = std::move(left);
  f.expression = std::move(right);
  f.original_name = std::move(name);
  return Expression::make(kind, std::move(f));
}
// The comments after the operator just read that no reader took and those
// on the lines before the operand at the cursor, in the order written, noted
// as taken: no reader of an operand keeps the latter, so the reader of an
// operator whose node has no place for them takes them first.
inline std::vector<std::string> operand_leading_comments(const Parser& p) {
  std::vector<std::string> out;
  if (p.tokens.comment_entry_count() == 0 || p.cursor == 0 || p.at_end()) [[likely]]
    return out;
  append_untaken_comments(p, p.cursor - 1, p.cursor, out);
  const CommentList& leading = token_comments(p, p.tokens[p.cursor]);
  out.insert(out.end(), leading.vec().begin(), leading.vec().end());
  return out;
}
// `before` written after `operand`, ahead of the comments it keeps itself.
inline void keep_after_operand(Expression& operand, const std::vector<std::string>& before) {
  if (before.empty()) [[likely]]
    return;
  auto* col = operand.get_if<ast::Column>();
  auto& kept = col != nullptr && operand.is(K::Column) ? col->trailing_comments.edit()
                                                       : ast::wrapper_comments(operand).edit();
  kept.insert(kept.begin(), before.begin(), before.end());
}
// The operand `read` reads after an operator, with the comments before it
// (operand_leading_comments) written after it.
template <class Read>
inline ParseResult<Expression> operand_keeping_comments(Parser& p, Read read) {
  const std::vector<std::string> before = operand_leading_comments(p);
  VANTREL_ASSIGN_OR_RETURN(Expression operand, read(p));
  keep_after_operand(operand, before);
  return operand;
}
inline Expression minus_one() { return unary(K::Neg, number_literal("1")); }
inline Expression cast_node(K kind, Expression value, ast::DataType to, bool double_colon) {
  ast::Cast c;
  c.this_ = std::move(value);
  c.to = std::move(to);
  c.double_colon_syntax = double_colon;
  return Expression::make(kind, std::move(c));
}

inline Expression name_parts_expression(std::vector<ast::Identifier> parts) {
  if (parts.size() == 1) return column_node(std::move(parts[0]));
  if (parts.size() == 2) return column_node(std::move(parts[1]), std::move(parts[0]));
  Expression e = Expression::make(K::Identifier, std::move(parts[0]));
  for (std::size_t i = 1; i < parts.size(); ++i) {
    ast::DotAccess d;
    d.this_ = std::move(e);
    d.field = std::move(parts[i]);
    e = Expression::make(K::Dot, std::move(d));
  }
  return e;
}

// A comparison and the AND, XOR and OR levels after it: the expression
// without ":=" and the ClickHouse forms.
ParseResult<Expression> parse_boolean_levels(Parser& p);
// ":=" assignments and the ClickHouse ternary and APPLY after a
// boolean-level expression.
ParseResult<Expression> parse_expression_rest(Parser& p, Expression left);
// Whether parse_expression_rest may read anything at the cursor: a form
// added there must be named here too, or callers that ask first skip it.
inline bool expression_rest_may_follow(const Parser& p) {
  return p.check(TokenType::ColonEq) || p.is(DialectType::ClickHouse);
}

// Whether the operand at the cursor (of kind `t`, not at the end) may be one
// that parse_operand reads before any primary: "@" and "@@" absolute values,
// Oracle's PRIOR, a type word before a string, or a generic-dialect type word
// before a literal. Asked for every operand, so it stays inline.
inline bool may_start_special_operand(const Parser& p, T t) {
  if (t == T::DAt) return true;
  if (t == T::Var && (p.is(DialectType::PostgreSQL) || p.is(DialectType::DuckDB))) {
    const std::string_view text = token_text(p, p.tokens[p.cursor]);
    if (!text.empty() && text[0] == '@') return true;
  }
  if (t == T::Prior && p.is(DialectType::Oracle)) return true;
  const T next = kind_at(p, 1);
  if ((t == T::Identifier || t == T::Var) && next == T::String) return true;
  return (p.is(DialectType::Generic) || p.dialect() == kNoDialect) && (next == T::Number || next == T::String);
}

// The tokens an operator of the predicate level may start with (the
// dispatch in predicates.cpp): words (SOUNDS LIKE, SIMILAR TO, MEMBER OF,
// ClickHouse GLOBAL ...), comparisons, pattern and containment operators.
// A handler added there must have its token here, or the level never sees it.
inline constexpr TokenKindSet kPredicateStarts = token_kind_set(
    {T::Lt, T::Lte, T::Gt, T::Gte, T::Eq, T::Neq, T::NullsafeEq, T::Tilde, T::Identifier, T::Var, T::Glob, T::ILike,
     T::Like, T::Match, T::RLike, T::In, T::Is, T::IsNull, T::NotNull, T::Overlaps, T::IRLike, T::NotLike, T::NotILike,
     T::NotRLike, T::NotIRLike, T::Not, T::Between, T::CaretAt, T::LrArrow, T::AmpLt, T::AmpGt, T::HashDash,
     T::Parameter, T::Operator, T::AtAt, T::AtQMark, T::LtAt, T::AtGt, T::DAmp, T::Adjacent, T::QMarkAmp,
     T::QMarkPipe});
// Whether an operator of the predicate level may start at the cursor: false
// where the level would surely hand its operand back unchanged.
inline bool predicate_may_start(const Parser& p) {
  return p.cursor < p.size() && in_kind_set(kPredicateStarts, p.tokens[p.cursor].token_type);
}

// The primary at the cursor under its own depth unit, with the stack-growth
// rule when `Grown`; a depth failure recorded meanwhile wins. A primary read
// goes on to `then` (a callable taking the result), which finishes it in
// place. Inline in both hot callers: the one result is built in their
// return slot and never moved.
template <bool Grown, class Then>
[[gnu::always_inline]] inline ParseResult<Expression> primary_under_unit(Parser& p, Then&& then) {
  ParseResult<Expression> read = [&p]() -> ParseResult<Expression> {
    auto held = enter_depth_guard(p, 1);
    if (!held.ok()) return std::move(held).take_error();
    if constexpr (Grown)
      return vantrel::with_stack_growth([&p] { return parse_primary(p); });
    else
      return parse_primary(p);
  }();
  if (const DepthFailure* f = p.guard->first_failure()) [[unlikely]] {
    read = depth_failure_err(*f);
    return read;
  }
  if (read.ok()) then(read);
  return read;
}

// Whether the primary's depth unit would be granted at the cursor and no IF
// reading is being abandoned: then a column that simple_column_width finds
// is read as parse_primary would read it, without its frames.
[[gnu::always_inline]] inline bool primary_unit_free(const Parser& p) {
  const ParserGuardState& g = *p.guard;
  const auto& limit = p.options.guard_limits.max_parser_depth;
  return !g.first_failure() && (!limit || g.depth + 1 <= *limit) && !(p.if_readings.spent && p.if_readings.open > 0);
}

// The literal simple_literal_at found, under the primary's depth unit as
// primary_under_unit takes it (primary_unit_free has said it is granted),
// with the step of the absent suffixes.
[[gnu::always_inline]] inline ParseResult<Expression> literal_under_unit(Parser& p) {
  ParserGuardState& g = *p.guard;
  ++p.steps;
  ++g.depth;
  ParseResult<Expression> read = take_simple_literal(p);
  --g.depth;
  if (const DepthFailure* f = g.first_failure()) [[unlikely]] {
    read = depth_failure_err(*f);
    return read;
  }
  if (read.ok()) ++p.steps;
  return read;
}

// An operand that is a primary (no special form starts at the cursor), with
// its suffixes, under the primary's depth unit.
ParseResult<Expression> parse_primary_operand(Parser& p);

// A full expression under the stack-growth rule, without a depth unit.
inline ParseResult<Expression> grown_expression(Parser& p) {
  return vantrel::with_stack_growth([&] { return parse_expression(p); });
}
// A full expression under a depth unit and the stack-growth rule.
inline ParseResult<Expression> guarded_expression(Parser& p) {
  return guarded_step(p, [&] { return parse_expression(p); });
}

// ARRAY[...] or LIST[...] (`list`) after their word, cursor on "[", with
// the suffixes after "]".
ParseResult<Expression> parse_array_constructor(Parser& p, bool list);

// Handlers of the predicate level shared by its files: the new node, or
// nothing when the operator does not start here (nothing consumed).
ParseResult<std::optional<Expression>> parse_between(Parser& p, Expression& left, bool negated);
ParseResult<std::optional<Expression>> parse_in(Parser& p, Expression& left, bool negated, bool global);
ParseResult<std::optional<Expression>> parse_is(Parser& p, Expression& left);
ParseResult<std::optional<Expression>> parse_postfix_null_test(Parser& p, Expression& left);
ParseResult<std::optional<Expression>> parse_overlaps(Parser& p, Expression& left);

// The SingleStore JSON extraction after "::", "::$", "::%" or "::?" at the
// cursor (the operator not yet taken).
ParseResult<Expression> parse_singlestore_json_extraction(Parser& p, Expression value);
bool is_double_colon_token(T t);
// INT, VARCHAR, TIMESTAMP, JSON ... (in any letter case): words that start
// a type.
bool is_type_name_word(std::string_view word);
inline bool is_type_word_token(const Parser& p) {
  return !p.at_end() && is_type_name_word(token_text(p, p.tokens[p.cursor]));
}
// Snowflake types its lambda parameters with any type it knows (GEOGRAPHY,
// TIMESTAMP_NTZ ...): there a name token after a parameter may start one.
// Such a type is only tried; a type word's errors stand.
bool lambda_type_may_start(const Parser& p);

}  // namespace varilex::expr_detail
