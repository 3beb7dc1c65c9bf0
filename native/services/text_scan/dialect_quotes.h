// The dialects the model rules and the lint preparation read SQL in, and the
// quote flags of each: which quotes a raw-text scanner must step over. One
// table for both, so that a placeholder scan and a rule scan of the same text
// agree on what is quoted.
#pragma once

#include <cstdint>
#include <string_view>

#include "native/services/text_scan/non_code_scan.h"
#include "sql/dialects/dialect_type.h"

namespace vantrel::text_scan {

// Quote flags, one byte each: backtick quotes (0x1), backslash escapes in
// '...' (0x100), backslash escapes in "..." (0x10000); byte 3 (dollar
// quotes, 0x1000000) is never set here.
inline constexpr std::uint32_t kBacktickQuotes = 0x1;
inline constexpr std::uint32_t kSingleQuoteBackslash = 0x100;
inline constexpr std::uint32_t kDoubleQuoteBackslash = 0x10000;
inline constexpr std::uint32_t kDollarQuotes = 0x1000000;

// The eight dialects of the model rules: generic, SQL Server, DuckDB,
// BigQuery, PostgreSQL, Snowflake, ClickHouse, Databricks. Any other name
// (the empty one included) is generic; letters are compared in ASCII lower
// case.
varilex::DialectType rules_parser_dialect(std::string_view name);

// The quote flags of a dialect name. Never fails.
std::uint32_t lint_backtick_identifiers_impl(std::string_view name);

// Whether backticks quote identifiers in the dialect (the Python
// `lint_backtick_identifiers`).
bool lint_backtick_identifiers(std::string_view name);

// The scanner's form of a quote flag word.
ScanFlags scan_flags_of(std::uint32_t quote_flags);

}  // namespace vantrel::text_scan
