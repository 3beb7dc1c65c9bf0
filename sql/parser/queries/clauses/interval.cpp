// INTERVAL literals in the spellings of the dialects: INTERVAL '1' DAY,
// INTERVAL 5 DAYS, INTERVAL '1 day', INTERVAL '1' DAY TO SECOND and sums such
// as INTERVAL '1' DAY + '2' HOUR. When the tokens after INTERVAL do not form
// an interval, the cursor stays on the keyword so that the caller reads
// INTERVAL as a name.
#include <cctype>

#include "sql/parser/expressions/expressions.h"
#include "sql/parser/core/names.h"
#include "sql/parser/primary/primary.h"
#include "sql/parser/queries/clauses/query_clauses.h"
#include "sql/parser/queries/query_readers.h"

#include "sql/ast/generated/records_intervals.h"
#include "sql/ast/generated/records_literals.h"
#include "sql/ast/generated/records_operators.h"

namespace varilex {

namespace {

using T = TokenType;
using K = ExpressionKind;
using Unit = ast::IntervalUnit;
using Spec = ast::IntervalUnitSpec;

// Tokens right after INTERVAL that show the word is a name (a column called
// interval compared, listed or closed).
bool name_follows_keyword(const Parser& p) {
  // The cursor is already past INTERVAL here. In "interval > 5" the token is Gt, so the caller
  // steps back and the word is read as a name. Running out of tokens counts the same way.
  const Token* t = p.current();
  if (!t) return true;
  switch (t->token_type) {
    case T::RParen: case T::Comma: case T::DColon: case T::Lt: case T::Lte: case T::Gt: case T::Gte: case T::Eq:
    case T::Neq: case T::And: case T::Or: case T::Else: case T::End: case T::ILike: case T::In: case T::Is:
    case T::Like: case T::Between: case T::Then: case T::When: case T::Eof:
      return true;
    default:
      return false;
  }
}

// A column without qualifier or an identifier, neither quoted.
bool bare_name(const Expression& e) {
  // A qualified column such as t.x is not bare, so it stays an interval value even with no unit
  // after it.
  if (const auto* c = e.get_if<ast::Column>()) return !c->table && !c->name.quoted;
  if (const auto* id = e.get_if<ast::Identifier>()) return !id->quoted;
  return false;
}

Expression string_value(std::string text) {
  return Expression::make(K::Literal, ast::Literal(ast::Literal::String{std::move(text)}));
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

// Length of "-?digits(.digits)?" at the start of `s`; 0 when none.
std::size_t number_prefix(std::string_view s) {
  // "-1.5 h" gives 4: the sign, the digit, the point and the digit after it.
  std::size_t i = 0;
  if (i < s.size() && s[i] == '-') ++i;
  const std::size_t digits = i;
  while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
  // A sign alone, or text such as ".5", has no digit before the point and counts as no number.
  if (i == digits) return 0;
  if (i < s.size() && s[i] == '.') {
    const std::size_t frac = ++i;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
    // A point needs a digit after it: "3." gives 0, not 1.
    if (i == frac) return 0;
  }
  return i;
}

// '3 hours' as the value '3' and the unit HOUR (plural); nothing for any
// other text, which then stays one string.
std::optional<std::pair<std::string, IntervalUnitWord>> split_unit_text(std::string_view text) {
  // For " 3 hours " the blanks at the ends are dropped, the number ends at 1 and the word starts
  // at 2, which gives the value "3" and the unit Hour, plural.
  std::size_t b = 0, e = text.size();
  while (b < e && is_blank(text[b])) ++b;
  while (e > b && is_blank(text[e - 1])) --e;
  std::string_view s = text.substr(b, e - b);
  const std::size_t n = number_prefix(s);
  // The size test comes before s[n] is read, since the number may fill the whole text. "3" and
  // "3hours" are both turned down: a blank must follow the number.
  if (n == 0 || n == s.size() || !is_blank(s[n])) return std::nullopt;
  std::size_t w = n;
  while (w < s.size() && is_blank(s[w])) ++w;
  std::string_view word = s.substr(w);
  if (word.empty()) return std::nullopt;
  // Only one word may follow, so "3 hours 2 minutes" is not split: the rest after the number
  // contains blanks and a digit.
  for (char c : word)
    if (!std::isalpha(static_cast<unsigned char>(c))) return std::nullopt;
  auto unit = interval_unit_from_text(word);
  if (!unit) return std::nullopt;
  return std::make_pair(std::string(s.substr(0, n)), IntervalUnitWord{*unit, is_plural_unit_spelling(word)});
}

// One side of the unit part: a call read as a primary, or a unit word.
struct UnitSide {
  // At most one of the two is filled; both are empty when no unit part stands at the cursor.
  std::optional<Expression> expr;
  std::optional<IntervalUnitWord> word;
  bool present() const { return expr || word; }
};

// A call is tried first, so that a word opening a call is read with its arguments and not taken as
// a plain unit. When neither is found the cursor stays, and the caller sees this through
// present().
ParseResult<UnitSide> read_unit_side(Parser& p) {
  UnitSide side;
  if (check_function_call_start(p)) {
    VANTREL_ASSIGN_OR_RETURN(Expression e, guarded_step(p, [&] { return parse_primary(p); }));
    side.expr = std::move(e);
  } else {
    side.word = take_interval_unit(p);
  }
  return side;
}

// The side must be present: without a call, the word is read with no further check.
Expression side_as_expression(UnitSide side) {
  if (side.expr) return std::move(*side.expr);
  return interval_unit_var(side.word->unit);
}

// Reads the value, the unit part, and then a further term after "+". An empty result puts the
// cursor back at the start, while a failed sub-reader is returned as an error. With read_keyword
// false it reads a later term of a sum, which has no INTERVAL of its own.
ParseResult<std::optional<Expression>> parse_interval_body(Parser& p, bool read_keyword) {
  using Out = std::optional<Expression>;
  const std::size_t start = p.cursor;
  if (read_keyword) {
    if (!p.check(T::Interval)) return Out{};
    ++p.cursor;
    if (name_follows_keyword(p)) {
      p.cursor = start;
      return Out{};
    }
  }
  // Value.
  Expression value;
  // A string is taken alone, with no operators after it, so the "+" in '1' DAY + '2' HOUR is left
  // for the sum below.
  if (p.check(T::String)) {
    value = string_value(std::string(token_text(p, p.tokens[p.cursor])));
    ++p.cursor;
  } else if (interval_value_ends(p)) {
    p.cursor = start;
    return Out{};
  } else {
    // The operators are read in layers, each given the value so far, so INTERVAL 5 + 1 DAY has the
    // sum 5 + 1 as its value and DAY as its unit.
    VANTREL_ASSIGN_OR_RETURN(value, parse_unary(p));
    VANTREL_ASSIGN_OR_RETURN(value, parse_exponent_rest(p, std::move(value)));
    VANTREL_ASSIGN_OR_RETURN(value, parse_multiplicative_rest(p, std::move(value)));
    VANTREL_ASSIGN_OR_RETURN(value, parse_at_time_zone_rest(p, std::move(value)));
    VANTREL_ASSIGN_OR_RETURN(value, parse_additive_rest(p, std::move(value)));
    // INTERVAL x with no unit and no AS after it is not an interval: what was read is dropped and
    // the cursor returns to the start.
    if (bare_name(value) && !token_is_interval_unit(p) && !p.check(T::As)) {
      p.cursor = start;
      return Out{};
    }
  }
  // Unit part.
  std::optional<Spec> unit;
  VANTREL_ASSIGN_OR_RETURN(UnitSide first, read_unit_side(p));
  if (first.present()) {
    const std::size_t to_at = p.cursor;
    UnitSide second;
    if (match_word(p, Word::To)) {
      VANTREL_ASSIGN_OR_RETURN(second, read_unit_side(p));
      // A TO with no unit after it is not part of the interval. The cursor goes back to it, and
      // the first unit stands alone.
      if (!second.present()) p.cursor = to_at;
    }
    if (!second.present()) {
      if (first.word)
        unit = Spec(Spec::Simple{first.word->unit, first.word->plural});
      else
        unit = Spec(Spec::Expr{std::move(*first.expr)});
    } else if (first.word && second.word) {
      // DAY TO SECOND, two plain words, keeps only the units and not whether they were plural.
      unit = Spec(Spec::Span{ast::IntervalSpan{first.word->unit, second.word->unit}});
    } else {
      // With a call on either side, both sides become expressions, and a plain word turns into a
      // Var with the unit's name.
      unit = Spec(Spec::ExprSpan{
          ast::IntervalSpanExpr{side_as_expression(std::move(first)), side_as_expression(std::move(second))}});
    }
  }
  // Value normalisation.
  if (unit) {
    // With a unit, a number is stored as a string, so INTERVAL 5 DAYS and INTERVAL '5' DAYS give
    // the same node. The text is copied into the argument before the value holding it is replaced.
    if (const auto* lit = value.get_if<ast::Literal>()) {
      if (const auto* num = lit->get_if<ast::Literal::Number>()) value = string_value(num->value);
    }
  } else if (p.is(DialectType::Generic) || p.dialect() == kNoDialect) {
    if (const auto* lit = value.get_if<ast::Literal>()) {
      if (const auto* str = lit->get_if<ast::Literal::String>()) {
        if (auto split = split_unit_text(str->value)) {
          value = string_value(std::move(split->first));
          unit = Spec(Spec::Simple{split->second.unit, split->second.plural});
        }
      }
    }
  }
  ast::Interval iv;
  iv.this_ = std::move(value);
  iv.unit = std::move(unit);
  Expression result = Expression::make(K::Interval, std::move(iv));
  // A sum of intervals: INTERVAL '1' DAY + '2' HOUR.
  if (p.check(T::Plus) && p.peek(1) &&
      (p.peek(1)->token_type == T::String || p.peek(1)->token_type == T::Number)) {
    const std::size_t plus_at = p.cursor;
    ++p.cursor;
    // The rest of the sum is read by the same function, so three terms nest to the right: '1' DAY
    // + ('2' HOUR + '3' MINUTE). Going through the guard counts each term as depth.
    VANTREL_ASSIGN_OR_RETURN(Out second, parse_interval_guarded(p, false));
    if (!second) {
      p.cursor = plus_at;
      return Out{std::move(result)};
    }
    ast::BinaryOp add;
    add.left = std::move(result);
    add.right = std::move(*second);
    return Out{Expression::make(K::Add, std::move(add))};
  }
  return Out{std::move(result)};
}

}  // namespace

// Judges the token by its text and not its kind, and does not move the cursor.
bool token_is_interval_unit(const Parser& p) {
  if (p.at_end()) return false;
  return interval_unit_from_text(ascii_upper(token_text(p, p.tokens[p.cursor]))).has_value();
}

// Moves past the token only when it is a unit. Whether it was plural is returned beside the unit,
// since DAY and DAYS give the same unit.
std::optional<IntervalUnitWord> take_interval_unit(Parser& p) {
  if (p.at_end()) return std::nullopt;
  const std::string upper = ascii_upper(token_text(p, p.tokens[p.cursor]));
  auto unit = interval_unit_from_text(upper);
  if (!unit) return std::nullopt;
  ++p.cursor;
  return IntervalUnitWord{*unit, is_plural_unit_spelling(upper)};
}

bool interval_value_ends(const Parser& p) {
  const Token* t = p.current();
  if (!t) return true;
  switch (t->token_type) {
    case T::RParen: case T::RBracket: case T::Comma: case T::Semicolon: case T::Else: case T::End: case T::Except:
    case T::From: case T::GroupBy: case T::Having: case T::Intersect: case T::Limit: case T::OrderBy: case T::Then:
    case T::Union: case T::When: case T::Where: case T::Eof:
      return true;
    // GROUP and ORDER end the value only with BY after them; alone they can still be read as part
    // of it.
    case T::Group: case T::Order:
      return p.check_next(T::By);
    default:
      return false;
  }
}

Expression interval_unit_var(Unit unit) {
  // Indexed by the enum's value, so the names must stand in the order of IntervalUnit, and a new
  // unit needs its name at the same place. The names are singular.
  static constexpr std::string_view kNames[] = {"YEAR", "QUARTER", "MONTH", "WEEK", "DAY", "HOUR",
                                                "MINUTE", "SECOND", "MILLISECOND", "MICROSECOND", "NANOSECOND"};
  return Expression::make(K::Var, ast::Var{std::string(kNames[static_cast<std::size_t>(unit)])});
}

// Comments are gathered once, here, over the whole range read. The terms of a sum use
// parse_interval_guarded instead, so the comments of all terms go after the finished sum.
ParseResult<std::optional<Expression>> parse_interval(Parser& p, bool read_keyword) {
  const std::size_t start = p.cursor;
  ParseResult<std::optional<Expression>> read = parse_interval_guarded(p, read_keyword);
  // The interval's words and its value keep no comment: those after them
  // go after the interval.
  if (read.ok() && read.value()) keep_untaken_comments(p, start, *read.value());
  return read;
}

ParseResult<std::optional<Expression>> parse_interval_guarded(Parser& p, bool read_keyword) {
  return guarded_step(p, [&] { return parse_interval_body(p, read_keyword); });
}

}  // namespace varilex
