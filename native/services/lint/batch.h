// Many lint requests in one call, spread over a small per-call pool; one
// result per request, in request order.
#pragma once

#include <string>
#include <string_view>

#include "sql/support/result.h"

namespace vantrel::lint {

// A JSON array of lint requests in; a JSON array of {"Ok": response} or
// {"Err": message} out. Fails as a whole only when the array cannot be read.
Result<std::string, std::string> lint_sql_batch_json_impl(std::string_view request_json);

}  // namespace vantrel::lint
