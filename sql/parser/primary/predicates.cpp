// The predicate grammar of the FOR loop header: one operand and at most one
// of BETWEEN, LIKE, ILIKE, IN, IS or NOT NULL after it.
#include <algorithm>

#include "sql/parser/primary/primary_internal.h"

#include "sql/ast/generated/records_operators.h"

namespace varilex {

using namespace primary_detail;

namespace {

// ESCAPE 'c' | ESCAPE NULL | ESCAPE UNKNOWN after a pattern; an ESCAPE with
// none of them after it is refused rather than dropped.
ParseResult<std::optional<Expression>> parse_escape_clause(Parser& p) {
  using Out = std::optional<Expression>;
  // No ESCAPE is a success with an empty optional, so the LIKE branch can assign the result to
  // like.escape without a test of its own.
  if (!p.eat(T::Escape)) return Out{};
  if (auto lit = take_string_literal(p)) return Out{std::move(*lit)};
  // UNKNOWN may arrive as its own token kind or as a plain word, so both are tried. NULL and
  // UNKNOWN give the same null node, and the tree does not keep which was written.
  if (p.eat(T::Null) || p.eat(T::Unknown) || match_word(p, Word::Unknown)) return Out{null_node()};
  return vantrel::make_err(error_at(p, "Expected string or NULL after ESCAPE"));
}

// Estimated number of items of a parenthesised list (cursor after "("): one
// more than the commas at nesting level zero. Only a first stretch of tokens
// is looked at: lists nested in lists would otherwise each scan to the end of
// all of them, and a longer list just grows.
std::size_t estimate_list_capacity(const Parser& p) {
  constexpr std::size_t kScanned = 4096;
  std::size_t parens = 0, brackets = 0, braces = 0, commas = 0;
  // An empty list, or no token left, gives 0, and the reserve made from it does nothing.
  if (p.cursor >= p.size() || p.check(T::RParen)) return 0;
  const std::size_t stop = std::min(p.size(), p.cursor + kScanned);
  for (std::size_t i = p.cursor; i < stop; ++i) {
    switch (p.tokens[i].token_type) {
      case T::LParen: ++parens; break;
      case T::LBracket: ++brackets; break;
      case T::LBrace: ++braces; break;
      // A closer with no opener in the scanned stretch is ignored, because the counters are
      // unsigned and would wrap below zero.
      case T::RBracket: if (brackets) --brackets; break;
      case T::RBrace: if (braces) --braces; break;
      case T::RParen:
        // This ")" closes the list itself. For "1, f(2, 3), 4)" the comma inside f( is skipped,
        // the other two are counted, and the result is 3.
        if (!parens && !brackets && !braces) return commas + 1;
        --parens;
        break;
      case T::Comma:
        if (!parens && !brackets && !braces) ++commas;
        break;
      default:
        break;
    }
  }
  // The scan ran into its limit or the end of the input before the closing ")". The count is then
  // too low for a longer list, which is harmless because it only sizes a reserve.
  return commas + 1;
}

}  // namespace

// Reads the operand, an optional NOT and then one predicate, whose own operands are read by
// parse_bitwise as well. An empty result means there was no operand; an operand without a
// predicate comes back unchanged, with the cursor right after it.
ParseResult<std::optional<Expression>> parse_simple_predicate(Parser& p) {
  using Out = std::optional<Expression>;
  VANTREL_ASSIGN_OR_RETURN(auto operand, parse_bitwise(p));
  if (!operand) return Out{};
  if (!p.current()) return operand;
  // Ways out that recognise no predicate put the cursor back here, so a NOT is consumed only
  // together with the form it negates. When no NOT was eaten, the reset at the end changes
  // nothing.
  const std::size_t before_not = p.cursor;
  const bool negated = p.eat(T::Not);
  if (negated && !p.current()) {
    p.cursor = before_not;  // NOT with nothing after it is the caller's
    return operand;
  }
  switch (kind_at(p, 0)) {
    case T::Between: {
      ++p.cursor;
      ast::Between b;
      if (match_any_word(p, {Word::Symmetric})) {
        b.symmetric = true;
      } else if (match_any_word(p, {Word::Asymmetric})) {
        b.symmetric = false;
      }
      // The low bound has to stop before AND, since that word separates the two bounds here and is
      // expected next.
      VANTREL_ASSIGN_OR_RETURN(auto low, parse_bitwise(p));
      if (!low) return vantrel::make_err(error_at(p, "Expected low expression after BETWEEN"));
      if (!p.eat(T::And)) return vantrel::make_err(error_at(p, "Expected AND in BETWEEN expression"));
      VANTREL_ASSIGN_OR_RETURN(auto high, parse_bitwise(p));
      if (!high) return vantrel::make_err(error_at(p, "Expected high expression after AND in BETWEEN"));
      b.this_ = std::move(*operand);
      b.low = std::move(*low);
      b.high = std::move(*high);
      // BETWEEN, like LIKE and ILIKE below, stores the negation in its own node, whereas IN and
      // NOT NULL are wrapped in a NOT node.
      b.not_ = negated;
      return Out{Expression::make(K::Between, std::move(b))};
    }
    case T::Like:
    case T::ILike: {
      // Noted before the cursor moves on, because both the error text and the node kind depend on
      // it later.
      const bool ilike = p.check(T::ILike);
      ++p.cursor;
      VANTREL_ASSIGN_OR_RETURN(auto pattern, parse_bitwise(p));
      if (!pattern)
        return vantrel::make_err(error_at(p, ilike ? "Expected expression after ILIKE" : "Expected expression after LIKE"));
      ast::LikeOp like;
      VANTREL_ASSIGN_OR_RETURN(like.escape, parse_escape_clause(p));
      like.left = std::move(*operand);
      like.right = std::move(*pattern);
      like.negated = negated;
      return Out{Expression::make(ilike ? K::ILike : K::Like, std::move(like))};
    }
    case T::In: {
      ++p.cursor;
      VANTREL_ASSIGN_OR_RETURN(Expression in, parse_in_predicate(p, std::move(operand)));
      // parse_in_predicate is not told about the NOT, so "x NOT IN (1, 2)" is built as NOT (x IN
      // (1, 2)).
      return Out{negated ? not_node(std::move(in)) : std::move(in)};
    }
    case T::Null:
      // "x NOT NULL" becomes NOT (x IS NULL), the same tree that parse_is_predicate builds for "x
      // IS NOT NULL". A NULL without NOT is no predicate and is left unread.
      if (negated) {
        ++p.cursor;
        return Out{not_node(binary_node(K::Is, std::move(*operand), null_node()))};
      }
      break;
    case T::Is:
      // IS takes its NOT after the word, which parse_is_predicate reads. "x NOT IS" is therefore
      // no form here, and the NOT is given back.
      if (!negated) {
        ++p.cursor;
        VANTREL_ASSIGN_OR_RETURN(Expression is, parse_is_predicate(p, std::move(operand)));
        return Out{std::move(is)};
      }
      break;
    default:
      break;
  }
  // A NOT that starts none of the forms stays unread for the caller.
  p.cursor = before_not;
  return operand;
}

// Expects the cursor just after IN. A query goes to in.query, an UNNEST argument to in.unnest, and
// a list or a single bare value to in.expressions.
ParseResult<Expression> parse_in_predicate(Parser& p, std::optional<Expression> operand) {
  if (!operand) return vantrel::make_err(error_at(p, "Expected expression before IN"));
  ast::In in;
  in.this_ = std::move(*operand);
  if (p.eat(T::LParen)) {
    if (p.check(T::Select)) {
      VANTREL_ASSIGN_OR_RETURN(Expression query, parse_select(p));
      // Set operations are read before the ")" is expected; otherwise IN (SELECT a UNION SELECT b)
      // would fail at UNION.
      VANTREL_ASSIGN_OR_RETURN(query, parse_set_operations(p, std::move(query)));
      VANTREL_TRY(expect_kind(p, T::RParen));
      in.query = std::move(query);
      return Expression::make(K::In, std::move(in));
    }
    in.expressions.reserve(estimate_list_capacity(p));
    if (!p.check(T::RParen)) {
      VANTREL_ASSIGN_OR_RETURN(std::vector<Expression> items, parse_function_arguments(p));
      for (auto& item : items) in.expressions.push_back(std::move(item));
    }
    VANTREL_TRY(expect_kind(p, T::RParen));
    // "IN ()" ends up here: the parentheses match, but an empty list is refused.
    if (in.expressions.empty()) return vantrel::make_err(error_at(p, "Expected expression list after IN"));
    return Expression::make(K::In, std::move(in));
  }
  if ((p.check(T::Identifier) || p.check(T::Var)) && token_word(p.tokens[p.cursor]) == Word::Unnest) {
    ++p.cursor;
    VANTREL_TRY(expect_kind(p, T::LParen));
    VANTREL_ASSIGN_OR_RETURN(Expression arg, parse_expression_guarded(p));
    VANTREL_TRY(expect_kind(p, T::RParen));
    in.unnest = std::move(arg);
    return Expression::make(K::In, std::move(in));
  }
  if (!p.current()) return vantrel::make_err(error_at(p, "Expected expression or parenthesized list after IN"));
  auto value = guarded_primary(p);
  // The error from guarded_primary is replaced by the IN message. A depth failure noted in the
  // guard counts as a failure even when a value came back.
  if (!value.ok() || depth_failure_error(*p.guard))
    return vantrel::make_err(error_at(p, "Expected expression or parenthesized list after IN"));
  in.expressions.push_back(std::move(value).value());
  // Tells "x IN y" from "x IN (y)", since both leave exactly one item in in.expressions.
  in.is_field = true;
  return Expression::make(K::In, std::move(in));
}

ParseResult<Expression> parse_is_predicate(Parser& p, std::optional<Expression> operand) {
  if (!operand) return vantrel::make_err(error_at(p, "Expected expression before IS"));
  const bool negated = p.eat(T::Not);
  // Moves the operand out through the reference capture, so it may run once per call; the branches
  // that use it return at once.
  auto is_node = [&](Expression right) {
    Expression e = binary_node(K::Is, std::move(*operand), std::move(right));
    return negated ? not_node(std::move(e)) : std::move(e);
  };
  if (p.eat(T::Null)) return is_node(null_node());
  if (match_any_word(p, {Word::True})) return is_node(boolean_node(true));
  if (match_any_word(p, {Word::False})) return is_node(boolean_node(false));
  if (match_any_word(p, {Word::Json})) {
    ast::IsJson j;
    // At most one type word is taken. Plain IS JSON leaves json_type as it was.
    for (Word w : {Word::Value, Word::Scalar, Word::Object, Word::Array}) {
      if (match_word(p, w)) {
        j.json_type = std::string(word_spelling(w));
        break;
      }
    }
    if (match_words(p, {Word::With, Word::Unique, Word::Keys})) {
      j.unique_keys = ast::JsonUniqueKeys::With;
    } else if (match_words(p, {Word::Without, Word::Unique, Word::Keys})) {
      j.unique_keys = ast::JsonUniqueKeys::Without;
    } else if (match_words(p, {Word::Unique, Word::Keys})) {
      j.unique_keys = ast::JsonUniqueKeys::Shorthand;
    }
    j.this_ = std::move(*operand);
    j.negated = negated;
    return Expression::make(K::IsJson, std::move(j));
  }
  if (match_words(p, {Word::Distinct, Word::From})) {
    VANTREL_ASSIGN_OR_RETURN(auto other, parse_bitwise(p));
    if (!other) return vantrel::make_err(error_at(p, "Expected expression after IS DISTINCT FROM"));
    // The kinds look swapped but are not: IS DISTINCT FROM is the null-safe "not equal", so its
    // negated form is the null-safe "equal". NULL IS NOT DISTINCT FROM NULL is true.
    return binary_node(negated ? K::NullSafeEq : K::NullSafeNeq, std::move(*operand), std::move(*other));
  }
  return vantrel::make_err(error_at(p, "Expected NULL, TRUE, FALSE, JSON, or DISTINCT FROM after IS"));
}

}  // namespace varilex
