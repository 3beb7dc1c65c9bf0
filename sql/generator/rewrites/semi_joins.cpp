// SEMI and ANTI joins for a target without them: each becomes an EXISTS or
// NOT EXISTS test in the WHERE of its SELECT, which keeps the same rows.
// ClickHouse's LEFT SEMI / ANTI JOIN is read as an outer join with the word
// in its hint (both sides stay named, as ClickHouse has it): it keeps the
// same rows as the others' semi and anti joins.
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "sql/generator/rewrites/rewrites.h"

#include "sql/ast/generated/records_literals.h"
#include "sql/ast/generated/records_operators.h"
#include "sql/ast/generated/records_select.h"
#include "sql/support/ascii.h"

namespace varilex {

namespace {

using K = ExpressionKind;
using JK = ast::JoinKind;

bool keeps_left_rows(JK kind) {
  return kind == JK::Semi || kind == JK::Anti || kind == JK::LeftSemi || kind == JK::LeftAnti;
}

bool keeps_right_rows(JK kind) { return kind == JK::RightSemi || kind == JK::RightAnti; }

// The words of a ClickHouse join hint that say which rows it keeps: SEMI,
// ANTI, or nothing (GLOBAL only says where it runs).
std::string_view filtering_word(std::string_view hint) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  std::string_view found;
  std::size_t at = 0;
  while (at < hint.size()) {
    while (at < hint.size() && blank(hint[at])) ++at;
    std::size_t end = at;
    while (end < hint.size() && !blank(hint[end])) ++end;
    const std::string_view word = hint.substr(at, end - at);
    if (vantrel::ascii::iequals(word, "SEMI")) found = "SEMI";
    else if (vantrel::ascii::iequals(word, "ANTI")) found = "ANTI";
    else if (!word.empty() && !vantrel::ascii::iequals(word, "GLOBAL")) return {};
    at = end;
  }
  return found;
}

// A join after which a filter of the rows before it may move to WHERE: each
// row it gives carries one row of its left side unchanged, and every left
// row is given at least once where it was before (or, for the inner and
// filtering kinds, dropped whatever the filter says).
bool filter_commutes(JK kind) {
  switch (kind) {
    case JK::Inner: case JK::Left: case JK::Cross: case JK::Implicit: case JK::Straight: case JK::Natural:
    case JK::NaturalLeft: case JK::CrossApply: case JK::OuterApply: case JK::Lateral: case JK::LeftLateral:
    case JK::Semi: case JK::Anti: case JK::LeftSemi: case JK::LeftAnti:
      return true;
    default:
      return false;
  }
}

// The join's own test: ON and nothing that only a join reads (a hint
// only where it is the join's kind).
bool plain_condition(const ast::Join& j) {
  return j.on.has_value() && j.using_.empty() && !j.deferred_condition && !j.match_condition.has_value() &&
         j.pivots.empty() && (!j.join_hint.has_value() || j.kind == JK::Left) && j.nesting_group == 0 &&
         !j.directed;
}

// EXISTS (SELECT 1 FROM right WHERE condition), under NOT for an anti join
// (`kind`, the join's semi_join_kind).
Expression existence_test(ast::Join& j, JK kind) {
  ast::Select probe;
  probe.expressions.push_back(Expression::make(ast::Literal(ast::Literal::Number{"1"})));
  probe.from.emplace().expressions.push_back(std::move(j.this_));
  probe.where_clause.emplace().this_ = std::move(*j.on);
  ast::Exists exists;
  exists.this_ = Expression::make(K::Select, std::move(probe));
  Expression test = Expression::make(K::Exists, std::move(exists));
  if (kind == JK::Semi || kind == JK::LeftSemi) return test;
  ast::UnaryOp negated;
  negated.this_ = std::move(test);
  return Expression::make(K::Not, std::move(negated));
}

Expression both(Expression left, Expression right) {
  ast::BinaryOp op;
  op.left = std::move(left);
  op.right = std::move(right);
  return Expression::make(K::And, std::move(op));
}

}  // namespace

std::optional<ast::JoinKind> semi_join_kind(const ast::Join& j) {
  if (keeps_left_rows(j.kind) || keeps_right_rows(j.kind)) return j.kind;
  if (!j.join_hint.has_value() || (j.kind != JK::Left && j.kind != JK::Right)) return std::nullopt;
  const std::string_view word = filtering_word(*j.join_hint);
  if (word.empty()) return std::nullopt;
  const bool semi = word == "SEMI";
  if (j.kind == JK::Left) return semi ? JK::LeftSemi : JK::LeftAnti;
  return semi ? JK::RightSemi : JK::RightAnti;
}

std::optional<ast::Select> rewrite_semi_joins(const ast::Select& select) {
  bool seen = false;
  for (const auto& j : select.joins) {
    const std::optional<JK> semi = semi_join_kind(j);
    if (semi.has_value() && keeps_left_rows(*semi)) {
      if (!plain_condition(j)) return std::nullopt;
      seen = true;
    } else if (semi.has_value() || j.nesting_group != 0 || j.deferred_condition ||
               (seen && !filter_commutes(j.kind))) {
      return std::nullopt;
    }
  }
  if (!seen) return std::nullopt;
  ast::Select out = select;
  std::vector<ast::Join> kept;
  std::optional<Expression> tests;
  for (auto& j : out.joins) {
    const std::optional<JK> semi = semi_join_kind(j);
    if (!semi.has_value()) {
      kept.push_back(std::move(j));
      continue;
    }
    Expression test = existence_test(j, *semi);
    tests = tests.has_value() ? both(std::move(*tests), std::move(test)) : std::move(test);
  }
  out.joins = std::move(kept);
  if (out.where_clause.has_value()) {
    out.where_clause->this_ = both(std::move(out.where_clause->this_), std::move(*tests));
  } else {
    out.where_clause.emplace().this_ = std::move(*tests);
  }
  return out;
}

}  // namespace varilex
