// The syntax-tree part of the complexity guard: node count and depth of
// parsed statements, measured without recursion.
#pragma once

#include <cstdint>
#include <span>

#include "sql/core/error.h"
#include "sql/core/guard_options.h"
#include "sql/support/result.h"

namespace varilex {

class Expression;
struct GeneratorConfig;

struct SyntaxTreeMeasure {
  std::uint64_t nodes = 0;
  std::uint64_t depth = 0;
  bool operator==(const SyntaxTreeMeasure&) const = default;
};

// Walks the roots depth-first in pre-order (first root and first child
// first), counting nodes and the greatest depth; roots are at depth 0. A
// comment-free AND (or OR) operand that is itself a comment-free AND (OR)
// keeps its parent's depth, so a long chain counts as one level. Stops as
// soon as a checked limit is passed and returns what it had then.
SyntaxTreeMeasure measure_syntax_tree(std::span<const Expression> roots, bool check_nodes, std::uint64_t node_limit,
                                      bool check_depth, std::uint64_t depth_limit);

// E_GUARD_AST_BUDGET_EXCEEDED / E_GUARD_AST_DEPTH_EXCEEDED as Parse errors
// without a position; success without a walk when both limits are absent.
vantrel::Status<SqlError> check_ast_limits(std::span<const Expression> statements,
                                           const ComplexityGuardOptions& options);

// The same over one tree with the generator's guard options; failures are
// Generate errors.
vantrel::Status<SqlError> check_generator_ast_limits(const Expression& expression,
                                                     const ComplexityGuardOptions& options);
vantrel::Status<SqlError> check_generator_ast_limits(const Expression& expression, const GeneratorConfig& config);

}  // namespace varilex
