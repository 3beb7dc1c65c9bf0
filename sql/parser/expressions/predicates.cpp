// The predicate level: after one bitwise operand, any number of comparison
// and predicate operators, each building one node that becomes the new left
// operand (so all of them associate to the left). The operator at the cursor
// is tested in a fixed order; each operator has one handler named after it.
#include "sql/parser/expressions/expr_internal.h"

#include "sql/ast/generated/records_literals.h"
#include "sql/ast/generated/records_operators.h"
#include "sql/ast/generated/records_regexp_hash_xml_functions.h"
#include "sql/ast/generated/records_set_operations.h"
#include "sql/ast/generated/records_similarity_array_string_functions.h"
#include "sql/ast/generated/records_string_functions.h"
#include "sql/dialects/operator_ranks.h"

namespace varilex {

using namespace expr_detail;

namespace {

// A handler's outcome: the new node, or nothing when the operator turns out
// not to start here (the loop then returns the left operand).
using Handled = ParseResult<std::optional<Expression>>;

Handled built(Expression e) { return std::optional<Expression>{std::move(e)}; }
Handled declined() { return std::optional<Expression>{}; }

// ---- Comparisons ------------------------------------------------------------------

std::optional<std::pair<K, ast::QuantifiedComparison>> comparison_of(T t) {
  using Q = ast::QuantifiedComparison;
  switch (t) {
    case T::Eq: return std::pair{K::Eq, Q::Eq};
    case T::Neq: return std::pair{K::Neq, Q::Neq};
    case T::Lt: return std::pair{K::Lt, Q::Lt};
    case T::Lte: return std::pair{K::Lte, Q::Lte};
    case T::Gt: return std::pair{K::Gt, Q::Gt};
    case T::Gte: return std::pair{K::Gte, Q::Gte};
    default: return std::nullopt;
  }
}

Handled dispatch_predicate_operator(Parser& p, Expression& left, bool global);
bool at_similar_to(const Parser& p);

// Where LIKE, ILIKE, SIMILAR TO, BETWEEN, IN and REGEXP, and their NOT
// forms, rank above the comparisons (PostgreSQL, MySQL): a = b LIKE c is
// a = (b LIKE c).
bool at_predicate_above_comparisons(const Parser& p) {
  if (predicate_rank(p.options.dialect) != PredicateRank::AboveComparisons || p.cursor >= p.size()) return false;
  switch (kind_at(p)) {
    // RLIKE: MySQL's REGEXP.
    case T::Like: case T::ILike: case T::Between: case T::In: case T::RLike: return true;
    // DuckDB's "~" family and "!~~" rank with LIKE (regex_match_rank).
    case T::Tilde: case T::NotRLike: case T::IRLike: case T::NotIRLike: case T::NotLike: case T::NotILike:
      return p.is(DialectType::DuckDB);
    case T::Not: {
      const T next = kind_at(p, 1);
      return next == T::Like || next == T::ILike || next == T::Between || next == T::In || next == T::RLike ||
             (check_plain_word_at(p, 1, Word::Similar) && next_is(p, 2, T::To));
    }
    default: return at_similar_to(p);
  }
}

// The plain form (operator consumed): a bitwise operand on the right, with
// the trailing comments of its last token. The node replaces `left` in
// place: the most common operator of the level passes no handler result.
ParseStatus build_plain_comparison(Parser& p, Expression& left, K kind) {
  const std::size_t operator_at = p.cursor - 1;
  ParseResult<Expression> right = parse_bitwise_operand(p);
  if (!right.ok()) return std::move(right).take_error();
  VANTREL_TRY(read_predicate_above_comparisons(p, right.value()));
  Expression node = Expression::make_default<ast::BinaryOp>(kind);
  auto& op = node.as<ast::BinaryOp>();
  // A comment after the operator is written after it.
  if (const CommentList& after = token_trailing_comments(p, p.tokens[operator_at]); !after.empty())
    op.operator_comments = after.vec();
  // One after the left operand that no node of it keeps (a CASE, a field
  // access) is written after that operand.
  {
    std::vector<std::string> before;
    append_unkept_comments(p, operator_at - 1, before, &left);
    if (!before.empty()) op.left_comments = std::move(before);
  }
  // The comparison holds them, unless an operand other than a column or
  // link took them (see Holders).
  bool taken = false;
  if (const auto& after = previous_token_trailing_comments(p, taken); !after.empty())
    if (!taken || release_trailing_comments(right.value(), after, Holders::LinksAndColumns) != Release::Kept)
      op.trailing_comments = after;
  place_operand(op.left, std::move(left));
  place_operand(op.right, std::move(right.value()));
  place_operand(left, std::move(node));
  return vantrel::ok_unit();
}

Handled parse_plain_comparison(Parser& p, Expression& left, K kind) {
  VANTREL_TRY(build_plain_comparison(p, left, kind));
  return built(std::move(left));
}

// The comparison a token spells, unless a quantifier (ALL, ANY, SOME)
// follows it: K::Null for every other token.
K plain_comparison_at(const Parser& p) {
  const K kind = comparison_kind(p.tokens[p.cursor].token_type);
  if (kind == K::Null) return K::Null;
  const T q = kind_at(p, 1);
  return q == T::All || q == T::Any || q == T::Some ? K::Null : kind;
}

// A comparison with ALL, ANY or SOME over a statement. The plain form never
// comes here: read_predicates builds it first (see plain_comparison_at).
Handled parse_quantified_comparison(Parser& p, Expression& left) {
  const ast::QuantifiedComparison quantified_op = comparison_of(p.tokens[p.cursor].token_type)->second;
  const T q = kind_at(p, 1);
  p.cursor += 2;
  VANTREL_TRY(expect_kind(p, T::LParen));
  VANTREL_ASSIGN_OR_RETURN(Expression statement, parse_statement(p));
  VANTREL_TRY(expect_kind(p, T::RParen));
  // ANY ((SELECT ...) LIMIT 1): the row limit stays inside the outer pair,
  // held as for a scalar operand, not written after it.
  if (auto* s = statement.get_if<ast::Subquery>(); s != nullptr && statement.is(K::Subquery) &&
      !s->modifiers_inside && !s->alias && !s->distribute_by && !s->sort_by && !s->cluster_by &&
      (s->order_by || s->limit || s->offset || s->fetch)) {
    ast::Subquery inner;
    inner.this_ = s->this_.take();
    inner.trailing_comments = std::move(s->trailing_comments);
    s->trailing_comments = vantrel::CommentList();
    s->this_ = Expression::make(K::Subquery, std::move(inner));
    s->modifiers_inside = true;
  }
  // SOME keeps the statement as written; ALL and ANY hold it as a subquery.
  if (q != T::Some) statement = wrap_query_in_subquery(std::move(statement));
  ast::QuantifiedExpr e;
  e.this_ = std::move(left);
  e.subquery = std::move(statement);
  e.op = quantified_op;
  return built(Expression::make(q == T::All ? K::All : K::Any, std::move(e)));
}

Handled parse_nullsafe_equality(Parser& p, Expression& left) {
  ++p.cursor;
  return parse_plain_comparison(p, left, K::NullSafeEq);
}

}  // namespace

ParseStatus read_predicate_above_comparisons(Parser& p, Expression& operand) {
  if (!at_predicate_above_comparisons(p)) [[likely]] return vantrel::ok_unit();
  const std::size_t at = p.cursor;
  VANTREL_ASSIGN_OR_RETURN(std::optional<Expression> predicate, dispatch_predicate_operator(p, operand, false));
  if (predicate) {
    operand = std::move(*predicate);
    keep_untaken_comments(p, at, operand);
  } else {
    p.cursor = at;
  }
  return vantrel::ok_unit();
}

namespace {

// Folds the comparisons that follow into operand, left to right; with
// nullsafe_eq, "<=>" among them (the operands that take it with the others).
ParseStatus read_plain_comparisons(Parser& p, Expression& operand, bool nullsafe_eq) {
  while (p.cursor < p.size()) {
    K kind = K::NullSafeEq;
    if (!nullsafe_eq || !p.check(T::NullsafeEq)) {
      kind = plain_comparison_at(p);
      if (kind == K::Null) break;
    }
    ++p.cursor;
    VANTREL_TRY(build_plain_comparison(p, operand, kind));
  }
  return vantrel::ok_unit();
}

}  // namespace

ParseResult<Expression> parse_distinct_from_operand(Parser& p) {
  VANTREL_ASSIGN_OR_RETURN(Expression operand, parse_bitwise_operand(p));
  if (!distinct_from_below_comparisons(p.options.dialect)) return operand;
  VANTREL_TRY(read_predicate_above_comparisons(p, operand));
  VANTREL_TRY(read_plain_comparisons(p, operand, false));
  return operand;
}

// Where the comparisons rank above the predicates (Spark), a predicate's
// pattern or bound is read with its comparisons: a LIKE b = c is
// a LIKE (b = c), a BETWEEN b AND c = d is a BETWEEN b AND (c = d).
ParseResult<Expression> parse_predicate_operand(Parser& p) {
  VANTREL_ASSIGN_OR_RETURN(Expression operand, parse_bitwise_operand(p));
  if (predicate_rank(p.options.dialect) != PredicateRank::BelowComparisons) return operand;
  VANTREL_TRY(read_plain_comparisons(p, operand, true));
  return operand;
}

namespace {

// ---- SOUNDS LIKE and MATCH ----------------------------------------------------------

bool at_sounds_like(const Parser& p) { return check_plain_word_at(p, 0, Word::Sounds) && next_is(p, 1, T::Like); }

// SOUNDS LIKE has no node of its own: it is the equality of two SOUNDEX calls.
ParseResult<Expression> sounds_like_equality(Parser& p, Expression& left) {
  p.cursor += 2;
  VANTREL_ASSIGN_OR_RETURN(Expression right, parse_bitwise_operand(p));
  std::vector<Expression> l, r;
  l.push_back(std::move(left));
  r.push_back(std::move(right));
  return binary_node(K::Eq, function_node("SOUNDEX", std::move(l)), function_node("SOUNDEX", std::move(r)));
}

Handled parse_sounds_like(Parser& p, Expression& left) {
  VANTREL_ASSIGN_OR_RETURN(Expression e, sounds_like_equality(p, left));
  return built(std::move(e));
}

Handled parse_match_operator(Parser& p, Expression& left) {
  ++p.cursor;
  VANTREL_ASSIGN_OR_RETURN(Expression right, operand_keeping_comments(p, parse_bitwise_operand));
  return built(binary_node(K::Match, std::move(left), std::move(right)));
}

// ---- Pattern matching --------------------------------------------------------------

ParseResult<std::optional<Expression>> parse_optional_escape(Parser& p) {
  if (!p.eat(T::Escape)) return std::optional<Expression>{};
  VANTREL_ASSIGN_OR_RETURN(Expression e, guarded_primary(p));
  return std::optional<Expression>{std::move(e)};
}

// LIKE and ILIKE; `quantifiable` is false for the one-token NOT LIKE forms.
Handled parse_like(Parser& p, Expression& left, K kind, bool negated, bool quantifiable) {
  ++p.cursor;
  ast::LikeOp op;
  if (quantifiable) {
    const T q = kind_at(p);
    if (q == T::All || q == T::Any || q == T::Some) {
      op.quantifier = q == T::All ? "ALL" : q == T::Any ? "ANY" : "SOME";
      ++p.cursor;
    }
  }
  VANTREL_ASSIGN_OR_RETURN(op.right, parse_predicate_operand(p));
  VANTREL_ASSIGN_OR_RETURN(op.escape, parse_optional_escape(p));
  op.negated = negated;
  op.left = std::move(left);
  return built(Expression::make(kind, std::move(op)));
}

Handled parse_glob(Parser& p, Expression& left) {
  ++p.cursor;
  VANTREL_ASSIGN_OR_RETURN(Expression right, operand_keeping_comments(p, parse_bitwise_operand));
  return built(binary_node(K::Glob, std::move(left), std::move(right)));
}

// RLIKE, "~" and Exasol's REGEXP_LIKE; negation is always a Not around it.
Expression rlike_node(Expression left, Expression pattern, bool negated) {
  ast::RegexpFunc f;
  f.pattern = std::move(pattern);
  f.this_ = std::move(left);
  Expression e = Expression::make(K::RegexpLike, std::move(f));
  return negated ? unary(K::Not, std::move(e)) : std::move(e);
}

Expression irlike_node(Expression left, Expression pattern, bool negated) {
  ast::RegexpILike f;
  f.expression = std::move(pattern);
  f.this_ = std::move(left);
  Expression e = Expression::make(K::RegexpILike, std::move(f));
  return negated ? unary(K::Not, std::move(e)) : std::move(e);
}

Handled parse_rlike(Parser& p, Expression& left, bool negated) {
  ++p.cursor;
  VANTREL_ASSIGN_OR_RETURN(Expression pattern, operand_keeping_comments(p, parse_predicate_operand));
  return built(rlike_node(std::move(left), std::move(pattern), negated));
}

Handled parse_irlike(Parser& p, Expression& left, bool negated) {
  ++p.cursor;
  VANTREL_ASSIGN_OR_RETURN(Expression pattern, operand_keeping_comments(p, parse_predicate_operand));
  return built(irlike_node(std::move(left), std::move(pattern), negated));
}

// The infix REGEXP_ILIKE the writer gives targets without a case-insensitive
// match of their own; read only where an operand follows, so that a column
// alias of that name stays one.
bool at_infix_regexp_ilike(const Parser& p) {
  if (!check_plain_word_at(p, 0, Word::RegexpIlike)) return false;
  switch (kind_at(p, 1)) {
    case T::String: case T::NationalString: case T::EscapeString: case T::RawString: case T::DollarString:
    case T::Number: case T::Identifier: case T::Var: case T::QuotedIdentifier: case T::LParen: case T::Parameter:
      return p.peek(1) != nullptr;
    default:
      return false;
  }
}

bool at_similar_to(const Parser& p) { return check_plain_word_at(p, 0, Word::Similar) && next_is(p, 1, T::To); }

Handled parse_similar_to(Parser& p, Expression& left, bool negated) {
  p.cursor += 2;
  ast::SimilarToExpr s;
  VANTREL_ASSIGN_OR_RETURN(s.pattern, parse_bitwise_operand(p));
  VANTREL_ASSIGN_OR_RETURN(s.escape, parse_optional_escape(p));
  s.this_ = std::move(left);
  s.not_ = negated;
  return built(Expression::make(K::SimilarTo, std::move(s)));
}

// ---- NOT forms -----------------------------------------------------------------------

// NOT followed by none of its forms is left unconsumed: the NOT belongs to
// whatever the caller reads next, so nothing it says is lost.
Handled parse_negated_predicate(Parser& p, Expression& left, bool global) {
  const std::size_t at_not = p.cursor;
  ++p.cursor;
  if (at_sounds_like(p)) {
    VANTREL_ASSIGN_OR_RETURN(Expression e, sounds_like_equality(p, left));
    return built(unary(K::Not, std::move(e)));
  }
  switch (kind_at(p)) {
    case T::Between: return parse_between(p, left, true);
    case T::In: return parse_in(p, left, true, global);
    case T::ILike: return parse_like(p, left, K::ILike, true, true);
    case T::Like: return parse_like(p, left, K::Like, true, true);
    default: break;
  }
  if (at_similar_to(p)) return parse_similar_to(p, left, true);
  if (p.check(T::Null)) {
    ++p.cursor;
    return built(unary(K::Not, binary_node(K::Is, std::move(left), null_node())));
  }
  if (p.check(T::RLike)) return parse_rlike(p, left, true);
  p.cursor = at_not;
  return declined();
}

// ---- Containment and further operator tokens -------------------------------------------

std::optional<K> containment_kind(T t) {
  switch (t) {
    case T::AtAt: return K::TsMatch;
    case T::AtQMark: return K::JSONBContains;
    case T::LtAt: return K::ArrayContainedBy;
    case T::AtGt: return K::ArrayContainsAll;
    case T::DAmp: return K::ArrayOverlaps;
    case T::Adjacent: return K::Adjacent;
    case T::QMarkAmp: return K::JSONBContainsAllTopKeys;
    case T::QMarkPipe: return K::JSONBContainsAnyTopKeys;
    default: return std::nullopt;
  }
}

Handled parse_symbolic_operator(Parser& p, Expression& left, T t) {
  ++p.cursor;
  VANTREL_ASSIGN_OR_RETURN(Expression right, operand_keeping_comments(p, parse_bitwise_operand));
  return built(symbolic_operator_node(t, std::move(left), std::move(right)));
}

Handled parse_member_of(Parser& p, Expression& left) {
  ++p.cursor;
  VANTREL_TRY(expect_kind(p, T::Of));
  VANTREL_TRY(expect_kind(p, T::LParen));
  VANTREL_ASSIGN_OR_RETURN(Expression right, guarded_expression(p));
  VANTREL_TRY(expect_kind(p, T::RParen));
  return built(binary_node(K::MemberOf, std::move(left), std::move(right)));
}

// OPERATOR(schema.op) right: the operator's tokens kept as one name.
Handled parse_explicit_operator(Parser& p, Expression& left) {
  ++p.cursor;
  VANTREL_TRY(expect_kind(p, T::LParen));
  const std::size_t first = p.cursor;
  while (p.cursor < p.size() && !p.check(T::RParen) && !p.check(T::Eof)) ++p.cursor;
  std::string text = format_token_context(p.tokens, first, p.cursor);
  VANTREL_TRY(expect_kind(p, T::RParen));
  ast::Operator op;
  if (p.cursor > 0 && p.cursor - 1 < p.size()) op.comments = p.tokens.take_trailing_comments(p.tokens[p.cursor - 1]);
  if (op.comments.empty() && p.cursor < p.size() && !p.check(T::Eof))
    op.comments = p.tokens.take_comments(p.tokens[p.cursor]);
  VANTREL_ASSIGN_OR_RETURN(op.expression, parse_bitwise_operand(p));
  op.this_ = std::move(left);
  op.operator_ = Expression::make(K::Identifier, bare_identifier(std::move(text)));
  return built(Expression::make(K::Operator, std::move(op)));
}

// ---- Dispatch ---------------------------------------------------------------------------

Handled dispatch_predicate_operator(Parser& p, Expression& left, bool global) {
  const T t = p.tokens[p.cursor].token_type;
  switch (t) {
    case T::Lt: case T::Lte: case T::Gt: case T::Gte: case T::Eq: case T::Neq:
      return parse_quantified_comparison(p, left);
    case T::NullsafeEq:
      return parse_nullsafe_equality(p, left);
    case T::Tilde:
      return parse_rlike(p, left, false);
    case T::Identifier:
    case T::Var:
      if (at_sounds_like(p)) return parse_sounds_like(p, left);
      if (at_similar_to(p)) return parse_similar_to(p, left, false);
      if (p.is(DialectType::Exasol) && check_plain_word_at(p, 0, Word::RegexpLike)) return parse_rlike(p, left, false);
      if (at_infix_regexp_ilike(p)) return parse_irlike(p, left, false);
      if (check_plain_word_at(p, 0, Word::Member)) return parse_member_of(p, left);
      return declined();
    case T::Glob: return parse_glob(p, left);
    case T::ILike: return parse_like(p, left, K::ILike, false, true);
    case T::Like: return parse_like(p, left, K::Like, false, true);
    case T::Match: return parse_match_operator(p, left);
    case T::RLike: return parse_rlike(p, left, false);
    case T::In: return parse_in(p, left, false, global);
    case T::Is: return parse_is(p, left);
    case T::IsNull: case T::NotNull: return parse_postfix_null_test(p, left);
    case T::Overlaps: return parse_overlaps(p, left);
    case T::IRLike: return parse_irlike(p, left, false);
    case T::NotLike: return parse_like(p, left, K::Like, true, false);
    case T::NotILike: return parse_like(p, left, K::ILike, true, false);
    case T::NotRLike: return parse_rlike(p, left, true);
    case T::NotIRLike: return parse_irlike(p, left, true);
    case T::Not: return parse_negated_predicate(p, left, global);
    case T::Between: return parse_between(p, left, false);
    case T::CaretAt: case T::LrArrow: case T::AmpLt: case T::AmpGt: case T::HashDash:
      return parse_symbolic_operator(p, left, t);
    case T::Parameter:
      if (p.is(DialectType::ClickHouse)) return declined();
      return parse_symbolic_operator(p, left, t);
    case T::Operator: return parse_explicit_operator(p, left);
    default:
      if (containment_kind(t)) return parse_symbolic_operator(p, left, t);
      return declined();
  }
}

bool takes_leading_comments(T t) {
  switch (t) {
    case T::Lt: case T::Lte: case T::Gt: case T::Gte: case T::Not: case T::Eq: case T::Neq: case T::Between:
    case T::ILike: case T::In: case T::Is: case T::Like: case T::RLike: case T::SimilarTo:
      return true;
    default:
      return false;
  }
}

// SQLite reads NOT IN as NOT over IN, parenthesised when a predicate follows.
Expression sqlite_negated_in(const Parser& p, Expression node) {
  if (node.is(K::In)) {
    ast::In* in = node.get_if<ast::In>();
    if (in != nullptr && in->not_) {
      in->not_ = false;
      node = unary(K::Not, std::move(node));
    }
  }
  if (!node.is(K::Not) || !node.as<ast::UnaryOp>().this_.is(K::In)) return node;
  switch (current_token_or_last(p).token_type) {
    case T::Not: case T::Between: case T::Glob: case T::ILike: case T::In: case T::Is: case T::Like:
    case T::Match: case T::RLike: {
      ast::Paren paren;
      paren.this_ = std::move(node);
      return Expression::make(K::Paren, std::move(paren));
    }
    default:
      return node;
  }
}

}  // namespace

Expression symbolic_operator_node(T t, Expression left, Expression right) {
  switch (t) {
    case T::Tilde: case T::RLike: return rlike_node(std::move(left), std::move(right), false);
    case T::NotRLike: return rlike_node(std::move(left), std::move(right), true);
    case T::IRLike: return irlike_node(std::move(left), std::move(right), false);
    case T::NotIRLike: return irlike_node(std::move(left), std::move(right), true);
    case T::CaretAt: return binary_func(K::StartsWith, std::move(left), std::move(right), "^@");
    case T::Parameter: return binary_func(K::JSONBContains, std::move(left), std::move(right), "?");
    case T::LrArrow: {
      ast::EuclideanDistance d;
      d.this_ = std::move(left);
      d.expression = std::move(right);
      return Expression::make(K::EuclideanDistance, std::move(d));
    }
    case T::AmpLt: return binary_node(K::ExtendsLeft, std::move(left), std::move(right));
    case T::AmpGt: return binary_node(K::ExtendsRight, std::move(left), std::move(right));
    case T::HashDash: return binary_node(K::JSONBDeleteAtPath, std::move(left), std::move(right));
    // "~~", "~~*", "!~~" and "!~~*".
    case T::Like: case T::ILike: case T::NotLike: case T::NotILike: {
      ast::LikeOp op;
      op.left = std::move(left);
      op.right = std::move(right);
      op.negated = t == T::NotLike || t == T::NotILike;
      return Expression::make(t == T::Like || t == T::NotLike ? K::Like : K::ILike, std::move(op));
    }
    default: break;
  }
  const std::optional<K> kind = containment_kind(t);
  if (!kind) vantrel::internal_failure("a token without a symbolic operator node");
  if (*kind == K::JSONBContains) return binary_func(*kind, std::move(left), std::move(right), "@?");
  return binary_node(*kind, std::move(left), std::move(right));
}

Expression wrap_query_in_subquery(Expression statement) {
  switch (statement.kind()) {
    case K::Select: case K::Union: case K::Intersect: case K::Except: {
      ast::Subquery s;
      s.this_ = std::move(statement);
      return Expression::make(K::Subquery, std::move(s));
    }
    default:
      return statement;
  }
}

ParseStatus read_predicates(Parser& p, Expression& left, std::vector<std::string> comments) {
  if (!comments.empty()) {
    if (p.current() && takes_leading_comments(p.current()->token_type)) {
      // Put before those after the operand's last token: the comparison
      // finds those at the end of the list and leaves them to the operand.
      if (auto* id = left.get_if<ast::Identifier>()) {
        id->trailing_comments.insert(id->trailing_comments.begin(), comments.begin(), comments.end());
      } else if (auto* col = left.get_if<ast::Column>(); col && left.is(K::Column)) {
        col->trailing_comments.insert(col->trailing_comments.begin(), comments.begin(), comments.end());
      } else {
        ast::Annotated a;
        a.this_ = std::move(left);
        a.trailing_comments = std::move(comments);
        left = Expression::make(K::Annotated, std::move(a));
      }
    } else {
      // Added to any an earlier operand left: a reader takes them all.
      for (auto& c : comments) p.pending_comments.push_back(std::move(c));
    }
  }
  while (true) {
    // Most operands end here: no handler is asked to decline.
    if (!predicate_may_start(p)) return vantrel::ok_unit();
    const std::size_t at_start = p.cursor;
    bool global = false;
    if (p.is(DialectType::ClickHouse) && check_plain_word(p, Word::Global) &&
        (next_is(p, 1, T::In) || next_is(p, 1, T::Not))) {
      ++p.cursor;
      global = true;
    }
    if (p.cursor >= p.size()) return vantrel::ok_unit();
    // A plain comparison is built straight into `left` (no SQLite rewrite
    // applies to it: that one only touches IN).
    if (const K kind = plain_comparison_at(p); kind != K::Null) {
      ++p.cursor;
      VANTREL_TRY(build_plain_comparison(p, left, kind));
      continue;
    }
    VANTREL_ASSIGN_OR_RETURN(std::optional<Expression> node, dispatch_predicate_operator(p, left, global));
    if (!node) {
      // A GLOBAL before an operator that did not start stays for the caller.
      p.cursor = at_start;
      return vantrel::ok_unit();
    }
    if (p.is(DialectType::SQLite)) *node = sqlite_negated_in(p, std::move(*node));
    left = std::move(*node);
    // The operator's words, "(", the commas and a bound (IN, LIKE, BETWEEN,
    // IS): comments after them that no reader took go after the predicate.
    keep_untaken_comments(p, at_start, left);
  }
}

}  // namespace varilex
