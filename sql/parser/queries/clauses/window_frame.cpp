// Window frames: ROWS, RANGE or GROUPS with one bound or a BETWEEN pair, and
// an optional EXCLUDE. The keyword texts are kept as written so that the
// frame can be written back in the author's letter case.
#include "sql/parser/queries/clauses/query_clauses.h"

#include "sql/ast/generated/records_function_calls.h"

namespace varilex {

namespace {

using T = TokenType;
using B = ast::WindowFrameBound;

// A value bound stops at the additive level: in BETWEEN 1 AND 2 the first
// bound must end before AND.
ParseResult<Expression> parse_bound_value(Parser& p) {
  // Each step extends the value read so far with looser operators, so the order of the calls sets
  // the precedence: in `a * 2 + 1` the product is complete before the sum is built. Adding a level
  // that reads AND would swallow the separator of a BETWEEN pair.
  VANTREL_ASSIGN_OR_RETURN(Expression v, parse_unary(p));
  VANTREL_ASSIGN_OR_RETURN(v, parse_exponent_rest(p, std::move(v)));
  VANTREL_ASSIGN_OR_RETURN(v, parse_multiplicative_rest(p, std::move(v)));
  VANTREL_ASSIGN_OR_RETURN(v, parse_at_time_zone_rest(p, std::move(v)));
  return parse_additive_rest(p, std::move(v));
}

B side_bound(bool preceding, Expression v) {
  return preceding ? B(B::Preceding{std::move(v)}) : B(B::Following{std::move(v)});
}

}  // namespace

// Decides by the first token: UNBOUNDED, CURRENT or a side word has its own branch, and anything
// else starts a value. `side_text` is filled only when PRECEDING or FOLLOWING was read, so CURRENT
// ROW and a plain value leave it untouched.
ParseResult<FrameBound> parse_window_frame_bound(Parser& p) {
  FrameBound out;
  const Token* t = p.current();
  // Eof matches none of the keyword branches, so the end of input goes on to the value reader, and
  // `t` is used again only where it cannot be null.
  const T kind = t ? t->token_type : T::Eof;
  if (kind == T::Unbounded) {
    ++p.cursor;
    const Token* side = p.current();
    if (side && (side->token_type == T::Preceding || side->token_type == T::Following)) {
      out.bound = B(side->token_type == T::Preceding ? B::Tag::UnboundedPreceding : B::Tag::UnboundedFollowing);
      out.side_text = std::string(token_text(p, *side));
      ++p.cursor;
      return out;
    }
    return vantrel::make_err(make_parse_error(p, "Expected PRECEDING or FOLLOWING after UNBOUNDED"));
  }
  if (kind == T::Current) {
    ++p.cursor;
    VANTREL_TRY(expect_kind(p, T::Row));
    out.bound = B(B::Tag::CurrentRow);
    return out;
  }
  if (kind == T::Preceding || kind == T::Following) {
    const bool preceding = kind == T::Preceding;
    out.side_text = std::string(token_text(p, *t));
    ++p.cursor;
    // No value can follow here, so the side word stands alone as a bare bound.
    if (p.check(T::RParen) || p.check(T::Comma)) {
      out.bound = B(preceding ? B::Tag::BarePreceding : B::Tag::BareFollowing);
      return out;
    }
    // Only a primary value is read after a leading side word. `FOLLOWING a + 1` would take a and
    // leave `+ 1` at the cursor, unlike `a + 1 FOLLOWING`, where the whole sum is the bound.
    VANTREL_ASSIGN_OR_RETURN(Expression v, guarded_step(p, [&] { return parse_primary(p); }));
    out.bound = side_bound(preceding, std::move(v));
    return out;
  }
  VANTREL_ASSIGN_OR_RETURN(Expression v, parse_bound_value(p));
  if (p.check(T::Preceding) || p.check(T::Following)) {
    const bool preceding = p.check(T::Preceding);
    out.side_text = std::string(token_text(p, p.tokens[p.cursor]));
    ++p.cursor;
    out.bound = side_bound(preceding, std::move(v));
    return out;
  }
  // With no side word after it the value is kept as such, as for both bounds of `BETWEEN 1 AND 2`.
  out.bound = B(B::Value{std::move(v)});
  return out;
}

// Returns an empty optional and leaves the cursor alone unless it is on ROWS, RANGE or GROUPS, so
// callers can call it without checking first. After that word any mismatch is an error.
ParseResult<std::optional<ast::WindowFrame>> parse_window_frame(Parser& p) {
  using Out = std::optional<ast::WindowFrame>;
  const Token* t = p.current();
  if (!t) return Out{};
  ast::WindowFrame frame;
  switch (t->token_type) {
    case T::Rows: frame.kind = ast::WindowFrameKind::Rows; break;
    case T::Range: frame.kind = ast::WindowFrameKind::Range; break;
    case T::Groups: frame.kind = ast::WindowFrameKind::Groups; break;
    default: return Out{};
  }
  frame.kind_text = std::string(token_text(p, *t));
  ++p.cursor;
  if (p.eat(T::Between)) {
    VANTREL_ASSIGN_OR_RETURN(FrameBound start, parse_window_frame_bound(p));
    // The AND is still here because parse_bound_value stops before it.
    VANTREL_TRY(expect_kind(p, T::And));
    VANTREL_ASSIGN_OR_RETURN(FrameBound end, parse_window_frame_bound(p));
    frame.start = std::move(start.bound);
    frame.start_side_text = std::move(start.side_text);
    frame.end = std::move(end.bound);
    frame.end_side_text = std::move(end.side_text);
  } else {
    // A single bound fills only the start; `end` stays unset, which tells this form from a BETWEEN
    // pair.
    VANTREL_ASSIGN_OR_RETURN(FrameBound start, parse_window_frame_bound(p));
    frame.start = std::move(start.bound);
    frame.start_side_text = std::move(start.side_text);
  }
  // Both forms may carry EXCLUDE. CURRENT and NO are consumed before their second word is checked,
  // so in `EXCLUDE NO OTHER` the error is reported at OTHER. At the end of input `k` is Eof and
  // falls to the last branch.
  if (p.eat(T::Exclude)) {
    const Token* x = p.current();
    const T k = x ? x->token_type : T::Eof;
    if (k == T::Current) {
      ++p.cursor;
      VANTREL_TRY(expect_kind(p, T::Row));
      frame.exclude = ast::WindowFrameExclude::CurrentRow;
    } else if (k == T::Group) {
      ++p.cursor;
      frame.exclude = ast::WindowFrameExclude::Group;
    } else if (k == T::Ties) {
      ++p.cursor;
      frame.exclude = ast::WindowFrameExclude::Ties;
    } else if (k == T::No) {
      ++p.cursor;
      VANTREL_TRY(expect_kind(p, T::Others));
      frame.exclude = ast::WindowFrameExclude::NoOthers;
    } else {
      return vantrel::make_err(make_parse_error(p, "Expected CURRENT ROW, GROUP, TIES, or NO OTHERS after EXCLUDE"));
    }
  }
  return Out{std::move(frame)};
}

}  // namespace varilex
