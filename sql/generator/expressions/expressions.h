// Routines of the operator writers (sql/generator/expressions/) that other
// writers call directly, beside the dispatch.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "sql/ast/expression.h"
#include "sql/generator/generator.h"
#include "sql/support/comment_list.h"

namespace varilex {

namespace ast {
struct BinaryOp;
struct CollationExpr;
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
// Whether the text of `e` is never empty: a string literal not '', a number
// literal, or a concatenation (CONCAT or ||) with such an operand. Oracle
// holds '' as NULL, so a concatenation that may be '' elsewhere is NULL there.
bool known_non_empty_text(const Expression& e);

// Whether the tree knows `e` is an array: a constructor, a cast to an array
// type, or a column a schema types so.
bool is_known_array(const Expression& wrapped);

// Whether the tree knows `e` is a date: typed so (by a schema), a cast to
// DATE or a DATE literal.
bool known_date_operand(const Expression& e);
// Whether Oracle's || and CONCAT are written by write_null_skipping_concat
// for the target.
bool writes_null_skipping_concat(const Generator& g);
// Oracle's CONCAT or || chain over `operands` as a call that skips NULLs,
// or over operands the target never sees NULL, giving NULL where Oracle
// does (every operand NULL or '').
// `empty_as_null` false: a call of another source whose CONCAT skips NULLs
// and keeps '' (no NULLIF around the whole).
GenStatus write_null_skipping_concat(Generator& g, std::span<const ConcatOperand> operands,
                                     bool empty_as_null = true);
// a || b || c for MySQL: CONCAT(a, b, c) over the flattened operands.
GenStatus generate_mysql_concat(Generator& g, const ast::BinaryOp& op);
// An operand of a flattened || chain as it stands, then the comments its
// links kept after it.
GenStatus write_concat_operand(Generator& g, const ConcatOperand& o);
// A || chain for T-SQL and Fabric, as "+" over text where it can be.
GenStatus write_tsql_concat(Generator& g, std::span<const ConcatOperand> operands);
// Parentheses around an operand of a null-safe comparison (IS [NOT] DISTINCT
// FROM, <=>) of node kind `own`, on its right side or left.
bool null_safe_operand_parens(const Generator& g, const Expression& wrapped, ExpressionKind own, bool right);

// Whether an operand of an operator written `text` (of node kind `own` and
// operator code `code`) stands in parentheses, on its right side or left.
bool operand_needs_parens(const Generator& g, const Expression& operand, ExpressionKind own, std::string_view text,
                          std::uint8_t code, bool right);
// Whether the division `e` is written in another form than "/" between its
// operands (division.cpp): the source's quotient of two integers where the
// target's "/" gives another.
bool writes_division_otherwise(const Generator& g, const Expression& e);

// " COLLATE name" of `c`, its key left out: ClickHouse writes an ordering
// key's collation after the direction and NULLS order.
void write_collate_clause(Generator& g, const ast::CollationExpr& c);

}  // namespace varilex
