// The primary-expression entry with the IF forms, their memo and the bound on
// their wasted work, and the prefix operators collected by the unary level.
#include "sql/parser/grammar.h"
#include "sql/parser/primary/primary_internal.h"
#include "sql/support/internal_failure.h"
#include "sql/ast/wrappers.h"

#include "sql/ast/generated/records_generic_functions.h"
#include "sql/ast/generated/records_operators.h"

namespace varilex {

namespace {
using T = TokenType;
using K = ExpressionKind;
}  // namespace

namespace {

// Work that IF readings nested in other readings may spend and come to
// nothing: steps and tokens, one unit per token of the text on top of a floor
// for short texts (a whole parse takes about one step per token). A reading
// that is not nested in another one costs at most twice its own tokens when
// it fails (read, then read again as IF the name) and is not counted; nested
// readings that fail are read again once per level around them.
constexpr std::uint64_t kIfWastePerToken = 1;
constexpr std::uint64_t kIfWasteFloor = 1u << 10;

// Fails every read while the bound is reached and readings are still in
// progress, so that they end at once; the outermost one drops the failure.
[[gnu::noinline]] vantrel::Err<SqlError> abandoned_if_reading(const Parser& p) {
  const Span s = current_or_last_span(p);
  return vantrel::make_err(SqlError::parse(s.line(), s.column(), s.start(), s.end(), "IF reading abandoned"));
}

// The IF statement (T-SQL and Fabric) and IF ... THEN forms, cursor after IF.
[[gnu::noinline]] ParseResult<std::optional<Expression>> read_if_forms(Parser& p, bool tsql) {
  if (tsql) {
    VANTREL_ASSIGN_OR_RETURN(auto stmt, parse_tsql_if(p));
    if (stmt) return stmt;
  }
  return parse_if_then_expression(p);
}

// IF first: the IF forms, or nothing when none reads here (the failure is
// remembered for this position).
[[gnu::noinline]] ParseResult<std::optional<Expression>> parse_if_primary(Parser& p) {
  using Out = std::optional<Expression>;
  IfReadings& ifs = p.if_readings;
  const bool tsql = p.is(DialectType::TSQL) || p.is(DialectType::Fabric);
  const Token* next = p.peek(1);
  const bool dotted = next && next->token_type == T::Dot;
  const bool call = next && next->token_type == T::LParen && !tsql;
  if (dotted || call) return Out{};
  std::size_t at = p.cursor++;
  auto known = p.if_outcomes.find(at);
  // A reading read once before here: this is the second, which keeps its
  // node (the first kept only the mark of its visit).
  const bool read_before = known != p.if_outcomes.end();
  if (read_before && (known->second.node || known->second.error) &&
      known->second.open_statement_blocks == p.open_statement_blocks) {
    const IfReadOutcome& o = known->second;
    if (o.error) return vantrel::make_err(*o.error);
    p.cursor = o.end;
    if (o.keeps_statement_text) p.keep_statement_text = true;
    return Out{*o.node};
  }
  const std::uint64_t steps_before = p.steps;
  const std::uint64_t wasted_before = ifs.wasted;
  const bool kept_text_before = p.keep_statement_text;
  ++ifs.open;
  auto read = read_if_forms(p, tsql);
  --ifs.open;
  // Kept only when what the reading took (comments) is not undone after it,
  // and no limit cut it short.
  const bool keep = p.taken_journal == nullptr && !ifs.spent && !p.guard->first_failure();
  if (read.ok() && *read) {
    // The node is copied into the cache only when the same tokens are read
    // a second time: a copy at each level of IF ... THEN IF ... THEN, each
    // holding every level below it, took memory with the square of the
    // nesting (20 chains of 500 levels, 210 KB: 1.4 GB), and texts that
    // are read once (most) need none. A third reading takes the copy.
    if (keep && read_before)
      p.if_outcomes.insert_or_assign(at, IfReadOutcome{**read, p.cursor, std::nullopt, p.open_statement_blocks,
                                                       p.keep_statement_text && !kept_text_before});
    else if (keep)
      p.if_outcomes.try_emplace(at, IfReadOutcome{std::nullopt, 0, std::nullopt, p.open_statement_blocks, false});
    return read;
  }
  // A failure is the answer, unless the bound cut the reading short.
  if (!read.ok() && !ifs.spent) {
    if (keep && !read.error().is_guard_failure())
      p.if_outcomes.insert_or_assign(at, IfReadOutcome{std::nullopt, 0, read.error(), p.open_statement_blocks, false});
    return vantrel::make_err(std::move(read).error());
  }
  if (ifs.open > 0) {
    // Counted once: the readings nested in this one are part of its work.
    const std::uint64_t tokens_read = p.cursor > at ? p.cursor - at : 0;
    ifs.wasted = wasted_before + (p.steps - steps_before) + tokens_read;
    if (ifs.wasted > kIfWasteFloor + kIfWastePerToken * p.tokens.size()) ifs.spent = true;
  }
  p.cursor = at;
  p.failed_if_positions.insert(at);
  return Out{};
}

}  // namespace

namespace {

// The primary when an IF leads it or the IF readings are being abandoned.
[[gnu::noinline]] ParseResult<Expression> parse_primary_after_if_checks(Parser& p) {
  if (p.tokens.empty()) return unexpected_end_err_at_zero();
  const IfReadings& ifs = p.if_readings;
  if (ifs.spent && ifs.open > 0) return abandoned_if_reading(p);
  if (!ifs.spent && !p.failed_if_positions.contains(p.cursor)) {
    VANTREL_ASSIGN_OR_RETURN(std::optional<Expression> read, parse_if_primary(p));
    if (read) return std::move(*read);
  }
  return parse_primary_inner(p);
}

}  // namespace

// On the path of every nested primary: the IF forms are out of line. The
// most common primaries (a plain name or call, a number, a string, a star,
// a parenthesis) go straight to their readers once the tests the full
// dispatch would make for them hold (no entry form, no TIMESTAMPTZ, no
// name-led form), without passing through the dispatch's frames.
ParseResult<Expression> parse_primary(Parser& p) {
  const IfReadings& ifs = p.if_readings;
  if (p.tokens.empty() || (ifs.spent && ifs.open > 0) || p.check(T::If)) [[unlikely]]
    return parse_primary_after_if_checks(p);
  switch (const T kind = kind_at(p)) {
    case T::Identifier: case T::QuotedIdentifier: case T::Var:
      if (!primary_detail::may_start_entry_form(p, kind) && !primary_detail::check_timestamptz_keyword(p) &&
          !primary_detail::may_start_name_led_form(p, p.tokens[p.cursor]))
        return parse_name_or_call(p);
      break;
    case T::Number:
      if (!primary_detail::check_timestamptz_keyword(p)) return primary_detail::parse_number_literal_token(p);
      break;
    case T::String: case T::DollarString: case T::TripleDoubleQuotedString: case T::TripleSingleQuotedString:
    case T::BitString: case T::HexString: case T::ByteString: case T::NationalString: case T::EscapeString:
    case T::RawString: case T::UnicodeString: case T::HexNumber:
      if (!primary_detail::check_timestamptz_keyword(p)) return primary_detail::parse_string_literal_token(p);
      break;
    case T::Star:
      if (!primary_detail::check_timestamptz_keyword(p)) return primary_detail::parse_star_primary(p);
      break;
    case T::LParen:
      return parse_parenthesized(p);
    default:
      break;
  }
  return parse_primary_inner(p);
}

ParseResult<Expression> primary_with_comments_before(Parser& p) {
  std::vector<std::string> before;
  append_comments_before_cursor(p, before);
  VANTREL_ASSIGN_OR_RETURN(Expression value, guarded_primary(p));
  if (!before.empty()) {
    std::vector<std::string>& kept = ast::wrapper_leading_comments(value).edit();
    kept.insert(kept.begin(), std::make_move_iterator(before.begin()), std::make_move_iterator(before.end()));
  }
  return value;
}

// The expression reader for steps that may nest deeply: no depth unit of its
// own (the levels inside take them); parse_expression moves to a fresh stack
// segment when needed.
ParseResult<Expression> parse_expression_guarded(Parser& p) { return parse_expression(p); }


Expression apply_prefix_operators(Expression operand, std::vector<TokenType> operators) {
  for (auto it = operators.rbegin(); it != operators.rend(); ++it) {
    switch (*it) {
      case T::Plus:
        break;
      case T::Dash:
        operand = Expression::make(K::Neg, ast::UnaryOp{std::move(operand), std::nullopt});
        break;
      case T::Not:
        operand = Expression::make(K::Not, ast::UnaryOp{std::move(operand), std::nullopt});
        break;
      case T::Tilde:
        operand = Expression::make(K::BitwiseNot, ast::UnaryOp{std::move(operand), std::nullopt});
        break;
      case T::PipeSlash:
        operand = Expression::make(K::Sqrt, ast::UnaryFunc{std::move(operand), "|/", std::nullopt});
        break;
      case T::DPipeSlash:
        operand = Expression::make(K::Cbrt, ast::UnaryFunc{std::move(operand), "||/", std::nullopt});
        break;
      default:
        vantrel::internal_failure("internal error: entered unreachable code: collected prefix operator");
    }
  }
  return operand;
}

}  // namespace varilex
