// The built-in rules that look at one model (its SQL, name, header and
// declared facts), the finding builders every project and model rule uses,
// and the compiled threshold overrides they read.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "native/services/rules/evaluate_request.h"
#include "native/services/rules/rule_selection.h"
#include "sql/support/glob.h"
#include "sql/support/result.h"

namespace vantrel::rules {

// One threshold override: the globs of its paths ("*" also crosses "/") and
// its thresholds.
struct CompiledThresholdOverride {
  std::vector<Glob> paths;
  ThresholdMap thresholds;
};
using CompiledThresholdOverrides = std::vector<CompiledThresholdOverride>;

// "error parsing glob '{}': {}" for the first pattern that does not compile.
Result<CompiledThresholdOverrides, std::string> compile_threshold_overrides(const RulesConfig& config);

// Whether a rule reads the model's SQL: the built-in MODEL and CONTRACT
// rules, VNTRTEST201, VNTRTEST202, VNTRGRAPH102, VNTRPROJECT101 to 106,
// VNTRDECLARATION101 and 102.
bool rule_needs_model_sql(const RuleCatalogueEntry& entry);

// One finding per selected rule that reads the SQL, in code order:
// "Rule {} could not be evaluated: {}".
std::vector<Fault> unevaluated_rule_findings(const SelectedRules& selected, const Model& model,
                                             std::string_view message);

// A finding of `entry` at the model, with the catalogue texts, at the given
// (line, column) or 1, 1.
Fault make_finding(const Model& model, const RuleCatalogueEntry& entry,
                   std::optional<std::pair<std::uint64_t, std::uint64_t>> position = std::nullopt);
// A finding of `entry` at a path, with its own texts, at 1, 1.
Fault make_path_finding(const RuleCatalogueEntry& entry, std::string_view path, std::string message,
                        std::string remediation);
void push_finding(std::vector<Fault>& findings, Fault fault);

// The model's findings, or the message that stops its evaluation.
Result<std::vector<Fault>, std::string> evaluate_model_rules(const Model& model, const RulesConfig& config,
                                                             const SelectedRules& selected,
                                                             const EvaluateRequest& request,
                                                             const CompiledThresholdOverrides& overrides);

// evaluate_model_rules on a fresh 8 MiB stack segment; a model that cannot
// be evaluated gets unevaluated findings instead. Never fails.
std::vector<Fault> run_model_rules(const Model& model, const RulesConfig& config, const SelectedRules& selected,
                                   const EvaluateRequest& request, const CompiledThresholdOverrides& overrides);

}  // namespace vantrel::rules
