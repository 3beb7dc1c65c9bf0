// Builders and small inspections of the syntax tree's data types, so that the
// type grammar reads as grammar: every DataType and OracleDataType value the
// parser makes is made here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sql/ast/expression.h"
#include "sql/ast/generated/records_data_types.h"
#include "sql/dialects/dialect_type.h"

namespace varilex::tb {

using U32 = std::optional<std::uint32_t>;
using ast::DataType;
using ast::OracleDataType;
using ast::StructField;

DataType boolean();
DataType tiny_int(U32 length);
DataType small_int(U32 length);
DataType int_(U32 length, bool integer_spelling);
DataType big_int(U32 length);
DataType int128();
// UInt8 .. UInt128 for the unsigned spellings (UINT8, UTINYINT, ...); none
// for any other word.
std::optional<DataType> unsigned_int_type(std::string_view name);
// ClickHouse's sized names (Int8 .. Int64, Float32, Float64, any case) as the
// sized types they are: elsewhere INT8 names an 8-byte integer, so a custom
// INT8 would change width when written for another engine.
std::optional<DataType> clickhouse_sized_type(std::string_view upper_name);
// VARCHAR(MAX): the unbounded text of T-SQL, Fabric and Redshift, whose
// writers spell TEXT so; elsewhere kept as written.
DataType varchar_max(DialectType dialect);
// Whether DATETIME is the dialect's own name for TIMESTAMP (DuckDB,
// Redshift), which their writers spell TIMESTAMP.
bool datetime_is_timestamp(DialectType dialect);
DataType float_(U32 precision, U32 scale, bool real_spelling);
// FLOAT or REAL (`real_spelling`) as the dialect's engine stores it: 8 bytes
// for every floating name in SQLite and for FLOAT without a precision in
// T-SQL (FLOAT(53)), whose writers spell that type so again; elsewhere the
// type of that spelling.
DataType floating(DialectType dialect, bool real_spelling, U32 precision, U32 scale);
DataType double_(U32 precision, U32 scale);
DataType decimal(U32 precision, U32 scale);
DataType oracle(OracleDataType type);
DataType char_(U32 length);
DataType varchar(U32 length, bool parenthesized_length);
DataType string(U32 length);
DataType text();
DataType text_with_length(std::uint32_t length);
DataType binary(U32 length);
DataType varbinary(U32 length);
DataType blob();
DataType bit(U32 length);
DataType varbit(U32 length);
DataType date();
DataType time(U32 precision, bool timezone);
DataType timestamp(U32 precision, bool timezone);
DataType interval(std::optional<std::string> unit, std::optional<std::string> to);
DataType json();
DataType jsonb();
DataType uuid();
DataType array(DataType element, U32 dimension);
DataType list(DataType element);
DataType struct_(std::vector<StructField> fields, bool nested);
DataType map(DataType key, DataType value);
DataType enum_(std::vector<std::string> values, std::vector<std::optional<std::string>> assignments);
DataType set(std::vector<std::string> values);
DataType union_(std::vector<std::pair<std::string, DataType>> fields);
DataType vector(std::optional<DataType> element, U32 dimension);
DataType object(std::vector<std::tuple<std::string, DataType, bool>> fields, std::optional<std::string> modifier);
DataType nullable(DataType inner);
DataType custom(std::string name);
DataType geometry(std::optional<std::string> subtype, std::optional<std::uint32_t> srid);
DataType geography(std::optional<std::string> subtype, std::optional<std::uint32_t> srid);
DataType character_set(std::string name);

bool is_custom(const DataType& t);
bool is_json_or_jsonb(const DataType& t);
// Char, VarChar, String or Text (ClickHouse writes them all as String).
bool is_character_kind(const DataType& t);

using OracleCharKind = ast::OracleCharacterKind;
using OracleSemantics = ast::LengthSemantics;
using OracleTimeZone = ast::OracleTimeZone;

OracleDataType ora_number(U32 precision, std::optional<std::int32_t> scale);
OracleDataType ora_binary_float();
OracleDataType ora_binary_double();
OracleDataType ora_float(U32 precision);
OracleDataType ora_character(OracleCharKind kind, U32 length, std::optional<OracleSemantics> semantics);
OracleDataType ora_date();
OracleDataType ora_timestamp(U32 precision, OracleTimeZone zone);
OracleDataType ora_interval_year_to_month(U32 year_precision);
OracleDataType ora_interval_day_to_second(U32 day_precision, U32 fractional_seconds_precision);
OracleDataType ora_clob(bool national);
OracleDataType ora_blob();
OracleDataType ora_raw(U32 length);
OracleDataType ora_long(bool raw);
OracleDataType ora_row_id();

StructField struct_field(std::string name, DataType type, std::vector<Expression> options,
                         std::optional<std::string> comment);

// The canonical text of a type (cast suffixes, DDL clauses).
std::string format_data_type_name(const DataType& t);
std::string format_oracle_type_name(const OracleDataType& t);

}  // namespace varilex::tb
