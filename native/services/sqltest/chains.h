// The chain of a model test: the expected models and every model they read
// that is neither mocked nor unknown, dependencies first.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "native/services/sqltest/inventory.h"
#include "native/services/sqltest/reference_patterns.h"
#include "sql/support/result.h"

namespace vantrel::sqltest {

// The expected model names, then the models the assertions read through
// __ref calls; each name once.
std::vector<std::string> collect_expected_models(const std::vector<std::string>& expected_model_names,
                                                 const std::vector<NamedSql>& assertions,
                                                 const ReferencePatterns& patterns);

// The dependencies of a known model, or null for a name the project lacks.
using DependencyLookup = std::function<const std::vector<std::string>*(const std::string&)>;

// A cycle of models is cut where it closes; each cut is noted in `cycles`
// (when given) as the models around it, the closing model first and last.
std::vector<std::string> resolve_test_chain(const std::vector<std::string>& expected, const DependencyLookup& model_deps,
                                            const std::map<std::string, std::string, std::less<>>& overrides,
                                            const SortedMap& model_mocks, const ReferencePatterns& patterns,
                                            std::vector<std::vector<std::string>>* cycles = nullptr);

// "test '{}': its models depend on each other in a cycle (a -> b -> a); 'b'
// is computed before 'a', which it reads"
std::string chain_cycle_warning(std::string_view test_name, const std::vector<std::string>& cycle);

Result<std::string, std::string> resolve_sql_test_chains_json_impl(std::string_view request_json);

}  // namespace vantrel::sqltest
