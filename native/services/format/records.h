// The format request and response: one JSON request text in, one JSON
// response text out; the request is described in records.toml.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "native/services/format/generated/records.h"
#include "sql/support/result.h"

namespace vantrel::format {

struct FormatResponse {
  std::uint32_t version = 1;
  std::string sql;
  bool changed = false;
  bool formatted = false;
  std::optional<std::string> reason;
};

Result<FormatRequest, std::string> read_format_request(std::string_view text);

// Compact JSON, keys in record order, an absent reason left out.
std::string format_response_json(const FormatResponse& response);

}  // namespace vantrel::format
