// The syntax-tree part of the complexity guard: node count and depth of
// parsed statements, measured without recursion.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "sql/ast/generated/kinds.h"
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

// Two kinds of node the limit walk (check_ast_limits) looks for as it reads
// every node anyway, so that a caller needing to know does not walk the
// tree again. `found` tells what contains_kinds(root, a, b) tells of the
// statements (bit 1: a node of kind `a`, bit 2: of kind `b`) once the walk
// has seen them whole; else it stays 3 (either may be there): no limit set
// (no walk), a limit passed, or a kind without children or of binary
// operators (the walk counts and passes such nodes without looking at
// their kind).
struct WatchedKinds {
  ExpressionKind a;
  ExpressionKind b;
  unsigned found = 3;
};

// check_ast_limits, filling in `watched`.
vantrel::Status<SqlError> check_ast_limits(std::span<const Expression> statements,
                                           const ComplexityGuardOptions& options, WatchedKinds& watched);

// check_ast_limits over statements that arrive one at a time: the node count
// runs on across them and the depth is the greatest of any, so the outcome is
// that of the whole list, without keeping the earlier statements alive.
class SyntaxTreeBudget {
 public:
  explicit SyntaxTreeBudget(const ComplexityGuardOptions& options);
  // Measures one more statement and returns its node count (a part of it
  // once a limit has been passed).
  std::uint64_t add(const Expression& statement);
  // The failure check_ast_limits gives over all statements added, if any.
  vantrel::Status<SqlError> status() const;

 private:
  std::optional<std::uint64_t> node_limit_, depth_limit_;
  SyntaxTreeMeasure total_;
  bool passed_ = false;
};

// The same over one tree with the generator's guard options; failures are
// Generate errors.
vantrel::Status<SqlError> check_generator_ast_limits(const Expression& expression,
                                                     const ComplexityGuardOptions& options);
vantrel::Status<SqlError> check_generator_ast_limits(const Expression& expression, const GeneratorConfig& config);

}  // namespace varilex
