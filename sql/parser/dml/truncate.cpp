// TRUNCATE ... WITH ( PARTITIONS (...) | hints ).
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

ParseResult<std::optional<Expression>> parse_truncate_with_options(Parser& p) {
  using Out = std::optional<Expression>;
  if (!check_word(p, Word::With) || !p.check_next(T::LParen)) return Out{};
  p.cursor += 2;
  ast::WithTableHint hint;
  if (check_plain_word_at(p, 0, Word::Partitions)) {
    ++p.cursor;
    VANTREL_TRY(expect_token(p, T::LParen));
    ast::Anonymous partitions;
    partitions.this_ = identifier_node(bare_identifier("PARTITIONS"));
    while (!p.check(T::RParen)) {
      VANTREL_ASSIGN_OR_RETURN(Expression item, guarded_primary(p));
      if (match_word(p, Word::To)) {
        VANTREL_ASSIGN_OR_RETURN(Expression upper, guarded_primary(p));
        ast::PartitionRange range;
        range.this_ = std::move(item);
        range.expression = std::move(upper);
        item = Expression::make(K::PartitionRange, std::move(range));
      }
      partitions.expressions.push_back(std::move(item));
      if (!p.eat(T::Comma)) break;
    }
    VANTREL_TRY(expect_token(p, T::RParen));
    hint.expressions.push_back(Expression::make(K::Anonymous, std::move(partitions)));
  } else {
    while (true) {
      VANTREL_ASSIGN_OR_RETURN(std::optional<Expression> entry, parse_simple_function_call(p));
      if (!entry) entry = take_var_token(p);
      if (!entry) break;
      hint.expressions.push_back(std::move(*entry));
      if (!p.eat(T::Comma)) break;
    }
  }
  VANTREL_TRY(expect_token(p, T::RParen));
  if (hint.expressions.empty()) return Out{};
  ast::Tuple tuple;
  tuple.expressions.push_back(Expression::make(K::WithTableHint, std::move(hint)));
  return Out{Expression::make(K::Tuple, std::move(tuple))};
}

}  // namespace varilex
