// The function signature registry: per dialect, per function name, the
// ordered argument-count signatures. One instance exists, for DuckDB, built
// once per process from the generated catalogue and shared read-only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "sql/functions/function_arity.h"

namespace varilex {

class FunctionSignatureRegistry final : public FunctionArityLookup {
 public:
  using NameMap = std::unordered_map<std::string, std::vector<FunctionArity>, FunctionNameHash, std::equal_to<>>;

  std::optional<std::span<const FunctionArity>> function_arities(DialectType dialect, std::string_view name,
                                                                 std::string_view folded_name) const override;

  // Adds `arities` to the name's list in both name maps, skipping values the
  // list already holds; earlier values stay first.
  void register_function_arities(DialectType dialect, std::string_view name, std::vector<FunctionArity> arities);
  void set_dialect_case_sensitive(DialectType dialect, bool flag);

  // Read access for tests and tools: the inner map of a dialect, or null.
  const NameMap* folded_names(DialectType dialect) const;
  const NameMap* exact_names(DialectType dialect) const;

 private:
  std::unordered_map<DialectType, NameMap> functions_by_folded_name_;
  std::unordered_map<DialectType, NameMap> functions_by_exact_name_;
  std::unordered_map<DialectType, bool> dialect_case_sensitive_;
  // Per-function case setting that wins over the dialect's; nothing fills it.
  std::unordered_map<DialectType, std::unordered_map<std::string, bool, FunctionNameHash, std::equal_to<>>>
      function_case_sensitive_;
};

// The context in which a catalogue is filled: the registry and a cache of
// resolved dialect names (255 for a name that is no dialect).
struct RegistryBuilder {
  FunctionSignatureRegistry registry;
  std::unordered_map<std::string, std::uint8_t> dialect_names;
};

std::uint8_t resolve_dialect_name(RegistryBuilder& builder, std::string_view name);
// The generated built-in rows (DuckDB is marked case-insensitive first).
void register_duckdb_functions(RegistryBuilder& builder);
// The built-in rows, then the window and scalar entries of the description.
void build_duckdb_function_catalogue(RegistryBuilder& builder);

// The process-wide DuckDB registry (with the grouping entries), built on
// first use.
std::shared_ptr<const FunctionSignatureRegistry> duckdb_function_registry();

// Full Unicode lower-case form of a function name, as the registry folds
// names when it registers them.
std::string fold_function_name(std::string_view name);

}  // namespace varilex
