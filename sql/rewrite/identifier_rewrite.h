// The identifier rewrite: a parsed statement rebuilt bottom-up with every
// name of the kinds that carry names normalised for one dialect, each change
// recorded, so that validation can compare names as the dialect would.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sql/ast/expression.h"
#include "sql/core/error.h"
#include "sql/core/span.h"
#include "sql/support/result.h"

namespace varilex::rewrite {

// One identifier change: the name after it, the name before it, and where
// the identifier stood (absent when it had no span, always for a LATERAL
// alias).
struct IdentifierRename {
  std::string normalized;
  std::string as_written;
  std::optional<Span> span;
  bool operator==(const IdentifierRename&) const = default;
};

// No dialect: quoted names are upper-cased (ASCII), unquoted ones kept.
inline constexpr std::uint8_t kNoNormalizationDialect = 255;

// One run over a list of statements: every rename of the run, in the order
// made, and the dialect id (a DialectType) or kNoNormalizationDialect.
struct IdentifierNormalizationContext {
  std::vector<IdentifierRename> renames;
  std::uint8_t normalization_dialect = kNoNormalizationDialect;
};

// The rewrite of one subtree, on a fresh stack segment when the stack runs
// low. The first failure of any step is the result; no partial tree.
vantrel::Result<Expression, SqlError> grow_stack_for_rewrite(Expression node, IdentifierNormalizationContext& ctx);

// The names held in the node's own record (never its children) normalised;
// the same node back, never a failure.
vantrel::Result<Expression, SqlError> normalize_node_identifiers(Expression node, IdentifierNormalizationContext& ctx);

// One identifier under the context's dialect, with its rename recorded.
ast::Identifier normalize_identifier(ast::Identifier id, IdentifierNormalizationContext& ctx);

}  // namespace varilex::rewrite
