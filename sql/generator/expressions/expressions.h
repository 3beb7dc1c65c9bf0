// Routines of the operator writers (sql/generator/expressions/) that other
// writers call directly, beside the dispatch.
#pragma once

#include <span>
#include <vector>

#include "sql/ast/expression.h"
#include "sql/generator/generator.h"
#include "sql/support/comment_list.h"

namespace varilex {

namespace ast {
struct BinaryOp;
}  // namespace ast

// An operand of a "||" chain and the comments its links keep after it
// (after the left operand, after the operator, after the right operand).
struct ConcatOperand {
  const Expression* operand;
  std::vector<const vantrel::CommentList*> after;
};
// The operands of the tree of Concat (||) nodes under the link `link`, left
// to right, with the links' comments; a parenthesised concatenation stays
// one operand. No recursion.
std::vector<ConcatOperand> concat_operands(const ast::BinaryOp& link);
// Whether Oracle's || and CONCAT are written by write_null_skipping_concat
// for the target.
bool writes_null_skipping_concat(const Generator& g);
// Oracle's CONCAT or || chain over `operands` as a call that skips NULLs,
// or over operands the target never sees NULL, giving NULL where Oracle
// does (every operand NULL or '').
GenStatus write_null_skipping_concat(Generator& g, std::span<const ConcatOperand> operands);
// a || b || c for MySQL: CONCAT(a, b, c) over the flattened operands.
GenStatus generate_mysql_concat(Generator& g, const ast::BinaryOp& op);

}  // namespace varilex
