// Data types: the type spellings per target dialect, casts and conversions.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "sql/generator/generator.h"

namespace varilex {

namespace ast {
class DataType;
class OracleDataType;
struct Cast;
struct ConvertFunc;
}  // namespace ast

// Char, VarChar, String, Text, TextWithLength, and custom types named
// varchar, nvarchar, varchar(max) or nvarchar(max) in any case.
bool is_string_data_type(const ast::DataType& type);

GenStatus generate_data_type(Generator& g, const ast::DataType& type);
// Whether the target has a type for text of any length to cast to:
// Teradata's VARCHAR needs a length, Tableau converts by function.
bool has_unbounded_text_type(const Generator& g);
// That type, as a CAST writes it (has_unbounded_text_type first).
GenStatus write_unbounded_text_type(Generator& g);
// A ClickHouse type written without its Nullable( wrapper.
GenStatus bare_type(Generator& g, const ast::DataType& type);
// A type known only by its name, translated where the target spells it
// otherwise.
void write_custom_type_name(Generator& g, std::string_view name);
// "Nullable(name)" unless nullable wrapping is suppressed (ClickHouse).
void write_clickhouse_type_name(Generator& g, std::string_view name);
// OPTIONS (item, item, ...).
GenStatus generate_options_clause(Generator& g, std::span<const Expression> options);

GenStatus generate_cast(Generator& g, const ast::Cast& cast);
GenStatus generate_try_cast(Generator& g, const ast::Cast& cast);
GenStatus generate_safe_cast(Generator& g, const ast::Cast& cast);
GenStatus generate_convert(Generator& g, const ast::ConvertFunc& convert);

// An Oracle-held data type in Oracle spelling (Oracle and no target), or the
// nearest type of the target with each loss reported.
GenStatus generate_oracle_data_type(Generator& g, const ast::OracleDataType& type);
// An Oracle TIMESTAMP precision (6 when absent) bounded by the target's
// maximum; a cut precision is reported.
vantrel::Result<std::uint32_t, SqlError> clamp_oracle_timestamp_precision(Generator& g,
                                                                         std::optional<std::uint32_t> precision,
                                                                         std::uint32_t maximum);

}  // namespace varilex
