/*
 * Evaluates constant integer arithmetic, collects concatenation operands, splits JSON path text
 * into keys and drops MERGE target qualifiers, leaving the input tree unchanged. The routines
 * share no state and can be called in any order. The two that descend through nested expressions
 * recurse inside with_stack_growth, so deep nesting doesn't exhaust the stack. Failure to fold is
 * reported as an empty optional.
 */
#include "sql/generator/expression_routines.h"

#include "sql/ast/records.h"
#include "sql/generator/strings.h"
#include "sql/support/ascii.h"
#include "sql/support/stack_growth.h"

namespace varilex {

std::optional<std::int64_t> fold_integer_constant(const Expression& e) {
  const ExpressionKind k = e.kind();
  if (k == ExpressionKind::Literal) return number_literal_value(e);
  if (k == ExpressionKind::Paren) {
    return vantrel::with_stack_growth([&] { return fold_integer_constant(e.as<ast::Paren>().this_); });
  }
  if (k != ExpressionKind::Add && k != ExpressionKind::Sub && k != ExpressionKind::Mul && k != ExpressionKind::Div)
    return std::nullopt;
  const auto& op = e.as<ast::BinaryOp>();
  // Either side failing to fold makes the whole expression non-constant, so the right side isn't
  // visited once the left has failed.
  auto left = vantrel::with_stack_growth([&] { return fold_integer_constant(op.left); });
  if (!left.has_value()) return std::nullopt;
  auto right = vantrel::with_stack_growth([&] { return fold_integer_constant(op.right); });
  if (!right.has_value()) return std::nullopt;
  std::int64_t out = 0;
  switch (k) {
    case ExpressionKind::Add:
      // The builtin reports overflow instead of wrapping, so the largest 64-bit value plus 1 gives
      // no result.
      if (__builtin_add_overflow(*left, *right, &out)) return std::nullopt;
      return out;
    case ExpressionKind::Sub:
      if (__builtin_sub_overflow(*left, *right, &out)) return std::nullopt;
      return out;
    case ExpressionKind::Mul:
      if (__builtin_mul_overflow(*left, *right, &out)) return std::nullopt;
      return out;
    // Only Div reaches this case, because other kinds returned earlier. Division truncates toward
    // zero, so -7 / 2 gives -3. INT64_MIN / -1 is refused with zero divisors because its result
    // doesn't fit.
    default:
      if (*right == 0 || (*left == INT64_MIN && *right == -1)) return std::nullopt;
      return *left / *right;
  }
}

// Recursion takes the left operand and the loop moves on to the right one, so (a || b) || c
// appends a, b, c. The pointers refer into the tree, which must outlive `out`.
void flatten_concat_chain(const Expression& e, std::vector<const Expression*>& out) {
  const Expression* cur = &e;
  while (cur->is(ExpressionKind::DPipe)) {
    const auto& op = cur->as<ast::DPipe>();
    vantrel::with_stack_growth([&] { flatten_concat_chain(op.this_, out); });
    cur = &op.expression;
  }
  out.push_back(cur);
}

std::vector<std::string> split_json_path(std::string_view path) {
  if (path.starts_with("$.")) {
    path.remove_prefix(2);
  } else if (path.starts_with("$")) {
    path.remove_prefix(1);
  }
  std::vector<std::string> keys;
  std::string key;
  // Empty names are skipped, so a..b gives a and b. The clear puts the moved-from string back into
  // a known state.
  const auto end_key = [&] {
    if (!key.empty()) keys.push_back(std::move(key));
    key.clear();
  };
  for (std::size_t i = 0; i < path.size(); ++i) {
    const char c = path[i];
    if (c == '.') {
      end_key();
    } else if (c == '[') {
      end_key();
      std::string bracket;
      for (++i; i < path.size() && path[i] != ']'; ++i) {
        // Inside quotes a dot or a closing bracket is part of the key, and the quotes themselves
        // are dropped.
        if (path[i] == '\'' || path[i] == '"') {
          const char quote = path[i];
          for (++i; i < path.size() && path[i] != quote; ++i) bracket.push_back(path[i]);
          if (i == path.size()) break;
        } else {
          bracket.push_back(path[i]);
        }
      }
      // Unlike an empty name between dots, an empty bracket does add an empty key.
      if (bracket != "*") keys.push_back(std::move(bracket));
    } else {
      key.push_back(c);
    }
  }
  end_key();
  return keys;
}

Expression strip_merge_target_qualifier(const std::vector<std::string>& names, const Expression& e) {
  // Names match without regard to ASCII case, so O.id matches a target alias o.
  const auto listed = [&names](const std::string& name) {
    for (const auto& n : names)
      if (vantrel::ascii::iequals(n, name)) return true;
    return false;
  };
  // Only the outermost node is examined; columns nested deeper in `e` keep their qualifiers.
  if (e.is(ExpressionKind::Column)) {
    const auto& col = e.as<ast::Column>();
    if (col.table.has_value() && listed(col.table->name)) {
      ast::Column copy = col;
      copy.table.reset();
      return Expression::make(ExpressionKind::Column, std::move(copy));
    }
  }
  if (e.is(ExpressionKind::Dot)) {
    const auto& dot = e.as<ast::DotAccess>();
    // A dot access whose left side is the target name becomes its field alone, as a plain
    // identifier. A left side that isn't an identifier leaves the expression as it is.
    if (const auto* id = dot.this_.get_if<ast::Identifier>(); id != nullptr && listed(id->name))
      return Expression::make(ExpressionKind::Identifier, dot.field);
  }
  return e;
}

}  // namespace varilex
