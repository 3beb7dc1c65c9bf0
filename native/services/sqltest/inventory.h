// A model test's CTEs sorted by role (mocks per kind, other authored CTEs,
// expected results per model, assertions) and the helper scope built on
// them: one helper CTE per mock and the names each CTE refers to, so that a
// SQL text gets exactly the CTEs it needs, dependencies first.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "native/services/sqltest/cte_sql.h"
#include "native/services/sqltest/records.h"
#include "native/services/sqltest/reference_patterns.h"
#include "sql/support/result.h"

namespace vantrel::sqltest {

using SortedMap = std::map<std::string, std::string, std::less<>>;

struct HelperCte {
  std::string name;     // marker name, e.g. __source__raw_orders
  std::string written;  // the marker name as the test's SQL writes it
  std::string key;   // the mocked name, e.g. raw_orders
  std::string sql;   // the mock with the other authored CTEs in front
  std::vector<std::string> refs;
};

struct HelperScope {
  std::vector<std::vector<std::string>> cte_refs;
  std::vector<HelperCte> helpers;
  std::unordered_map<std::string, std::size_t> cte_index;     // ASCII-lower-cased
  std::unordered_map<std::string, std::size_t> helper_index;  // ASCII-lower-cased
  std::unordered_map<std::string, std::size_t> helper_by_name;
};

struct TestCteInventory {
  CteNames names;
  std::vector<CteInput> other_ctes;
  HelperScope helper_scope;
  std::vector<NamedSql> assertions;
  SortedMap model_mocks;
  SortedMap source_mocks;
  SortedMap seed_mocks;
  SortedMap dbt_ref_mocks;
  SortedMap table_function_mocks;
  SortedMap expected_sql_by_model;
};

inline constexpr std::string_view kMarkerPrefixes[4] = {"__ref__", "__source__", "__seed__", "__dbt_ref__"};
inline constexpr std::size_t kSourceMocks = 1;  // the kind of "__source__"

// The helper scope is left empty.
TestCteInventory collect_test_ctes(const std::vector<CteInput>& authored, const std::vector<CteInput>& expected,
                                   const std::vector<CteInput>& assertions, CteNames names = CteNames());

const SortedMap& mocks_of_kind(const TestCteInventory& inventory, std::size_t kind);

// The key of the mock that a reference of the kind reads: the referenced
// name itself or, for a source in a schema (`raw.customers`), the name with
// every dot written "__" (the mock `__source__raw__customers`). Null when
// the test mocks neither.
const std::string* mock_key_for(const TestCteInventory& inventory, std::size_t kind, std::string_view name);

HelperScope build_helper_scope(const TestCteInventory& inventory, const ReferencePatterns& patterns);

// Lower-cased identifiers a text names outside strings and comments: bare
// identifiers first, then double-quoted and backtick-quoted ones.
std::vector<std::string> referenced_names(std::string_view text, const ReferencePatterns& patterns);

const std::string* helper_sql(const HelperScope& scope, std::string_view name);
std::vector<const HelperCte*> helper_dependencies(const HelperScope& scope, std::string_view name);

struct SelectedHelpers {
  std::vector<NamedSql> ctes;
  std::set<std::string> mock_keys;
};
// The CTEs a SQL text needs, dependencies first; "compile_input:..." when it
// needs an authored CTE named like a generated one.
Result<SelectedHelpers, std::string> select_helper_ctes(std::string_view sql, const TestCteInventory& inventory,
                                                        const ReferencePatterns& patterns, std::string_view test_name);

}  // namespace vantrel::sqltest
