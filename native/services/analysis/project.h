// A query's analysis as the project tools read it: one column per output
// column with its type and nullability, and its lineage back to the project
// resources named by the request, with a transform kind and a confidence.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "native/services/analysis/requests.h"
#include "sql/analysis/analysis.h"

namespace vantrel::analysis {

// Written codes of the project records (they differ from the library's).
enum class ProjectTransform : std::uint8_t { Direct = 0, Cast = 1, Expression = 2, Aggregation = 3, Star = 4, Constant = 5 };
enum class ProjectConfidence : std::uint8_t { High = 0, Medium = 1, Unknown = 2 };

struct UpstreamColumn {
  std::string resource_type;
  std::string resource_name;
  std::string column_name;
  bool operator==(const UpstreamColumn&) const = default;
  auto operator<=>(const UpstreamColumn&) const = default;
};

struct ProjectColumn {
  std::string name;
  std::optional<std::string> type;
  varilex::analysis::Nullability nullability = varilex::analysis::Nullability::Unknown;
};

struct LineageColumn {
  std::string output_column;
  std::vector<UpstreamColumn> upstream_columns;
  ProjectTransform transform_kind = ProjectTransform::Direct;
  ProjectConfidence confidence = ProjectConfidence::Unknown;
};

struct ProjectAnalysis {
  std::vector<ProjectColumn> columns;
  std::vector<LineageColumn> lineage_columns;
  bool has_star = false;
  // Not written by the project batch: whether type recovery was conclusive,
  // and whether the native type path produced the types.
  bool types_inconclusive = false;
  bool native_types = false;
};

ProjectAnalysis build_project_analysis(const varilex::analysis::QueryAnalysis& analysis, const ProjectOptions& options);

// "varchar" is TEXT, "text(10)" is VARCHAR(10); anything else unchanged.
std::string canonical_sql_type(std::string_view type);

std::string_view project_transform_text(ProjectTransform k);

void write_project_analysis(std::string& out, const ProjectAnalysis& analysis);

}  // namespace vantrel::analysis
