// The minimum number of audits a model that transforms data must declare,
// with per-path overrides of the threshold.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "native/services/rules/project/model_checks.h"

namespace vantrel::rules {

// 1, or rules.thresholds[name], or the value of the last matching override
// that names the threshold.
std::uint32_t effective_threshold(std::string_view name, const Model& model, const RulesConfig& config,
                                  const CompiledThresholdOverrides& overrides);

// VNTRTEST201; passthrough models are exempt.
void check_audit_minimum(const ModelRuleContext& context, const RuleCatalogueEntry& entry,
                         std::vector<Fault>& findings);

}  // namespace vantrel::rules
