// The default function catalogue that validation asks for a function's
// signatures when the caller supplied no catalogue of its own.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "sql/functions/function_arity.h"

namespace varilex {

struct FunctionSignatureCatalogue {
  template <class V>
  using ByName = std::unordered_map<std::string, V, FunctionNameHash, std::equal_to<>>;
  template <class V>
  using ByDialect = std::unordered_map<DialectType, ByName<V>>;
  ByDialect<std::uint8_t> name_modes;
  std::unordered_map<DialectType, std::uint8_t> dialect_modes;
  ByDialect<std::vector<FunctionArity>> first_names;
  ByDialect<std::vector<FunctionArity>> second_names;
};

// Mode 1 (by `second_name` per dialect, else by dialect) reads the first-name
// table under `first_name`; any other mode the second-name table under
// `second_name`. Names match exactly.
std::optional<std::span<const FunctionArity>> lookup_function_signatures(const FunctionSignatureCatalogue& catalogue,
                                                                         DialectType dialect,
                                                                         std::string_view first_name,
                                                                         std::string_view second_name);

// The built-in instance: the grouping names of DuckDB, each with one
// signature of at least one argument.
const FunctionSignatureCatalogue& default_function_signature_catalogue();

}  // namespace varilex
