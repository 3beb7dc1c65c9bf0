// CTE output columns that no later part of the statement reads (VNTRSQL042),
// with the small routines over projections and row sources it is built on.
#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "native/services/lint/lint_tokens.h"
#include "native/services/lint/records.h"
#include "sql/ast/expression.h"
#include "sql/dialects/dialect_type.h"
#include "sql/parser/core/entries.h"

namespace vantrel::lint {

struct ProjectionOutput {
  enum class Kind { Named, Star, Unnamed } kind = Kind::Unnamed;
  std::string name;                            // lower-cased; named outputs only
  const varilex::Expression* expression = nullptr;  // none for an unnamed item
};

struct SelectSource {
  std::string alias;                      // lower-cased, possibly empty
  std::optional<std::string> table_name;  // table references only
  const varilex::Expression* expression = nullptr;
};

std::vector<ProjectionOutput> projection_outputs(const std::vector<varilex::Expression>& items);
std::vector<SelectSource> select_sources(const varilex::Expression& select);

struct CteColumnReads {
  std::vector<std::string> passthrough_readers;
  std::unordered_set<std::string> read_columns;
  bool all_read = false;
  bool referenced = false;
};

// Per lower-cased CTE name, what the later scopes of the statement read of it.
std::unordered_map<std::string, CteColumnReads> cte_column_reads(const std::vector<const varilex::Expression*>& ctes,
                                                                 const std::vector<std::string>& names,
                                                                 const varilex::Expression& final_query);

bool is_internal_column_name(std::string_view name);

// A WITH that recurses (RECURSIVE written, or a CTE naming itself where the
// dialect reads that as recursion) is not checked.
std::vector<LintDiagnostic> check_cte_output_columns(const varilex::Statements& statements, Tokens tokens,
                                                     const std::unordered_set<std::string>& externally_referenced,
                                                     bool allows_ceremonial_select, varilex::DialectType dialect);

}  // namespace vantrel::lint
