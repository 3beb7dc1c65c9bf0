/*
 * Answers the type annotator's questions about dialects and functions from constant tables.
 * Per-dialect facts are read by using the dialect's enum value as an array index, with a generic
 * answer for a value outside the table. Function facts are found by scanning rows for an exact
 * name, and an empty optional tells the caller that no row applies. Nothing here changes state, so
 * calls may come in any order.
 */
#include "sql/optimizer/types/type_tables.h"

#include "sql/ast/generated/records_data_types.h"

namespace varilex::optimizer {

namespace {
std::size_t index_of(DialectType d) { return static_cast<std::size_t>(d); }
bool in_range(DialectType d) { return index_of(d) < kDialectTypeCount; }
}  // namespace

// These catch a table whose length differs from the dialect count, but not rows in the wrong
// order: row n must describe the dialect with value n.
static_assert(std::size(kDialectFamily) == kDialectTypeCount);
static_assert(std::size(kDefaultString) == kDialectTypeCount);
static_assert(std::size(kMaxDecimalPrecision) == kDialectTypeCount);

TypeFamily dialect_type_family(DialectType dialect) noexcept {
  return in_range(dialect) ? kDialectFamily[index_of(dialect)] : TypeFamily::Generic;
}

ast::DataType default_string_type(DialectType dialect) {
  DefaultString kind = in_range(dialect) ? kDefaultString[index_of(dialect)] : DefaultString::VarChar;
  switch (kind) {
    case DefaultString::Text:
      return ast::DataType(ast::DataType::Tag::Text);
    case DefaultString::String:
      return ast::DataType(ast::DataType::String{});
    case DefaultString::VarChar:
      break;
  }
  return ast::DataType(ast::DataType::VarChar{});
}

std::uint32_t max_decimal_precision(DialectType dialect) noexcept {
  return in_range(dialect) ? kMaxDecimalPrecision[index_of(dialect)] : 38;
}

ast::DataType plain_type(PlainType type) {
  using T = ast::DataType;
  switch (type) {
    case PlainType::BigInt:
      return T(T::BigInt{});
    case PlainType::Decimal:
      return T(T::Decimal{});
    case PlainType::Double:
      return T(T::Double{});
    case PlainType::VarChar:
      return T(T::VarChar{});
    case PlainType::Int:
      return T(T::Int{});
    case PlainType::Timestamp:
      return T(T::Timestamp{});
    case PlainType::Date:
      return T(T::Tag::Date);
    case PlainType::Time:
      return T(T::Time{});
    case PlainType::Boolean:
      return T(T::Tag::Boolean);
    case PlainType::Unknown:
      break;
  }
  return T(T::Tag::Unknown);
}

// The first matching row wins, so a row for one dialect must stand before a kNoDialect row of the
// same name, which matches every dialect. The name must already be in upper case.
std::optional<PlainType> function_return_type(std::string_view upper_name, DialectType dialect) {
  for (const ReturnTypeRow& row : kReturnTypes)
    if (upper_name == row.name && (row.only == kNoDialect || row.only == dialect)) return row.type;
  return std::nullopt;
}

std::optional<ReturnRule> function_return_rule(DialectType dialect, std::string_view lower_name) {
  // Index into each row's rules, so these numbers must follow the order of the cells in
  // kCatalogue: DuckDB reads rules[3].
  int column;
  switch (dialect) {
    case DialectType::Snowflake:
      column = 0;
      break;
    case DialectType::PostgreSQL:
      column = 1;
      break;
    case DialectType::BigQuery:
      column = 2;
      break;
    case DialectType::DuckDB:
      column = 3;
      break;
    default:
      return std::nullopt;
  }
  // Names here are compared in lower case, unlike in the other two lookups.
  for (const CatalogueRow& row : kCatalogue)
    if (lower_name == row.name) return row.rules[column];
  return std::nullopt;
}

std::optional<AggregateRow> aggregate_rule(std::string_view upper_name) {
  for (const AggregateRow& row : kAggregates)
    if (upper_name == row.name) return row;
  return std::nullopt;
}

}  // namespace varilex::optimizer
