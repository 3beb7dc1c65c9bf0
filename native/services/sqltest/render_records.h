// The records of comparison rendering: the steps of a planned test (one per
// model of its chain, one per assertion), the render and difference-sample
// requests, and their writers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "native/services/sqltest/cte_sql.h"
#include "sql/support/json/reader.h"
#include "sql/support/result.h"

namespace vantrel::sqltest {

struct ChainStep {
  std::string model_name;
  std::string resolved_sql;
  std::optional<std::string> expected_cte_sql;
  std::vector<NamedSql> expected_lifted_ctes;
  std::vector<NamedSql> lifted_ctes;
  std::optional<std::string> comparison_body_sql;
  std::optional<std::vector<std::string>> expected_columns;
  bool operator==(const ChainStep&) const = default;
  static const json::RecordDesc& json_record();
};

struct AssertionStep {
  std::string name;
  std::string resolved_sql;
  std::vector<NamedSql> lifted_ctes;
  std::optional<std::string> comparison_body_sql;
  bool operator==(const AssertionStep&) const = default;
  static const json::RecordDesc& json_record();
};

struct RenderRequest {
  std::vector<ChainStep> chain;
  std::vector<AssertionStep> assertions;
  bool sql_analysis_enabled = true;
  std::string set_difference_operator = "EXCEPT";
  std::optional<std::string> sql_analysis_dialect;
  std::optional<std::uint64_t> probe_step_index;
  // Keys of the request and of its steps that name no field.
  std::vector<json::SkippedKey> skipped_keys;
  static const json::RecordDesc& json_record();
};

struct RenderBatchRequest {
  std::vector<RenderRequest> requests;
  std::uint64_t workers = 4;
  // Keys outside the requests that name no field.
  std::vector<json::SkippedKey> skipped_keys;
  static const json::RecordDesc& json_record();
};

enum class DifferenceSampleDirection : std::uint8_t { Unexpected, Missing };

struct DifferenceSampleRequest {
  ChainStep step;
  bool sql_analysis_enabled = true;
  std::string set_difference_operator = "EXCEPT";
  std::optional<std::string> sql_analysis_dialect;
  DifferenceSampleDirection direction = DifferenceSampleDirection::Unexpected;
  std::uint64_t sample_limit = 0;
  bool use_top_clause = false;
  std::vector<json::SkippedKey> skipped_keys;
  static const json::RecordDesc& json_record();
};

Result<RenderBatchRequest, std::string> deserialize_render_batch_request(std::string_view text);
Result<DifferenceSampleRequest, std::string> deserialize_difference_sample_request(std::string_view text);

void serialize_chain_step(const ChainStep& step, std::string& out);
void serialize_assertion_step(const AssertionStep& step, std::string& out);
// {"sql": ...}, with "warnings" only when there are any.
void serialize_rendered_comparison(std::string_view sql, std::string& out,
                                   const std::vector<std::string>& warnings = {});

// "unknown key `{}` in {} is ignored"
std::string skipped_key_warning(const json::SkippedKey& skipped);

}  // namespace vantrel::sqltest
