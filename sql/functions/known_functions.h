// The known-function sets of DuckDB and Snowflake and the per-dialect catalogue
// of function names; all built once per process from the generated data and
// read-only afterwards. Lookups fold no case: callers bring upper case for the
// known sets, lower case for the catalogue.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "sql/functions/function_arity.h"

namespace varilex {

using KnownFunctionSet = std::unordered_set<std::string, FunctionNameHash, std::equal_to<>>;

// Dialect name ("duckdb") -> function names in ASCII lower case, operator
// names included.
using FunctionCatalogue = std::unordered_map<std::string, KnownFunctionSet, FunctionNameHash, std::equal_to<>>;

// Adds the ASCII-lower-cased name under the dialect name.
void register_catalog_function(FunctionCatalogue& catalogue, std::string_view dialect_name,
                               std::string_view function_name);
// The generated DuckDB names and the further window and scalar names.
void populate_function_catalogue(FunctionCatalogue& catalogue);
const FunctionCatalogue& dialect_function_catalogue();
// Whether the catalogue holds `lower_name` under `dialect_name`.
bool catalogue_has_function(std::string_view dialect_name, std::string_view lower_name);

// Adds the ASCII-upper-cased name when the dialect name is exactly "duckdb"
// and the name has identifier shape ([A-Za-z_][A-Za-z0-9_$]*).
void insert_known_function(KnownFunctionSet& set, std::string_view dialect_name, std::string_view function_name);
KnownFunctionSet build_duckdb_known_functions();
const KnownFunctionSet& duckdb_known_functions();

// The Snowflake spellings: the word list text carried by the module, and the
// set read from it (upper case).
std::string_view snowflake_function_spellings_text();
KnownFunctionSet build_snowflake_function_spellings();
const KnownFunctionSet& snowflake_function_spellings();

// Reads a word list: one word a line, trimmed of Unicode white space, lines
// that are empty or begin with "#" skipped, ASCII letters upper-cased.
void parse_keyword_list(std::string_view text, KnownFunctionSet& into);

}  // namespace varilex
