// The coarse classes the validation checks compare types by, and the
// classification of the free type texts of a caller's schema.
#pragma once

#include <cstdint>
#include <string_view>

#include "sql/ast/generated/records_data_types.h"

namespace varilex::validation {

enum class TypeClass : std::uint8_t {
  Unknown = 0,
  Boolean,
  Integer,
  Numeric,
  String,
  Binary,
  Date,
  Time,
  Timestamp,
  Interval,
  Json,
  Uuid,
  Array,
  Map,
  Struct,
};

// The name messages print: "unknown", "boolean", "integer", ...
std::string_view type_class_name(TypeClass c) noexcept;

// The class of a type text: VARCHAR(255), DECIMAL(10, 0), Nullable(Int32),
// ARRAY<INT>, int unsigned, ... (unknown for what no rule places).
TypeClass type_name_class(std::string_view text);

// The data type that stands for a class.
ast::DataType type_class_data_type(TypeClass c);

}  // namespace varilex::validation
