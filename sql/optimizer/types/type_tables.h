// The per-dialect tables of type annotation, generated from type_rules.toml:
// type families, default string types, decimal precision limits, the return
// types of generic calls, the dialect return-rule catalogue and the
// aggregate rules.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "sql/ast/generated/records_data_types.h"
#include "sql/dialects/dialect_type.h"

namespace varilex::optimizer {

enum class DefaultString : std::uint8_t { Text, String, VarChar };

// The plain types the tables name (every optional part absent).
enum class PlainType : std::uint8_t { BigInt, Decimal, Double, VarChar, Int, Timestamp, Date, Time, Boolean, Unknown };

struct ReturnTypeRow {
  const char* name;
  PlainType type;
  DialectType only;  // kNoDialect: every dialect
};

struct ReturnRule {
  enum class Kind : std::uint8_t { Argument, Avg, Plain };
  Kind kind;
  std::uint8_t argument;  // from 1
  PlainType type;
};

// Rules for snowflake, postgres, bigquery and duckdb, in that order.
struct CatalogueRow {
  const char* name;
  ReturnRule rules[4];
};

enum class AggregateRule : std::uint8_t { Sum, Minmax, Median, Arg1, Plain };

struct AggregateRow {
  const char* name;
  struct {
    AggregateRule rule;
    PlainType type;
  } result;
};

#include "sql/optimizer/generated/type_rules_data.inc"

TypeFamily dialect_type_family(DialectType dialect) noexcept;
// The dialect's string type without length.
ast::DataType default_string_type(DialectType dialect);
std::uint32_t max_decimal_precision(DialectType dialect) noexcept;
ast::DataType plain_type(PlainType type);

// The return type of a generic call by upper-case name, for the dialect.
std::optional<PlainType> function_return_type(std::string_view upper_name, DialectType dialect);
// The catalogue rule of a lower-case name for one of the four catalogue
// dialects; none for other dialects or unknown names.
std::optional<ReturnRule> function_return_rule(DialectType dialect, std::string_view lower_name);
std::optional<AggregateRow> aggregate_rule(std::string_view upper_name);

}  // namespace varilex::optimizer
