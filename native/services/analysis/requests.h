// The requests of the analysis batches: one query to analyse (AnalysisRequest)
// with its binding fields, the query batch, the project batch whose requests
// carry the project fields beside the query's, and the compact project batch
// of distinct queries, templates and projections. The records are described
// in records.toml.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "native/services/analysis/generated/records.h"
#include "native/services/validation/records.h"
#include "sql/optimizer/schema/validation_schema.h"
#include "sql/support/result.h"

namespace vantrel::analysis {

Result<AnalysisBatchRequest, std::string> parse_analysis_batch_request(std::string_view text);
Result<ProjectAnalysisBatchRequest, std::string> parse_project_analysis_batch_request(std::string_view text);
Result<CompactProjectAnalysisBatchRequest, std::string> parse_compact_project_analysis_batch_request(
    std::string_view text);

}  // namespace vantrel::analysis
