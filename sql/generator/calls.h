// The shared call and operator forms that many dispatch arms use, each given
// the name or operator text the arm chooses (see writers/*.toml).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sql/generator/generator.h"

namespace varilex {

namespace ast {
struct UnaryFunc;
struct AggFunc;
struct BinaryOp;
struct Ordered;
}  // namespace ast

// The stored spelling when present, else `fallback`.
inline std::string_view stored_or(const std::optional<std::string>& stored, std::string_view fallback) {
  return stored.has_value() ? std::string_view(*stored) : fallback;
}

// NAME(argument), the name in keyword case.
GenStatus generate_single_argument_call(Generator& g, std::string_view name, const Expression& argument);
// NAME(this) under the record's original name when it has one.
GenStatus generate_unary_func(Generator& g, std::string_view name, const ast::UnaryFunc& f);
// NAME(first, second), the name in keyword case.
GenStatus generate_named_function_call(Generator& g, std::string_view name, const Expression& first,
                                       const Expression& second);
// NAME(items...), the name in function-name case.
GenStatus generate_variadic_function_call(Generator& g, std::string_view name, std::span<const Expression> items);
// An aggregate call with its modifiers in their fixed order.
GenStatus generate_aggregate_function(Generator& g, std::string_view name, const ast::AggFunc& f);
// Inside an aggregate call: " ORDER BY items", then " LIMIT n" (a pair as
// "n, m").
GenStatus generate_aggregate_order_and_limit(Generator& g, std::span<const ast::Ordered> order_by,
                                             const std::optional<Expression>& limit);

// Whether SAFE_DIVIDE is written as the division n / NULLIF(d, 0), which
// then ranks as "/" among the operators around it.
bool writes_safe_divide_as_division(const Generator& g);
// Whether `e` (annotations looked through) is a SAFE_DIVIDE so written: as
// an operand it keeps its own grouping where the operator around would take
// the division apart.
bool is_safe_divide_written_as_division(const Generator& g, const Expression& e);

// Operator codes: the precedence of the arithmetic and logical operators.
inline constexpr std::uint8_t kOpOr = 0, kOpXor = 1, kOpAnd = 2, kOpAdd = 3, kOpSub = 4, kOpMul = 5, kOpDiv = 6,
                              kOpMod = 7, kOpNone = 255;

// left TEXT right with the parentheses the precedence needs and the
// record's comments; left-deep arithmetic chains are written by a loop.
// `kind` is the node's own kind, which the ranks of "||" and the bitwise
// operators go by.
GenStatus generate_binary_operation(Generator& g, const ast::BinaryOp& op, ExpressionKind kind,
                                    std::string_view text, std::uint8_t code);
// An operand of an infix operator of kind `own` written by its own writer
// ("~", "~*", "?", "<->"), in parentheses where the target's operator ranks
// would read it otherwise; `right` for the operand after the operator.
GenStatus write_ranked_operand(Generator& g, const Expression& operand, ExpressionKind own, bool right);
// Whether the target gets `e` (a JSON extraction) as "->", "->>", "#>" or
// "#>>" between its operands.
bool written_as_json_arrow(const Generator& g, const Expression& e);
// Whether `e` is DuckDB's "->", which ranks below every operator: bracketed
// as the operand of any.
bool is_loosest_json_arrow(const Generator& g, const Expression& e);
// Whether `e` is a lambda written with the LAMBDA keyword, whose body runs
// to the end of the expression: bracketed as the operand of any operator.
bool is_keyword_lambda(const Generator& g, const Expression& e);
// Either of the two above.
bool takes_rest_of_expression(const Generator& g, const Expression& e);
// One argument of the call `name`. DuckDB reads a lambda only as an
// argument of the calls that take one, and only in the keyword form;
// elsewhere its "->" is the JSON arrow. A lambda argument of such a call is
// marked for generate_lambda.
GenStatus write_call_argument(Generator& g, std::string_view name, const Expression& argument);
// Whether `e` is a JSON arrow the target ranks as an operator (PostgreSQL,
// DuckDB):
// bracketed under a prefix, a suffix or AT TIME ZONE, which bind tighter.
bool is_ranked_json_arrow(const Generator& g, const Expression& e);
// An operand of a JSON arrow, in parentheses where the target would read it
// otherwise: by its operator ranks where the arrow has one, else (the arrow
// read as a suffix) any operator on the left, and on the right anything but
// a literal, a name or a parenthesised form.
GenStatus write_json_arrow_operand(Generator& g, const Expression& operand, bool right);
// A column name (no outer-join mark), the only operand some targets take
// before a JSON arrow.
bool is_plain_arrow_column(const Expression& e);
// The parentheses of "(name)" before an arrow, which may be written bare;
// null for any other operand.
const ast::Paren* parenthesised_arrow_name(const Expression& operand);
// The operands of a comment-free AND (or OR) chain in source order, or
// nothing when the chain cannot be flattened; no recursion.
std::optional<std::vector<const Expression*>> flatten_logical_chain(const ast::BinaryOp& op, bool is_or);
// One operand of a flat AND (or OR) chain, in parentheses where the chain
// would otherwise change its grouping.
GenStatus generate_logical_chain_operand(Generator& g, bool is_or, const Expression& operand);
// An And or Or node: a flat chain when possible.
GenStatus generate_logical_chain(Generator& g, const ast::BinaryOp& op, bool is_or);
// NOT, "-" or "~" before the operand.
GenStatus generate_prefix_operator(Generator& g, const Expression& operand, std::string_view text);

// One sort key with its direction and NULL ordering (emulated for the T-SQL
// family where the target cannot write it).
GenStatus generate_ordered(Generator& g, const ast::Ordered& item);
GenStatus generate_ordered_items(Generator& g, std::span<const ast::Ordered> items);

}  // namespace varilex
