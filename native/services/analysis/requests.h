// The requests of the analysis batches: one query to analyse (AnalysisRequest)
// with its binding fields, the query batch, the project batch whose requests
// carry the project fields beside the query's, and the compact project batch
// of distinct queries, templates and projections.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "native/services/validation/records.h"
#include "sql/optimizer/schema/validation_schema.h"
#include "sql/support/result.h"

namespace vantrel::json {
class RecordDesc;
}

namespace vantrel::analysis {

template <class T>
using TextMap = std::map<std::string, T, std::less<>>;

// A relation to bind from the project catalog; `required` ones must exist.
// Written as a pair [name, required].
struct BindingReference {
  std::string name;
  bool required = false;
};

// A catalog relation copied under another name for the analysis schema.
// Written as a pair [relation, name].
struct AnalysisReference {
  std::string relation;
  std::string name;
};

struct AnalysisRequest {
  std::string sql;
  std::string dialect = "generic";
  // Read-only: the queries of one batch that carry byte-equal schema texts
  // share one parsed schema.
  std::shared_ptr<const varilex::optimizer::ValidationSchema> schema;
  std::optional<varilex::optimizer::ValidationSchema> binding_schema;
  std::optional<validation::BindingOptions> binding_options;
  std::optional<std::vector<BindingReference>> binding_references;
  std::optional<std::uint64_t> binding_override;
  std::optional<TextMap<std::string>> binding_aliases;
  std::optional<std::vector<AnalysisReference>> analysis_references;
  bool vantrel_diagnostics = false;
  static const json::RecordDesc& json_record();
};

struct AnalysisBatchRequest {
  std::vector<AnalysisRequest> requests;
  std::uint64_t workers = 4;
  static const json::RecordDesc& json_record();
};

struct LineageResource {
  std::string resource_type;
  std::string resource_name;
  static const json::RecordDesc& json_record();
};

// The options of the project post-processing of one analysis.
struct ProjectOptions {
  TextMap<LineageResource> references;
  TextMap<std::string> function_return_types;
  std::vector<std::string> declared_column_order;
  bool recover_cte_facts = false;
  bool rich_type_inference = true;
};

struct ProjectAnalysisRequest {
  AnalysisRequest query;
  ProjectOptions options;
};

struct ProjectAnalysisBatchRequest {
  std::vector<ProjectAnalysisRequest> requests;
  std::uint64_t workers = 4;
  static const json::RecordDesc& json_record();
};

struct CompactTemplateRequest {
  std::uint64_t query_index = 0;
  ProjectOptions options;
  static const json::RecordDesc& json_record();
};

struct CompactProjectionRequest {
  std::uint64_t template_index = 0;
  TextMap<std::string> resource_names;
  static const json::RecordDesc& json_record();
};

struct CompactProjectAnalysisBatchRequest {
  std::vector<AnalysisRequest> queries;
  std::vector<CompactTemplateRequest> templates;
  std::vector<CompactProjectionRequest> projections;
  std::uint64_t workers = 4;
  static const json::RecordDesc& json_record();
};

Result<AnalysisBatchRequest, std::string> parse_analysis_batch_request(std::string_view text);
Result<ProjectAnalysisBatchRequest, std::string> parse_project_analysis_batch_request(std::string_view text);
Result<CompactProjectAnalysisBatchRequest, std::string> parse_compact_project_analysis_batch_request(
    std::string_view text);

}  // namespace vantrel::analysis
