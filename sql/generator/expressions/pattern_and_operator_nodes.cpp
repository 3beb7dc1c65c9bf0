// Operator nodes: LIKE and ILIKE with quantifiers, MySQL CONCAT, IS DISTINCT
// FROM, map constructors, list comprehensions, named and table arguments,
// and braced wildcards.
#include <string>
#include <string_view>
#include <vector>

#include "sql/ast/records.h"
#include "sql/generator/calls.h"
#include "sql/generator/expressions/expressions.h"
#include "sql/generator/expressions/expressions_internal.h"
#include "sql/generator/generated/writers.h"
#include "sql/generator/identifiers.h"
#include "sql/generator/output.h"
#include "sql/generator/queries/queries.h"
#include "sql/support/ascii.h"

namespace varilex {

namespace {

using D = DialectType;
using K = ExpressionKind;
using vantrel::ascii::iequals;

// Writes operator-like nodes as SQL text, appending to the generator piece by piece in reading
// order and returning early when a nested write fails. LIKE and ILIKE share one routine that first
// tries the rewrites for particular targets and otherwise writes the plain infix form. The
// Snowflake rewrite calls back into that routine with a changed copy of the node, while the
// ClickHouse star form writes its whole text itself. MySQL concatenation first flattens its
// operand tree into a list, so a nested chain becomes a single call.
bool is_any_or_some(std::string_view q) { return iequals(q, "ANY") || iequals(q, "SOME"); }

// Declared ahead because the Snowflake rewrite and this routine call each other.
GenStatus generate_like_op(Generator& g, const ast::LikeOp& op, std::string_view word, bool negated);

// Snowflake has no NOT LIKE ANY: NOT x LIKE ANY (...) holds exactly when x
// LIKE ALL of the negated patterns fails, so the quantifier flips.
GenStatus write_snowflake_negated_quantifier(Generator& g, const ast::LikeOp& op, std::string_view word) {
  // The node is const and belongs to the tree, so the flip is made on a copy.
  ast::LikeOp flipped = op;
  flipped.negated = false;
  // For example, x NOT LIKE ANY ('a%', 'b%') becomes NOT (x LIKE ALL ('a%', 'b%')), and NOT LIKE
  // ALL becomes NOT (x LIKE ANY (...)). The caller lets in just ANY, SOME and ALL, so the other
  // arm stands for ALL, and the quantifier is known to be present.
  flipped.quantifier = is_any_or_some(*op.quantifier) ? "ALL" : "ANY";
  write_keyword(g, "NOT");
  g.write(" (");
  // Passing false for the negation keeps the nested call from entering this rewrite again; the NOT
  // outside the brackets already carries it.
  VANTREL_TRY(generate_like_op(g, flipped, word, false));
  g.write(')');
  return gen_ok();
}

// ClickHouse: t.* ILIKE 'pattern' EXCEPT (c, ...), a selection of columns.
// A negated selection puts the exclusion first (t.* EXCEPT (c) NOT ILIKE
// 'pattern'), the form that reads back with its NOT.
GenStatus write_clickhouse_star_like(Generator& g, const ast::LikeOp& op, const ast::Star& star,
                                     std::string_view word, bool negated) {
  // Shared by both word orders below. It reads star.except without a check, so the caller must
  // have seen that the list is present and not empty.
  const auto write_except = [&]() -> GenStatus {
    write_keyword(g, " EXCEPT");
    g.write(" (");
    for (std::size_t i = 0; i < star.except->size(); ++i) {
      if (i) g.write(", ");
      VANTREL_TRY(generate_identifier(g, (*star.except)[i]));
    }
    g.write(')');
    return gen_ok();
  };
  if (star.table.has_value()) {
    VANTREL_TRY(generate_identifier(g, *star.table));
    g.write('.');
  }
  g.write('*');
  if (negated) {
    VANTREL_TRY(write_except());
    write_keyword(g, " NOT");
  }
  g.write(' ');
  write_keyword(g, word);
  g.write(' ');
  if (op.quantifier.has_value()) {
    expr_detail::write_stored_word(g, *op.quantifier);
    g.write(' ');
  }
  VANTREL_TRY(generate_subexpression(g, op.right));
  if (op.escape.has_value()) {
    write_keyword(g, " ESCAPE ");
    VANTREL_TRY(generate_subexpression(g, *op.escape));
  }
  // The negated form has already written its exclusion before NOT. The plain one writes it last,
  // after any ESCAPE, as in t.* ILIKE 'a%' EXCEPT (c).
  return negated ? gen_ok() : write_except();
}

// The negation comes in as its own argument, and op.negated is not read here, so a rewrite can
// move the NOT elsewhere without touching the node.
GenStatus generate_like_op(Generator& g, const ast::LikeOp& op, std::string_view word, bool negated) {
  // DataFusion gets the NOT in front, NOT x LIKE 'a%', and clearing the flag stops a second NOT
  // before the keyword. A quantified match keeps the infix NOT.
  if (negated && !op.quantifier.has_value() && g.targets(D::DataFusion)) {
    write_keyword(g, "NOT ");
    negated = false;
  }
  // A quantifier word other than ANY, SOME or ALL has no known opposite here, so it goes on to the
  // general form with its NOT in place.
  if (negated && op.quantifier.has_value() && g.targets(D::Snowflake) &&
      (is_any_or_some(*op.quantifier) || iequals(*op.quantifier, "ALL"))) {
    return write_snowflake_negated_quantifier(g, op, word);
  }
  // A star with no exclusion list needs no special order and takes the general path.
  if (g.targets(D::ClickHouse) && op.left.is(K::Star)) {
    const auto& star = op.left.as<ast::Star>();
    if (star.except.has_value() && !star.except->empty())
      return write_clickhouse_star_like(g, op, star, word, negated);
  }
  VANTREL_TRY(generate_subexpression(g, op.left));
  g.write(' ');
  if (negated) write_keyword(g, "NOT ");
  // The comparison is case-sensitive, which works because the callers pass the word in capitals.
  if (g.targets(D::Drill) && word == "ILIKE") {
    g.write("`ILIKE`");
  } else {
    write_keyword(g, word);
  }
  if (op.quantifier.has_value()) {
    g.write(' ');
    expr_detail::write_stored_word(g, *op.quantifier);
  }
  // ANY or SOME sits directly against a parenthesised operand, as in x LIKE ANY('a%'). In the
  // other cases, ALL and no quantifier included, one space separates the pattern from what
  // precedes it.
  if (!(op.quantifier.has_value() && is_any_or_some(*op.quantifier) && op.right.is(K::Paren))) g.write(' ');
  VANTREL_TRY(generate_subexpression(g, op.right));
  if (op.escape.has_value()) {
    write_keyword(g, " ESCAPE ");
    VANTREL_TRY(generate_subexpression(g, *op.escape));
  }
  return gen_ok();
}

}  // namespace

GenStatus generate_like(Generator& g, const ast::LikeOp& op) { return generate_like_op(g, op, "LIKE", op.negated); }
GenStatus generate_ilike(Generator& g, const ast::LikeOp& op) { return generate_like_op(g, op, "ILIKE", op.negated); }

// Appends to out without clearing it, so several trees can be gathered into one list. The pointers
// refer into the tree, which must outlive them.
void flatten_concat_operands(const Expression& e, std::vector<const Expression*>& out) {
  // Depth-first, left to right, with an explicit stack: a chain of any
  // length and nesting is opened without recursion.
  std::vector<const Expression*> stack{&e};
  while (!stack.empty()) {
    const Expression* top = stack.back();
    stack.pop_back();
    if (top->is(K::Concat)) {
      const auto& op = top->as<ast::BinaryOp>();
      // The right side is pushed first so that the left one is popped first. For (a || b) || c the
      // stack holds c and a || b, then c, b and a, and the output is a, b, c.
      stack.push_back(&op.right);
      stack.push_back(&op.left);
    } else {
      out.push_back(top);
    }
  }
}

GenStatus generate_mysql_concat(Generator& g, const ast::BinaryOp& op) {
  std::vector<const Expression*> operands;
  // The node arrives as a bare BinaryOp rather than an Expression, so its two sides are flattened
  // one after the other into the same list. Each side yields at least one operand, so the call has
  // at least two: a || (b || c) becomes CONCAT(a, b, c).
  flatten_concat_operands(op.left, operands);
  flatten_concat_operands(op.right, operands);
  write_keyword(g, "CONCAT");
  g.write('(');
  for (std::size_t i = 0; i < operands.size(); ++i) {
    if (i) g.write(", ");
    VANTREL_TRY(generate_subexpression(g, *operands[i]));
  }
  g.write(')');
  return gen_ok();
}

// Unlike <>, this comparison treats two NULLs as equal and yields true or false, not NULL.
GenStatus generate_null_safe_neq(Generator& g, const ast::BinaryOp& op) {
  VANTREL_TRY(generate_subexpression(g, op.left));
  write_keyword(g, " IS DISTINCT FROM ");
  return generate_subexpression(g, op.right);
}

GenStatus generate_map_constructor(Generator& g, const ast::MapConstructor& m) {
  if (m.curly_brace_syntax) {
    if (m.with_map_keyword) write_keyword(g, "MAP ");
    g.write('{');
    // Entries are paired by position up to the shorter list: three keys and two values give two
    // entries, and the third key is reported.
    const std::size_t n = std::min(m.keys.size(), m.values.size());
    if (m.keys.size() != m.values.size()) {
      // A key without its value (or the reverse) has no place in braces.
      VANTREL_TRY(report_unsupported(g, "MAP entries without a key or a value are dropped"));
    }
    for (std::size_t i = 0; i < n; ++i) {
      if (i) g.write(", ");
      VANTREL_TRY(generate_subexpression(g, m.keys[i]));
      g.write(": ");
      VANTREL_TRY(generate_subexpression(g, m.values[i]));
    }
    g.write('}');
    return gen_ok();
  }
  // The form without braces pairs keys and values by position across two arrays: MAP(ARRAY[k1,
  // k2], ARRAY[v1, v2]).
  write_keyword(g, "MAP");
  g.write('(');
  write_keyword(g, "ARRAY");
  g.write('[');
  VANTREL_TRY(generate_list(g, m.keys));
  g.write("], ");
  write_keyword(g, "ARRAY");
  g.write('[');
  VANTREL_TRY(generate_list(g, m.values));
  g.write("])");
  return gen_ok();
}

// With all parts present the text reads [x + i FOR x, i IN items IF x > 1]. The position, the
// source and the condition are each left out when absent.
GenStatus generate_comprehension(Generator& g, const ast::Comprehension& c) {
  g.write('[');
  VANTREL_TRY(generate_subexpression(g, c.this_));
  write_keyword(g, " FOR ");
  VANTREL_TRY(generate_subexpression(g, c.expression));
  if (c.position.has_value()) {
    g.write(", ");
    VANTREL_TRY(generate_subexpression(g, *c.position));
  }
  if (c.iterator.has_value()) {
    write_keyword(g, " IN ");
    VANTREL_TRY(generate_subexpression(g, *c.iterator));
  }
  if (c.condition.has_value()) {
    write_keyword(g, " IF ");
    VANTREL_TRY(generate_subexpression(g, *c.condition));
  }
  g.write(']');
  return gen_ok();
}

GenStatus generate_named_argument(Generator& g, const ast::NamedArgument& a) {
  VANTREL_TRY(generate_identifier(g, a.name));
  // The node remembers which separator it was given, so the spelling of the argument is kept and
  // not normalised.
  switch (a.separator) {
    case ast::NamedArgumentSeparator::DArrow: g.write(" => "); break;
    case ast::NamedArgumentSeparator::ColonEq: g.write(" := "); break;
    case ast::NamedArgumentSeparator::Eq: g.write(" = "); break;
  }
  return generate_subexpression(g, a.value);
}

GenStatus generate_table_argument(Generator& g, const ast::TableArgument& a) {
  expr_detail::write_stored_word(g, a.prefix);
  g.write(' ');
  return generate_subexpression(g, a.this_);
}

GenStatus generate_braced_wildcard(Generator& g, const Expression& content) {
  g.write('{');
  if (content.is(K::Star)) {
    VANTREL_TRY(generate_star(g, content.as<ast::Star>()));
  } else if (content.is(K::ILike)) {
    // Inside braces the pattern selects columns: plain ILIKE for every
    // target, none of the predicate's rewrites.
    const auto& op = content.as<ast::LikeOp>();
    VANTREL_TRY(generate_subexpression(g, op.left));
    write_keyword(g, " ILIKE ");
    VANTREL_TRY(generate_subexpression(g, op.right));
  } else {
    VANTREL_TRY(generate_subexpression(g, content));
  }
  g.write('}');
  return gen_ok();
}

}  // namespace varilex
