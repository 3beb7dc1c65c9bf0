// Data type grammar: the guarded entry `parse_data_type` used by column
// definitions, routine parameters and struct fields; the cast-target entry
// `parse_cast_target_type`; the Oracle type grammar with its limits; and the
// helpers both entries share.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "sql/ast/generated/records_data_types.h"
#include "sql/parser/core/parser.h"
#include "sql/parser/core/type_builders.h"

namespace varilex {

using ast::DataType;

// Type arguments are stored in 32 bits; a negative one keeps its low 32 bits
// (VARCHAR(-1) is the largest length), a larger one is refused when read.
inline std::uint32_t low32(std::int64_t v) { return static_cast<std::uint32_t>(v); }
// A type's length, precision, scale or dimension: a number as expect_number
// reads it, refused past 32 bits rather than stored as another length.
ParseResult<std::int64_t> expect_type_number(Parser& p);
// (n): present only when "(" follows.
ParseResult<tb::U32> optional_paren_number(Parser& p);
// (p) or (p, s): present only when "(" follows.
ParseResult<std::pair<tb::U32, tb::U32>> optional_precision_scale(Parser& p);

// BigQuery's reading of a type: its integer and floating names are INT64
// and FLOAT64, the BIGINT and DOUBLE types.
DataType bigquery_type(DataType t);
ParseResult<DataType> parse_data_type(Parser& p);
ParseResult<DataType> parse_data_type_inner(Parser& p);
// The type of a column definition or ALTER COLUMN: the COLLATE after it
// (a name only, or a string as well) stays at the cursor for the caller.
ParseResult<DataType> parse_type_before_collate(Parser& p, CollateAfterType left);
// A whole token list holding one data type (the library's data-type entry).
ParseResult<DataType> parse_standalone_data_type(Parser& p);
ParseResult<DataType> parse_map_type(Parser& p);
ParseResult<DataType> parse_row_type(Parser& p);
ParseResult<DataType> parse_array_type(Parser& p);
ParseResult<DataType> parse_struct_type(Parser& p);
ParseResult<DataType> parse_record_type(Parser& p);
ParseResult<DataType> parse_data_type_body(Parser& p, std::string word, std::string written);
// What may follow a type: Materialize LIST, COLLATE, array dimensions; in
// ClickHouse the character kinds become the custom type String.
ParseResult<DataType> parse_type_modifiers(Parser& p, DataType t);
ParseResult<DataType> parse_cast_type_suffix(Parser& p, DataType t);
ParseResult<DataType> parse_array_dimensions(Parser& p, DataType t);
// Fields of STRUCT<...>, STRUCT(...), ROW(...), RECORD(...), UNION(...), up to
// the closer, which the caller reads. One depth unit.
ParseResult<std::vector<ast::StructField>> parse_nested_type_arguments(Parser& p, bool parenthesized);

// Cast targets (CAST(x AS t), x::t).
ParseResult<DataType> parse_cast_target_type(Parser& p);
ParseResult<DataType> parse_cast_target_type_inner(Parser& p);
DataType data_type_from_name(DialectType dialect, std::string_view name);
// A bare TIMESTAMP (no WITH / WITHOUT TIME ZONE) is a point in time in
// BigQuery, where the civil date-time is DATETIME; elsewhere it has no zone.
inline bool bare_timestamp_has_zone(DialectType dialect) { return dialect == DialectType::BigQuery; }

// Oracle types: nothing when the dialect is not Oracle or the word is none
// of its type names (cursor unchanged).
ParseResult<std::optional<DataType>> parse_oracle_data_type(Parser& p, std::string_view word);
ParseResult<DataType> parse_oracle_character_type(Parser& p, tb::OracleCharKind kind);
ParseResult<std::pair<std::optional<std::string>, std::optional<std::uint32_t>>> parse_spatial_type_arguments(
    Parser& p);
bool lookup_type_keyword(DialectType dialect, std::string_view word);

// The text of one token as it reads back: a string in single quotes and a
// quoted name in double quotes, the quote doubled inside; any other token as
// written.
void append_token_requoted(std::string& out, const Parser& p, const Token& t);
// The tokens up to the ")" closing the current parenthesis (nesting kept),
// rebuilt as text; the cursor stays on that ")" (or at the end).
ParseResult<std::string> collect_raw_text_until_paren(Parser& p);
// "skip" at the start of each argument written SKIP.
inline std::string normalize_json_type_arguments(std::string_view text) { return uppercase_json_skip_keywords(text); }

}  // namespace varilex
