// Reference calls rewritten in SQL text, outside quoted text and comments:
// mock references inlined or renamed to the CTEs that hold them, mocked
// table functions inlined, and function calls given the caller's prefix and
// suffix. Also the generated CTEs a test adds, refused where they would
// replace a CTE the author wrote.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "native/services/sqltest/inventory.h"
#include "native/services/sqltest/records.h"
#include "native/services/sqltest/reference_patterns.h"
#include "sql/support/result.h"

namespace vantrel::sqltest {

// The four reference kinds that mocks replace, in the order of the rewrites.
enum class RefKind { Ref = 0, Source = 1, Seed = 2, DbtRef = 3 };
std::string_view kind_call_name(RefKind kind);  // "__ref", ...

// The name a match refers to: group 1, or package "__" model for __dbt_ref.
std::string referenced_name(RefKind kind, std::string_view text, const PatternMatch& m);
const TextPattern& kind_pattern(const ReferencePatterns& patterns, RefKind kind);

std::string inline_mock_references(std::string_view text, RefKind kind, const TestCteInventory& inventory,
                                   const ReferencePatterns& patterns, std::set<std::string>& used_names,
                                   std::vector<std::string>& used_markers,
                                   const std::map<std::string, std::string, std::less<>>* replacements = nullptr,
                                   std::vector<std::string>* replaced_names = nullptr);

using CtesByReference = std::map<std::pair<std::string, std::string>, std::string>;
std::string rename_references(std::string_view text, RefKind kind, const ReferencePatterns& patterns,
                              const CtesByReference& ctes_by_reference);

using FunctionTable = std::unordered_map<std::string, const FunctionInput*>;
Result<std::string, std::string> render_function_calls(std::string_view text, const TextPattern& call_pattern,
                                                       const ReferencePatterns& patterns,
                                                       const FunctionTable& functions, bool table_form);

struct InlinedTableFunctions {
  std::string text;
  std::set<std::string> used;
};
Result<InlinedTableFunctions, std::string> inline_table_function_mocks(std::string_view text,
                                                                       const TestCteInventory& inventory,
                                                                       const ReferencePatterns& patterns);
// The same, leaving the text alone when the test mocks no table function.
Result<InlinedTableFunctions, std::string> apply_table_function_mocks(std::string_view text,
                                                                      const TestCteInventory& inventory,
                                                                      const ReferencePatterns& patterns);

struct TextualResolution {
  std::string text;
  std::set<std::string> used;
};
// Mocks inlined kind by kind, table functions, then user-defined functions.
Result<TextualResolution, std::string> resolve_markers_textually(
    std::string_view text, const TestCteInventory& inventory, const FunctionTable& functions,
    const ReferencePatterns& patterns, const std::map<std::string, std::string, std::less<>>* replacements = nullptr);

// ---- generated CTEs ----------------------------------------------------------

struct CompileState {
  std::vector<NamedSql> ctes;
  // The position in `ctes` of each name as written: a chain of models adds
  // every upstream CTE again for each model, each add one look-up.
  std::unordered_map<std::string, std::size_t> listed;
  std::set<std::string> taken;
  std::set<std::string> used_mock_keys;
};

Result<Unit, std::string> add_generated_cte(CompileState& state, std::string_view name, std::string_view sql,
                                            std::string_view test_name);
// The mock CTE of one reference after the helpers it depends on; nullopt
// when the test has no mock for it.
Result<std::optional<std::string>, std::string> add_mock_cte_for_reference(CompileState& state, RefKind kind,
                                                                           std::string_view name,
                                                                           const TestCteInventory& inventory,
                                                                           std::string_view test_name);
Result<std::vector<NamedSql>, std::string> merge_generated_ctes(std::vector<NamedSql> existing,
                                                                const std::vector<NamedSql>& additions,
                                                                std::string_view test_name);

}  // namespace vantrel::sqltest
