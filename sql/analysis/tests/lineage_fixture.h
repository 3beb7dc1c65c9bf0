// A statement laid out for lineage in the Generic dialect without a schema,
// and the base columns a trace ends in: shared by the lineage tests that
// trace through the context directly.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "sql/analysis/analysis_internal.h"
#include "sql/parser/core/entries.h"

namespace varilex::analysis::testing {

struct Traced {
  Expression statement;
  optimizer::QueryScope root;
  ScopeLineage view;
};

// Nothing when the statement does not parse.
inline std::unique_ptr<Traced> lay_out(const std::string& sql) {
  auto statement = parse_one_statement(sql, DialectType::Generic, std::nullopt);
  if (!statement.ok()) return nullptr;
  auto out = std::make_unique<Traced>(Traced{std::move(*statement), {}, {}});
  out->root = optimizer::build_query_scope_with_schema(out->statement, optimizer::SourceMap{}, kNoDialect);
  out->view = build_scope_lineage(out->root, DialectType::Generic, nullptr);
  return out;
}

// table.column of each leaf the trace from `root` ends in, in trace order.
inline std::vector<std::string> leaf_columns(const LineageContext& lineage, NodeIndex root) {
  std::vector<std::string> out;
  for (const auto& s : lineage.leaf_sources(root)) out.push_back(s.table.value_or("?") + "." + s.column);
  return out;
}

}  // namespace varilex::analysis::testing
