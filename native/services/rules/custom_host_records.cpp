#include "native/services/rules/custom_host_records.h"

#include <algorithm>

#include "sql/support/json/record.h"

namespace vantrel::rules {

const json::RecordDesc& CustomHostSpec::json_record() {
  using R = CustomHostSpec;
  static const json::RecordDesc d("CustomHostSpec", {
                                                        json::field<&R::program>("program", json::required),
                                                        json::field<&R::arguments>("arguments", json::required),
                                                        json::field<&R::timeout_millis>("timeout_millis", json::required),
                                                        json::field<&R::runtime_version>("runtime_version", json::required),
                                                        json::field<&R::payload>("payload", json::required),
                                                    });
  return d;
}

const json::RecordDesc& CustomHostRequest::json_record() {
  using R = CustomHostRequest;
  static const json::RecordDesc d("CustomHostRequest", {
                                                           json::field<&R::protocol>("protocol"),
                                                           json::field<&R::runtime_version>("runtime_version"),
                                                           json::field<&R::payload>("payload"),
                                                       });
  return d;
}

const json::RecordDesc& RawCustomHostResponse::json_record() {
  using R = RawCustomHostResponse;
  static const json::RecordDesc d("RawCustomHostResponse",
                                  {
                                      json::field<&R::protocol>("protocol", json::required),
                                      json::field<&R::runtime_version>("runtime_version", json::required),
                                      json::field<&R::error>("error", json::required_in_array),
                                      json::field<&R::payload>("payload", json::required_in_array),
                                      json::field<&R::messages>("messages", json::required),
                                  });
  return d;
}

const json::RecordDesc& RuntimeIdentity::json_record() {
  using R = RuntimeIdentity;
  static const json::RecordDesc d("RuntimeIdentity", {
                                                         json::field<&R::producer>("producer"),
                                                         json::field<&R::fact_schema>("fact_schema"),
                                                         json::field<&R::runtime>("runtime"),
                                                         json::field<&R::rule_pack>("rule_pack"),
                                                         json::field<&R::configuration>("configuration"),
                                                     });
  return d;
}

const json::RecordDesc& AnalysisInput::json_record() {
  static const json::RecordDesc d("AnalysisInput", {
                                                       json::field<&AnalysisInput::path>("path"),
                                                       json::field<&AnalysisInput::fingerprint>("fingerprint"),
                                                       json::write_only<&AnalysisInput::facts>("facts"),
                                                   });
  return d;
}

const json::RecordDesc& HostAnalysisBatchRequest::json_record() {
  // Written under the name the batch format gives it.
  using R = HostAnalysisBatchRequest;
  static const json::RecordDesc d("AnalysisBatchRequest",
                                  {
                                      json::field<&R::schema_version>("schema_version"),
                                      json::field<&R::required_capabilities>("required_capabilities"),
                                      json::field<&R::identity>("identity"),
                                      json::write_only<&R::inputs>("inputs"),
                                  });
  return d;
}

Result<CustomHostRequest, std::string> compose_custom_host_request(
    const CustomHostSpec& spec, std::vector<std::string> selected_codes,
    const std::optional<std::vector<std::string>>& selected_model_paths) {
  if (!spec.payload.is_object()) return make_err(std::string("custom rule host payload must be an object"));
  CustomHostRequest request;
  request.runtime_version = spec.runtime_version;
  request.payload = spec.payload;
  std::sort(selected_codes.begin(), selected_codes.end());
  json::Array codes(selected_codes.begin(), selected_codes.end());
  request.payload.as_object().insert("selected_codes", json::Value(std::move(codes)));
  json::Value paths;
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
