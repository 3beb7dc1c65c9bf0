// Routines of the expression writers (sql/generator/expressions/) that other
// writers call directly, beside the dispatch.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "sql/generator/generator.h"

namespace varilex {

namespace ast {
struct WindowFrame;
struct BinaryOp;
}  // namespace ast

// ROWS/RANGE/GROUPS, one bound or BETWEEN two, and EXCLUDE; no blank around.
GenStatus generate_window_frame(Generator& g, const ast::WindowFrame& frame);

// a || b || c for MySQL: CONCAT(a, b, c) over the flattened operands.
GenStatus generate_mysql_concat(Generator& g, const ast::BinaryOp& op);

}  // namespace varilex
