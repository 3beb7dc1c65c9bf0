// A query scope and every scope below it as one list, depth first: the
// scope, its CTE scopes (each with everything below it), then the scopes of
// its sources from left to right (derived tables and LATERAL subqueries in
// FROM order, set-operation operands). Subqueries in expressions are not
// sources and are not listed.
#pragma once

#include <vector>

#include "sql/optimizer/scope/query_scope.h"

namespace varilex::validation {

void collect_scope_tree(const optimizer::QueryScope& scope, std::vector<const optimizer::QueryScope*>& out);

}  // namespace varilex::validation
