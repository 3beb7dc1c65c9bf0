/*
 * Answers a rules request given as JSON: it validates the request, resolves the selected rules,
 * computes the fingerprints that the caches depend on, runs the rule groups and writes the
 * response. Custom rules run on a thread of their own beside the built-in groups when the request
 * names a custom host, and on the calling thread beforehand when it does not. The findings are
 * joined in a fixed order whichever side ends first, then pass through the lifecycle step unless
 * the request defers it. The first error ends the evaluation.
 */
#include "native/services/rules/evaluate.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

#include "native/services/rules/bulk_rules.h"
#include "native/services/rules/custom_rules.h"
#include "native/services/rules/facts_fingerprint.h"
#include "native/services/rules/lifecycle.h"
#include "native/services/rules/project/project_rules.h"
#include "native/services/rules/project/sql_test_fixtures.h"
#include "native/services/rules/rules_cache.h"
#include "policy/digest.h"
#include "sql/dialects/requested_dialect.h"
#include "sql/support/interruption.h"
#include "sql/support/json/writer.h"

namespace vantrel::rules {

namespace {

using Clock = std::chrono::steady_clock;

// The steady clock is not moved by changes to the system time; the result is cut down to whole
// milliseconds.
std::uint64_t millis_since(Clock::time_point start) {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// The findings of all groups together. Hits and misses are sums over the bulk and the custom
// rules; the two times can overlap, so they do not add up to the length of the run.
struct RunOutcome {
  std::vector<Fault> faults;
  std::uint64_t hits = 0, misses = 0, built_in_ms = 0, custom_ms = 0;
};

// Runs the custom rules on a thread of its own, beside the built-in groups.
// The thread shares the call's interruption state; the caller, which alone
// can ask whether the call is to stop, asks while it waits, so that Ctrl-C
// reaches a custom host that hangs.
class CustomRulesThread {
 public:
  // The arguments are captured by reference and must outlive this object. The interruption state
  // is taken in the initializer, which still runs on the calling thread.
  CustomRulesThread(const EvaluateRequest& request, const SelectedRules& selected,
                    const std::optional<std::string>& cache_root, const std::optional<std::string>& facts)
      : call_(current_interruption()),
        thread_([this, &request, &selected, &cache_root, &facts] {
          // Makes the caller's interruption state the current one on this thread for as long as
          // the rules run.
          InterruptionScope scope(call_);
          try {
            result_.emplace(evaluate_custom_rules(request, selected, cache_root, facts));
          } catch (...) {
            // An exception that left the thread function would end the process, so it is kept and
            // turned into an error by `join`.
            failure_ = std::current_exception();
          }
          {
            // The flag is set under the lock that the waiting side holds while it tests it;
            // otherwise the wake-up could fall between its test and its wait.
            std::lock_guard lock(mu_);
            done_ = true;
          }
          finished_.notify_all();
        }) {}
  // The scope ends only once the thread has: even when the built-in side
  // failed first.
  ~CustomRulesThread() {
    // Already joined after a normal `join`; on an early return of the caller this is where the
    // thread is waited for. Destroying a joinable thread would end the process.
    if (thread_.joinable()) thread_.join();
  }
  // Waits in steps of the probe interval and may be called once, since it joins the thread and
  // moves the result out.
  Result<RuleOutcome, std::string> join() {
    {
      std::unique_lock lock(mu_);
      while (!done_) {
        finished_.wait_for(lock, CallInterruption::kProbeInterval);
        // The lock is released while asking, so that the worker can set `done_` in the meantime.
        lock.unlock();
        // Asked here, seen by the host runner on the other thread.
        (void)interruption_requested();
        lock.lock();
      }
    }
    thread_.join();
    // Read without the lock: after the join the worker can no longer write to either member.
    if (failure_ || !result_) return make_err(std::string("custom rule evaluation worker panicked"));
    return std::move(*result_);
  }

 private:
  CallInterruption* call_;
  std::optional<Result<RuleOutcome, std::string>> result_;
  std::exception_ptr failure_;
  std::mutex mu_;
  std::condition_variable finished_;
  bool done_ = false;
  // Must stay the last member. Members are initialized in the order of declaration, and the thread
  // starts at once and uses the result, the mutex, the condition variable and the flag.
  std::thread thread_;
};

// Runs the built-in groups and joins them with the custom outcome, which is either passed in as
// `precomputed` or produced on a thread beside them. Findings are ordered as initial, layout,
// declaration, SQL-test, bulk and custom.
Result<RunOutcome, std::string> run_rule_groups(std::optional<Result<RuleOutcome, std::string>> precomputed,
                                                const EvaluateRequest& request, const SelectedRules& selected,
                                                const std::optional<std::string>& cache_root,
                                                const std::optional<std::string>& facts,
                                                const CompiledThresholdOverrides& overrides,
                                                std::string_view ruleset, std::uint64_t precomputed_ms) {
  Clock::time_point t0 = Clock::now();
  std::optional<CustomRulesThread> custom_thread;
  // From here on, any early return waits for the thread in the destructor, which keeps the
  // captured references valid.
  if (!precomputed) custom_thread.emplace(request, selected, cache_root, facts);

  Clock::time_point t1 = Clock::now();
  RunOutcome run;
  run.faults = request.initial_findings;
  // The layout, declaration and SQL-test rule groups run here, in that
  // order; the bulk model rules follow them.
  // Between the groups the call may be asked to stop (Ctrl-C): the custom
  // side sees it too, and ends its host.
  std::vector<Fault> layout = evaluate_layout_rules(selected, request);
  run.faults.insert(run.faults.end(), layout.begin(), layout.end());
  if (interruption_requested()) return make_err(std::string(kInterruptedMessage));
  std::vector<Fault> declarations = evaluate_declaration_rules(selected, request);
  run.faults.insert(run.faults.end(), declarations.begin(), declarations.end());
  if (interruption_requested()) return make_err(std::string(kInterruptedMessage));
  std::vector<Fault> sql_tests = evaluate_sql_test_rules(selected, request);
  run.faults.insert(run.faults.end(), sql_tests.begin(), sql_tests.end());
  if (interruption_requested()) return make_err(std::string(kInterruptedMessage));
  auto bulk = evaluate_bulk_native_rules(request, selected, overrides, cache_root, ruleset, facts);
  // A built-in error is returned ahead of the custom result, so it wins when both sides fail.
  if (!bulk.ok()) return make_err(std::move(bulk.error()));
  run.faults.insert(run.faults.end(), bulk->faults.begin(), bulk->faults.end());
  run.built_in_ms = millis_since(t1);

  Result<RuleOutcome, std::string> custom = RuleOutcome{};
  Clock::time_point reference;
  // With a thread, the custom time runs from before its start until the join, so it includes
  // waiting for the built-in groups: 100 ms of custom work beside 300 ms of built-in work is
  // reported as about 300. With a precomputed outcome the clock starts now, and `precomputed_ms`
  // supplies the time.
  if (custom_thread) {
    custom = custom_thread->join();
    reference = t0;
  } else {
    reference = Clock::now();
    custom = std::move(*precomputed);
  }
  if (!custom.ok()) return make_err(std::move(custom.error()));
  run.faults.insert(run.faults.end(), custom->faults.begin(), custom->faults.end());
  run.hits = bulk->hits + custom->hits;
  run.misses = bulk->misses + custom->misses;
  run.custom_ms = millis_since(reference) + precomputed_ms;
  return run;
}

std::string write_response(const EvaluateResponse& response) { return serialize_evaluate_response(response); }

}  // namespace

// Hashes one JSON text of the form [[entry,entry],config,"dialect"]. The entries go in as given,
// so their order counts, and a change to the configuration or the dialect gives a new fingerprint.
// The bulk cache is read and written under this value.
std::string ruleset_fingerprint(const std::vector<RuleCatalogueEntry>& selected, const RulesConfig& config,
                                std::string_view dialect) {
  std::string text = "[[";
  for (std::size_t i = 0; i < selected.size(); ++i) {
    if (i) text += ',';
    serialize_rule_catalogue_entry(selected[i], text);
  }
  text += "],";
  serialize_rules_config(config, text);
  text += ',';
  json::Writer(text).string(dialect);
  text += ']';
  policy::Sha256Stream digest;
  digest.update(text);
  return digest.finish_hex();
}

Result<std::string, std::string> evaluate_json_impl(std::string_view request_json) {
  auto read = deserialize_evaluate_request(request_json);
  if (!read.ok()) return make_err("invalid rules request: " + read.error());
  // A mutable reference, because preparing the SQL-test facts below changes the request in place.
  EvaluateRequest& request = read.value();
  if (request.version != kRulesApiVersion) return make_err(unsupported_version_message(request.version));
  // A misspelled dialect would quietly read every model as generic SQL.
  if (auto dialect = varilex::requested_dialect_type(request.dialect); !dialect.ok())
    return make_err(std::move(dialect.error()));
  if (auto valid = validate_rules_config(request.config); !valid.ok()) return make_err(std::move(valid.error()));
  auto catalogue = build_rule_catalogue(request.custom_rules);
  if (!catalogue.ok()) return make_err(std::move(catalogue.error()));
  auto selection = resolve_selected_rules(catalogue.value(), request.config.select, request.config.ignore);
  if (!selection.ok()) return make_err(std::move(selection.error()));
  const std::vector<RuleCatalogueEntry>& selected_list = selection.value();
  // Every later step sees the empty-input-only marks and counts.
  bool test_rules = std::any_of(selected_list.begin(), selected_list.end(), [](const RuleCatalogueEntry& e) {
    return e.code == "VNTRTEST202" || e.code == "VNTRTEST203";
  });
  // Has to come before the fingerprints and the rule groups, which read the request as it is left
  // here.
  if (test_rules) prepare_sql_test_facts(request);

  std::vector<std::string> unknown;
  // Exceptions must name a code exactly, but any code of the catalogue will do, selected or not.
  // Unknown names are collected so that one message reports them together.
  for (const RuleException& e : request.config.rule_exceptions) {
    bool known = std::any_of(catalogue->begin(), catalogue->end(),
                             [&](const RuleCatalogueEntry& c) { return c.code == e.rule; });
    if (!known) unknown.push_back(e.rule);
  }
  std::sort(unknown.begin(), unknown.end());
  // `unique` drops neighbours only, hence the sort before it: B, A, B is reported as "A, B".
  unknown.erase(std::unique(unknown.begin(), unknown.end()), unknown.end());
  if (!unknown.empty()) {
    std::string joined;
    for (const std::string& u : unknown) joined += (joined.empty() ? "" : ", ") + u;
    return make_err("rule exceptions target unknown rules: " + joined);
  }
  for (const RuleIgnore& ignore : request.config.rule_ignores)
    for (const std::string& text : ignore.rules) {
      // Ignore selectors are prefixes, unlike exceptions: a selector `VNTRTEST` is accepted as
      // soon as one code begins with it. The first selector without a match ends the evaluation.
      bool begins = std::any_of(catalogue->begin(), catalogue->end(),
                                [&](const RuleCatalogueEntry& c) { return c.code.starts_with(text); });
      if (!begins) return make_err("rule-ignore selector matches no rules: " + text);
    }

  EvaluateResponse response;
  response.ruleset_fingerprint = ruleset_fingerprint(selected_list, request.config, request.dialect);
  // Done ahead of the empty-selection exit, so that a bad override is reported even when no rule
  // runs.
  auto overrides = compile_threshold_overrides(request.config);
  if (!overrides.ok()) return make_err(std::move(overrides.error()));

  std::vector<std::string> evaluated_codes;
  for (const RuleCatalogueEntry& e : selected_list) evaluated_codes.push_back(e.code);
  // With nothing selected, the exception paths and the lifecycle are still run for the errors they
  // may give. The lifecycle's findings are dropped, and the response carries the fingerprint with
  // its other fields at their defaults.
  if (selected_list.empty()) {
    if (auto paths = check_rule_exception_paths(request); !paths.ok()) return make_err(std::move(paths.error()));
    if (!request.defer_suppressions) {
      auto none = apply_rule_lifecycle(request, {}, {});
      if (!none.ok()) return make_err(std::move(none.error()));
    }
    return write_response(response);
  }

  bool any_custom = false, any_wide = false;
  for (const RuleCatalogueEntry& e : selected_list) {
    any_custom = any_custom || e.custom;
    any_wide = any_wide || e.project_wide;
  }
  // Custom rules take the fingerprint supplied with the request or, failing that, one computed
  // from the project, which needs a project folder. Project-wide built-in rules alone use a fixed
  // base. With neither kind the facts stay unset, and identities fall back to their fixed texts.
  std::optional<std::string> facts;
  if (any_custom && request.project_fingerprint) {
    facts = facts_fingerprint(*request.project_fingerprint, request);
  } else if (any_custom) {
    VANTREL_TRY(require_project_dir(request.project_dir, "custom rules need the digest of the files of"));
    auto project = project_facts_fingerprint(request);
    if (!project.ok()) return make_err(std::move(project.error()));
    facts = std::move(project.value());
  } else if (any_wide) {
    facts = facts_fingerprint(kCompilerOwnedFactsBase, request);
  }
  // An unset root is what turns caching off in both the bulk and the custom rules.
  std::optional<std::string> cache_root;
  if (request.config.cache.enabled) {
    auto root = rules_cache_root(request.project_dir);
    if (!root.ok()) return make_err(std::move(root.error()));
    cache_root = std::move(root.value());
  }

  SelectedRules selected = selected_rule_map(selected_list);
  std::optional<Result<RuleOutcome, std::string>> precomputed;
  std::uint64_t precomputed_ms = 0;
  // Without a custom host the custom rules run here first, so their error is returned before any
  // built-in group starts. If no custom rule is selected, this returns an empty outcome at once.
  if (!request.custom_host) {
    Clock::time_point start = Clock::now();
    precomputed.emplace(evaluate_custom_rules(request, selected, cache_root, facts));
    precomputed_ms = millis_since(start);
    if (!precomputed->ok()) return make_err(std::move(precomputed->error()));
  }
  auto run = run_rule_groups(std::move(precomputed), request, selected, cache_root, facts, overrides.value(),
                             response.ruleset_fingerprint, precomputed_ms);
  if (!run.ok()) return make_err(std::move(run.error()));
  if (auto paths = check_rule_exception_paths(request); !paths.ok()) return make_err(std::move(paths.error()));
  // Deferred: the findings go out as collected, without the lifecycle step.
  if (request.defer_suppressions) {
    response.faults = std::move(run->faults);
  } else {
    // The codes that ran are passed along with the findings, so the lifecycle also knows of rules
    // that found nothing.
    auto final_faults = apply_rule_lifecycle(request, evaluated_codes, run->faults);
    if (!final_faults.ok()) return make_err(std::move(final_faults.error()));
    response.faults = std::move(final_faults.value());
  }
  // Counts the models in the request, including those whose findings came from the cache.
  response.evaluated_models = request.models.size();
  response.cache_hits = run->hits;
  response.cache_misses = run->misses;
  response.built_in_ms = run->built_in_ms;
  response.custom_ms = run->custom_ms;
  return write_response(response);
}

}  // namespace vantrel::rules
