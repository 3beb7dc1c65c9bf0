// The records of comparison rendering: the steps of a planned test (one per
// model of its chain, one per assertion), the render and difference-sample
// requests (described in render_records.toml), and their writers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "native/services/sqltest/cte_sql.h"
#include "native/services/sqltest/generated/render_records.h"
#include "sql/support/json/reader.h"
#include "sql/support/result.h"

namespace vantrel::sqltest {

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
