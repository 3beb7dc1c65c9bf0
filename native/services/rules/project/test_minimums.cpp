/*
 * Works out how many audits a model must declare and reports a model that declares fewer. The
 * number starts from the configured threshold, and overrides matching the model's path may replace
 * it.
 */
#include "native/services/rules/project/test_minimums.h"

#include <algorithm>

#include "native/services/rules/project/dependencies.h"
#include "native/services/rules/project/texts.h"
#include "sql/support/json/value.h"

namespace vantrel::rules {

std::uint32_t effective_threshold(std::string_view name, const Model& model, const RulesConfig& config,
                                  const CompiledThresholdOverrides& overrides) {
  std::uint32_t value = threshold_or(config, name, 1);
  for (const CompiledThresholdOverride& o : overrides) {
    auto it = o.thresholds.find(name);
    if (it == o.thresholds.end()) continue;
    bool matches = std::any_of(o.paths.begin(), o.paths.end(),
                               [&](const Glob& g) { return g.matches(model.relative_path); });
    // Overrides apply in list order and the last match wins: a base of 1 with matching overrides
    // of 3 and then 2 gives 2.
    if (matches) value = it->second;
  }
  return value;
}

void check_audit_minimum(const ModelRuleContext& context, const RuleCatalogueEntry& entry,
                         std::vector<Fault>& findings) {
  if (context.dependencies.passthrough) return;
  const Model& model = context.model;
  std::uint32_t required = effective_threshold("min_audits_per_model", model, context.config, context.overrides);
  // Meeting the minimum exactly is enough, and a required number of 0 can never be missed.
  if (model.declared_audit_count >= required) return;
  Fault f = make_finding(model, entry);
  f.message = "model " + json::quoted_text(model.name) + " has " + std::to_string(model.declared_audit_count) +
              " audits; " + std::to_string(required) + " required";
  push_finding(findings, std::move(f));
}

}  // namespace vantrel::rules
