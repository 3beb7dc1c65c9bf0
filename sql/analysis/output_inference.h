// Output columns of a query inferred from its tree and the request's schema
// tables alone, without qualification: per column its name, the base
// columns it is derived from, whether everything behind it resolved, its
// nullability and its transform kind. In strict mode the inference also
// decides whether the query stays inside the shape it understands; the
// strict entry answers only then.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "sql/analysis/analysis.h"

namespace varilex::analysis {

struct InferredColumn {
  std::string name;
  // (relation, column), ordered by relation then column.
  std::set<std::pair<std::string, std::string>> sources;
  bool resolved = false;
  Nullability nullability = Nullability::Unknown;
  TransformKind transform = TransformKind::Direct;
};

struct InferredColumns {
  std::vector<InferredColumn> columns;
  bool complete = true;
};

// Every construct the inference does not understand clears `complete`.
InferredColumns infer_output_columns(const Expression& statement,
                                     const std::vector<optimizer::SchemaTable>* schema_tables, DialectType dialect,
                                     bool strict);

// The columns only when the strict walk stayed complete (and the statement
// holds no set operation anywhere).
std::optional<std::vector<InferredColumn>> infer_output_columns_strict(
    const Expression& statement, const std::vector<optimizer::SchemaTable>* schema_tables, DialectType dialect);

}  // namespace varilex::analysis
