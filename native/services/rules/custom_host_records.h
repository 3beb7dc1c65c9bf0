// The exchange with a custom host (the child process that checks the
// project's own rules): how to start it (`CustomHostSpec`, read from the
// evaluation request), the request written to it (`CustomHostRequest`), its
// reply (`RawCustomHostResponse`); and the analysis batch that describes one
// model's facts (`HostAnalysisBatchRequest`), written only to be hashed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "native/services/rules/generated/custom_host_records.h"
#include "native/services/rules/model_facts.h"
#include "sql/support/json/reader.h"
#include "sql/support/json/value.h"
#include "sql/support/result.h"

namespace vantrel::rules {

// The request for the selected custom rules: the spec's payload (which must
// be an object) with `selected_codes` and `selected_model_paths` set, both
// sorted; null model paths when none are given.
Result<CustomHostRequest, std::string> compose_custom_host_request(
    const CustomHostSpec& spec, std::vector<std::string> selected_codes,
    const std::optional<std::vector<std::string>>& selected_model_paths);

// The value trees of the written records, keys in declaration order.
json::Value serialize_custom_host_request(const CustomHostRequest& request);
json::Value serialize_host_analysis_batch_request(const HostAnalysisBatchRequest& batch);

// The whole standard output of a host: one reply, then only white space.
Result<RawCustomHostResponse, std::string> deserialize_raw_custom_host_response(std::string_view text);

}  // namespace vantrel::rules
