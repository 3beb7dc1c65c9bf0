// MySQL's UPDATE / DROP HISTOGRAM ON columns [USING DATA 'json']
// [WITH n BUCKETS | WITH {SYNC|ASYNC} MODE [WITH n BUCKETS]]
// [{MANUAL|AUTO} UPDATE] of ANALYZE.
#include "sql/ast/builders.h"
#include "sql/parser/admin/admin.h"
#include "sql/parser/core/statements.h"
#include "sql/parser/expressions/expressions.h"
#include "sql/parser/grammar.h"

#include "sql/ast/generated/records_other_statements.h"

namespace varilex {

namespace {

using T = TokenType;

Expression word_node(std::string text) { return identifier_node(bare_identifier(std::move(text))); }

// "WITH n BUCKETS" when a number and BUCKETS follow; a number without
// BUCKETS is read but cannot be kept (`lost`).
std::optional<std::string> read_buckets(Parser& p, bool& lost) {
  std::optional<Expression> n = parse_number_literal(p);
  if (!n) return std::nullopt;
  if (!match_word(p, Word::Buckets)) {
    lost = true;
    return std::nullopt;
  }
  return "WITH " + number_literal_text(*n) + " BUCKETS";
}

}  // namespace

ParseResult<std::optional<Expression>> parse_analyze_histogram(Parser& p, bool& lost) {
  using Out = std::optional<Expression>;
  ast::AnalyzeHistogram h;
  h.this_ = word_node(ascii_upper(token_text(p, previous_token(p))));
  if (!match_words(p, {Word::Histogram, Word::On})) {
    lost = true;
    return Out{};
  }
  while (true) {
    VANTREL_ASSIGN_OR_RETURN(std::optional<Expression> column, parse_option_value_expression(p));
    if (!column) break;
    h.expressions.push_back(std::move(*column));
    if (!p.eat(T::Comma)) break;
  }
  if (match_words(p, {Word::Using, Word::Data})) {
    std::string text = "USING DATA";
    // The JSON text is written back between its quotes, inner quotes doubled.
    if (p.check(T::String)) text += " " + token_sql_text(p, p.tokens[p.cursor++]);
    h.expression = word_node(std::move(text));
  }
  if (p.eat(T::With)) {
    // Only one of USING DATA and WITH can be kept.
    if (h.expression) lost = true;
    if (match_any_word(p, {Word::Sync, Word::Async})) {
      const std::string word = ascii_upper(token_text(p, previous_token(p)));
      std::optional<std::string> mode;
      if (match_word(p, Word::Mode)) {
        mode = "WITH " + word + " MODE";
      } else {
        lost = true;
      }
      std::optional<std::string> buckets;
      if (p.eat(T::With)) {
        buckets = read_buckets(p, lost);
        if (!buckets) lost = true;
      }
      if (mode && buckets) {
        h.expression = word_node(*mode + " " + *buckets);
      } else if (mode || buckets) {
        h.expression = word_node(mode ? *mode : *buckets);
      }
    } else if (std::optional<std::string> buckets = read_buckets(p, lost)) {
      h.expression = word_node(std::move(*buckets));
    } else {
      lost = true;
    }
  }
  if (match_any_word(p, {Word::Manual, Word::Auto})) {
    const std::string word = ascii_upper(token_text(p, previous_token(p)));
    if (p.eat(T::Update)) {
      h.update_options = word_node(word);
    } else {
      lost = true;
    }
  }
  return Out{Expression::make(ExpressionKind::AnalyzeHistogram, std::move(h))};
}

}  // namespace varilex
