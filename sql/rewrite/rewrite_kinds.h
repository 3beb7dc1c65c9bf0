// How the rewrite driver treats each node kind: opened by the driver itself,
// opened only when the record has none of the clauses a rebuild handles,
// rebuilt field by field, or normalised only.
#pragma once

#include <cstdint>

#include "sql/ast/expression.h"

namespace varilex::rewrite {

enum class RewriteRoute : std::uint8_t {
  NormalizeOnly,  // the node's own names; its children are not visited
  Open,           // children taken out, rewritten, put back
  OpenIfPlain,    // Open without the clauses of the rebuild, else Rebuild
  Rebuild,        // chosen fields only
};

RewriteRoute rewrite_route(ExpressionKind kind) noexcept;

}  // namespace varilex::rewrite
