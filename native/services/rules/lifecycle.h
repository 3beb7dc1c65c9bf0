// The rule lifecycle: rule exceptions (exact suppressions of one rule at one
// path), rule ignores (selectors under path patterns), stale exceptions and
// the final order of findings; and `finalize_rule_findings_json`.
#pragma once

#include <set>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "native/services/rules/evaluate_request.h"
#include "native/services/rules/fault.h"
#include "policy/lifecycle/suppressions.h"
#include "policy/policy_error.h"
#include "sql/support/result.h"

namespace vantrel::rules {

// Every exception path must be repository-relative text and name a regular
// file of the project (links followed): "invalid rules lifecycle: {}" or
// "rule exception path does not exist: {}". The text check comes first, so
// that no path outside the project is ever looked at.
Result<Unit, std::string> check_rule_exception_paths(const EvaluateRequest& request);

// A finding as the policy package takes it: "rule finding line exceeds u32",
// "rule finding column exceeds u32".
Result<policy::PolicyFinding, std::string> fault_to_policy_finding(const Fault& fault);

// (code, path, message) of a finding that could not be evaluated.
using UnevaluatedKeys = std::set<std::tuple<std::string, std::string, std::string>>;

// The policy package's findings back as faults: remediation "" and line and
// column 1 where absent; unevaluated when the key is listed.
std::vector<Fault> faults_from_policy_findings(std::vector<policy::PolicyFinding> findings,
                                               const UnevaluatedKeys& unevaluated);

// One rule ignore as the lifecycle takes it.
struct ScopedIgnore {
  std::vector<std::string> selectors;
  std::vector<std::string> patterns;
  std::string reason;
};

// Drops suppressed and ignored findings, fails on a stale suppression of an
// evaluated rule, and sorts the rest.
Result<std::vector<policy::PolicyFinding>, policy::PolicyError> resolve_rule_lifecycle(
    std::vector<policy::PolicyFinding> findings, std::span<const std::string> evaluated_codes,
    std::span<const policy::Suppression> suppressions, std::span<const ScopedIgnore> ignores);

// "stale rule exception suppresses no finding: {} at {}" for a stale
// suppression, "invalid rules lifecycle: {}" for any other error.
std::string rule_lifecycle_error_message(const policy::PolicyError& error);

// The lifecycle over faults, with the configuration of the request.
Result<std::vector<Fault>, std::string> apply_rule_lifecycle(const EvaluateRequest& request,
                                                             std::span<const std::string> evaluated_codes,
                                                             std::span<const Fault> findings);

// `finalize_rule_findings_json`: the findings of a FinalizeFindingsRequest
// after the lifecycle, as a JSON array.
Result<std::string, std::string> finalize_rule_findings_json_impl(std::string_view request_json);

}  // namespace vantrel::rules
