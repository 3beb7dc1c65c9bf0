// Whether a word written before "(" names a function the dialect knows: the
// cast-like keywords, the names the dialect's parser reads into a node of
// their own, and the function catalogue and signature tables.
#pragma once

#include <string>
#include <string_view>
#include <unordered_set>

#include "sql/dialects/dialect_type.h"

namespace vantrel::validation {

bool is_known_function_name(varilex::DialectType dialect, std::string_view name);

// The names of the DuckDB catalogue that the dialect's parser reads into a
// dedicated node ("SELECT name(probe)" parses to neither a column nor a
// generic or anonymous call).
std::unordered_set<std::string> collect_parser_function_names(varilex::DialectType dialect);

// The catalogue under the dialect name, else the signature tables.
bool function_known_in_catalogue(std::string_view dialect_name, std::string_view name);

}  // namespace vantrel::validation
