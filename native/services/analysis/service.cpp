/*
 * Answers the query batch and the project batch: the request text is parsed, each query is
 * analysed on a worker pool, and the resulting JSON texts are joined into one array. Both entry
 * points go through map_elements, giving it one function that analyses item i and one that writes
 * a successful outcome. A batch that cannot be parsed fails the whole call, while an error in one
 * query becomes the error object of that element alone.
 */
#include "native/services/analysis/service.h"

#include <algorithm>

#include "native/services/analysis/project.h"
#include "native/services/validation/service.h"
#include "sql/support/json/writer.h"
#include "sql/support/worker_pool.h"

namespace vantrel::analysis {

namespace {

using varilex::analysis::AnalysisMode;
using varilex::analysis::QueryAnalysis;

// Each query's element, {"analysis": ...} or {"error": "..."}, is made and
// written on the pool (a failing query never stops it: the task itself
// always succeeds); the caller only joins the texts in request order.
template <class T, class F, class Write>
std::string map_elements(std::size_t n, std::uint64_t workers, F&& fn, Write&& write) {
  if (n == 0) return "[]";
  // `fn` and `write` are shared by reference between the threads, so they must not change common
  // state; the callers here only read the parsed requests and append to the task's own string.
  auto all = parallel_map<std::string, std::string>(
      n,
      [&](std::size_t i) -> Result<std::string, std::string> {
        Result<T, std::string> outcome = fn(i);
        std::string out;
        if (outcome.ok()) {
          out += "{\"analysis\":";
          write(out, outcome.value());
          out += '}';
        } else {
          out += "{\"error\":";
          json::write_json_string(out, outcome.error());
          out += '}';
        }
        return out;
      },
      batch_threads(workers, n));
  // The value is taken without a test of ok(), which holds only as long as the task above returns
  // no error of its own.
  return json::join_json_array(std::move(all).value());
}

}  // namespace

unsigned batch_threads(std::uint64_t workers, std::size_t items) {
  if (workers == 0) return 1;
  const std::uint64_t n = std::max<std::uint64_t>(items, 1);
  // The minimum is taken in 64 bits before narrowing, so a huge `workers` cannot wrap to 0. With 8
  // workers, 3 items give 3 threads and 100 items give 4.
  return static_cast<unsigned>(std::min<std::uint64_t>({workers, n, kMaxBatchThreads}));
}

Result<QueryAnalysis, std::string> run_request_analysis(const AnalysisRequest& request, AnalysisMode mode,
                                                        bool cte_projections) {
  auto dialect = validation::resolve_dialect(request.dialect);
  if (!dialect.ok()) return make_err(std::move(dialect.error()));
  return run_request_analysis(request, dialect.value(), mode, cte_projections);
}

Result<QueryAnalysis, std::string> run_request_analysis(const AnalysisRequest& request, varilex::DialectType dialect,
                                                        AnalysisMode mode, bool cte_projections) {
  // The dialect comes from the argument, and request.dialect is not read here. Of the request,
  // only the SQL and the schema are used; its binding fields have no effect on this analysis.
  varilex::analysis::QueryAnalysisOptions options;
  options.shared_schema = request.schema;
  options.dialect = dialect;
  options.cte_projections = cte_projections;
  auto analysis = varilex::analysis::analyze_query_sql(request.sql, std::move(options), mode);
  if (!analysis.ok()) return make_err(varilex::to_string(analysis.error()));
  return std::move(analysis).value();
}

Result<std::string, std::string> analyze_queries_json_impl(std::string_view request_json) {
  auto batch = parse_analysis_batch_request(request_json);
  if (!batch.ok()) return make_err(std::move(batch.error()));
  const std::vector<AnalysisRequest>& requests = batch.value().requests;
  return map_elements<QueryAnalysis>(
      requests.size(), batch.value().workers,
      [&](std::size_t i) { return run_request_analysis(requests[i], AnalysisMode::Full); },
      [](std::string& out, const QueryAnalysis& a) { varilex::analysis::write_query_analysis_json(out, a); });
}

Result<std::string, std::string> analyze_project_queries_json_impl(std::string_view request_json) {
  auto batch = parse_project_analysis_batch_request(request_json);
  if (!batch.ok()) return make_err(std::move(batch.error()));
  const std::vector<ProjectAnalysisRequest>& requests = batch.value().requests;
  // Each task runs two steps, the library's analysis and then its conversion with the options of
  // the same request, so both happen on the pool and only the smaller project result is written.
  return map_elements<ProjectAnalysis>(
      requests.size(), batch.value().workers,
      [&](std::size_t i) -> Result<ProjectAnalysis, std::string> {
        // The CTEs' own columns are read only where they are recovered.
        auto analysis = run_request_analysis(requests[i].query, AnalysisMode::Projections,
                                             requests[i].options.recover_cte_facts);
        if (!analysis.ok()) return make_err(std::move(analysis.error()));
        return build_project_analysis(analysis.value(), requests[i].options);
      },
      [](std::string& out, const ProjectAnalysis& a) { write_project_analysis(out, a); });
}

}  // namespace vantrel::analysis
