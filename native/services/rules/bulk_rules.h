// The built-in per-model rules over all models of a request, on a small
// pool, with each model's findings reused from `bulk/native.json` while its
// identity is unchanged.
#pragma once

#include <optional>
#include <string>

#include "native/services/rules/custom_rules.h"
#include "native/services/rules/model_rules.h"
#include "sql/support/result.h"

namespace vantrel::rules {

// The identity of one model's built-in findings: its facts, the rule set
// and, for the first model in path order, the project facts.
Result<std::string, std::string> bulk_model_identity(std::size_t position, const Model& model,
                                                     std::string_view ruleset_fingerprint,
                                                     const std::optional<std::string>& facts_fingerprint);

Result<RuleOutcome, std::string> evaluate_bulk_native_rules(const EvaluateRequest& request,
                                                            const SelectedRules& selected,
                                                            const CompiledThresholdOverrides& overrides,
                                                            const std::optional<std::string>& cache_root,
                                                            std::string_view ruleset_fingerprint,
                                                            const std::optional<std::string>& facts_fingerprint);

}  // namespace vantrel::rules
