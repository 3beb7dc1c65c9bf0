// The built-in function signatures of the type checks: per dialect name
// ("snowflake", "postgres", "bigquery", "duckdb") and lower-case function
// name, the result rule and the kind expected at each leading argument;
// and the argument counts of Snowflake's built-ins.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "sql/dialects/dialect_type.h"
#include "sql/validation/type_compatibility.h"

namespace varilex::validation {

enum class ResultRule : std::uint8_t { SameAsArgument = 0, Derived, Double, BigInt, VarChar, Boolean, Timestamp };

struct FunctionSignature {
  ResultRule result;
  std::uint8_t result_argument;  // 1-based, for SameAsArgument only
  std::span<const ArgumentCategory> kinds;
};

struct ArityEntry {
  std::uint32_t min;
  std::optional<std::uint32_t> max;  // none: no upper bound
};

// The table's name for a dialect: "postgres", "bigquery", "snowflake",
// "duckdb"; empty for every other dialect.
std::string_view signature_dialect_name(DialectType dialect) noexcept;

std::optional<FunctionSignature> builtin_function_signature(std::string_view dialect_name,
                                                            std::string_view name) noexcept;
// Only "snowflake" has entries.
std::optional<ArityEntry> snowflake_function_signature(std::string_view dialect_name, std::string_view name) noexcept;

}  // namespace varilex::validation
