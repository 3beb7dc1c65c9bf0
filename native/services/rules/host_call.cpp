/*
 * Runs the project's custom rules in an external host process and derives the identity of an
 * analysis batch. run_selected_custom_rules builds the request and the invocation, hands them to
 * call_custom_host, and then checks the findings against the selection. call_custom_host checks
 * the request before starting the process and the reply before accepting it, so a caller gets
 * either a fully checked reply or one error. analysis_batch_identity starts no process: it
 * validates a batch, then hashes a normalized form of it.
 */
#include "native/services/rules/host_call.h"

#include <sys/wait.h>

#include <algorithm>
#include <csignal>
#include <cstring>

#include "policy/canonical_json.h"
#include "policy/lifecycle/suppressions.h"
#include "sql/support/json/writer.h"
#include "sql/support/utf8.h"

namespace vantrel::rules {

namespace {

namespace pe = policy::policy_errors;

bool blank(std::string_view s) { return utf8::trim_white_space(s).empty(); }

// Invalid UTF-8 becomes U+FFFD.
std::string lossy_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    auto c = static_cast<unsigned char>(bytes[i]);
    // The lead byte gives the expected length: 0xC3 gives 2, 0xE2 gives 3, 0xF0 gives 4, and a
    // stray continuation byte gives 0. After a bad sequence only one byte is skipped, so valid
    // text right behind it survives: E2 28 becomes U+FFFD and "(", while a cut-off E2 82 at the
    // end becomes two U+FFFD.
    std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    bool ok = n > 0 && i + n <= bytes.size() && utf8::is_valid(bytes.substr(i, n));
    if (ok) {
      out.append(bytes.substr(i, n));
      i += n;
    } else {
      out += "\xef\xbf\xbd";
      ++i;
    }
  }
  return out;
}

// Takes the raw status of wait, not an exit code: a process that exits with 2 gives "exit status:
// 2", one killed by signal 9 gives "signal: 9 (SIGKILL)". sigabbrev_np returns null for a number
// it does not know, and then the name is left out.
std::string exit_status_words(int status) {
  if (WIFEXITED(status)) return "exit status: " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) {
    int sig = WTERMSIG(status);
    const char* name = sigabbrev_np(sig);
    return "signal: " + std::to_string(sig) + (name ? std::string(" (SIG") + name + ")" : std::string());
  }
  return "wait status " + std::to_string(status);
}

std::vector<std::string> sorted_unique(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  v.erase(std::unique(v.begin(), v.end()), v.end());
  return v;
}

}  // namespace

// The order of the checks decides which error is reported: first the request, then the process's
// exit, then the reply's form, its protocol and runtime version, and its content last. A host that
// exits with a failure therefore never has its stdout parsed.
Result<CustomHostReply, policy::PolicyError> call_custom_host(const policy::CustomHostInvocation& invocation,
                                                              const CustomHostRequest& request) {
  if (request.protocol != kCustomHostProtocol)
    return make_err(policy::PolicyError(pe::ProtocolMismatch{request.protocol, kCustomHostProtocol}));
  if (blank(request.runtime_version))
    return make_err(policy::PolicyError(pe::Invalid{"custom host runtime version must be non-empty"}));
  if (invocation.stdout_limit == 0 || invocation.stderr_limit == 0)
    return make_err(policy::PolicyError(pe::Invalid{"custom host output limits must be greater than zero"}));
  // Canonical JSON makes the text sent to the host independent of the order in which keys were
  // added.
  std::string text = json::write(policy::canonical_json(serialize_custom_host_request(request)));

  policy::CustomHostInvocation run = invocation;
  run.request = text;
  auto output = policy::run_custom_host(run);
  if (!output.ok()) return make_err(std::move(output.error()));
  std::string stderr_text(utf8::trim_white_space(lossy_utf8(output->stderr_bytes)));
  // The host's own stderr text is preferred as the message; the exit status is put into words only
  // when stderr is blank.
  if (output->status != 0)
    return make_err(policy::PolicyError(
        pe::HostFailed{stderr_text.empty() ? "process exited with " + exit_status_words(output->status) : stderr_text}));
  auto reply = deserialize_raw_custom_host_response(output->stdout_bytes);
  if (!reply.ok()) return make_err(policy::PolicyError(pe::InvalidHostResponse{reply.error()}));
  RawCustomHostResponse& raw = reply.value();
  if (raw.protocol != request.protocol)
    return make_err(policy::PolicyError(pe::ProtocolMismatch{raw.protocol, request.protocol}));
  if (blank(raw.runtime_version))
    return make_err(policy::PolicyError(pe::InvalidHostResponse{"runtime_version must be non-empty"}));
  if (raw.runtime_version != request.runtime_version)
    return make_err(policy::PolicyError(pe::RuntimeVersionMismatch{raw.runtime_version, request.runtime_version}));
  CustomHostReply accepted;
  // An error counts as the host's own failure only if it is non-blank and stands alone. The next
  // test catches the rest: both error and payload, neither of them, or a blank error.
  if (raw.error && !raw.payload && !blank(*raw.error)) return make_err(policy::PolicyError(pe::HostFailed{*raw.error}));
  if (raw.error || !raw.payload)
    return make_err(
        policy::PolicyError(pe::InvalidHostResponse{"response must contain exactly one non-empty error or payload"}));
  auto findings = deserialize_fault_sequence(*raw.payload);
  if (!findings.ok()) return make_err(policy::PolicyError(pe::InvalidHostResponse{findings.error()}));
  accepted.protocol = raw.protocol;
  accepted.runtime_version = std::move(raw.runtime_version);
  accepted.messages = std::move(raw.messages);
  // On success, stderr output is not dropped but becomes the last message of the reply.
  if (!stderr_text.empty()) accepted.messages.push_back(std::move(stderr_text));
  accepted.findings = std::move(findings.value());
  return accepted;
}

// With no custom rule selected, no host is needed and the result is empty; a missing host is an
// error only once there is something to run.
Result<std::vector<Fault>, std::string> run_selected_custom_rules(
    const EvaluateRequest& request, const SelectedRules& rules,
    const std::optional<std::set<std::string>>& model_paths) {
  std::vector<std::string> codes;
  for (const auto& [code, entry] : rules)
    if (entry.custom) codes.push_back(code);
  if (codes.empty()) return std::vector<Fault>{};
  if (!request.custom_host) return make_err(std::string("selected custom rules require a custom host"));
  const CustomHostSpec& spec = *request.custom_host;
  // An absent set and an empty one stay distinct: the first passes no path list on, the second
  // passes an empty list.
  std::optional<std::vector<std::string>> paths;
  if (model_paths) paths.emplace(model_paths->begin(), model_paths->end());
  auto host_request = compose_custom_host_request(spec, codes, paths);
  if (!host_request.ok()) return make_err(std::move(host_request.error()));

  policy::CustomHostInvocation invocation;
  invocation.program = spec.program;
  invocation.arguments = spec.arguments;
  invocation.stdout_limit = kHostStdoutLimit;
  invocation.stderr_limit = kHostStderrLimit;
  // Splits milliseconds into whole seconds and nanoseconds: 1500 gives 1 and 500000000. The
  // remainder is at most 999, so the product stays below one second and fits 32 bits.
  invocation.timeout = {spec.timeout_millis / 1000, static_cast<std::uint32_t>(spec.timeout_millis % 1000 * 1000000)};
  auto reply = call_custom_host(invocation, host_request.value());
  if (!reply.ok()) return make_err("invalid rules lifecycle: " + reply.error().to_string());
  // One stray finding rejects the whole reply. A code that is selected but belongs to a rule that
  // is not custom is refused too, so a host cannot report under a built-in rule's code.
  for (const Fault& f : reply->findings) {
    auto it = rules.find(f.code);
    if (it == rules.end() || !it->second.custom)
      return make_err("custom rule host returned a finding for unselected rule " + f.code);
  }
  return std::move(reply->findings);
}

// Everything is validated before hashing, so an identity exists only for a batch whose required
// capabilities are all supported and whose input paths are distinct.
Result<std::string, policy::PolicyError> analysis_batch_identity(const HostAnalysisBatchRequest& batch,
                                                                 std::span<const std::string> supported) {
  if (batch.schema_version != 1) return make_err(policy::PolicyError(pe::UnsupportedBatchSchema{batch.schema_version, 1}));
  const RuntimeIdentity& id = batch.identity;
  for (const std::string* text : {&id.producer, &id.fact_schema, &id.runtime, &id.rule_pack, &id.configuration})
    if (blank(*text)) return make_err(policy::PolicyError(pe::Invalid{"analysis batch version identities must be non-empty"}));
  for (const std::string& c : batch.required_capabilities)
    if (blank(c)) return make_err(policy::PolicyError(pe::Invalid{"analysis capabilities must be non-empty"}));
  for (const std::string& c : supported)
    if (blank(c)) return make_err(policy::PolicyError(pe::Invalid{"analysis capabilities must be non-empty"}));
  // The views point into batch.inputs, which does not change during the call.
  std::vector<std::string_view> seen;
  for (const AnalysisInput& input : batch.inputs) {
    if (auto ok = policy::require_repository_relative_path(input.path); !ok.ok()) return make_err(std::move(ok.error()));
    if (std::find(seen.begin(), seen.end(), input.path) != seen.end())
      return make_err(policy::PolicyError(pe::Invalid{"duplicate analysis input path: " + input.path}));
    seen.push_back(input.path);
  }
  std::vector<std::string> missing;
  for (const std::string& c : batch.required_capabilities)
    if (std::find(supported.begin(), supported.end(), c) == supported.end()) missing.push_back(c);
  missing = sorted_unique(std::move(missing));
  if (!missing.empty()) return make_err(policy::PolicyError(pe::MissingCapabilities{std::move(missing)}));

  json::Value document = serialize_host_analysis_batch_request(batch);
  // Replaces the serialized list with a sorted one without duplicates, so that order and
  // repetition do not affect the identity: b, a, b is hashed as a, b.
  document["required_capabilities"] = json::Value(json::Array());
  for (const std::string& c : sorted_unique(batch.required_capabilities))
    document["required_capabilities"].push_back(json::Value(c));
  // This number is part of the hashed document, so changing it changes every identity.
  document["cache_identity_schema"] = json::Value(2);
  json::Value offered = json::Value::array();
  // The offered capabilities are hashed as well, so a host that gains one gets a new identity even
  // for an unchanged batch.
  for (const std::string& c : sorted_unique({supported.begin(), supported.end()})) offered.push_back(json::Value(c));
  document["supported_capabilities"] = std::move(offered);
  auto text = policy::canonical_json_string(document);
  if (!text.ok()) return make_err(std::move(text.error()));
  return policy::sha256_hex(text.value());
}

}  // namespace vantrel::rules
