// The generated catalogue rows, seen only inside sql/functions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "sql/functions/function_arity.h"

namespace varilex::function_data {

struct ArityData;
struct FunctionRow;

// A row as the registry takes it.
struct CatalogueEntry {
  std::string_view name;
  std::vector<FunctionArity> arities;
};

// The built-in DuckDB rows in registration order, then the further names,
// then the grouping names of the registry.
std::size_t duckdb_builtin_count();
CatalogueEntry duckdb_builtin(std::size_t i);
std::size_t duckdb_further_count();
CatalogueEntry duckdb_further(std::size_t i);
std::size_t duckdb_grouping_count();
CatalogueEntry duckdb_grouping(std::size_t i);
std::string_view snowflake_spellings_text();

}  // namespace varilex::function_data
