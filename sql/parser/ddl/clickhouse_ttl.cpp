// ClickHouse table TTL: rules with their actions (DELETE, RECOMPRESS, TO
// DISK, TO VOLUME), then WHERE, then GROUP BY with its SET assignments.
#include <string>

#include "sql/ast/builders.h"
#include "sql/parser/core/statements.h"
#include "sql/parser/ddl/ddl.h"
#include "sql/parser/grammar.h"
#include "sql/parser/queries/clauses/query_clauses.h"

#include "sql/ast/generated/records_drop_partition_ddl.h"
#include "sql/ast/generated/records_operators.h"
#include "sql/ast/generated/records_select.h"

namespace varilex {

namespace {

using T = TokenType;
using K = ExpressionKind;

ParseResult<std::vector<Expression>> expression_list(Parser& p) {
  std::vector<Expression> out;
  do {
    VANTREL_ASSIGN_OR_RETURN(Expression e, parse_expression_guarded(p));
    out.push_back(std::move(e));
  } while (p.eat(T::Comma));
  return out;
}

// A word that ends a rule the expression grammar could not read. Strings
// and quoted names never do: their text is data.
bool rule_stop_word(const Token& t) {
  for (Word w : {Word::Delete, Word::Recompress, Word::To, Word::Where, Word::Group, Word::Set})
    if (token_word(t) == w) return true;
  return false;
}

// The rule's tokens as written, up to a comma, a closing parenthesis or a
// stop word at depth 0; nothing when no token is there.
std::optional<Expression> raw_rule(Parser& p) {
  const std::size_t from = p.cursor;
  int depth = 0;
  while (!p.at_end()) {
    const Token& t = p.tokens[p.cursor];
    if (depth == 0 && (t.token_type == T::Comma || t.token_type == T::RParen || rule_stop_word(t))) break;
    if (t.token_type == T::LParen) ++depth;
    if (t.token_type == T::RParen) --depth;
    ++p.cursor;
  }
  if (p.cursor == from) return std::nullopt;
  return var_node(token_range_source_text(p, from, p.cursor));
}

ParseResult<std::optional<Expression>> read_rule_expression(Parser& p) {
  const std::size_t from = p.cursor;
  auto e = parse_bitwise(p);
  if (e.ok() && *e) return e;
  if (!e.ok() && e.error().is_guard_failure()) return e;
  p.cursor = from;
  return raw_rule(p);
}

// RECOMPRESS CODEC(args) or RECOMPRESS expression (cursor after RECOMPRESS).
ParseResult<std::optional<Expression>> read_recompress(Parser& p) {
  using Out = std::optional<Expression>;
  if (!match_plain_word(p, Word::Codec)) return parse_bitwise(p);
  VANTREL_TRY(expect_kind(p, T::LParen));
  std::vector<Expression> args;
  if (!p.check(T::RParen)) {
    VANTREL_ASSIGN_OR_RETURN(args, expression_list(p));
  }
  VANTREL_TRY(expect_kind(p, T::RParen));
  return Out{function_node("CODEC", std::move(args))};
}

// The rule with its action, or the rule itself when none follows.
ParseResult<Expression> read_rule_action(Parser& p, Expression rule) {
  ast::MergeTreeTTLAction action;
  if (match_words(p, {Word::Delete})) {
    action.delete_ = boolean_node(true);
  } else if (match_words(p, {Word::Recompress})) {
    VANTREL_ASSIGN_OR_RETURN(action.recompress, read_recompress(p));
  } else if (match_words(p, {Word::To, Word::Disk})) {
    action.to_disk = take_string_literal(p);
  } else if (match_words(p, {Word::To, Word::Volume})) {
    action.to_volume = take_string_literal(p);
  } else {
    return rule;
  }
  action.this_ = std::move(rule);
  return Expression::make(K::MergeTreeTTLAction, std::move(action));
}

}  // namespace

ParseResult<Expression> parse_clickhouse_ttl(Parser& p) {
  ast::MergeTreeTTL ttl;
  while (true) {
    VANTREL_ASSIGN_OR_RETURN(auto rule, read_rule_expression(p));
    if (!rule) break;
    VANTREL_ASSIGN_OR_RETURN(Expression element, read_rule_action(p, std::move(*rule)));
    ttl.expressions.push_back(std::move(element));
    if (!p.eat(T::Comma)) break;
  }
  VANTREL_ASSIGN_OR_RETURN(auto where, parse_where_clause(p));
  if (where) ttl.where_ = Expression::make(K::Where, std::move(*where));
  if (p.eat(T::Group)) {
    VANTREL_TRY(expect_kind(p, T::By));
    ast::Group group;
    VANTREL_ASSIGN_OR_RETURN(group.expressions, expression_list(p));
    ttl.group = Expression::make(K::Group, std::move(group));
    if (p.eat(T::Set)) {
      VANTREL_ASSIGN_OR_RETURN(auto assignments, expression_list(p));
      ttl.aggregates = Expression::make(K::Tuple, ast::Tuple{std::move(assignments)});
    }
  }
  return Expression::make(K::MergeTreeTTL, std::move(ttl));
}

}  // namespace varilex
