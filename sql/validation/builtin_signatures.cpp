/*
 * Answers what a built-in function returns, what it expects and how many arguments it takes, by
 * binary search over generated tables. A caller turns its DialectType into a dialect name and
 * passes that with the function name to a lookup. Both tables must be sorted by name, or the
 * searches miss entries that are there.
 */
#include "sql/validation/builtin_signatures.h"

#include <algorithm>
#include <cstddef>

namespace varilex::validation {

namespace {

// Only the first kind_count entries of kinds are meaningful; the lookup hands out no more.
struct SignatureRow {
  std::string_view name;
  std::string_view dialect;
  ResultRule result;
  std::uint8_t result_argument;
  std::uint8_t kind_count;
  ArgumentCategory kinds[4];
};

struct ArityRow {
  std::string_view name;
  std::uint32_t min;
  std::int32_t max;  // -1: no upper bound
};

#include "sql/validation/generated/builtin_signatures.inc"

static_assert(std::size(SignatureRow{}.kinds) == kSignatureKindSlots);

}  // namespace

std::string_view signature_dialect_name(DialectType dialect) noexcept {
  switch (dialect) {
    case DialectType::PostgreSQL: return "postgres";
    case DialectType::BigQuery: return "bigquery";
    case DialectType::Snowflake: return "snowflake";
    case DialectType::DuckDB: return "duckdb";
    default: return {};
  }
}

std::optional<FunctionSignature> builtin_function_signature(std::string_view dialect_name,
                                                            std::string_view name) noexcept {
  const auto* first = std::lower_bound(std::begin(kBuiltinSignatures), std::end(kBuiltinSignatures), name,
                                       [](const SignatureRow& row, std::string_view n) { return row.name < n; });
  // Rows of one name stand side by side, so the scan ends at the first other name; the first row
  // for the dialect wins.
  for (const auto* row = first; row != std::end(kBuiltinSignatures) && row->name == name; ++row)
    if (row->dialect == dialect_name)
      return FunctionSignature{row->result, row->result_argument, std::span(row->kinds, row->kind_count)};
  return std::nullopt;
}

std::optional<ArityEntry> snowflake_function_signature(std::string_view dialect_name, std::string_view name) noexcept {
  if (dialect_name != "snowflake") return std::nullopt;
  const auto* row = std::lower_bound(std::begin(kSnowflakeArities), std::end(kSnowflakeArities), name,
                                     [](const ArityRow& r, std::string_view n) { return r.name < n; });
  if (row == std::end(kSnowflakeArities) || row->name != name) return std::nullopt;
  ArityEntry entry{row->min, std::nullopt};
  // The -1 must not reach the cast, which would make it 4294967295.
  if (row->max >= 0) entry.max = static_cast<std::uint32_t>(row->max);
  return entry;
}

}  // namespace varilex::validation
