// The expression entry and the boolean levels: ":=" assignment, the
// ClickHouse ternary and APPLY, OR, XOR and AND with the comments they carry
// into the tree and the rebalancing that keeps long AND and OR chains
// shallow; the short entry forms other readers use; the assignment
// expression and the parenthesised expression list.
#include "sql/parser/expressions/expr_internal.h"

namespace varilex {

using namespace expr_detail;

namespace {

// A commented link has to stay as it was read: balance_boolean_chain rebuilds links from their
// operands alone, so it uses this test to leave such a chain untouched.
bool has_link_comments(const ast::BinaryOp& op) {
  return !op.left_comments.empty() || !op.operator_comments.empty() || !op.trailing_comments.empty();
}

// An empty string counts as blank too, so boolean_link drops it along with comments made only of
// spaces and line ends.
bool is_blank(std::string_view s) {
  for (char c : s)
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != '\v') return false;
  return true;
}

// One OR or AND link: collects the comments around the operator, reads the
// right operand with `right_reader`, and builds the node.
template <class Reader>
ParseResult<Expression> boolean_link(Parser& p, Expression left, K kind, Reader&& right_reader) {
  // Must run before the cursor moves, while the previous token is still the last one of the left
  // operand.
  std::vector<std::string> collected = previous_token_trailing_comments(p);
  const Token& op = p.tokens[p.cursor];
  for (const auto& c : op.comments) collected.push_back(c);
  for (const auto& c : op.trailing_comments) collected.push_back(c);
  ++p.cursor;
  // The left operand's last column may hold the same comments, which now move to this link; kept
  // in both places they would stand in the tree twice.
  if (!collected.empty()) clear_rightmost_column_comments(left);
  ast::BinaryOp node;
  for (auto& c : collected) {
    if (is_blank(c)) continue;
    if (c.rfind("/*", 0) == 0)
      node.left_comments.push_back(std::move(c));
    else
      node.operator_comments.push_back(std::move(c));
  }
  VANTREL_ASSIGN_OR_RETURN(Expression right, right_reader());
  // Comments still pending once the right operand has been read are attached behind it. The list
  // is emptied after the move so that the next link does not pick them up again.
  if (!p.pending_comments.empty()) {
    ast::Annotated a;
    a.this_ = std::move(right);
    a.trailing_comments = std::move(p.pending_comments);
    p.pending_comments.clear();
    right = Expression::make(K::Annotated, std::move(a));
  }
  node.left = std::move(left);
  node.right = std::move(right);
  return Expression::make(kind, std::move(node));
}

ParseResult<Expression> or_chain(Parser& p) {
  // Each level takes what has been read so far as its left operand, tightest first. For a OR b AND
  // c, the AND and XOR loops find nothing after a, and the OR loop reads b AND c as its right
  // side; a AND b OR c gives (a AND b) OR c.
  VANTREL_ASSIGN_OR_RETURN(Expression e, parse_comparison(p));
  VANTREL_ASSIGN_OR_RETURN(e, parse_and_rest(p, std::move(e)));
  VANTREL_ASSIGN_OR_RETURN(e, parse_xor_rest(p, std::move(e)));
  return parse_or_rest(p, std::move(e));
}

// The ClickHouse ternary after a condition: "?" true [":" false]. Each
// branch is read by `branch`, which gives an expression or nothing.
template <class Branch>
ParseResult<Expression> clickhouse_ternary(Parser& p, Expression condition, Branch&& branch) {
  ++p.cursor;  // the "?"
  constexpr std::string_view kMissingTrue = "Expected true expression after ? in ClickHouse ternary";
  if (p.check(T::Colon)) return vantrel::make_err(make_parse_error(p, kMissingTrue));
  VANTREL_ASSIGN_OR_RETURN(std::optional<Expression> true_value, branch());
  if (!true_value) return vantrel::make_err(make_parse_error(p, kMissingTrue));
  ast::IfFunc f;
  f.condition = std::move(condition);
  f.true_value = std::move(*true_value);
  // NULL stands when there is no ":" or when the branch after it reads nothing, so c ? 1 yields
  // NULL for a false c.
  f.false_value = null_node();
  if (p.eat(T::Colon)) {
    VANTREL_ASSIGN_OR_RETURN(std::optional<Expression> false_value, branch());
    if (false_value) f.false_value = std::move(*false_value);
  }
  return Expression::make(K::IfFunc, std::move(f));
}

}  // namespace

// ---- Expression entry -----------------------------------------------------------

ParseResult<Expression> parse_expression(Parser& p) {
  VANTREL_ASSIGN_OR_RETURN(Expression left, or_chain(p));
  // Grouping is to the left: a := b := c becomes (a := b) := c, whereas parse_assignment_body
  // groups the same text to the right.
  while (p.check(T::ColonEq)) {
    ++p.cursor;
    VANTREL_ASSIGN_OR_RETURN(Expression right, or_chain(p));
    left = binary_node(K::PropertyEQ, std::move(left), std::move(right));
  }
  if (!p.is(DialectType::ClickHouse)) return left;
  if (p.check(T::Parameter)) {
    auto branch = [&]() -> ParseResult<std::optional<Expression>> {
      VANTREL_ASSIGN_OR_RETURN(Expression e, or_chain(p));
      return std::optional<Expression>{std::move(e)};
    };
    VANTREL_ASSIGN_OR_RETURN(left, clickhouse_ternary(p, std::move(left), branch));
  }
  // APPLY is taken only with "(" right after it; otherwise the word stays unread. Calls in a row
  // nest outward: in x APPLY(f) APPLY(g) the second Apply holds the first.
  while (p.check(T::Apply) && next_is(p, 1, T::LParen)) {
    p.cursor += 2;
    VANTREL_ASSIGN_OR_RETURN(Expression inner, guarded_expression(p));
    VANTREL_TRY(expect_token(p, T::RParen));
    ast::Apply a;
    a.this_ = std::move(left);
    a.expression = std::move(inner);
    left = Expression::make(K::Apply, std::move(a));
  }
  return left;
}

// ---- Boolean levels -----------------------------------------------------------------

ParseResult<Expression> parse_or_rest(Parser& p, Expression left) {
  // In these two dialects || is a logical OR; for the others this loop stops at it.
  const bool pipes_or = p.is(DialectType::MySQL) || p.is(DialectType::Solr);
  while (p.check(T::Or) || (pipes_or && p.check(T::DPipe))) {
    VANTREL_ASSIGN_OR_RETURN(left, boolean_link(p, std::move(left), K::Or, [&]() -> ParseResult<Expression> {
      VANTREL_ASSIGN_OR_RETURN(Expression e, parse_comparison(p));
      VANTREL_ASSIGN_OR_RETURN(e, parse_and_rest(p, std::move(e)));
      return parse_xor_rest(p, std::move(e));
    }));
  }
  // The loop builds a left-leaning tree, one level deeper per link, so it is reshaped once after
  // the last link and not at each step.
  return balance_boolean_chain(std::move(left), K::Or);
}

ParseResult<Expression> parse_and_rest(Parser& p, Expression left) {
  while (p.check(T::And)) {
    VANTREL_ASSIGN_OR_RETURN(left, boolean_link(p, std::move(left), K::And, [&] { return parse_comparison(p); }));
  }
  return balance_boolean_chain(std::move(left), K::And);
}

ParseResult<Expression> parse_xor_rest(Parser& p, Expression left) {
  while (p.check(T::Xor)) {
    ++p.cursor;
    VANTREL_ASSIGN_OR_RETURN(Expression right, parse_comparison(p));
    VANTREL_ASSIGN_OR_RETURN(right, parse_and_rest(p, std::move(right)));
    // Xor is a record of its own and not a BinaryOp, so boolean_link and the rebalancing, both
    // built on BinaryOp, do not apply: a XOR b XOR c stays (a XOR b) XOR c.
    ast::Xor x;
    x.this_ = std::move(left);
    x.expression = std::move(right);
    left = Expression::make(K::Xor, std::move(x));
  }
  return left;
}

// Regroups a chain without changing the order of its leaves, which AND and OR permit because they
// are associative. A left-leaning chain of 1000 leaves drops from 999 levels of links to 10. A
// root of another kind comes back unchanged.
Expression balance_boolean_chain(Expression e, K kind) {
  if (!e.is(kind)) return e;
  // One walk without moving anything: count the leaves and refuse chains
  // whose links carry comments. Explicit stacks: chains may be very long.
  std::size_t leaves = 0;
  std::vector<const Expression*> pending{&e};
  while (!pending.empty()) {
    const Expression* n = pending.back();
    pending.pop_back();
    if (!n->is(kind)) {
      ++leaves;
      continue;
    }
    const auto& op = n->as<ast::BinaryOp>();
    // Nothing has been moved out of e yet, so it can still be returned whole.
    if (has_link_comments(op)) return e;
    pending.push_back(&op.right);
    pending.push_back(&op.left);
  }
  if (leaves <= 2) return e;
  std::vector<Expression> items;
  items.reserve(leaves);
  std::vector<Expression> owned;
  owned.push_back(std::move(e));
  while (!owned.empty()) {
    Expression n = std::move(owned.back());
    owned.pop_back();
    if (!n.is(kind)) {
      items.push_back(std::move(n));
      continue;
    }
    auto& op = n.as<ast::BinaryOp>();
    // The stack gives back its last entry first, so right goes in before left; the other way round
    // the leaves would come out reversed.
    owned.push_back(std::move(op.right));
    owned.push_back(std::move(op.left));
  }
  while (items.size() > 1) {
    std::vector<Expression> next;
    next.reserve(items.size() / 2 + 1);
    // Joins neighbours, one level per pass: a b c d e becomes ab cd e, then abcd e, then a single
    // root. An odd last item moves up as it is and stays last, which keeps the order.
    for (std::size_t i = 0; i + 1 < items.size(); i += 2)
      next.push_back(binary_node(kind, std::move(items[i]), std::move(items[i + 1])));
    if (items.size() % 2 == 1) next.push_back(std::move(items.back()));
    items = std::move(next);
  }
  return std::move(items.front());
}

// Follows the right edge of the operand down to a column. For a = b AND c < d it goes through And
// and Lt to d. A kind not listed, such as a function call, ends the walk with its comments kept.
void clear_rightmost_column_comments(Expression& e) {
  Expression* n = &e;
  while (true) {
    switch (n->kind()) {
      case K::And: case K::Or: case K::Add: case K::Sub: case K::Mul: case K::Div:
      case K::Eq: case K::Neq: case K::Lt: case K::Lte: case K::Gt: case K::Gte:
        n = &n->as<ast::BinaryOp>().right;
        continue;
      case K::Not:
        n = &n->as<ast::UnaryOp>().this_;
        continue;
      case K::Column:
        n->as<ast::Column>().trailing_comments.clear();
        return;
      default:
        return;
    }
  }
}

// ---- Short entry forms --------------------------------------------------------------

ParseResult<std::optional<Expression>> parse_disjunction(Parser& p) {
  auto r = or_chain(p);
  if (r.ok()) return std::optional<Expression>{std::move(r).value()};
  // Only a guard failure is passed on; other errors become "no expression". The cursor is not put
  // back here, so a caller that wants to try another reading must save it first.
  if (r.error().is_guard_failure()) return vantrel::make_err(std::move(r).error());
  return std::optional<Expression>{};
}

// Stops before XOR and OR. The result type has no room for an error, so a failed guard also comes
// out as nothing.
std::optional<Expression> parse_conjunction(Parser& p) {
  auto r = parse_comparison(p);
  if (!r.ok()) return std::nullopt;
  auto a = parse_and_rest(p, std::move(r).value());
  if (!a.ok()) return std::nullopt;
  return std::move(a).value();
}

// ---- Assignment expressions -------------------------------------------------------

ParseResult<std::optional<Expression>> parse_assignment_body(Parser& p) {
  using Out = std::optional<Expression>;
  VANTREL_ASSIGN_OR_RETURN(Out d, parse_disjunction(p));
  while (p.check(T::ColonEq)) {
    ++p.cursor;
    if (!d) return Out{};
    // The right side reads any further ":=" itself, so a := b := c becomes a := (b := c).
    VANTREL_ASSIGN_OR_RETURN(Out v, parse_assignment_expression(p));
    if (!v) break;
    d = binary_node(K::PropertyEQ, std::move(*d), std::move(*v));
  }
  if (d && p.is(DialectType::ClickHouse) && p.check(T::Parameter)) {
    // The branches may hold ternaries of their own: a ? b : c ? d : e reads as a ? b : (c ? d :
    // e).
    VANTREL_ASSIGN_OR_RETURN(Expression f,
                             clickhouse_ternary(p, std::move(*d), [&] { return parse_assignment_expression(p); }));
    return Out{std::move(f)};
  }
  return d;
}

ParseResult<std::optional<Expression>> parse_assignment_expression(Parser& p) {
  // Right sides, ternary branches and list items all recurse through here, so each level of
  // nesting passes the guard.
  return guarded_step(p, [&] { return parse_assignment_body(p); });
}

ParseResult<std::vector<Expression>> parse_parenthesized_expression_list(Parser& p) {
  std::vector<Expression> items;
  // Without "(" nothing is consumed and the list is empty, the same result as for "()"; a caller
  // that must tell them apart has to look at the token first.
  if (!p.eat(T::LParen)) return items;
  if (!p.check(T::RParen)) {
    while (true) {
      VANTREL_ASSIGN_OR_RETURN(std::optional<Expression> item, parse_assignment_expression(p));
      if (!item) break;
      items.push_back(std::move(*item));
      if (!p.eat(T::Comma)) break;
      // Allows a trailing comma, as in (a, b,).
      if (p.check(T::RParen)) break;
    }
  }
  VANTREL_TRY(expect_token(p, T::RParen));
  return items;
}

Expression box_column_expression(ast::Column column) {
  if (!column.span) {
    if (!column.table) {
      column.span = column.name.span;
    } else if (column.table->span && column.name.span) {
      // A qualified column starts where its table starts but takes end, line and column from the
      // name: a table at 7 to 8 and a name at 9 to 12 give 7 to 12. If either span is absent, the
      // column gets none.
      Span s = *column.table->span;
      s.end = column.name.span->end;
      s.line = column.name.span->line;
      s.column = column.name.span->column;
      column.span = s;
    }
  }
  return Expression::make(K::Column, std::move(column));
}

}  // namespace varilex
