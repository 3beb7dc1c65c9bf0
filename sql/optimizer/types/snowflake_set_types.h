// Snowflake types the columns of a set operation by its own families (one
// NUMBER with precision and scale, three timestamp kinds, VARIANT): each
// branch column is reduced to a kind with its precisions, a chain is folded
// into one accumulated type per column, and the folded type is read back as
// a DataType. The optimizer types set-operation columns with it; validation
// reports the kinds that convert only at run time, or not at all.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "sql/ast/records.h"

namespace varilex::optimizer {

namespace snowflake_set {
#include "sql/optimizer/generated/snowflake_set_kinds.inc"
}  // namespace snowflake_set

using SnowflakeKind = snowflake_set::Kind;

// One side of a set-operation column: `floating` for a floating NUMBER,
// `precision` and `scale` for a fixed one, `fraction` (fractional seconds)
// for the times and timestamps. A side with no type is the NULL kind.
struct SnowflakeSetType {
  bool floating = false;
  unsigned precision = 38, scale = 0, fraction = 9;
  SnowflakeKind kind = SnowflakeKind::Unknown;
};

// 0 combines, 1 converts at run time, 2 cannot combine; `accumulated` is the
// left (or folded) side, `next` the right one: the answer is not symmetric.
int snowflake_kind_outcome(SnowflakeKind accumulated, SnowflakeKind next);
// "NUMBER", "TIMESTAMP_LTZ", ...
const char* snowflake_kind_name(SnowflakeKind kind);

// The kind of `type`; a custom type by Snowflake's type names, Unknown for
// any other name (a caller may classify those by its own name rules).
SnowflakeKind snowflake_kind_of(const ast::DataType& type);
// `type` as a side of kind `kind`, with the precisions it spells out.
SnowflakeSetType snowflake_set_type_of(const ast::DataType& type, SnowflakeKind kind);
inline SnowflakeSetType snowflake_set_type_of(const ast::DataType& type) {
  return snowflake_set_type_of(type, snowflake_kind_of(type));
}

// The folded type of two sides; the Unknown kind where they cannot combine.
SnowflakeSetType merge_snowflake_set_types(const SnowflakeSetType& accumulated, const SnowflakeSetType& next);

// The type a folded side stands for: none for the Unknown and NULL kinds.
std::optional<ast::DataType> snowflake_set_type_data_type(const SnowflakeSetType& type);

// The column type of two branch column types (none: no type on that side),
// merged by Snowflake's rules; none where they cannot combine or neither
// side has a type.
std::optional<ast::DataType> set_operation_result_type(const std::optional<ast::DataType>& left,
                                                       const std::optional<ast::DataType>& right);

}  // namespace varilex::optimizer
