// Native type recovery of the compact project analysis: for Snowflake and
// DuckDB queries over a declared schema, the output column types come from
// the library's type annotator instead of the analysis's type hints. A query
// this path does not understand keeps the general analysis's types.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "native/services/analysis/project.h"
#include "native/services/analysis/requests.h"
#include "sql/analysis/analysis.h"
#include "sql/ast/expression.h"

namespace vantrel::analysis {

struct NativeCandidate {
  // The parsed statement when the query may take the native path: a schema
  // (strict, or with a binding schema), every template asking for CTE facts
  // or the richer types, Snowflake or DuckDB, one SELECT or UNION statement
  // of a shape the annotator types.
  std::optional<varilex::Expression> statement;
  // A star over exactly one derived table: the general analysis runs in the
  // full mode, whose star expansion sees through the derived table.
  bool full_mode = false;
};

// `dialect` is the request's, resolved.
NativeCandidate native_type_candidate(const AnalysisRequest& request, varilex::DialectType dialect,
                                      const std::vector<const ProjectOptions*>& templates);

// Replaces the column types of every template's analysis with the annotated
// ones, marks them native, and flags a template with an untyped column as
// inconclusive. False (and nothing changed) when some template's columns do
// not line up with the annotated ones.
bool apply_native_types(const varilex::Expression& statement, const AnalysisRequest& request,
                        varilex::DialectType dialect, const varilex::analysis::QueryAnalysis& analysis,
                        const std::vector<const ProjectOptions*>& templates, std::vector<ProjectAnalysis*>& results);

}  // namespace vantrel::analysis
