// The analysis batches behind analyze_queries_json,
// analyze_project_queries_json and analyze_project_queries_compact_json (and
// ProjectCatalog.analyze_compact): each reads its request, analyses the
// queries on a per-call pool of at most four threads and answers in request
// order, whatever the number of threads.
#pragma once

#include <string>
#include <string_view>

#include "native/services/analysis/requests.h"
#include "sql/analysis/analysis.h"
#include "sql/support/result.h"

namespace vantrel::validation {
struct BindingCatalog;
}

namespace vantrel::analysis {

// The library's analysis of one request's SQL with its dialect and schema;
// an unknown dialect or a library error is the message. Without
// `cte_projections` the CTEs' output columns get no facts of their own.
Result<varilex::analysis::QueryAnalysis, std::string> run_request_analysis(const AnalysisRequest& request,
                                                                           varilex::analysis::AnalysisMode mode,
                                                                           bool cte_projections = true);
// The same with the request's dialect already resolved.
Result<varilex::analysis::QueryAnalysis, std::string> run_request_analysis(const AnalysisRequest& request,
                                                                           varilex::DialectType dialect,
                                                                           varilex::analysis::AnalysisMode mode,
                                                                           bool cte_projections = true);

// Threads of a batch: one when `workers` is 0, else at most `workers`, the
// number of items (one for none) and four.
unsigned batch_threads(std::uint64_t workers, std::size_t items);

Result<std::string, std::string> analyze_queries_json_impl(std::string_view request_json);
Result<std::string, std::string> analyze_project_queries_json_impl(std::string_view request_json);
// `catalog` is the project catalog of analyze_compact, or null.
Result<std::string, std::string> analyze_project_queries_compact_json_impl(std::string_view request_json,
                                                                           const validation::BindingCatalog* catalog);
inline Result<std::string, std::string> analyze_project_queries_compact_json_impl(std::string_view request_json) {
  return analyze_project_queries_compact_json_impl(request_json, nullptr);
}

}  // namespace vantrel::analysis
