// How a model reads its dependencies: the __ref/__source calls in its tokens
// and in its parsed CTEs, which top-level CTEs are plain imports, whether the
// model only passes one import through, and the import discipline rule.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "native/services/rules/project/model_checks.h"
#include "sql/support/result.h"

namespace varilex::ast {
struct Select;
struct TableRef;
}  // namespace varilex::ast

namespace vantrel::rules {

enum class ImportViolation : std::uint8_t { MultipleDependencies, AfterLogicalCtes, TransformationLogic };

// One top-level CTE of the model's query.
struct ImportCteRecord {
  std::string name;
  std::optional<std::vector<std::string>> dependencies;  // none for a logical CTE
  std::vector<ImportViolation> violations;
  std::uint64_t line = 1;
  std::uint64_t column = 1;
  bool pure = false;
};

struct ModelDependencies {
  std::vector<std::string> dependency_calls;  // in the model's tokens
  std::vector<ImportCteRecord> import_ctes;
  bool passthrough = false;
};

// The dependency call texts of the model's SQL as tokens, such as
// __source('stripe','charges'); "could not tokenize model dependencies: {}".
Result<std::vector<std::string>, std::string> dependency_calls_in_tokens(std::string_view sql,
                                                                         std::string_view dialect);
// The possibly qualified name as SQL writes it, quoted parts with quotes.
std::string object_name_text(const varilex::ast::TableRef& table);
// "__ref" or "__source" for a table that is one of those calls.
std::optional<std::string> dependency_call_name(const varilex::Expression& table);
// The dependency calls read as tables anywhere inside the query.
std::vector<std::string> dependency_reads(const varilex::Expression& query, std::string_view dialect);
// A wildcard select-list item: `*`, t.* or expr.* (a field access whose
// field is an unquoted star).
bool is_wildcard_item(const varilex::Expression& item);
// A SELECT of plain columns (or a lone star) from one dependency call.
bool is_plain_import_query(const varilex::Expression& query);
bool is_plain_projection_select(const varilex::ast::Select& select, bool lone_star_allowed);
// A plain import query whose one dependency is a __source call (any letter
// case); false for __ref.
bool selects_from_source_call(const varilex::Expression& query);

Result<ModelDependencies, std::string> analyze_model_dependencies(const varilex::Expression& query,
                                                                  const Model& model, std::string_view dialect);

// VNTRMODEL101.
void check_import_ctes(const ModelRuleContext& context, const RuleCatalogueEntry& entry, std::vector<Fault>& findings);

}  // namespace vantrel::rules
