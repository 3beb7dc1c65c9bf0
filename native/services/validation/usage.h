// analyze_sql_uses_json: for a query valid against its schema, the columns
// each filtering, joining, grouping, ordering and window clause uses, with
// their source and position.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "native/services/validation/column_lookups.h"
#include "native/services/validation/records.h"
#include "sql/optimizer/schema/namespace_schema.h"
#include "sql/optimizer/scope/query_scope.h"
#include "sql/support/result.h"

namespace vantrel::validation {

Result<UsageRequest, std::string> read_usage_request(std::string_view text);

// The uses of one scope tree: the scope's own clauses, then its children
// (CTE, subquery, derived-table, lateral, set-operand scopes).
void clause_column_uses(const varilex::optimizer::QueryScope& scope,
                        const varilex::optimizer::NamespaceSchema& schema, std::vector<ClauseColumnUse>& out);

Result<std::string, std::string> analyze_sql_uses_json_impl(std::string_view request_json);

}  // namespace vantrel::validation
