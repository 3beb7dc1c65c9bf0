// MATCH_RECOGNIZE ( PARTITION BY ... ORDER BY ... MEASURES ... rows per match
// AFTER MATCH SKIP ... PATTERN (...) DEFINE ... ) after a table factor.
#include "sql/parser/expressions/expressions.h"
#include "sql/parser/grammar.h"
#include "sql/parser/core/names.h"
#include "sql/parser/queries/tables/tables.h"

#include "sql/ast/generated/records_literals.h"
#include "sql/ast/generated/records_table_refs.h"

namespace varilex::queries {

using namespace tables_detail;

namespace {

using Rows = ast::MatchRecognizeRows;
using After = ast::MatchRecognizeAfter;

// The token at the cursor is `t`, else the failure `message` at it.
ParseStatus require(Parser& p, TokenType t, std::string_view message) {
  // The token is consumed on success, so calls can be chained to read a fixed phrase.
  if (!p.eat(t)) return vantrel::make_err(make_parse_error(p, message));
  return vantrel::Unit{};
}

// The counterpart of require for words matched by their text instead of by a token type.
ParseStatus require_word(Parser& p, Word word, std::string_view message) {
  if (!match_plain_word(p, word)) return vantrel::make_err(make_parse_error(p, message));
  return vantrel::Unit{};
}

// SHOW and NEXT come as words or as their keyword tokens.
bool eat_word_or(Parser& p, Word word, TokenType t) { return p.eat(t) || match_plain_word(p, word); }

// The pattern between the parentheses after PATTERN, blanks kept where the
// source had them.
ParseResult<std::string> read_pattern(Parser& p) {
  VANTREL_TRY(expect_kind(p, T::LParen));
  std::string text;
  std::size_t depth = 0;
  const Token* prev = nullptr;
  while (true) {
    // Tested before the token is indexed, since a pattern without its closing parenthesis would
    // run past the end.
    if (p.at_end()) return vantrel::make_err(make_parse_error(p, "Unclosed parenthesis in PATTERN clause"));
    const Token& t = p.tokens[p.cursor];
    if (t.token_type == T::RParen) {
      // At depth zero this parenthesis closes PATTERN itself and is left out of the text: (A (B
      // C)+) yields A (B C)+.
      if (depth == 0) {
        ++p.cursor;
        return text;
      }
      --depth;
    } else if (t.token_type == T::LParen) {
      ++depth;
    }
    // A gap of any width, line breaks included, becomes one space, and tokens that touch stay
    // joined, so a quantifier remains attached to its variable.
    if (prev && t.span.start() > prev->span.end()) text += ' ';
    if (t.token_type == T::QuotedIdentifier) {
      // The quotes are written out again so that the name is still a quoted one in the text.
      text += '"';
      text += token_text(p, t);
      text += '"';
    } else {
      text += token_text(p, t);
    }
    prev = &t;
    ++p.cursor;
  }
}

// Reads comma-separated measures, each an optional FINAL or RUNNING, an expression and an optional
// AS name.
ParseResult<std::vector<ast::MatchRecognizeMeasure>> read_measures(Parser& p) {
  std::vector<ast::MatchRecognizeMeasure> out;
  while (true) {
    ast::MatchRecognizeMeasure m;
    if (p.eat(T::Final))
      m.window_frame = ast::MatchRecognizeFrame::Final;
    else if (p.eat(T::Running))
      m.window_frame = ast::MatchRecognizeFrame::Running;
    VANTREL_ASSIGN_OR_RETURN(Expression e, parse_expression_guarded(p));
    if (p.eat(T::As)) {
      VANTREL_ASSIGN_OR_RETURN(ast::Identifier name, expect_name_token(p));
      // The alias node wraps the expression, so the measure's single this_ field carries both.
      e = plain_alias(std::move(e), std::move(name));
    }
    m.this_ = std::move(e);
    out.push_back(std::move(m));
    if (!p.eat(T::Comma)) return out;
  }
}

// Gives an empty optional, with nothing consumed, when neither ONE nor ALL is present. Once either
// word matches, the rest of the phrase is mandatory and a gap in it is an error. Only ALL ROWS PER
// MATCH may take a suffix about empty or unmatched rows.
ParseResult<std::optional<Rows>> read_rows_per_match(Parser& p) {
  using Out = std::optional<Rows>;
  if (match_plain_word(p, Word::One)) {
    VANTREL_TRY(require(p, T::Row, "Expected ROW after ONE"));
    VANTREL_TRY(require_word(p, Word::Per, "Expected PER after ONE ROW"));
    VANTREL_TRY(require(p, T::Match, "Expected MATCH after ONE ROW PER"));
    return Out{Rows::OneRowPerMatch};
  }
  if (!p.eat(T::All)) return Out{};
  VANTREL_TRY(require(p, T::Rows, "Expected ROWS after ALL"));
  VANTREL_TRY(require_word(p, Word::Per, "Expected PER after ALL ROWS"));
  VANTREL_TRY(require(p, T::Match, "Expected MATCH after ALL ROWS PER"));
  if (eat_word_or(p, Word::Show, T::Show)) {
    // EMPTY is consumed before MATCHES is tested, so the error is reported at the first word that
    // does not fit.
    if (!match_plain_word(p, Word::Empty) || !match_plain_word(p, Word::Matches))
      return vantrel::make_err(make_parse_error(p, "Expected EMPTY MATCHES after SHOW"));
    return Out{Rows::AllRowsPerMatchShowEmptyMatches};
  }
  if (match_plain_word(p, Word::Omit)) {
    if (!match_plain_word(p, Word::Empty) || !match_plain_word(p, Word::Matches))
      return vantrel::make_err(make_parse_error(p, "Expected EMPTY MATCHES after OMIT"));
    return Out{Rows::AllRowsPerMatchOmitEmptyMatches};
  }
  if (p.eat(T::With)) {
    if (!match_plain_word(p, Word::Unmatched) || !p.eat(T::Rows))
      return vantrel::make_err(make_parse_error(p, "Expected UNMATCHED ROWS after WITH"));
    return Out{Rows::AllRowsPerMatchWithUnmatchedRows};
  }
  return Out{Rows::AllRowsPerMatch};
}

// Expects AFTER to be consumed already; from there each path ends in a skip target or an error.
ParseResult<After> read_after_match_skip(Parser& p) {
  VANTREL_TRY(require(p, T::Match, "Expected MATCH after AFTER"));
  VANTREL_TRY(require_word(p, Word::Skip, "Expected SKIP after AFTER MATCH"));
  if (match_plain_word(p, Word::Past)) {
    if (!p.eat(T::Last) || !p.eat(T::Row)) return vantrel::make_err(make_parse_error(p, "Expected LAST ROW after PAST"));
    return After(After::Tag::PastLastRow);
  }
  if (p.eat(T::To)) {
    if (eat_word_or(p, Word::Next, T::Next)) {
      VANTREL_TRY(require(p, T::Row, "Expected ROW after NEXT"));
      return After(After::Tag::ToNextRow);
    }
    // Remembered before the cursor moves, because both forms read the name in the same way and
    // differ only in the tag.
    const bool first = p.check(T::First);
    if (first || p.check(T::Last)) {
      ++p.cursor;
      VANTREL_ASSIGN_OR_RETURN(ast::Identifier name, expect_name_token(p));
      if (first) return After(After::ToFirst{std::move(name)});
      return After(After::ToLast{std::move(name)});
    }
    // A bare variable is refused: SKIP TO x ends here, while SKIP TO LAST x is accepted.
    return vantrel::make_err(make_parse_error(p, "Expected NEXT ROW, FIRST x, or LAST x after TO"));
  }
  return vantrel::make_err(make_parse_error(p, "Expected PAST LAST ROW or TO ... after AFTER MATCH SKIP"));
}

}  // namespace

// Wraps source, the table already parsed, in a MatchRecognize node. The cursor must be on the
// introducing keyword, since the first step skips one token without looking at it. Every clause is
// optional, but each is tested once and in this fixed order.
ParseResult<Expression> parse_match_recognize(Parser& p, Expression source) {
  ++p.cursor;
  VANTREL_TRY(expect_kind(p, T::LParen));
  ast::MatchRecognize m;
  m.this_ = std::move(source);
  // Both words are checked before either is consumed; ORDER BY below works the same way.
  if (p.check(T::Partition) && p.check_next(T::By)) {
    p.cursor += 2;
    VANTREL_ASSIGN_OR_RETURN(m.partition_by, parse_function_arguments(p));
  }
  if (p.check(T::Order) && p.check_next(T::By)) {
    p.cursor += 2;
    VANTREL_ASSIGN_OR_RETURN(m.order_by, parse_ordered_list(p));
  }
  if (p.eat(T::Measures)) {
    VANTREL_ASSIGN_OR_RETURN(m.measures, read_measures(p));
  }
  // Called without a leading test because the reader itself reports an absent clause as an empty
  // optional.
  VANTREL_ASSIGN_OR_RETURN(m.rows, read_rows_per_match(p));
  if (p.eat(T::After)) {
    VANTREL_ASSIGN_OR_RETURN(m.after, read_after_match_skip(p));
  }
  if (p.eat(T::Pattern)) {
    VANTREL_ASSIGN_OR_RETURN(m.pattern, read_pattern(p));
  }
  if (p.eat(T::Define)) {
    VANTREL_ASSIGN_OR_RETURN(m.define, parse_pattern_definitions(p));
  }
  // A clause out of order is caught here: with DEFINE before PATTERN, the PATTERN test has already
  // passed, so its token is found where ")" must stand.
  VANTREL_TRY(expect_kind(p, T::RParen));
  return Expression::make(K::MatchRecognize, std::move(m));
}

}  // namespace varilex::queries
