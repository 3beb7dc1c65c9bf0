/*
 * Runs the built-in model rules over the models of a request in path order and reuses cached
 * findings where a model's identity has not changed. The identity is a digest request built from
 * the model, the rule set and, for the first model, the project facts. With a cache root, the
 * bucket is read first, the identities are computed in parallel and compared, and the models that
 * miss are evaluated in parallel. Workers return their results by index; the bucket and the
 * outcome are changed on the calling thread alone.
 */
#include "native/services/rules/bulk_rules.h"

#include <algorithm>

#include "native/services/rules/host_call.h"
#include "native/services/rules/rules_cache.h"
#include "sql/support/worker_pool.h"

namespace vantrel::rules {

namespace {

// The rules of the declaration group that need one model at most.
bool declaration_group_rule(std::string_view code) {
  return code == "VNTRTEST301" || code == "VNTRDECLARATION201" || code == "VNTRDECLARATION301";
}

// The lower bound of 1 covers an empty batch, which would otherwise ask for no threads.
unsigned pool_width(std::size_t count) {
  return static_cast<unsigned>(std::clamp<std::size_t>(count, 1, kMaxBatchThreads));
}

}  // namespace

Result<std::string, std::string> bulk_model_identity(std::size_t position, const Model& model,
                                                     std::string_view ruleset_fingerprint,
                                                     const std::optional<std::string>& facts_fingerprint) {
  HostAnalysisBatchRequest batch;
  batch.identity.producer = "vantrel-rules";
  batch.identity.fact_schema = "vantrel-rules-model-v1";
  batch.identity.runtime = "0.131.0";
  batch.identity.rule_pack = ruleset_fingerprint;
  // The project facts enter the identity at position 0 and nowhere else. When they change, the
  // first model is evaluated again while the others, marked "model-local", keep their cached
  // findings. The position must therefore come from the path-sorted list, not from the order of
  // the request.
  batch.identity.configuration = position == 0 && facts_fingerprint ? *facts_fingerprint : "model-local";
  batch.inputs.push_back(AnalysisInput{model.relative_path, "compiled-model-v1", &model});
  auto identity = analysis_batch_identity(batch, {});
  if (!identity.ok()) return make_err("invalid rules lifecycle: " + identity.error().to_string());
  return std::move(identity.value());
}

Result<RuleOutcome, std::string> evaluate_bulk_native_rules(const EvaluateRequest& request,
                                                            const SelectedRules& selected,
                                                            const CompiledThresholdOverrides& overrides,
                                                            const std::optional<std::string>& cache_root,
                                                            std::string_view ruleset_fingerprint,
                                                            const std::optional<std::string>& facts_fingerprint) {
  RuleOutcome outcome;
  bool applicable = false, per_model = false;
  for (const auto& [code, entry] : selected) {
    // Custom rules and the `VNTRSQL` codes do not count here; if nothing else is selected, neither
    // the cache nor a model is touched.
    if (entry.custom || code.starts_with("VNTRSQL")) continue;
    applicable = true;
    per_model = per_model || !declaration_group_rule(code);
  }
  if (!applicable) return outcome;

  std::vector<const Model*> models;
  for (const Model& m : request.models) models.push_back(&m);
  // Path order decides which model is at position 0 and the order of the findings. The stable sort
  // keeps models with equal paths in request order, so the result is repeatable.
  std::stable_sort(models.begin(), models.end(),
                   [](const Model* a, const Model* b) { return a->relative_path < b->relative_path; });
  // If the declaration group is all that applies, one model is enough: with 40 models `covered` is
  // 1, and with none it is 0.
  std::size_t covered = per_model ? models.size() : std::min<std::size_t>(models.size(), 1);

  std::optional<std::string> bucket_path;
  RuleCacheBucket bucket;
  // Without a cache root these stay empty, which makes every lookup below a miss and keeps the
  // bucket unwritten.
  std::vector<std::optional<std::string>> identities(covered);
  if (cache_root) {
    bucket_path = native_rule_cache_bucket_path(*cache_root);
    auto read = read_rule_cache_bucket(*bucket_path, ruleset_fingerprint);
    if (!read.ok()) return make_err(std::move(read.error()));
    bucket = std::move(read.value());
    auto computed = parallel_map<std::string, std::string>(
        covered,
        [&](std::size_t i) { return bulk_model_identity(i, *models[i], ruleset_fingerprint, facts_fingerprint); },
        pool_width(covered));
    if (!computed.ok()) return make_err(std::move(computed.error()));
    for (std::size_t i = 0; i < covered; ++i) identities[i] = std::move(computed.value()[i]);
  }

  std::vector<std::vector<Fault>> slots(covered);
  std::vector<std::size_t> to_evaluate;
  for (std::size_t i = 0; i < covered; ++i) {
    // The path finds the entry, but the identity decides: an entry for the same path with another
    // identity is a miss and gets replaced below.
    auto cached = identities[i] ? bucket.entries.find(models[i]->relative_path) : bucket.entries.end();
    if (cached != bucket.entries.end() && cached->second.identity == *identities[i]) {
      slots[i] = cached->second.faults;
      ++outcome.hits;
    } else {
      to_evaluate.push_back(i);
      ++outcome.misses;
    }
  }

  // Worker `k` handles model `to_evaluate[k]`, so results come back under `k` and must be mapped
  // to the model's slot afterwards.
  auto evaluated = parallel_map<std::vector<Fault>, std::string>(
      to_evaluate.size(),
      [&](std::size_t k) -> Result<std::vector<Fault>, std::string> {
        std::vector<Fault> found =
            run_model_rules(*models[to_evaluate[k]], request.config, selected, request, overrides);
        // Only the selected rules' findings count.
        std::erase_if(found, [&](const Fault& f) { return !selected.contains(f.code); });
        return found;
      },
      pool_width(to_evaluate.size()));
  if (!evaluated.ok()) return make_err(std::move(evaluated.error()));
  bool changed = false;
  for (std::size_t k = 0; k < to_evaluate.size(); ++k) {
    std::size_t i = to_evaluate[k];
    if (identities[i]) {
      // The findings are copied into the bucket here, before the move into the slot below empties
      // them.
      bucket.entries[models[i]->relative_path] = RuleCacheEntry{*identities[i], evaluated.value()[k]};
      changed = true;
    }
    slots[i] = std::move(evaluated.value()[k]);
  }
  // Slots are emptied in path order, so the findings come out in the same order whichever models
  // were cached.
  for (std::vector<Fault>& s : slots)
    for (Fault& f : s) outcome.faults.push_back(std::move(f));
  // When every model was a hit the bucket on disk is already right and is left alone. A failed
  // write fails the evaluation.
  if (bucket_path && changed) {
    auto written = write_rule_cache_bucket(*bucket_path, ruleset_fingerprint, bucket.entries);
    if (!written.ok()) return make_err(std::move(written.error()));
  }
  return outcome;
}

}  // namespace vantrel::rules
