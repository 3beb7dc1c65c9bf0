// COMPUTE [DELTA] STATISTICS of ANALYZE TABLE.
#include "sql/ast/builders.h"
#include "sql/parser/admin/admin.h"
#include "sql/parser/core/data_types.h"
#include "sql/parser/core/names.h"
#include "sql/parser/core/quoted_text.h"
#include "sql/parser/core/statements.h"
#include "sql/parser/expressions/expressions.h"
#include "sql/parser/grammar.h"
#include "sql/parser/primary/primary.h"
#include "sql/parser/queries/clauses/query_clauses.h"

namespace varilex {

namespace {

using T = TokenType;
using K = ExpressionKind;

}  // namespace

ParseResult<std::optional<Expression>> parse_compute_statistics(Parser& p) {
  using Out = std::optional<Expression>;
  const std::size_t start = p.cursor;
  ast::AnalyzeStatistics stats;
  stats.kind = p.cursor > 0 ? ascii_upper(token_text(previous_token(p))) : std::string();
  if (match_word(p, Word::Delta)) stats.option = identifier_node(bare_identifier("DELTA"));
  if (!match_word(p, Word::Statistics)) {
    // DELTA alone would be lost: give it back to the caller.
    p.cursor = start;
    return Out{};
  }
  if (match_word(p, Word::Noscan)) {
    stats.this_ = identifier_node(bare_identifier("NOSCAN"));
  } else if (p.check(T::For) && check_word_at(p, 1, Word::All) && check_word_at(p, 2, Word::Columns)) {
    p.cursor += 3;
    stats.this_ = identifier_node(bare_identifier("FOR ALL COLUMNS"));
  } else if (p.check(T::For) && check_word_at(p, 1, Word::Columns)) {
    p.cursor += 2;
    stats.this_ = identifier_node(bare_identifier("FOR COLUMNS"));
    while (true) {
      VANTREL_ASSIGN_OR_RETURN(std::optional<Expression> column, parse_option_value_expression(p));
      if (!column) break;
      stats.expressions.push_back(std::move(*column));
      if (!p.eat(T::Comma)) break;
    }
  } else if (check_word(p, Word::Sample) && p.peek(1) && p.peek(1)->token_type == T::Number) {
    ++p.cursor;
    ast::AnalyzeSample sample;
    sample.sample = Expression::make(K::Literal, ast::Literal(ast::Literal::Number{std::string(token_text(p.tokens[p.cursor]))}));
    ++p.cursor;
    if (p.eat(T::Percent)) sample.kind = "PERCENT";
    stats.expressions.push_back(Expression::make(K::AnalyzeSample, std::move(sample)));
  }
  return Out{Expression::make(K::AnalyzeStatistics, std::move(stats))};
}

}  // namespace varilex
