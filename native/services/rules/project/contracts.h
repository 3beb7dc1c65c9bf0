// Contract and source-token rules that read the model's header and name.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "native/services/rules/project/model_checks.h"

namespace vantrel::rules {

// VNTRCONTRACT101: the header must set contract to "enforced".
void check_contract_enforced(const ModelRuleContext& context, const RuleCatalogueEntry& entry,
                             std::vector<Fault>& findings);
// VNTRPROJECT103: the source suffix and the source references must use
// approved, current tokens.
void check_source_tokens(const ModelRuleContext& context, const RuleCatalogueEntry& entry,
                         std::vector<Fault>& findings);

// VNTRCONTRACT106: every column and dynamic family of an enforced contract
// declares a type.
void check_contract_types_declared(const Model& model, const RuleCatalogueEntry& entry, std::vector<Fault>& findings);
// VNTRCONTRACT102 to 104 for one column: the code and message when its name
// implies a type it is not declared with.
std::optional<std::pair<std::string_view, std::string>> check_named_column_type(const Column& column,
                                                                                const RulesConfig& config);
// The column-name rules over every declared column, for the selected codes.
void check_column_name_types(const ModelRuleContext& context, std::vector<Fault>& findings);
// VNTRCONTRACT105 without SQL analysis: every typed pivot output is proven.
void check_pivot_outputs_proven(const Model& model, const RuleCatalogueEntry& entry, std::vector<Fault>& findings);
// VNTRCONTRACT105 with SQL analysis: every enforced output of the model's
// query casts to its declared type or passes a proven column through.
void check_contract_outputs(const ModelRuleContext& context, const RuleCatalogueEntry& entry,
                            std::vector<Fault>& findings);
// The first declared column named `name`, ASCII case-insensitively.
const Column* find_contract_column(const std::vector<Column>& columns, std::string_view name);
// The model's contract is set to "enforced".
bool contract_enforced(const Model& model);
// The findings of a model with proven dynamic columns when only rules that
// need no SQL are selected; nothing when the model needs SQL analysis.
std::optional<std::vector<Fault>> evaluate_contract_rules_without_sql(const Model& model, const RulesConfig& config,
                                                                      const SelectedRules& selected);

}  // namespace vantrel::rules
