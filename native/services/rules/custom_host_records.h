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

#include "native/services/rules/model_facts.h"
#include "sql/support/json/reader.h"
#include "sql/support/json/value.h"
#include "sql/support/result.h"

namespace vantrel::rules {

// The only protocol version of the custom-host exchange.
inline constexpr std::uint32_t kCustomHostProtocol = 1;

struct CustomHostSpec {
  std::string program;
  std::vector<std::string> arguments;
  std::uint64_t timeout_millis = 0;
  std::string runtime_version;
  json::Value payload;  // must be an object once a host is run

  bool operator==(const CustomHostSpec&) const = default;
  static const json::RecordDesc& json_record();
};

struct CustomHostRequest {
  std::uint32_t protocol = kCustomHostProtocol;
  std::string runtime_version;
  json::Value payload;
  static const json::RecordDesc& json_record();
};

struct RawCustomHostResponse {
  std::uint32_t protocol = 0;
  std::string runtime_version;
  std::optional<std::string> error;
  std::optional<json::Value> payload;  // the findings, when given
  std::vector<std::string> messages;
  static const json::RecordDesc& json_record();
};

struct RuntimeIdentity {
  std::string producer;
  std::string fact_schema;
  std::string runtime;
  std::string rule_pack;
  std::string configuration;
  static const json::RecordDesc& json_record();
};

struct AnalysisInput {
  std::string path;
  std::string fingerprint;
  const Model* facts = nullptr;  // the request's model, not a copy
  static const json::RecordDesc& json_record();
};

struct HostAnalysisBatchRequest {
  std::uint32_t schema_version = 1;
  std::vector<std::string> required_capabilities;
  RuntimeIdentity identity;
  std::vector<AnalysisInput> inputs;
  static const json::RecordDesc& json_record();
};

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
