// The failures of name resolution and column qualification. Errors are
// values; each displays the message its caller reports.
#pragma once

#include <cstdint>
#include <string>

namespace varilex::optimizer {

// A failure of the resolver's own operations.
struct QualifyError {
  enum class Kind : std::uint8_t { UnknownTable, AmbiguousColumn, ColumnNotFound, UnknownSetOperation, InvalidSetOperation };
  Kind kind;
  std::string text;
  std::string sources{};  // AmbiguousColumn: the source list
  std::string message() const;
};

// What the qualification pass returns to its callers.
struct ResolverError {
  enum class Kind : std::uint8_t {
    UnknownTable,
    UnknownColumn,
    AmbiguousColumn,
    CannotAutoJoin,
    UnknownOutputColumn,
    UnresolvedColumn,
    Qualify,
    // Star expansion would pass the guard's max_ast_nodes: `text` is the
    // guard's E_GUARD_AST_BUDGET_EXCEEDED message.
    AstBudgetExceeded,
  };
  Kind kind;
  std::string text;
  std::string text2{};  // UnresolvedColumn: the second text
  QualifyError inner{};  // Qualify
  std::string message() const;
};

}  // namespace varilex::optimizer
