// The project's custom rules: run through the custom host, their results
// cached per rule (one entry per project-wide rule, one bucket with an entry
// per model for a model-subject rule) so that only what changed goes to the
// host again.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "native/services/rules/evaluate_request.h"
#include "native/services/rules/rule_selection.h"
#include "sql/support/result.h"

namespace vantrel::rules {

struct RuleOutcome {
  std::vector<Fault> faults;
  std::uint64_t hits = 0;
  std::uint64_t misses = 0;
};

// The identity of a custom rule: its catalogue entry, its rule options, the
// dialect and its fact fingerprint, each behind its length.
Result<std::string, std::string> custom_rule_identity(const RuleCatalogueEntry& entry, const EvaluateRequest& request);

// The identity of a model's facts for the custom rules.
std::string custom_rule_model_facts_identity(const Model& model);

// The findings of a per-key cache entry when it holds `identity`; none on a
// miss; "could not read rules cache: {}".
Result<std::optional<std::vector<Fault>>, std::string> read_rules_cache_entry(const std::string& cache_root,
                                                                              std::string_view key,
                                                                              std::string_view identity);
// "could not write rules cache: {}".
Result<Unit, std::string> store_rules_cache_entry(const std::string& cache_root, std::string_view key,
                                                  std::string_view identity, const std::vector<Fault>& faults);

Result<RuleOutcome, std::string> evaluate_custom_rules(const EvaluateRequest& request, const SelectedRules& selected,
                                                       const std::optional<std::string>& cache_root,
                                                       const std::optional<std::string>& facts_fingerprint);

}  // namespace vantrel::rules
