/*
 * Finds the ON of each join whose condition is more than comparisons of columns and literals. The
 * token walk decides which ON tokens belong to a JOIN and where each condition ends; the text
 * between is then parsed as a one-item SELECT. The resulting tree is judged by a recursive
 * whitelist, in which a node kind that is not listed makes the condition computed. Text that
 * cannot be cut or parsed is also reported, so doubt leads to a finding.
 */
#include "native/services/lint/computed_join.h"

#include <string>

#include "native/services/text_scan/tree_scan.h"
#include "sql/ast/records.h"
#include "sql/parser/core/entries.h"
#include "sql/support/stack_growth.h"

namespace vantrel::lint {
namespace {

using varilex::Expression;
using varilex::ExpressionKind;
namespace ast = varilex::ast;

bool is_literal_like(const Expression& e) {
  return e.is(ExpressionKind::Literal) || e.is(ExpressionKind::Boolean) || e.is(ExpressionKind::Null);
}

// A minus sign before a number is parsed as an operator around a literal, so -1 needs its own test
// to count as a constant.
bool is_negated_literal(const Expression& e) {
  return e.is(ExpressionKind::Neg) && e.as<ast::UnaryOp>().this_.is(ExpressionKind::Literal);
}

bool is_column_operand(const Expression& e) {
  const Expression& x = without_parens(e);
  return x.is(ExpressionKind::Column) || x.is(ExpressionKind::Identifier);
}

// A comparison side may be a bare column or a constant, with or without parentheses. A function
// call, cast or arithmetic fails, so a.id = b.id + 1 is computed.
bool is_plain_operand(const Expression& e) {
  const Expression& x = without_parens(e);
  return is_column_operand(x) || is_literal_like(x) || is_negated_literal(x);
}

bool plain(const Expression& e);

// A quantified form is refused whatever its operands are. An ESCAPE part is optional but must be
// constant; it is passed as a one-element span over the stored expression.
bool plain_like(const ast::LikeOp& like) {
  return is_plain_operand(like.left) && is_plain_operand(like.right) &&
         (!like.escape || text_scan::all_constant_expressions({&*like.escape, 1})) && !like.quantifier;
}

bool plain(const Expression& condition) {
  const Expression& e = without_parens(condition);
  switch (e.kind()) {
    case ExpressionKind::Boolean:
      return true;
    case ExpressionKind::And:
    case ExpressionKind::Or: {
      const auto& op = e.as<ast::BinaryOp>();
      // Deep AND chains run under the stack-growth helper.
      return vantrel::with_stack_growth([&] { return plain(op.left) && plain(op.right); });
    }
    case ExpressionKind::Eq:
    case ExpressionKind::Neq:
    case ExpressionKind::Lt:
    case ExpressionKind::Lte:
    case ExpressionKind::Gt:
    case ExpressionKind::Gte:
    case ExpressionKind::NullSafeEq:
    case ExpressionKind::NullSafeNeq:
    case ExpressionKind::Match:
    case ExpressionKind::Adjacent:
    case ExpressionKind::TsMatch:
    case ExpressionKind::ArrayContainsAll:
    case ExpressionKind::ArrayContainedBy:
    case ExpressionKind::ArrayOverlaps:
    case ExpressionKind::ExtendsLeft:
    case ExpressionKind::ExtendsRight: {
      const auto& op = e.as<ast::BinaryOp>();
      return is_plain_operand(op.left) && is_plain_operand(op.right);
    }
    case ExpressionKind::Like:
    case ExpressionKind::ILike:
      return plain_like(e.as<ast::LikeOp>());
    case ExpressionKind::In: {
      const auto& in = e.as<ast::In>();
      // The tested side must be a column and the list must be written out. A subquery, an unnest,
      // a field form or an empty list is refused, so a.x IN (1, 2) can pass while a.x IN (SELECT
      // ...) cannot.
      if (!is_column_operand(in.this_) || in.query || in.unnest || in.is_field || in.expressions.empty()) return false;
      return text_scan::all_constant_expressions(in.expressions);
    }
    case ExpressionKind::Between: {
      const auto& b = e.as<ast::Between>();
      return is_column_operand(b.this_) && is_plain_operand(b.low) && is_plain_operand(b.high);
    }
    case ExpressionKind::IsNull:
      return is_column_operand(e.as<ast::IsNull>().this_);
    case ExpressionKind::Not: {
      // The negated forms the parser writes as NOT around the test.
      const Expression& inner = without_parens(e.as<ast::UnaryOp>().this_);
      // Other tests under NOT stay computed: NOT (a.x IN (1, 2)) can pass, but NOT (a.x = b.x)
      // falls to the default.
      switch (inner.kind()) {
        case ExpressionKind::Like:
        case ExpressionKind::ILike:
        case ExpressionKind::In:
        case ExpressionKind::Between:
        case ExpressionKind::IsNull:
          return plain(inner);
        default:
          return false;
      }
    }
    default:
      return false;
  }
}

// Tokens that close a condition when they stand at the depth of its ON. Deeper ones, such as the
// WHERE of a subquery inside the condition, must not be tested against this list.
bool ends_condition(TokenType t) {
  switch (t) {
    case TokenType::Semicolon:
    case TokenType::Where:
    case TokenType::Group:
    case TokenType::Having:
    case TokenType::Qualify:
    case TokenType::Order:
    case TokenType::Limit:
    case TokenType::Join:
    case TokenType::Union:
    case TokenType::Intersect:
    case TokenType::Except:
      return true;
    default:
      return false;
  }
}

// Words that qualify a JOIN written after them (LEFT OUTER JOIN, CROSS
// JOIN, INNER HASH JOIN, GLOBAL ANY LEFT JOIN): the next join, not the
// condition before it.
bool qualifies_join(const OwnedToken& t) {
  static constexpr std::string_view kWords[] = {"LEFT",  "RIGHT", "FULL",   "INNER", "OUTER", "CROSS", "NATURAL",
                                                "SEMI",  "ANTI",  "ASOF",   "POSITIONAL", "PASTE", "GLOBAL", "ANY",
                                                "ALL",   "LOOP",  "HASH",   "MERGE", "REMOTE", "ARRAY", "LATERAL",
                                                "STRAIGHT_JOIN"};
  for (std::string_view w : kWords)
    if (iequals(t.text, w)) return true;
  return false;
}

// Marks a word as part of a name or path rather than a join qualifier. In ON a.x = b.left JOIN c,
// the dot before left keeps that word in the condition, whereas in ON a.x = b.x LEFT JOIN c it is
// trimmed off.
bool is_path_step(TokenType t) {
  return t == TokenType::Dot || t == TokenType::Colon || t == TokenType::DColon || t == TokenType::DotColon;
}

// The condition read as the one projection of a SELECT: nothing read, a
// parse failure or more than one comma-separated part is no plain condition.
bool condition_text_is_plain(std::string_view text, const varilex::Dialect& dialect) {
  std::string select = "SELECT " + std::string(text);
  auto parsed = varilex::parse_sql_guarded(dialect, select, varilex::ComplexityGuardOptions{});
  if (!parsed.ok() || parsed.value().size() != 1) return false;
  const Expression& statement = parsed.value()[0];
  if (!statement.is(ExpressionKind::Select)) return false;
  const auto& s = statement.as<ast::Select>();
  // A comma yields two projections and a stray clause fills another field of the SELECT, so either
  // shows that the cut text was not one bare condition.
  if (s.expressions.size() != 1 || s.from || !s.joins.empty() || s.where_clause) return false;
  return is_plain_join_predicate(s.expressions[0]);
}

}  // namespace

// Returns a reference into the given tree, valid only as long as that tree lives.
const Expression& without_parens(const Expression& e) {
  const Expression* x = &e;
  while (x->is(ExpressionKind::Paren)) x = &x->as<ast::Paren>().this_;
  return *x;
}

bool is_plain_join_predicate(const Expression& condition) { return plain(condition); }

std::vector<Site> computed_join_condition_spans(const LintText& text, const varilex::Dialect& dialect) {
  Tokens tokens = text.tokens();
  const std::vector<std::uint32_t>& depths = text.depths();
  std::vector<Site> out;
  for (std::size_t on = 1; on < tokens.size(); ++on) {
    if (tokens[on].token_type != TokenType::On) continue;
    std::uint32_t d = depths[on];
    bool join_condition = false;
    // Walks back to the nearest deciding token at the same depth. If FROM, SELECT, WHERE or
    // another ON comes before a JOIN is met, this ON is not taken as a join condition; SELECT
    // DISTINCT ON (x) is one such case.
    for (std::size_t i = on; i-- > 0;) {
      if (depths[i] != d) continue;
      TokenType t = tokens[i].token_type;
      if (t == TokenType::Join) {
        join_condition = true;
        break;
      }
      if (t == TokenType::From || t == TokenType::On || t == TokenType::Select || t == TokenType::Where) break;
    }
    if (!join_condition) continue;
    // A closing bracket at the ON's depth closes the group around the join
    // (a subquery): the condition ends there too.
    // A comma of the ON's depth starts the next FROM item.
    std::size_t end = tokens.size();
    for (std::size_t i = on + 1; i < tokens.size(); i = depths[i] == d ? text.step_over(i) : i + 1)
      if (depths[i] < d || (depths[i] == d && (ends_condition(tokens[i].token_type) ||
                                               is_closing_bracket(tokens[i].token_type) ||
                                               tokens[i].token_type == TokenType::Comma))) {
        end = i;
        break;
      }
    // The words that qualify the JOIN ending the condition belong to it.
    if (end < tokens.size() && tokens[end].token_type == TokenType::Join)
      while (end > on + 1 && depths[end - 1] == d && qualifies_join(tokens[end - 1]) &&
             !(end - 2 > on && is_path_step(tokens[end - 2].token_type)))
        --end;
    // Stays false when nothing follows the ON or the slice fails, so both cases are reported.
    bool is_plain = false;
    if (end > on + 1) {
      auto condition = text.slice(tokens[on + 1].span.start(), tokens[end - 1].span.end());
      is_plain = condition && condition_text_is_plain(*condition, dialect);
    }
    if (!is_plain) out.push_back(site_of(tokens[on]));
  }
  return out;
}

}  // namespace vantrel::lint
