// MERGE pieces: the VALUES list of WHEN NOT MATCHED THEN INSERT.
#include "sql/ast/builders.h"
#include "sql/parser/core/data_types.h"
#include "sql/parser/core/names.h"
#include "sql/parser/core/quoted_text.h"
#include "sql/parser/core/statements.h"
#include "sql/parser/dml/dml.h"
#include "sql/parser/expressions/expressions.h"
#include "sql/parser/grammar.h"
#include "sql/parser/primary/primary.h"
#include "sql/parser/queries/clauses/query_clauses.h"

namespace varilex {

namespace {

using T = TokenType;
using K = ExpressionKind;

}  // namespace

std::optional<Expression> parse_merge_values_list(Parser& p) {
  auto try_expression = [&]() -> std::optional<Expression> {
    const std::size_t start = p.cursor;
    auto e = parse_expression_guarded(p);
    if (e.ok()) return std::move(e).value();
    p.cursor = start;
    return std::nullopt;
  };
  if (!p.check(T::LParen)) {
    auto e = try_expression();
    if (!e) return std::nullopt;
    std::vector<Expression> one;
    one.push_back(std::move(*e));
    return Expression::make(K::Tuple, ast::Tuple{std::move(one)});
  }
  ++p.cursor;
  ast::Tuple tuple;
  if (p.eat(T::RParen)) return Expression::make(K::Tuple, std::move(tuple));
  while (true) {
    if (p.check(T::Default) || check_word(p, Word::Default)) {
      tuple.expressions.push_back(var_node(ascii_upper(token_text(p.tokens[p.cursor++]))));
    } else if (auto e = try_expression()) {
      tuple.expressions.push_back(std::move(*e));
    }
    if (!p.current()) break;
    if (p.eat(T::Comma)) continue;
    p.eat(T::RParen);
    break;
  }
  return Expression::make(K::Tuple, std::move(tuple));
}

}  // namespace varilex
