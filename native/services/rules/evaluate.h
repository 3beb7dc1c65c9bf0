// `evaluate_json`: one evaluation of a project's rules.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "native/services/rules/evaluation_writers.h"
#include "native/services/rules/rules_config.h"
#include "sql/support/result.h"

namespace vantrel::rules {

// The rule-set fingerprint: SHA-256 of the compact array [selected entries,
// configuration, dialect].
std::string ruleset_fingerprint(const std::vector<RuleCatalogueEntry>& selected, const RulesConfig& config,
                                std::string_view dialect);

// Reads and checks the request, resolves the selection, runs the selected
// rule groups with the rules cache, applies the rule lifecycle unless the
// request defers it, and answers the EvaluateResponse as JSON.
Result<std::string, std::string> evaluate_json_impl(std::string_view request_json);

}  // namespace vantrel::rules
