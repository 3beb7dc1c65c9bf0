// Partitioning and distribution of tables: PARTITION BY, PARTITION (...),
// DISTRIBUTED BY HASH / RANDOM with buckets, CLUSTER BY columns.
#include "sql/ast/builders.h"
#include "sql/parser/core/data_types.h"
#include "sql/parser/core/names.h"
#include "sql/parser/core/quoted_text.h"
#include "sql/parser/core/statements.h"
#include "sql/parser/ddl/ddl.h"
#include "sql/parser/expressions/expressions.h"
#include "sql/parser/grammar.h"
#include "sql/parser/primary/primary.h"
#include "sql/parser/queries/clauses/query_clauses.h"

#include "sql/ast/generated/records_operators.h"
#include "sql/ast/generated/records_storage_properties.h"

namespace varilex {

namespace {

using T = TokenType;
using K = ExpressionKind;

}  // namespace

// Never reports an error: a clause it cannot read puts the cursor back on PARTITION and gives
// nothing, leaving the caller free to try another form. Both the single PartitionBy token and the
// two tokens PARTITION BY are accepted.
std::optional<Expression> parse_partition_by_property(Parser& p) {
  std::size_t start = p.cursor;
  if (p.check(T::PartitionBy)) {
    ++p.cursor;
  } else if (p.check(T::Partition) && p.check_next(T::By)) {
    p.cursor += 2;
  } else {
    return std::nullopt;
  }
  std::vector<Expression> expressions;
  while (true) {
    const Token* t = p.current();
    // These tokens end the clause or begin the next one. The test runs before each item, so it
    // also ends the list after a trailing comma.
    if (!t || t->token_type == T::RParen || t->token_type == T::Semicolon || t->token_type == T::Cluster ||
        t->token_type == T::As || t->token_type == T::Eof ||
        (is_word_type(t->token_type) && token_word(*t) == Word::Options))
      break;
    auto e = parse_expression_guarded(p);
    // The parser's error is dropped here, along with the expressions already read.
    if (!e.ok()) {
      p.cursor = start;
      return std::nullopt;
    }
    expressions.push_back(std::move(e).value());
    if (!p.eat(T::Comma)) break;
  }
  if (expressions.empty()) {
    p.cursor = start;
    return std::nullopt;
  }
  return Expression::make(K::PartitionByProperty, ast::PartitionByProperty{std::move(expressions)});
}

// Begins after the word DISTRIBUTED. With neither BY HASH nor BY RANDOM the result is empty; the
// second test starts from BY again, so it needs match_words to consume nothing on a partial match.
ParseResult<std::optional<Expression>> parse_distributed_by(Parser& p) {
  using Out = std::optional<Expression>;
  ast::DistributedByProperty d;
  if (match_words(p, {Word::By, Word::Hash})) {
    d.kind = "HASH";
    // The column list is optional; without it the expressions stay empty.
    if (p.check(T::LParen)) {
      VANTREL_ASSIGN_OR_RETURN(auto columns, parse_parenthesized_name_tuple(p));
      if (columns) d.expressions = std::move(columns->as<ast::Tuple>().expressions);
    }
  } else if (match_words(p, {Word::By, Word::Random})) {
    d.kind = "RANDOM";
  } else {
    return Out{};
  }
  if (match_word(p, Word::Buckets)) {
    // AUTO leaves buckets unset, so the node looks the same as when BUCKETS is not written.
    if (!match_word(p, Word::Auto)) {
      // A bucket count that is not a number would be lost: refuse it.
      d.buckets = parse_number_literal(p);
      if (!d.buckets) return vantrel::make_err(make_parse_error(p, "Expected number or AUTO after BUCKETS"));
    }
  }
  // The ordering is read for both kinds and must come after the buckets.
  VANTREL_ASSIGN_OR_RETURN(d.order, parse_order_by(p));
  return Out{Expression::make(K::DistributedByProperty, std::move(d))};
}

// Takes a comma-separated list of bare or quoted names. If a name is missing, at the start or
// after a comma, the cursor returns to CLUSTER and the result is empty rather than an error.
ParseResult<std::optional<Expression>> parse_cluster_by_columns(Parser& p) {
  using Out = std::optional<Expression>;
  if (!p.check(T::Cluster) || !p.check_next(T::By)) return Out{};
  const std::size_t start = p.cursor;
  p.cursor += 2;
  ast::ClusterByColumnsProperty prop;
  while (true) {
    const Token* t = p.current();
    if (t && (t->token_type == T::Identifier || t->token_type == T::QuotedIdentifier)) {
      VANTREL_ASSIGN_OR_RETURN(OwnedToken tok, advance_token(p));
      prop.columns.push_back(identifier_from_token(tok, tok.token_type == T::QuotedIdentifier));
    } else if (t && (t->token_type == T::Var || token_can_be_identifier(p))) {
      // Keywords allowed as names arrive here as well and become unquoted identifiers.
      prop.columns.push_back(bare_identifier(std::string(token_text(p, *t))));
      ++p.cursor;
    } else {
      p.cursor = start;
      return Out{};
    }
    if (!p.eat(T::Comma)) break;
  }
  return Out{Expression::make(K::ClusterByColumnsProperty, std::move(prop))};
}

// Reads PARTITION or SUBPARTITION with an optional list; the word alone gives a Partition with no
// expressions. An error inside the list is passed on, unlike in parse_partition_by_property.
ParseResult<std::optional<Expression>> parse_partition_clause(Parser& p) {
  using Out = std::optional<Expression>;
  if (!check_word(p, Word::Partition) && !check_word(p, Word::Subpartition)) return Out{};
  ast::Partition part;
  // Must run before the cursor moves, since it looks at the keyword itself.
  part.subpartition = token_word(p.tokens[p.cursor]) == Word::Subpartition;
  ++p.cursor;
  if (p.eat(T::LParen)) {
    while (true) {
      VANTREL_ASSIGN_OR_RETURN(auto e, parse_disjunction(p));
      // No expression here means an empty list or a trailing comma, and both are accepted.
      if (!e) break;
      part.expressions.push_back(std::move(*e));
      if (!p.eat(T::Comma)) break;
    }
    p.eat(T::RParen);
  }
  return Out{Expression::make(K::Partition, std::move(part))};
}

}  // namespace varilex
