// Where a model's layer puts it: its folder, its schema and which layers it
// may read from.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "native/services/rules/project/model_checks.h"

namespace vantrel::rules {

// A finding at the model (1, 1) with its own message and, unless given, the
// catalogue remediation.
Fault make_model_finding(const Model& model, const RuleCatalogueEntry& entry, std::string message,
                         std::optional<std::string> remediation = std::nullopt);

// The rank of an internal layer word (stg 0, int_clean 1, int_enriched and
// int_v 2), nothing for the others.
std::optional<int> internal_layer_rank(std::string_view layer);
std::string_view canonical_layer_folder(std::string_view layer);
std::string_view required_layer_schema(std::string_view layer);

// VNTRGRAPH101 over all models, with the stale edge exceptions at the end.
void evaluate_graph_edge_rule(const EvaluateRequest& request, const RuleCatalogueEntry& entry,
                              std::vector<Fault>& findings);

// VNTRGRAPH102: a schema-qualified table read directly.
void check_raw_qualified_tables(const ModelRuleContext& context, const RuleCatalogueEntry& entry,
                                std::vector<Fault>& findings);
void check_explicit_model_schema(const ModelRuleContext& context, const RuleCatalogueEntry& entry,
                                 std::vector<Fault>& findings);
void check_layer_folder(const ModelRuleContext& context, const RuleCatalogueEntry& entry,
                        std::vector<Fault>& findings);
void check_layer_schema(const ModelRuleContext& context, const RuleCatalogueEntry& entry,
                        std::vector<Fault>& findings);

}  // namespace vantrel::rules
