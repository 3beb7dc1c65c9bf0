// The custom host: its request for the selected custom rules, the checks of
// its reply, and the identity of an analysis batch (the cache key of one
// model's built-in findings).
#pragma once

#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "native/services/rules/custom_host_records.h"
#include "native/services/rules/evaluate_request.h"
#include "native/services/rules/rule_selection.h"
#include "policy/lifecycle/hosting.h"
#include "policy/policy_error.h"
#include "sql/support/result.h"

namespace vantrel::rules {

// Capture limits of a host run: 16 MiB of standard output, 1 MiB of
// standard error.
inline constexpr std::uint64_t kHostStdoutLimit = std::uint64_t{16} << 20;
inline constexpr std::uint64_t kHostStderrLimit = std::uint64_t{1} << 20;

struct CustomHostReply {
  std::uint32_t protocol = 0;
  std::string runtime_version;
  std::vector<std::string> messages;
  std::vector<Fault> findings;
};

// Runs the host once with the request on its standard input and checks its
// reply: exit status, protocol, runtime version, exactly one of error and
// payload, the payload a list of findings.
Result<CustomHostReply, policy::PolicyError> call_custom_host(const policy::CustomHostInvocation& invocation,
                                                              const CustomHostRequest& request);

// The findings of the custom rules in `rules`, for the given model paths
// (null in the request when absent): "selected custom rules require a custom
// host", "custom rule host payload must be an object", "invalid rules
// lifecycle: {}", "custom rule host returned a finding for unselected rule
// {}".
Result<std::vector<Fault>, std::string> run_selected_custom_rules(
    const EvaluateRequest& request, const SelectedRules& rules,
    const std::optional<std::set<std::string>>& model_paths);

// The cache identity of a checked batch: SHA-256 of the canonical batch
// with its capabilities sorted, the identity schema and the capabilities on
// offer.
Result<std::string, policy::PolicyError> analysis_batch_identity(const HostAnalysisBatchRequest& batch,
                                                                 std::span<const std::string> supported);

}  // namespace vantrel::rules
