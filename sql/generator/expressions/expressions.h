// Routines of the expression writers (sql/generator/expressions/) that other
// writers call directly, beside the dispatch.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sql/ast/expression.h"
#include "sql/generator/generator.h"

namespace varilex {

namespace ast {
struct WindowFrame;
struct BinaryOp;
}  // namespace ast

// ROWS/RANGE/GROUPS, one bound or BETWEEN two, and EXCLUDE; no blank around.
GenStatus generate_window_frame(Generator& g, const ast::WindowFrame& frame);

// The elements of an array where later STRUCTs take the field names of the
// first one (an unnamed field at position k takes the k-th name).
std::vector<Expression> inherit_struct_field_names(std::span<const Expression> elements);

// a || b || c for MySQL: CONCAT(a, b, c) over the flattened operands.
GenStatus generate_mysql_concat(Generator& g, const ast::BinaryOp& op);

}  // namespace varilex
