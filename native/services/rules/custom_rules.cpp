/*
 * Evaluates the selected custom rules and sends to the host just those whose cached results no
 * longer fit. Identities are SHA-256 digests over the rule, the model facts and, where they
 * matter, the project facts. Project-wide rules are looked up first, then model-subject rules
 * model by model; whatever misses goes to the host in a single run. The findings that come back
 * are split by rule and path, written to the cache and joined to the cached ones.
 */
#include "native/services/rules/custom_rules.h"

#include <cerrno>
#include <map>
#include <set>

#include "native/services/rules/host_call.h"
#include "native/services/rules/rules_cache.h"
#include "policy/cache_entries.h"
#include "policy/canonical_json.h"
#include "policy/digest.h"
#include "sql/support/files.h"
#include "sql/support/input_limits.h"
#include "sql/support/json/writer.h"
#include "sql/support/worker_pool.h"

namespace vantrel::rules {

namespace {

// The first record with this code, or null; callers have to handle a code without a record. The
// pointer leads into `request` and is valid as long as its rule list is unchanged.
const CustomRule* custom_rule_record(const EvaluateRequest& request, std::string_view code) {
  for (const CustomRule& r : request.custom_rules)
    if (r.code == code) return &r;
  return nullptr;
}

std::string project_key(std::string_view code) { return "__custom_rules__/" + std::string(code) + "/project"; }

// A model-subject rule with at least one model to evaluate. The bucket read from the cache is kept
// so that its valid entries are written back together with the new ones.
struct PendingModelRule {
  std::string code;
  std::string identity;
  RuleCacheBucket bucket;
  std::map<std::string, std::string> models;  // path -> model entry identity
};

// `identity` already includes the project facts, unlike the one in `PendingModelRule`, which is
// the bare rule identity that the bucket is stored under.
struct PendingProjectRule {
  std::string code;
  std::string identity;
};

}  // namespace

Result<std::string, std::string> custom_rule_identity(const RuleCatalogueEntry& entry, const EvaluateRequest& request) {
  policy::Sha256Stream digest;
  digest.update_framed("custom-rule-identity-v1");
  std::string text;
  serialize_rule_catalogue_entry(entry, text);
  digest.update_framed(text);
  auto options = request.config.rule_options.find(entry.code);
  if (options == request.config.rule_options.end()) {
    // A rule without options hashes as `null`, one with an empty option table as `{}`, so the two
    // have different identities.
    digest.update_framed("null");
  } else {
    text.clear();
    json::Writer w(text);
    w.begin_object();
    for (const auto& [key, value] : options->second) w.key(key).value(value);
    w.end_object();
    digest.update_framed(text);
  }
  digest.update_framed(request.dialect);
  const CustomRule* record = custom_rule_record(request, entry.code);
  // A missing record is still framed, as an empty text, so the number of framed parts stays the
  // same.
  digest.update_framed(record ? std::string_view(record->fact_fingerprint) : std::string_view());
  return digest.finish_hex();
}

// Hashes the whole serialized model behind a fixed prefix. Any change to the serialized form or to
// the prefix gives new identities, and cached model entries then miss.
std::string custom_rule_model_facts_identity(const Model& model) {
  policy::Sha256Stream digest;
  digest.update("custom-rule-model-facts-v1");
  digest.update(std::string_view("\x01\x00\x00\x00", 4));
  digest.update("0.131.0");
  std::string text;
  serialize_model(model, text);
  digest.update(text);
  return digest.finish_hex();
}

Result<std::optional<std::vector<Fault>>, std::string> read_rules_cache_entry(const std::string& cache_root,
                                                                              std::string_view key,
                                                                              std::string_view identity) {
  std::filesystem::path path = policy::cache_entry_path(cache_root, key);
  std::string_view confine = cache_root;
  FileReadOptions options;
  options.max_bytes = kMaxInputBytes;
  options.confine_to = &confine;
  auto text = read_regular_file(path.string(), options);
  // Faults fall into two groups: those that storing a new entry will cure count as a miss, while
  // the rest, such as a denied read, fail the evaluation.
  if (!text.ok()) {
    FileFault fault = text.error().fault;
    // Missing, too large or a link out of the cache: a miss, and the entry is
    // replaced (renamed over, never written through) once evaluated.
    if ((fault == FileFault::System && text.error().os_error == ENOENT) || fault == FileFault::TooLarge ||
        fault == FileFault::LinkOutside)
      return std::optional<std::vector<Fault>>();
    // Faults that do not come from the system have no error number of their own, so they are
    // reported as EINVAL.
    int err = text.error().fault == FileFault::System ? text.error().os_error : EINVAL;
    return make_err("could not read rules cache: " + policy::cache_io_error(path, err).to_string());
  }
  return cached_findings_from_text(text.value(), identity);
}

Result<Unit, std::string> store_rules_cache_entry(const std::string& cache_root, std::string_view key,
                                                  std::string_view identity, const std::vector<Fault>& faults) {
  std::filesystem::path path = policy::cache_entry_path(cache_root, key);
  // The system would cut the path at a NUL and create folders elsewhere.
  if (cache_root.find('\0') != std::string::npos)
    return make_err("could not write rules cache: " + policy::cache_io_error(path, EINVAL).to_string());
  std::error_code ec;
  // The error code overload reports a failure instead of throwing; a folder that already exists is
  // not an error.
  std::filesystem::create_directories(path.parent_path(), ec);
  if (ec)
    return make_err("could not write rules cache: " + policy::cache_io_error(path.parent_path(), ec.value()).to_string());
  // The identity is stored beside the findings, so that a later read can tell whether they still
  // apply.
  CacheEnvelope envelope;
  envelope.identity = identity;
  envelope.value = faults;
  // Turning the envelope into text can fail too, and does so before anything is written to the
  // entry.
  auto text = policy::canonical_json_string(serialize_cache_envelope(envelope));
  if (!text.ok()) return make_err("could not write rules cache: " + text.error().to_string());
  auto written = policy::write_cache_file(path, text.value());
  if (!written.ok()) return make_err("could not write rules cache: " + written.error().to_string());
  return Unit{};
}

Result<RuleOutcome, std::string> evaluate_custom_rules(const EvaluateRequest& request, const SelectedRules& selected,
                                                       const std::optional<std::string>& cache_root,
                                                       const std::optional<std::string>& facts_fingerprint) {
  RuleOutcome outcome;
  std::uint64_t custom_count = 0;
  for (const auto& [code, entry] : selected) custom_count += entry.custom ? 1 : 0;
  if (custom_count == 0) return outcome;
  // Without a cache everything goes to the host, with no limit on model paths. Misses then count
  // rules, not pairs of rule and model: 3 custom rules over 10 models give 3, where a cold cache
  // with 3 model-subject rules gives 30.
  if (!cache_root) {
    auto faults = run_selected_custom_rules(request, selected, std::nullopt);
    if (!faults.ok()) return make_err(std::move(faults.error()));
    outcome.faults = std::move(faults.value());
    outcome.misses = custom_count;
    return outcome;
  }

  // The identity of every model's facts; the later of two equal paths wins.
  std::map<std::string, std::string, std::less<>> model_identities;
  {
    // Computed once, ahead of the rule loops, because each model-subject rule needs the same
    // digests. With fewer than two models a single thread is enough.
    auto identities = parallel_map<std::string, std::string>(
        request.models.size(),
        [&](std::size_t i) -> Result<std::string, std::string> {
          return custom_rule_model_facts_identity(request.models[i]);
        },
        request.models.size() < 2 ? 1u : kMaxBatchThreads);
    if (!identities.ok()) return make_err(std::move(identities.error()));
    for (std::size_t i = 0; i < request.models.size(); ++i)
      model_identities[request.models[i].relative_path] = identities.value()[i];
  }

  std::vector<PendingProjectRule> pending_project;
  for (const auto& [code, entry] : selected) {
    if (!entry.custom || !entry.project_wide) continue;
    auto identity = custom_rule_identity(entry, request);
    if (!identity.ok()) return make_err(std::move(identity.error()));
    // Project facts are part of the entry identity, so a change in them misses for every
    // project-wide rule. When no fingerprint is given a fixed text takes its place.
    std::string entry_identity = policy::sha256_hex("custom-rule-project-v3" + identity.value() +
                                                    facts_fingerprint.value_or("no-project-fingerprint"));
    auto cached = read_rules_cache_entry(*cache_root, project_key(code), entry_identity);
    if (!cached.ok()) return make_err(std::move(cached.error()));
    if (cached.value()) {
      // A cached entry without findings is still a hit: the optional is set and holds an empty
      // list.
      for (Fault& f : *cached.value()) outcome.faults.push_back(std::move(f));
      ++outcome.hits;
    } else {
      pending_project.push_back({code, entry_identity});
      ++outcome.misses;
    }
  }

  std::vector<PendingModelRule> pending_models;
  // The union of the paths that any model-subject rule has to see again; the host gets this one
  // list for all pending rules.
  std::set<std::string> paths_to_evaluate;
  for (const auto& [code, entry] : selected) {
    if (!entry.custom || entry.project_wide) continue;
    auto identity = custom_rule_identity(entry, request);
    if (!identity.ok()) return make_err(std::move(identity.error()));
    auto bucket = read_custom_rule_cache_bucket(*cache_root, code, identity.value());
    if (!bucket.ok()) return make_err(std::move(bucket.error()));
    const CustomRule* record = custom_rule_record(request, code);
    bool project_dependent = record != nullptr && record->project_dependent;
    // Only a rule marked as project dependent is tied to the project facts. For the others a
    // change elsewhere in the project leaves their model entries valid.
    std::string configuration = project_dependent && facts_fingerprint ? *facts_fingerprint : "model-local";
    PendingModelRule pending{code, identity.value(), std::move(bucket.value()), {}};
    for (const Model& model : request.models) {
      auto facts = model_identities.find(model.relative_path);
      if (facts == model_identities.end()) return make_err("missing custom rule model identity for " + model.name);
      // Three things make an entry stale: the model's facts, the rule's identity, or the
      // configuration chosen above.
      std::string entry_identity =
          policy::sha256_hex("custom-rule-model-v3" + facts->second + identity.value() + configuration);
      auto cached = pending.bucket.entries.find(model.relative_path);
      if (cached != pending.bucket.entries.end() && cached->second.identity == entry_identity) {
        outcome.faults.insert(outcome.faults.end(), cached->second.faults.begin(), cached->second.faults.end());
        ++outcome.hits;
      } else {
        // The new identity is kept with the path, to be stored with the findings once the host has
        // answered.
        pending.models[model.relative_path] = entry_identity;
        paths_to_evaluate.insert(model.relative_path);
        ++outcome.misses;
      }
    }
    // A rule whose models were all hits is dropped here, so it is neither sent to the host nor has
    // its bucket rewritten.
    if (!pending.models.empty()) pending_models.push_back(std::move(pending));
  }
  if (pending_project.empty() && pending_models.empty()) return outcome;

  SelectedRules pending_rules;
  for (const PendingProjectRule& p : pending_project) pending_rules.emplace(p.code, selected.at(p.code));
  for (const PendingModelRule& p : pending_models) pending_rules.emplace(p.code, selected.at(p.code));
  // With just project-wide rules pending, the paths stay unset instead of becoming an empty list.
  std::optional<std::set<std::string>> paths;
  if (!paths_to_evaluate.empty()) paths = paths_to_evaluate;
  auto host = run_selected_custom_rules(request, pending_rules, paths);
  if (!host.ok()) return make_err(std::move(host.error()));
  const std::vector<Fault>& found = host.value();
  // Checked before anything is stored, so a finding for a path outside the request never reaches
  // the cache. The test uses the union of paths, because the host was asked about all of them for
  // every rule.
  for (const PendingModelRule& p : pending_models)
    for (const Fault& f : found)
      if (f.code == p.code && !paths_to_evaluate.contains(f.path))
        return make_err("model-subject custom rule returned a finding for unrelated path " + f.path);

  for (PendingModelRule& p : pending_models) {
    for (const auto& [path, entry_identity] : p.models) {
      std::vector<Fault> faults;
      // Keeps this rule's findings for this pending path. If rule A missed on a.sql and rule B on
      // b.sql, the host sees both paths for both rules; what A reports for b.sql is skipped here,
      // since A's cached findings for it were added above.
      for (const Fault& f : found)
        if (f.code == p.code && f.path == path) faults.push_back(f);
      // Stored even when there are no findings, so that a model without faults is a hit next time.
      p.bucket.entries[path] = RuleCacheEntry{entry_identity, faults};
      outcome.faults.insert(outcome.faults.end(), faults.begin(), faults.end());
    }
    auto written = write_custom_rule_cache_bucket(*cache_root, p.code, p.identity, p.bucket.entries);
    if (!written.ok()) return make_err(std::move(written.error()));
  }
  for (const PendingProjectRule& p : pending_project) {
    std::vector<Fault> faults;
    // Project-wide findings are matched by code alone; their paths are not checked against the
    // models.
    for (const Fault& f : found)
      if (f.code == p.code) faults.push_back(f);
    auto stored = store_rules_cache_entry(*cache_root, project_key(p.code), p.identity, faults);
    if (!stored.ok()) return make_err(std::move(stored.error()));
    outcome.faults.insert(outcome.faults.end(), faults.begin(), faults.end());
  }
  return outcome;
}

}  // namespace vantrel::rules
