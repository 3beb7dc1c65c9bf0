// Small item writers that unpack one level of the tree for the clause and
// statement writers.
#pragma once

#include <span>

#include "sql/generator/generator.h"

namespace varilex {

namespace ast {
struct FunctionParameter;
}

// A Tuple as its items without parentheses; anything else as is.
GenStatus generate_tuple_items(Generator& g, const Expression& e);
// Partition bound values: PARTITION(...) items flattened into the list.
GenStatus generate_partition_values(Generator& g, const Expression& e);
// key=value with no blanks for an equality; anything else as is.
GenStatus generate_option_item(Generator& g, const Expression& e);
// The items of INTERPOLATE (...): `name AS expression`.
GenStatus generate_interpolate_items(Generator& g, const Expression& e);
// An OR operand of XOR in parentheses.
GenStatus generate_xor_operand(Generator& g, const Expression& e);
// One SET assignment of a MERGE WHEN clause, the target's qualifier dropped
// where the target dialect forbids it.
GenStatus generate_merge_set_item(Generator& g, const Expression& e);
// The statements of a TRY, CATCH or plain block, each ended by ";" (a label
// by nothing: it leads the statement after it).
GenStatus generate_statement_block(Generator& g, std::span<const Expression> statements);
// A T-SQL label (name:) kept as a command.
bool is_statement_label(const Expression& statement);
// A routine's parameters separated by ", ".
GenStatus generate_function_parameter(Generator& g, std::span<const ast::FunctionParameter> parameters);
// One COPY option: bare keys, stored string values, parenthesised lists.
GenStatus generate_copy_option(Generator& g, const Expression& e);

}  // namespace varilex
