// The SQL formatter: one format request in, one format response out, and the
// batch of many requests. A request the formatter cannot handle safely is
// answered with its SQL unchanged and the reason; only a text that is not a
// request fails the call.
#pragma once

#include <string>
#include <string_view>

#include "native/services/format/records.h"
#include "sql/support/result.h"

namespace vantrel::format {

// Never fails: a refusal is a response with `formatted` false.
FormatResponse format_request(const FormatRequest& request);

// One request text in, the response's JSON out; fails only when the text is
// not a format request.
Result<std::string, std::string> format_sql_json_impl(std::string_view request_json);

// A JSON array of requests in, a JSON array of responses out, in request
// order; fails only when the array cannot be read.
Result<std::string, std::string> format_sql_batch_json_impl(std::string_view request_json);

}  // namespace vantrel::format
