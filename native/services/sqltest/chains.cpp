/*
 * Works out in which order the models of each SQL test are computed, so that a model comes after
 * the models it reads. For each test of a JSON request that is not direct, the models it expects
 * and those its assertions refer to are the starting points, and a depth-first walk over the
 * dependencies puts them in order. Mocked models cut the walk short, and an overridden query
 * replaces the listed dependencies. Cycles do not stop the work; they are collected along the way
 * and returned as warnings next to the chains.
 */
#include "native/services/sqltest/chains.h"

#include <algorithm>
#include <unordered_set>

#include "native/services/sqltest/render_records.h"
#include "sql/support/json/writer.h"

namespace vantrel::sqltest {

// Declared names come first, then the references found in the assertions, each name kept at its
// first place: `[b]` with references to `a` and `b` gives `[b, a]`.
std::vector<std::string> collect_expected_models(const std::vector<std::string>& expected_model_names,
                                                 const std::vector<NamedSql>& assertions,
                                                 const ReferencePatterns& patterns) {
  std::vector<std::string> all = expected_model_names;
  for (const auto& [name, sql] : assertions)
    for (std::string& ref : collect_reference_names(patterns.ref_call, patterns.protected_span, sql))
      all.push_back(std::move(ref));
  std::vector<std::string> out;
  std::unordered_set<std::string> seen;
  for (std::string& n : all)
    if (seen.insert(n).second) out.push_back(std::move(n));
  return out;
}

namespace {
constexpr std::size_t kMaxReportedCycles = 16;
}  // namespace

// If `a` reads `b` and `b` reads `c`, expecting `a` gives `c`, `b`, `a`. An expected name joins
// the chain even when it is mocked or unknown; only dependencies are filtered. `cycles` may be
// null.
std::vector<std::string> resolve_test_chain(const std::vector<std::string>& expected, const DependencyLookup& model_deps,
                                            const std::map<std::string, std::string, std::less<>>& overrides,
                                            const SortedMap& model_mocks, const ReferencePatterns& patterns,
                                            std::vector<std::vector<std::string>>* cycles) {
  std::vector<std::string> starts = expected;
  // Sorted so that the chain does not depend on the order of the expected names.
  std::stable_sort(starts.begin(), starts.end());
  std::vector<std::string> chain;
  std::unordered_set<std::string> visited;
  // The dependencies still to visit of each model being visited; a model
  // joins the chain when its list is done. Explicit, so that a long line of
  // models cannot exhaust the stack.
  struct Frame {
    std::string name;
    std::vector<std::string> deps;
    std::size_t next = 0;
  };
  std::vector<Frame> stack;
  std::unordered_set<std::string> open;  // the names on the stack
  auto enter = [&](const std::string& name) {
    if (!visited.insert(name).second) {
      // Visited and still open: a model on the way down reads it again. A
      // few cycles say enough; a tangle of models could hold very many.
      if (cycles && cycles->size() < kMaxReportedCycles && open.contains(name)) {
        auto first = std::find_if(stack.begin(), stack.end(), [&](const Frame& f) { return f.name == name; });
        // With `a`, `b`, `c` on the stack and `c` reading `b`, the cycle is `b`, `c`, `b`.
        std::vector<std::string>& cycle = cycles->emplace_back();
        for (auto f = first; f != stack.end(); ++f) cycle.push_back(f->name);
        cycle.push_back(name);
      }
      return;
    }
    Frame f{name, {}, 0};
    if (const std::vector<std::string>* known = model_deps(name)) {
      auto o = overrides.find(name);
      std::vector<std::string> deps = o != overrides.end()
                                          ? collect_reference_names(patterns.ref_call, patterns.protected_span, o->second)
                                          : *known;
      for (std::string& d : deps)
        if (!model_mocks.contains(d) && model_deps(d)) f.deps.push_back(std::move(d));
      // Sorting must come first, since `unique` removes only neighbouring duplicates.
      std::stable_sort(f.deps.begin(), f.deps.end());
      f.deps.erase(std::unique(f.deps.begin(), f.deps.end()), f.deps.end());
    }
    open.insert(name);
    stack.push_back(std::move(f));
  };
  for (const std::string& start : starts) {
    enter(start);
    while (!stack.empty()) {
      Frame& top = stack.back();
      if (top.next == top.deps.size()) {
        // Must come before the next line, which moves the name away.
        open.erase(top.name);
        chain.push_back(std::move(top.name));
        stack.pop_back();
        continue;
      }
      // Copied, and the index advanced, before the call: `enter` may grow the stack, which leaves
      // `top` dangling.
      std::string dep = top.deps[top.next++];
      enter(dep);
    }
  }
  return chain;
}

// Needs at least two entries, which a model reading itself also gives, as `a`, `a`.
std::string chain_cycle_warning(std::string_view test_name, const std::vector<std::string>& cycle) {
  std::string path;
  for (const std::string& m : cycle) path += (path.empty() ? "" : " -> ") + m;
  // The model that closes the cycle joins the chain first, before the
  // model it reads.
  return "test '" + std::string(test_name) + "': its models depend on each other in a cycle (" + path + "); '" +
         cycle[cycle.size() - 2] + "' is computed before '" + cycle.back() + "', which it reads";
}

Result<std::string, std::string> resolve_sql_test_chains_json_impl(std::string_view request_json) {
  VANTREL_ASSIGN_OR_RETURN(ChainBatchRequest request, deserialize_chain_batch_request(request_json));
  VANTREL_ASSIGN_OR_RETURN(ReferencePatterns patterns, sql_test_reference_patterns());
  std::unordered_map<std::string, const ChainModelInput*> models;
  // Points into `request`, which has to outlive the map. If a name is repeated, the last model
  // wins.
  for (const ChainModelInput& m : request.models) models[m.name] = &m;
  DependencyLookup deps = [&](const std::string& name) -> const std::vector<std::string>* {
    auto it = models.find(name);
    return it == models.end() ? nullptr : &it->second->model_dependencies;
  };
  std::string out;
  json::Writer w(out);
  // A misspelled key or a cycle is said in the answer, never passed over.
  std::vector<std::string> warnings;
  for (const json::SkippedKey& k : request.skipped_keys) warnings.push_back(skipped_key_warning(k));
  w.begin_object().key("chains").begin_array();
  for (const TestInput& test : request.tests) {
    for (const json::SkippedKey& k : test.skipped_keys)
      warnings.push_back("test '" + test.name + "': " + skipped_key_warning(k));
    // Opened for direct tests too, so each test has its chain at its own index, empty if direct.
    w.begin_array();
    if (!test.payload.direct) {
      const TestPayload& p = test.payload;
      TestCteInventory inv = collect_test_ctes(p.authored_ctes, {}, p.assertion_ctes);
      std::vector<std::string> expected = collect_expected_models(p.expected_model_names, inv.assertions, patterns);
      std::vector<std::vector<std::string>> cycles;
      for (const std::string& name :
           resolve_test_chain(expected, deps, p.model_query_overrides, inv.model_mocks, patterns, &cycles))
        w.string(name);
      for (const std::vector<std::string>& cycle : cycles) warnings.push_back(chain_cycle_warning(test.name, cycle));
    }
    w.end_array();
  }
  w.end_array();
  // The key is written only when there is something to warn about.
  if (!warnings.empty()) {
    w.key("warnings").begin_array();
    for (const std::string& warning : warnings) w.string(warning);
    w.end_array();
  }
  w.end_object();
  return out;
}

}  // namespace vantrel::sqltest
