// Routines of the operator writers (sql/generator/expressions/) that other
// writers call directly, beside the dispatch.
#pragma once

#include <vector>

#include "sql/ast/expression.h"
#include "sql/generator/generator.h"

namespace varilex {

namespace ast {
struct BinaryOp;
}  // namespace ast

// The operands of a tree of Concat (||) nodes, left to right, appended to
// `out`; a parenthesised concatenation stays one operand. No recursion.
void flatten_concat_operands(const Expression& e, std::vector<const Expression*>& out);
// a || b || c for MySQL: CONCAT(a, b, c) over the flattened operands.
GenStatus generate_mysql_concat(Generator& g, const ast::BinaryOp& op);

}  // namespace varilex
