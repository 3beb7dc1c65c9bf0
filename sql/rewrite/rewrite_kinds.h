// How the rewrite driver treats each node kind: opened by the driver itself,
// opened only when the record has none of the clauses a rebuild handles,
// rebuilt field by field, or normalised only.
#pragma once

#include <cstdint>
#include <string_view>

#include "sql/ast/expression.h"
#include "sql/core/error.h"
#include "sql/support/result.h"

namespace varilex::rewrite {

enum class RewriteRoute : std::uint8_t {
  NormalizeOnly,  // the node's own names; its children are not visited
  Open,           // children taken out, rewritten, put back
  OpenIfPlain,    // Open without the clauses of the rebuild, else Rebuild
  Rebuild,        // chosen fields only
};

RewriteRoute rewrite_route(ExpressionKind kind) noexcept;

// The kind with the key; an unknown key is a fault of the tables here.
ExpressionKind kind_of_key(std::string_view key);

// The rebuild of a kind the driver hands over, or null where none is built.
struct IdentifierNormalizationContext;
using RebuildFn = vantrel::Result<Expression, SqlError> (*)(Expression, IdentifierNormalizationContext&);
RebuildFn rebuild_of(ExpressionKind kind) noexcept;

}  // namespace varilex::rewrite
