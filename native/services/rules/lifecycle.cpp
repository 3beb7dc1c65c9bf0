/*
 * Filters rule findings through the configured exceptions and ignores. Faults become policy
 * findings, resolve_rule_lifecycle drops or refuses them, and the survivors become faults again;
 * the unevaluated mark travels beside them as a set of keys. The conversion and filtering read no
 * files: only check_rule_exception_paths looks at the disk, and apply_rule_lifecycle does not call
 * it, so a caller that wants that check runs it first, as finalize_rule_findings_json_impl does.
 * The first error ends the run and no partial list is returned.
 */
#include "native/services/rules/lifecycle.h"

#include <algorithm>
#include <filesystem>
#include <limits>

#include "native/services/rules/rule_codes.h"
#include "native/services/rules/rule_requests.h"
#include "native/services/rules/rule_selection.h"
#include "native/services/rules/rules_cache.h"
#include "sql/support/utf8.h"

namespace vantrel::rules {

namespace {

namespace pe = policy::policy_errors;

// A reason made only of white space counts as missing, just like an empty one.
bool is_blank_text(std::string_view s) { return utf8::trim_white_space(s).empty(); }

std::vector<policy::Suppression> suppressions_of(const RulesConfig& config) {
  std::vector<policy::Suppression> out;
  for (const RuleException& e : config.rule_exceptions) out.push_back({e.rule, e.path, e.reason, std::nullopt});
  return out;
}

std::vector<ScopedIgnore> ignores_of(const RulesConfig& config) {
  std::vector<ScopedIgnore> out;
  for (const RuleIgnore& i : config.rule_ignores) out.push_back({i.rules, i.paths, i.reason});
  return out;
}

}  // namespace

// Stops at the first bad exception, in configuration order.
Result<Unit, std::string> check_rule_exception_paths(const EvaluateRequest& request) {
  namespace fs = std::filesystem;
  // The project directory is demanded only when there is an exception to look up, so a
  // configuration without exceptions passes without one.
  if (!request.config.rule_exceptions.empty())
    VANTREL_TRY(require_project_dir(request.project_dir, "rule exceptions name files of"));
  for (const RuleException& e : request.config.rule_exceptions) {
    // An absolute path or one with ".." would make this a probe of any file.
    if (auto relative = policy::require_repository_relative_path(e.path); !relative.ok())
      return make_err(rule_lifecycle_error_message(relative.error()));
    // With an error code the file test does not throw; a path that cannot be examined yields false
    // and is reported as not existing.
    std::error_code ec;
    if (!fs::is_regular_file(fs::path(request.project_dir) / e.path, ec))
      return make_err("rule exception path does not exist: " + e.path);
  }
  return Unit{};
}

Result<policy::PolicyFinding, std::string> fault_to_policy_finding(const Fault& fault) {
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint32_t>::max();
  if (fault.line > kMax) return make_err(std::string("rule finding line exceeds u32"));
  if (fault.column > kMax) return make_err(std::string("rule finding column exceeds u32"));
  policy::PolicyFinding f;
  f.code = fault.code;
  f.path = fault.path;
  f.message = fault.message;
  f.remediation = fault.remediation;
  f.line = static_cast<std::uint32_t>(fault.line);
  f.column = static_cast<std::uint32_t>(fault.column);
  return f;
}

std::vector<Fault> faults_from_policy_findings(std::vector<policy::PolicyFinding> findings,
                                               const UnevaluatedKeys& unevaluated) {
  std::vector<Fault> out;
  out.reserve(findings.size());
  for (policy::PolicyFinding& f : findings) {
    Fault fault;
    // Looked up before the moves below, which take the strings the key is built from.
    fault.unevaluated = unevaluated.contains(std::make_tuple(f.code, f.path, f.message));
    fault.code = std::move(f.code);
    fault.path = std::move(f.path);
    fault.line = f.line.value_or(1);
    fault.column = f.column.value_or(1);
    fault.message = std::move(f.message);
    fault.remediation = f.remediation ? std::move(*f.remediation) : std::string();
    out.push_back(std::move(fault));
  }
  return out;
}

// Checks every finding, evaluated code, suppression and ignore before it drops anything, then
// applies the suppressions, the stale check and the ignores in that order.
Result<std::vector<policy::PolicyFinding>, policy::PolicyError> resolve_rule_lifecycle(
    std::vector<policy::PolicyFinding> findings, std::span<const std::string> evaluated_codes,
    std::span<const policy::Suppression> suppressions, std::span<const ScopedIgnore> ignores) {
  // Distinct codes in order of first appearance; ignores are matched against these alone, since a
  // code without findings has nothing to hide.
  std::vector<std::string> codes_with_findings;
  for (const policy::PolicyFinding& f : findings) {
    if (!parse_rule_code(f.code)) return make_err(policy::PolicyError(pe::ExpectedExactRuleCode{f.code}));
    if (auto ok = policy::require_repository_relative_path(f.path); !ok.ok()) return make_err(std::move(ok.error()));
    if (std::find(codes_with_findings.begin(), codes_with_findings.end(), f.code) == codes_with_findings.end())
      codes_with_findings.push_back(f.code);
  }
  // Exact codes are required here, not selectors, because the stale check compares them with the
  // suppressions' rules by plain string equality.
  for (const std::string& code : evaluated_codes)
    if (!parse_rule_code(code)) return make_err(policy::PolicyError(pe::ExpectedExactRuleCode{code}));

  policy::SuppressionIndex index;
  // The position i goes into the index and comes back from find_exact_suppression, so it must stay
  // the position in `suppressions`: `used` is addressed with it.
  for (std::size_t i = 0; i < suppressions.size(); ++i) {
    const policy::Suppression& s = suppressions[i];
    if (!parse_rule_code(s.rule)) return make_err(policy::PolicyError(pe::ExpectedExactRuleCode{s.rule}));
    if (auto ok = policy::require_repository_relative_path(s.path); !ok.ok()) return make_err(std::move(ok.error()));
    if (is_blank_text(s.reason))
      return make_err(policy::PolicyError(pe::Invalid{"suppression reason must be non-empty"}));
    if (auto ok = policy::build_suppression_index(index, i, s); !ok.ok()) return make_err(std::move(ok.error()));
  }

  policy::PathSuppressions path_suppressions;
  for (const ScopedIgnore& ignore : ignores) {
    if (ignore.selectors.empty() || ignore.patterns.empty() || is_blank_text(ignore.reason))
      return make_err(
          policy::PolicyError(pe::Invalid{"scoped ignores require selectors, paths, and a non-empty reason"}));
    for (const std::string& selector : ignore.selectors)
      if (!classify_rule_selector(selector)) return make_err(policy::PolicyError(pe::ExpectedExactRuleCode{selector}));
    auto set = policy::build_path_pattern_set(ignore.patterns);
    if (!set.ok()) return make_err(std::move(set.error()));
    // Read before the push, so it is the index the new set is about to get. A set is stored once
    // and shared: if the first ignore selects two of the found codes, both get position 0 in
    // by_rule.
    std::size_t position = path_suppressions.sets.size();
    path_suppressions.sets.push_back(std::move(set.value()));
    for (const std::string& code : codes_with_findings) {
      // One matching selector is enough, and a code matched by several selectors of the same
      // ignore still gets the position once.
      bool applies = std::any_of(ignore.selectors.begin(), ignore.selectors.end(),
                                 [&](const std::string& s) { return selector_matches_code(code, s); });
      if (applies) path_suppressions.by_rule[code].push_back(position);
    }
  }

  std::vector<bool> used(suppressions.size(), false);
  std::vector<policy::PolicyFinding> kept;
  // Exact suppressions go before ignores so that a finding covered by both still marks its
  // suppression as used; the other order would make that exception look stale.
  for (policy::PolicyFinding& f : findings) {
    if (auto position = policy::find_exact_suppression(index, f)) {
      used[*position] = true;
      continue;
    }
    kept.push_back(std::move(f));
  }
  // Only an exception of a rule that ran can be stale.
  if (!suppressions.empty() && !evaluated_codes.empty()) {
    // The first stale one in list order is reported. An unused exception for a rule absent from
    // evaluated_codes passes silently, so a run of a few rules does not fail on exceptions meant
    // for the others.
    for (std::size_t i = 0; i < suppressions.size(); ++i) {
      bool evaluated = std::find(evaluated_codes.begin(), evaluated_codes.end(), suppressions[i].rule) !=
                       evaluated_codes.end();
      if (evaluated && !used[i]) return make_err(policy::PolicyError(pe::StaleSuppression{suppressions[i]}));
    }
  }
  // Ignores have no stale check: one that hides nothing is accepted.
  std::vector<policy::PolicyFinding> remaining;
  for (policy::PolicyFinding& f : kept)
    if (!policy::path_suppression_matches(path_suppressions, f)) remaining.push_back(std::move(f));
  return policy::sort_findings(remaining);
}

std::string rule_lifecycle_error_message(const policy::PolicyError& error) {
  if (const auto* stale = error.get_if<pe::StaleSuppression>())
    return "stale rule exception suppresses no finding: " + stale->suppression.rule + " at " +
           stale->suppression.path;
  return "invalid rules lifecycle: " + error.to_string();
}

Result<std::vector<Fault>, std::string> apply_rule_lifecycle(const EvaluateRequest& request,
                                                             std::span<const std::string> evaluated_codes,
                                                             std::span<const Fault> findings) {
  // Collected before the conversion, which does not carry the mark over. Line and column are not
  // part of the key, so findings with equal code, path and message share the mark.
  UnevaluatedKeys unevaluated;
  for (const Fault& f : findings)
    if (f.unevaluated) unevaluated.emplace(f.code, f.path, f.message);
  std::vector<policy::PolicyFinding> converted;
  converted.reserve(findings.size());
  for (const Fault& f : findings) {
    auto finding = fault_to_policy_finding(f);
    if (!finding.ok()) return make_err(std::move(finding.error()));
    converted.push_back(std::move(finding.value()));
  }
  // Both lists are named locals because the call below takes them as spans, which own nothing.
  std::vector<policy::Suppression> suppressions = suppressions_of(request.config);
  std::vector<ScopedIgnore> ignores = ignores_of(request.config);
  auto resolved = resolve_rule_lifecycle(std::move(converted), evaluated_codes, suppressions, ignores);
  if (!resolved.ok()) return make_err(rule_lifecycle_error_message(resolved.error()));
  return faults_from_policy_findings(std::move(resolved.value()), unevaluated);
}

Result<std::string, std::string> finalize_rule_findings_json_impl(std::string_view request_json) {
  auto request = deserialize_finalize_findings_request(request_json);
  if (!request.ok()) return make_err("invalid findings request: " + request.error());
  FinalizeFindingsRequest& r = request.value();
  // The version is checked before the configuration is judged, so an unsupported request gets the
  // version message and not a complaint about its contents.
  if (r.version != kRulesApiVersion) return make_err(unsupported_version_message(r.version));
  if (auto valid = validate_rules_config(r.config); !valid.ok()) return make_err(std::move(valid.error()));
  // Only the project directory and the configuration are filled in, as the two calls below read
  // nothing else from the request. The configuration is moved out of `r`, whose codes and findings
  // stay intact for the lifecycle.
  EvaluateRequest evaluation = default_evaluate_request();
  evaluation.project_dir = r.project_dir;
  evaluation.config = std::move(r.config);
  if (auto paths = check_rule_exception_paths(evaluation); !paths.ok()) return make_err(std::move(paths.error()));
  auto faults = apply_rule_lifecycle(evaluation, r.evaluated_codes, r.findings);
  if (!faults.ok()) return make_err(std::move(faults.error()));
  std::string out;
  out.reserve(128);
  out += '[';
  // The comma goes before every element but the first, so no findings give "[]".
  for (std::size_t i = 0; i < faults.value().size(); ++i) {
    if (i) out += ',';
    serialize_fault(faults.value()[i], out);
  }
  out += ']';
  return out;
}

}  // namespace vantrel::rules
