/*
 * Builds the request sent to a custom host and turns records into JSON values and back. The
 * composed request is a copy of the spec's payload with the selection written into it; the
 * serializers and the reader then hand over to the JSON record support.
 */
#include "native/services/rules/custom_host_records.h"

#include <algorithm>

#include "sql/support/json/record.h"

namespace vantrel::rules {

#include "native/services/rules/generated/custom_host_records_json.inc"

Result<CustomHostRequest, std::string> compose_custom_host_request(
    const CustomHostSpec& spec, std::vector<std::string> selected_codes,
    const std::optional<std::vector<std::string>>& selected_model_paths) {
  if (!spec.payload.is_object()) return make_err(std::string("custom rule host payload must be an object"));
  CustomHostRequest request;
  request.runtime_version = spec.runtime_version;
  // A copy: the selection is inserted below without changing the spec.
  request.payload = spec.payload;
  // Sorting makes the request independent of the order in which the caller gathered the codes.
  std::sort(selected_codes.begin(), selected_codes.end());
  json::Array codes(selected_codes.begin(), selected_codes.end());
  request.payload.as_object().insert("selected_codes", json::Value(std::move(codes)));
  json::Value paths;
  // An empty list of paths becomes an empty array, which stays distinct from the null sent when no
  // list was given.
  if (selected_model_paths) {
    std::vector<std::string> sorted = *selected_model_paths;
    std::sort(sorted.begin(), sorted.end());
    paths = json::Value(json::Array(sorted.begin(), sorted.end()));
  }
  request.payload.as_object().insert("selected_model_paths", std::move(paths));
  return request;
}

json::Value serialize_custom_host_request(const CustomHostRequest& request) { return json::to_value(request); }

json::Value serialize_host_analysis_batch_request(const HostAnalysisBatchRequest& batch) {
  return json::to_value(batch);
}

Result<RawCustomHostResponse, std::string> deserialize_raw_custom_host_response(std::string_view text) {
  return json::read_record<RawCustomHostResponse>(text);
}

}  // namespace vantrel::rules
