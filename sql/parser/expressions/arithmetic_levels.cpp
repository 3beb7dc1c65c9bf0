// The levels between the comparison and the operand: the comparison entry
// with its leading NOTs, bitwise OR, XOR and AND, the shifts, the additive
// and AT TIME ZONE levels, the multiplicative and exponent levels and the
// prefix operators. Every binary level is a loop over its operators, so long
// chains build their tree without recursion; depth is counted only where
// operands nest (prefix operators, leading NOTs, guarded primaries).
#include "sql/parser/expressions/expr_internal.h"

namespace varilex {

using namespace expr_detail;

namespace {

// Climbs the operator levels from the tightest to the loosest. A function named through_ reads a
// full operand up to its level, and one ending in _rest takes a left side already read and folds
// further operators of its level onto it, reading their right sides one level tighter.
// parse_comparison starts the chain and hands its result to the predicate reader, while
// parse_arithmetic_rest goes on from an operand read elsewhere. The cursor in the parser is the
// shared state, so the order of the calls is what sets the precedence.
bool caret_is_power(const Parser& p) {
  return p.is(DialectType::PostgreSQL) || p.is(DialectType::DuckDB) || p.is(DialectType::Redshift);
}

// Levels 15 up to the multiplicative level: the right operand of the
// additive and shift levels.
ParseResult<Expression> through_at_time_zone(Parser& p) {
  // The prefix run is read first and so binds tighter than the power: -2 ** 2 groups as (-2) ** 2.
  // In 2 * 3 ** 2 the multiplicative loop reads the 3 and its power together, giving 2 * (3 ** 2).
  VANTREL_ASSIGN_OR_RETURN(Expression e, parse_unary(p));
  VANTREL_ASSIGN_OR_RETURN(e, parse_exponent_rest(p, std::move(e)));
  VANTREL_ASSIGN_OR_RETURN(e, parse_multiplicative_rest(p, std::move(e)));
  return parse_at_time_zone_rest(p, std::move(e));
}

ParseResult<Expression> through_shift(Parser& p) {
  // The index of the operand's first token, which parse_shift_rest needs when it has to write the
  // operand back as text.
  const std::size_t start = p.cursor;
  VANTREL_ASSIGN_OR_RETURN(Expression e, through_at_time_zone(p));
  VANTREL_ASSIGN_OR_RETURN(e, parse_additive_rest(p, std::move(e)));
  return parse_shift_rest(p, std::move(e), start);
}

ParseResult<Expression> through_bitwise_and(Parser& p) {
  VANTREL_ASSIGN_OR_RETURN(Expression e, through_shift(p));
  return parse_bitwise_and_rest(p, std::move(e));
}

ParseResult<Expression> through_bitwise_xor(Parser& p) {
  VANTREL_ASSIGN_OR_RETURN(Expression e, through_bitwise_and(p));
  return parse_bitwise_xor_rest(p, std::move(e));
}

// The comparison operand after any leading NOTs: the bitwise chain handed to
// the predicate level with the comments of the operand's first token.
ParseResult<Expression> parse_comparison_operand(Parser& p) {
  std::vector<std::string> comments;
  // Copied before the operand is read, because reading it moves the cursor past this token.
  if (!p.at_end()) comments = p.tokens[p.cursor].comments.vec();
  VANTREL_ASSIGN_OR_RETURN(Expression left, parse_bitwise_operand(p));
  return parse_predicate(p, std::move(left), std::move(comments));
}

// The multiplicative operator at the cursor, or nothing. `with_mod` is false
// for the arithmetic continuation, which stops at MOD.
struct MulOp {
  K kind;
  int tokens;  // tokens the operator spans
};
std::optional<MulOp> multiplicative_operator(Parser& p, bool with_mod) {
  const Token* t = p.current();
  if (!t) return std::nullopt;
  switch (t->token_type) {
    case T::Star:
      return MulOp{K::Mul, 1};
    case T::Slash: {
      const Token* next = p.peek(1);
      // The two slashes must touch: `a // b` is an integer division, while in `a / / b` the first
      // slash is a plain division.
      if (p.is(DialectType::DuckDB) && next && next->token_type == T::Slash && next->span.start == t->span.end)
        return MulOp{K::IntDiv, 2};
      return MulOp{K::Div, 1};
    }
    case T::Identifier:
    case T::Var:
      if (with_mod && token_word(*t) == Word::Mod) return MulOp{K::Mod, 1};
      if (token_word(*t) == Word::Div) {
        if (t->token_type == T::Var) {
          // DIV before one of these tokens has no right operand, so it is not taken as an
          // operator. In `10 div FROM t` the word is left unread for the caller.
          T after = kind_at(p, 1);
          if (after == T::RParen || after == T::Comma || after == T::Semicolon || after == T::From ||
              after == T::Where || after == T::Eof)
            return std::nullopt;
        }
        return MulOp{K::IntDiv, 1};
      }
      return std::nullopt;
    case T::Div:
      return MulOp{K::IntDiv, 1};
    case T::Mod:
      if (with_mod) return MulOp{K::Mod, 1};
      return std::nullopt;
    case T::Percent:
      // Not subject to with_mod: the percent sign is taken even where the word MOD stops the loop.
      return MulOp{K::Mod, 1};
    default:
      return std::nullopt;
  }
}

ParseResult<Expression> multiplicative_loop(Parser& p, Expression left, bool with_mod) {
  // Each turn makes the tree so far the left side, so 8 / 4 / 2 becomes (8 / 4) / 2.
  while (auto op = multiplicative_operator(p, with_mod)) {
    p.cursor += static_cast<std::size_t>(op->tokens);
    VANTREL_ASSIGN_OR_RETURN(Expression right, parse_unary(p));
    VANTREL_ASSIGN_OR_RETURN(right, parse_exponent_rest(p, std::move(right)));
    if (op->kind == K::IntDiv)
      left = binary_func(K::IntDiv, std::move(left), std::move(right), std::nullopt);
    else
      left = binary_node(op->kind, std::move(left), std::move(right));
  }
  return left;
}

bool is_prefix_operator(const Parser& p, T t) {
  // parse_comparison takes a leading NOT in any dialect. This one is for a NOT further in, as in
  // `1 + NOT x`.
  return t == T::Dash || t == T::Plus || t == T::Tilde || t == T::PipeSlash || t == T::DPipeSlash ||
         (t == T::Not && p.is(DialectType::ClickHouse));
}

}  // namespace

// ---- Comparison entry -------------------------------------------------------

ParseResult<Expression> parse_comparison(Parser& p) {
  if (!p.check(T::Not)) return parse_comparison_operand(p);
  // A run of leading NOTs is counted in a loop; the depth units bound it.
  std::uint64_t count = 0;
  while (p.check(T::Not)) {
    // The guard returned here is not kept, so each turn asks for the whole run so far plus one.
    // That refuses a run that is too long before it is consumed.
    VANTREL_TRY(enter_depth_guard(p, count + 1));
    ++p.cursor;
    ++count;
  }
  // Stays held until the function returns, so that nesting inside the operand is counted on top of
  // the NOTs.
  VANTREL_ASSIGN_OR_RETURN(DepthGuard held, enter_depth_guard(p, count));
  VANTREL_ASSIGN_OR_RETURN(Expression e, parse_comparison_operand(p));
  for (std::uint64_t i = 0; i < count; ++i) e = unary(K::Not, std::move(e));
  return e;
}

ParseResult<Expression> parse_bitwise_operand(Parser& p) {
  VANTREL_ASSIGN_OR_RETURN(Expression e, through_bitwise_xor(p));
  return parse_bitwise_or_rest(p, std::move(e));
}

ParseResult<std::optional<Expression>> parse_bitwise(Parser& p) {
  using Out = std::optional<Expression>;
  const std::size_t start = p.cursor;
  auto r = parse_bitwise_operand(p);
  if (r.ok()) return Out{std::move(r).value()};
  // A failure that consumed nothing means there is no expression here and gives an empty result.
  // Once a token has been consumed, such as a prefix minus, the error is passed on.
  if (p.cursor == start) return Out{};
  return vantrel::make_err(std::move(r).error());
}

// ---- Bitwise levels -----------------------------------------------------------

ParseResult<Expression> parse_bitwise_or_rest(Parser& p, Expression left) {
  while (p.check(T::Pipe)) {
    ++p.cursor;
    // The right side is read one level tighter, so a | b ^ c groups as a | (b ^ c) and a | b | c
    // as (a | b) | c.
    VANTREL_ASSIGN_OR_RETURN(Expression right, through_bitwise_xor(p));
    left = binary_node(K::BitwiseOr, std::move(left), std::move(right));
  }
  return left;
}

ParseResult<Expression> parse_bitwise_xor_rest(Parser& p, Expression left) {
  // In PostgreSQL and Redshift the caret is a power and has been taken by the exponent level, so
  // XOR is the hash sign there.
  const T op = p.is(DialectType::PostgreSQL) || p.is(DialectType::Redshift) ? T::Hash : T::Caret;
  while (p.check(op)) {
    ++p.cursor;
    VANTREL_ASSIGN_OR_RETURN(Expression right, through_bitwise_and(p));
    left = binary_node(K::BitwiseXor, std::move(left), std::move(right));
  }
  return left;
}

ParseResult<Expression> parse_bitwise_and_rest(Parser& p, Expression left) {
  while (p.check(T::Amp)) {
    ++p.cursor;
    VANTREL_ASSIGN_OR_RETURN(Expression right, through_shift(p));
    left = binary_node(K::BitwiseAnd, std::move(left), std::move(right));
  }
  return left;
}

ParseResult<Expression> parse_shift_rest(Parser& p, Expression left, std::size_t start) {
  while (p.cursor < p.size()) {
    T t = p.tokens[p.cursor].token_type;
    if (t != T::LtLt && t != T::GtGt) break;
    ++p.cursor;
    // PostgreSQL's "<<->>" keeps the whole operand as its written text.
    const bool raw = t == T::LtLt && p.is(DialectType::PostgreSQL) && p.eat(T::DArrow);
    VANTREL_ASSIGN_OR_RETURN(Expression right, through_at_time_zone(p));
    // Additive operators belong to the shift's right side: 1 << 2 + 3 is 1 << (2 + 3).
    VANTREL_ASSIGN_OR_RETURN(right, parse_additive_rest(p, std::move(right)));
    if (raw) {
      // The text runs from the operand's first token to the cursor, so it replaces the left tree
      // as well. The right side was read to find where the text ends.
      left = Expression::make(K::Raw, ast::Raw{format_token_context(p.tokens, start, p.cursor)});
    } else {
      left = binary_node(t == T::LtLt ? K::BitwiseLeftShift : K::BitwiseRightShift, std::move(left), std::move(right));
    }
  }
  return left;
}

// ---- Additive and AT TIME ZONE ------------------------------------------------

ParseResult<Expression> parse_additive_rest(Parser& p, Expression left) {
  // In MySQL and Solr the double pipe is no concatenation, so this loop stops there and leaves it
  // to the caller.
  const bool pipes_concat = !p.is(DialectType::MySQL) && !p.is(DialectType::Solr);
  while (p.cursor < p.size()) {
    T t = p.tokens[p.cursor].token_type;
    K kind;
    if (t == T::Dash)
      kind = K::Sub;
    else if (t == T::Plus)
      kind = K::Add;
    else if (t == T::DPipe && pipes_concat)
      kind = K::Concat;
    else if (t == T::DQMark)
      kind = K::Coalesce;
    else
      break;
    if (kind == K::Coalesce) {
      ++p.cursor;
      VANTREL_ASSIGN_OR_RETURN(Expression right, through_at_time_zone(p));
      ast::VarArgFunc f;
      f.expressions.push_back(std::move(left));
      f.expressions.push_back(std::move(right));
      left = Expression::make(K::Coalesce, std::move(f));
      continue;
    }
    ast::BinaryOp op;
    // The helper reads the token before the cursor, so this has to run before the operator is
    // skipped, and the trailing comments have to be taken after the right side is read.
    op.left_comments = previous_token_trailing_comments(p);
    op.operator_comments = p.tokens[p.cursor].trailing_comments.vec();
    ++p.cursor;
    VANTREL_ASSIGN_OR_RETURN(op.right, through_at_time_zone(p));
    op.trailing_comments = previous_token_trailing_comments(p);
    op.left = std::move(left);
    left = Expression::make(kind, std::move(op));
  }
  return left;
}

ParseResult<Expression> parse_at_time_zone_rest(Parser& p, Expression left) {
  // AT counts as an operator when TIME or LOCAL follows. Any other AT is left unread and may still
  // be a name.
  while (p.check(T::Var) && check_word(p, Word::At) &&
         (next_is(p, 1, T::Time) || next_is(p, 1, T::Local))) {
    ++p.cursor;
    ast::AtTimeZone atz;
    if (p.check(T::Time)) {
      const Token* zone_word = p.peek(1);
      if (!zone_word || zone_word->token_type != T::Var || token_word(*zone_word) != Word::Zone)
        return vantrel::make_err(make_parse_error(p, "Expected ZONE after AT TIME"));
      p.cursor += 2;
      // The zone is a prefix-level operand, so in `ts AT TIME ZONE z + x` the plus applies to the
      // converted time. A second AT TIME ZONE wraps the first.
      VANTREL_ASSIGN_OR_RETURN(atz.zone, parse_unary(p));
    } else {
      ++p.cursor;
      atz.zone = Expression::make(K::Identifier, bare_identifier("LOCAL"));
    }
    atz.this_ = std::move(left);
    left = Expression::make(K::AtTimeZone, std::move(atz));
  }
  return left;
}

// ---- Multiplicative, exponent and prefix ---------------------------------------

ParseResult<Expression> parse_multiplicative_rest(Parser& p, Expression left) {
  return multiplicative_loop(p, std::move(left), true);
}

ParseResult<Expression> parse_exponent_rest(Parser& p, Expression left) {
  while (true) {
    std::optional<std::string> name;
    if (p.check(T::DStar)) {
      // Keeps the spelling in the node. For a caret the name stays empty.
      name = "**";
    } else if (!(caret_is_power(p) && p.check(T::Caret))) {
      return left;
    }
    ++p.cursor;
    // The right side is a single operand without its own powers, so the chain groups from the
    // left: 2 ** 3 ** 2 is (2 ** 3) ** 2, which is 64 and not 512.
    VANTREL_ASSIGN_OR_RETURN(Expression right, parse_unary(p));
    left = binary_func(K::Power, std::move(left), std::move(right), std::move(name));
  }
}

ParseResult<Expression> parse_unary(Parser& p) {
  std::vector<TokenType> operators;
  while (p.cursor < p.size() && is_prefix_operator(p, p.tokens[p.cursor].token_type)) {
    // Refuse the run as soon as one more operator would pass the limit.
    VANTREL_TRY(enter_depth_guard(p, operators.size() + 1));
    operators.push_back(p.tokens[p.cursor].token_type);
    ++p.cursor;
  }
  // Covers the whole prefix run while the operand is read, so nested operands add to the same
  // depth. With no operators it asks for zero units.
  VANTREL_ASSIGN_OR_RETURN(DepthGuard held, enter_depth_guard(p, operators.size()));
  VANTREL_ASSIGN_OR_RETURN(Expression operand, parse_operand(p));
  return apply_prefix_operators(std::move(operand), std::move(operators));
}

// ---- Arithmetic continuation ---------------------------------------------------

ParseResult<Expression> parse_arithmetic_rest(Parser& p, Expression operand) {
  // The given operand goes straight to the multiplicative loop, so a power, a shift or AT TIME
  // ZONE directly after it is not taken here.
  VANTREL_ASSIGN_OR_RETURN(Expression e, multiplicative_loop(p, std::move(operand), false));
  VANTREL_ASSIGN_OR_RETURN(e, parse_additive_rest(p, std::move(e)));
  while (p.check(T::Pipe)) {
    ++p.cursor;
    // The right side of a pipe is a full operand up to XOR, so `x + 1 | b & c` groups as (x + 1) |
    // (b & c).
    VANTREL_ASSIGN_OR_RETURN(Expression right, through_bitwise_xor(p));
    e = binary_node(K::BitwiseOr, std::move(e), std::move(right));
  }
  return e;
}

}  // namespace varilex
