#include "native/services/sqltest/chains.h"

#include <algorithm>
#include <unordered_set>

#include "sql/support/json/writer.h"

namespace vantrel::sqltest {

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

std::vector<std::string> resolve_test_chain(const std::vector<std::string>& expected, const DependencyLookup& model_deps,
                                            const std::map<std::string, std::string, std::less<>>& overrides,
                                            const SortedMap& model_mocks, const ReferencePatterns& patterns) {
  std::vector<std::string> starts = expected;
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
  auto enter = [&](const std::string& name) {
    if (!visited.insert(name).second) return;
    Frame f{name, {}, 0};
    if (const std::vector<std::string>* known = model_deps(name)) {
      auto o = overrides.find(name);
      std::vector<std::string> deps = o != overrides.end()
                                          ? collect_reference_names(patterns.ref_call, patterns.protected_span, o->second)
                                          : *known;
      for (std::string& d : deps)
        if (!model_mocks.contains(d) && model_deps(d)) f.deps.push_back(std::move(d));
      std::stable_sort(f.deps.begin(), f.deps.end());
      f.deps.erase(std::unique(f.deps.begin(), f.deps.end()), f.deps.end());
    }
    stack.push_back(std::move(f));
  };
  for (const std::string& start : starts) {
    enter(start);
    while (!stack.empty()) {
      Frame& top = stack.back();
      if (top.next == top.deps.size()) {
        chain.push_back(std::move(top.name));
        stack.pop_back();
        continue;
      }
      std::string dep = top.deps[top.next++];
      enter(dep);
    }
  }
  return chain;
}

Result<std::string, std::string> resolve_sql_test_chains_json_impl(std::string_view request_json) {
  VANTREL_ASSIGN_OR_RETURN(ChainBatchRequest request, deserialize_chain_batch_request(request_json));
  VANTREL_ASSIGN_OR_RETURN(ReferencePatterns patterns, sql_test_reference_patterns());
  std::unordered_map<std::string, const ChainModelInput*> models;
  for (const ChainModelInput& m : request.models) models[m.name] = &m;
  DependencyLookup deps = [&](const std::string& name) -> const std::vector<std::string>* {
    auto it = models.find(name);
    return it == models.end() ? nullptr : &it->second->model_dependencies;
  };
  std::string out;
  json::Writer w(out);
  w.begin_object().key("chains").begin_array();
  for (const TestInput& test : request.tests) {
    w.begin_array();
    if (!test.payload.direct) {
      const TestPayload& p = test.payload;
      TestCteInventory inv = collect_test_ctes(p.authored_ctes, {}, p.assertion_ctes);
      std::vector<std::string> expected = collect_expected_models(p.expected_model_names, inv.assertions, patterns);
      for (const std::string& name : resolve_test_chain(expected, deps, p.model_query_overrides, inv.model_mocks, patterns))
        w.string(name);
    }
    w.end_array();
  }
  w.end_array().end_object();
  return out;
}

}  // namespace vantrel::sqltest
