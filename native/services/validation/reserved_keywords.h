// Whether a word is a reserved keyword of a dialect, from the embedded lists
// of the dialects whose rules differ (keywords/*.txt).
#pragma once

#include <string_view>

#include "sql/dialects/dialect_type.h"

namespace vantrel::validation {

// `word` must be upper case: the lists hold their words upper-cased (ASCII).
// PostgreSQL, BigQuery, Snowflake, DuckDB and TSQL have lists of their own,
// Databricks reserves nothing, every other dialect takes the generic list.
bool is_reserved_keyword(varilex::DialectType dialect, std::string_view word);

}  // namespace vantrel::validation
