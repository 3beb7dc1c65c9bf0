// Time travel and change tracking: AT / BEFORE / END points, CHANGES, the
// FOR SYSTEM_TIME forms, FOR VERSION / TIMESTAMP AS OF and Dremio AT.
#include <algorithm>

#include "sql/parser/grammar.h"
#include "sql/parser/core/names.h"
#include "sql/parser/primary/primary.h"
#include "sql/parser/queries/queries_internal.h"
#include "sql/parser/queries/tables/tables.h"
#include "sql/parser/queries/tables/tables_internal.h"

#include "sql/ast/generated/records_literals.h"
#include "sql/ast/generated/records_table_refs.h"

namespace varilex::queries {

using namespace tables_detail;

namespace {

bool point_word_at(const Parser& p) {
  return check_word(p, Word::At) || check_word(p, Word::Before) || check_word(p, Word::End);
}

bool point_kind_at(const Parser& p) {
  for (Word w : {Word::Offset, Word::Statement, Word::Stream, Word::Timestamp, Word::Version})
    if (check_word(p, w)) return true;
  return false;
}

bool in_types(TokenType t, std::initializer_list<TokenType> set) {
  for (TokenType s : set)
    if (s == t) return true;
  return false;
}

// Words that end a copied operand besides the listed ones: a join
// condition or a later clause is never part of a point in time.
constexpr TokenType kClauseStops[] = {T::On,     T::Using,  T::Natural, T::Qualify, T::Window,
                                      T::Offset, T::Fetch,  T::Lateral, T::Semi,    T::Anti,
                                      T::StraightJoin, T::Connect, T::Having, T::Group, T::Order,
                                      T::Limit, T::Where, T::Union, T::Intersect, T::Except};

// Advances over the tokens up to one whose type is in `stop` (not consumed);
// the range passed over. Parenthesised groups are passed over whole, so
// that a call such as f(a, b) in an operand stays in one piece.
std::pair<std::size_t, std::size_t> copy_until(Parser& p, std::initializer_list<TokenType> stop) {
  const std::size_t from = p.cursor;
  std::size_t depth = 0;
  while (p.cursor < p.tokens.size()) {
    const TokenType t = p.tokens[p.cursor].token_type;
    if (t == T::Eof) break;
    if (depth == 0 && (in_types(t, stop) || std::find(std::begin(kClauseStops), std::end(kClauseStops), t) !=
                                                    std::end(kClauseStops)))
      break;
    if (t == T::LParen) {
      ++depth;
    } else if (t == T::RParen) {
      if (depth == 0) break;
      --depth;
    }
    ++p.cursor;
  }
  return {from, p.cursor};
}

std::string rendered(const Parser& p, std::pair<std::size_t, std::size_t> range) {
  return render_token_range(p.tokens, range.first, range.second);
}

constexpr std::initializer_list<TokenType> kFirstStop = {
    T::RParen, T::Comma, T::Semicolon, T::Cross, T::Except, T::Full,   T::Having, T::Inner,
    T::Intersect, T::Join, T::Left,   T::Limit, T::Outer,  T::Pivot, T::Right,  T::Union,
    T::Unpivot, T::Where, T::With,    T::As,    T::Group,  T::Order, T::Eof};
constexpr std::initializer_list<TokenType> kToStop = {
    T::RParen, T::Comma, T::Semicolon, T::Where, T::As, T::Eof, T::Cross, T::Full, T::Inner, T::Join, T::Left,
    T::Outer, T::Right};
constexpr std::initializer_list<TokenType> kSecondStop = {
    T::RParen, T::Comma, T::Semicolon, T::Cross, T::Except, T::Full,  T::Having, T::Inner, T::Intersect, T::Join,
    T::Left,   T::Limit, T::Outer,     T::Right, T::Union,  T::Where, T::Group,  T::Order, T::Eof};

ast::Version version_of(std::string kind_word, Expression value) {
  ast::Version v;
  v.this_ = identifier_node(bare_identifier(std::move(kind_word)));
  v.kind = "AS OF";
  v.expression = std::move(value);
  return v;
}

// Consumes FOR and SYSTEM_TIME (or SYSTEM TIME).
void consume_for_system_time(Parser& p) {
  ++p.cursor;
  if (check_word(p, Word::SystemTime))
    ++p.cursor;
  else
    p.cursor += 2;
}

}  // namespace

ParseResult<std::optional<Expression>> parse_historical_data(Parser& p) {
  using Out = std::optional<Expression>;
  const std::size_t start = p.cursor;
  if (!point_word_at(p)) return Out{};
  ast::HistoricalData h;
  h.this_ = identifier_node(bare_identifier(ascii_upper(token_text(p, p.tokens[p.cursor]))));
  ++p.cursor;
  if (!p.eat(T::LParen) || !point_kind_at(p)) {
    p.cursor = start;
    return Out{};
  }
  h.kind = ascii_upper(token_text(p, p.tokens[p.cursor]));
  ++p.cursor;
  if (!p.eat(T::FArrow)) {
    p.cursor = start;
    return Out{};
  }
  const std::size_t value_start = p.cursor;
  VANTREL_ASSIGN_OR_RETURN(std::optional<Expression> value, parse_bitwise(p));
  if (!value) {
    if (p.cursor != value_start) return vantrel::make_err(make_parse_error(p, "Expected expression"));
    p.cursor = start;
    return Out{};
  }
  h.expression = std::move(*value);
  p.eat(T::RParen);
  return Out{Expression::make(K::HistoricalData, std::move(h))};
}

ParseResult<std::optional<ast::Changes>> parse_changes_clause(Parser& p) {
  using Out = std::optional<ast::Changes>;
  const std::size_t start = p.cursor;
  if (!match_words(p, {Word::Changes})) return Out{};
  if (!p.eat(T::LParen) || !match_word(p, Word::Information) || !p.eat(T::FArrow)) {
    p.cursor = start;
    return Out{};
  }
  ast::Changes c;
  // DEFAULT and APPEND_ONLY are words; anything else is a value.
  const Token* t = p.current();
  if (t && t->token_type != T::Eof && !is_quoted_token_type(t->token_type) && t->token_type != T::String &&
      t->token_type != T::Number && !p.check(T::LParen) && p.check_next(T::RParen)) {
    c.information = Expression::make(K::Var, ast::Var{ascii_upper(token_text(p, *t))});
    ++p.cursor;
  } else {
    VANTREL_ASSIGN_OR_RETURN(std::optional<Expression> v, parse_bitwise(p));
    if (!v) return vantrel::make_err(make_parse_error(p, "Expected expression after INFORMATION =>"));
    c.information = std::move(*v);
  }
  VANTREL_TRY(expect_kind(p, T::RParen));
  VANTREL_ASSIGN_OR_RETURN(c.at_before, parse_historical_data(p));
  VANTREL_ASSIGN_OR_RETURN(c.end, parse_historical_data(p));
  return Out{std::move(c)};
}

namespace tables_detail {

bool for_system_time_at(const Parser& p) {
  return p.check(T::For) &&
         (check_word_at(p, 1, Word::SystemTime) || (check_word_at(p, 1, Word::System) && check_word_at(p, 2, Word::Time)));
}

ParseResult<std::string> read_for_system_time(Parser& p) {
  consume_for_system_time(p);
  if (p.eat(T::Between)) {
    auto a = copy_until(p, {T::And, T::Eof});
    if (p.cursor < p.tokens.size()) ++p.cursor;
    auto b = copy_until(p, kFirstStop);
    return "FOR SYSTEM_TIME BETWEEN " + rendered(p, a) + " AND " + rendered(p, b);
  }
  if (p.eat(T::From)) {
    auto a = copy_until(p, {T::To, T::Eof});
    if (p.cursor < p.tokens.size()) ++p.cursor;
    auto b = copy_until(p, kToStop);
    return "FOR SYSTEM_TIME FROM " + rendered(p, a) + " TO " + rendered(p, b);
  }
  if (p.eat(T::As)) {
    if (!match_word(p, Word::Of)) return std::string("FOR SYSTEM_TIME AS");
    auto a = copy_until(p, kFirstStop);
    return "FOR SYSTEM_TIME AS OF " + rendered(p, a);
  }
  if (match_plain_word(p, Word::Contained)) {
    VANTREL_TRY(expect_kind(p, T::In));
    VANTREL_TRY(expect_kind(p, T::LParen));
    const std::size_t from = p.cursor;
    std::size_t depth = 0;
    while (p.cursor < p.tokens.size() && !p.check(T::Eof)) {
      if (p.check(T::LParen)) {
        ++depth;
      } else if (p.check(T::RParen)) {
        if (depth == 0) break;
        --depth;
      }
      ++p.cursor;
    }
    const std::size_t to = p.cursor;
    VANTREL_TRY(expect_kind(p, T::RParen));
    return "FOR SYSTEM_TIME CONTAINED IN (" + rendered(p, {from, to}) + ")";
  }
  if (p.eat(T::All)) return std::string("FOR SYSTEM_TIME ALL");
  return std::string("FOR SYSTEM_TIME");
}

ParseResult<std::string> read_late_for_system_time(Parser& p) {
  consume_for_system_time(p);
  if (!(p.check(T::As) && check_word_at(p, 1, Word::Of)))
    return vantrel::make_err(unsupported_syntax_error(p, "FOR SYSTEM_TIME after an alias without AS OF"));
  p.cursor += 2;
  auto a = copy_until(p, kSecondStop);
  return "FOR SYSTEM_TIME AS OF " + format_token_context(p.tokens, a.first, a.second);
}

bool for_version_at(const Parser& p) {
  return p.check(T::For) && (check_word_at(p, 1, Word::Version) || check_word_at(p, 1, Word::Timestamp));
}

ParseResult<ast::Version> read_for_version(Parser& p) {
  ++p.cursor;
  std::string kind = ascii_upper(token_text(p, p.tokens[p.cursor]));
  ++p.cursor;
  // An incomplete form would otherwise be read and lost.
  if (!(p.check(T::As) && check_word_at(p, 1, Word::Of)))
    return vantrel::make_err(unsupported_syntax_error(p, "FOR " + kind + " without AS OF"));
  p.cursor += 2;
  VANTREL_ASSIGN_OR_RETURN(std::optional<Expression> value, parse_bitwise(p));
  if (!value) return vantrel::make_err(make_parse_error(p, "Expected expression after AS OF"));
  return version_of(std::move(kind), std::move(*value));
}

bool version_as_of_at(const Parser& p) {
  return (check_word(p, Word::Timestamp) || check_word(p, Word::Version)) && p.check_next(T::As) &&
         check_word_at(p, 2, Word::Of);
}

ParseResult<ast::Version> read_version_as_of(Parser& p) {
  VANTREL_ASSIGN_OR_RETURN(std::string kind, advance_token_text(p));
  kind = ascii_upper(kind);
  p.cursor += 2;
  VANTREL_ASSIGN_OR_RETURN(std::optional<Expression> value, parse_bitwise(p));
  if (!value) return vantrel::make_err(make_parse_error(p, "Expected expression after AS OF"));
  return version_of(std::move(kind), std::move(*value));
}

bool dremio_at_at(const Parser& p) {
  return p.is(DialectType::Dremio) && check_plain_word_at(p, 0, Word::At) &&
         (check_word_at(p, 1, Word::Timestamp) || check_word_at(p, 1, Word::Snapshot));
}

ParseResult<ast::Version> read_dremio_at(Parser& p) {
  ++p.cursor;
  const std::string kind = ascii_upper(token_text(p, p.tokens[p.cursor]));
  ++p.cursor;
  VANTREL_ASSIGN_OR_RETURN(std::optional<Expression> value, parse_bitwise(p));
  if (!value) return vantrel::make_err(make_parse_error(p, "Expected Dremio time travel expression"));
  return version_of(kind == "SNAPSHOT" ? "VERSION" : "TIMESTAMP", std::move(*value));
}

}  // namespace tables_detail

}  // namespace varilex::queries
