// The column-reference analysis behind `analyze_column_references_json`:
// where one column of the target tables (and of the CTEs that pass their
// columns on with a star) is referenced in a SQL text, which stars and
// USING / NATURAL joins bring it in, which references bearing its name
// cannot be attributed, and where it stands in the select lists of the
// scopes the caller names.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "native/services/analysis/generated/records.h"
#include "sql/optimizer/schema/validation_schema.h"
#include "sql/support/result.h"

namespace vantrel::analysis {

Result<ReferenceRequest, std::string> read_reference_request(std::string_view text);

// JSON request text in, JSON response text out.
Result<std::string, std::string> analyze_column_references_json_impl(std::string_view request_json);

}  // namespace vantrel::analysis
