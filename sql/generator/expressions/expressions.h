// Routines of the expression writers (sql/generator/expressions/) that other
// writers call directly, beside the dispatch.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sql/ast/expression.h"
#include "sql/generator/generator.h"

namespace varilex {

namespace ast {
struct CreateFunction;
struct FunctionUsingResource;
class DataType;
enum class FunctionSecurity : std::uint8_t;
enum class FunctionDataAccess : std::uint8_t;
struct IndexKeyPart;
class OracleDataType;
struct WindowFrame;
struct BinaryOp;
struct ForeignKeyRef;
struct TiDBTableOption;
struct WithSystemVersioningProperty;
enum class ReferentialAction : std::uint8_t;
}  // namespace ast

// ROWS/RANGE/GROUPS, one bound or BETWEEN two, and EXCLUDE; no blank around.
GenStatus generate_window_frame(Generator& g, const ast::WindowFrame& frame);

// The elements of an array where later STRUCTs take the field names of the
// first one (an unnamed field at position k takes the k-th name).
std::vector<Expression> inherit_struct_field_names(std::span<const Expression> elements);
// Whether the target gives later STRUCT elements of an array the first
// one's field names.
bool inherits_struct_names(const Generator& g);

// The key parts of an index or key, separated by ", ", without parentheses.
GenStatus generate_index_column_list(Generator& g, std::span<const ast::IndexKeyPart> parts);

// CASCADE, SET NULL, SET DEFAULT, RESTRICT or NO ACTION in keyword case.
void write_referential_action(Generator& g, ast::ReferentialAction action);
// What follows the referenced table and its columns in a REFERENCES clause:
// MATCH, ON DELETE / ON UPDATE in source order, [NOT] DEFERRABLE; each
// piece with its leading blank.
void generate_foreign_key_reference(Generator& g, const ast::ForeignKeyRef& ref);

// TBLPROPERTIES (key=value, ...), one item a line in pretty layout; the
// CREATE TABLE writer calls it for Hive, Spark, Databricks and Athena.
GenStatus generate_tblproperties_clause(Generator& g, std::span<const Expression> items);

// PROPERTIES (key=value, ...): the Doris and StarRocks option list.
GenStatus generate_properties_clause(Generator& g, std::span<const Expression> items);
// SYSTEM_VERSIONING=ON(HISTORY_TABLE=..., ...) or =ON / =OFF, the values in the
// run's own settings; CREATE TABLE writes the WITH( ) around it.
GenStatus generate_system_versioning_clause(Generator& g, const ast::WithSystemVersioningProperty& p);

// One TiDB table option of CREATE TABLE or ALTER TABLE (FORCE before it when
// `force`): bare or in a TiDB executable comment for TiDB, always in the
// comment (and reported) for MySQL, reported inline for every other target.
GenStatus generate_tidb_table_options(Generator& g, const ast::TiDBTableOption& option, bool force);

// --- routine options of CREATE FUNCTION (routine_ddl.cpp) --------------------
// Each option writer writes its own leading blank and nothing when unset.
void generate_function_determinism(Generator& g, const std::optional<bool>& deterministic);
void generate_function_null_input(Generator& g, const std::optional<bool>& returns_null_on_null_input, bool strict);
void generate_function_security(Generator& g, const std::optional<ast::FunctionSecurity>& security);
void generate_sql_data_access(Generator& g, const std::optional<ast::FunctionDataAccess>& access);
GenStatus generate_function_using_resources(Generator& g, std::span<const ast::FunctionUsingResource> resources);
// The type after RETURNS (INT for a PostgreSQL custom type named integer).
GenStatus generate_function_return_type(Generator& g, const ast::DataType& type);
// ENVIRONMENT (key = value, ...), without a leading blank.
GenStatus generate_function_environment(Generator& g, std::span<const Expression> items);
// The body after AS (or RETURN, EXTERNAL NAME) with its leading blank.
GenStatus generate_function_body(Generator& g, const ast::CreateFunction& f);

// An Oracle-held data type in Oracle spelling (Oracle and no target), or the
// nearest type of the target with each loss reported.
GenStatus generate_oracle_data_type(Generator& g, const ast::OracleDataType& type);
// An Oracle TIMESTAMP precision (6 when absent) bounded by the target's
// maximum; a cut precision is reported.
vantrel::Result<std::uint32_t, SqlError> clamp_oracle_timestamp_precision(Generator& g,
                                                                         std::optional<std::uint32_t> precision,
                                                                         std::uint32_t maximum);

// The SQL type of a ROW field by the kind of its value alone (INTEGER,
// DOUBLE, DATE, TIMESTAMP, BOOLEAN, ROW, ARRAY(VARCHAR) or VARCHAR).
std::string infer_row_field_type(const Expression& e);
// An EXTRACT operand: a DATE literal as CAST('...' AS DATE), anything else
// as it is.
GenStatus generate_date_literal_operand(Generator& g, const Expression& e);

// The operands of a tree of Concat (||) nodes, left to right, appended to
// `out`; a parenthesised concatenation stays one operand. No recursion.
void flatten_concat_operands(const Expression& e, std::vector<const Expression*>& out);
// a || b || c for MySQL: CONCAT(a, b, c) over the flattened operands.
GenStatus generate_mysql_concat(Generator& g, const ast::BinaryOp& op);

// --- T-SQL and Fabric dates (tsql_dates.cpp) ---------------------------------

// CONVERT(type, value, style) for a strftime format with a CONVERT style;
// CAST(value AS type) without a format or (reported) without a style.
GenStatus generate_tsql_convert_date(Generator& g, const Expression& value, const std::optional<std::string>& format,
                                     std::string_view type_name);
// The constant string an expression stands for: a string literal, also
// under a cast to a character type (cut to the type's length).
std::optional<std::string> string_constant_value(const Expression& e);
// The first n characters (code points) of a text.
std::string truncate_chars(std::string_view text, std::uint64_t n);
// Whether the year that `format` places in `literal` lies outside 1..9999.
bool date_literal_year_out_of_range(std::string_view literal, std::string_view format);
bool year_text_out_of_range(std::string_view year, bool negative);

}  // namespace varilex
