// Routines of the DDL writers (sql/generator/ddl/) that other writers call
// directly, beside the dispatch: key and reference clauses, table property
// clauses, TiDB table options and the options of CREATE FUNCTION.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "sql/ast/expression.h"
#include "sql/generator/generator.h"

namespace varilex {

namespace ast {
struct ColumnDef;
struct CreateFunction;
struct FunctionUsingResource;
class DataType;
enum class FunctionSecurity : std::uint8_t;
enum class FunctionDataAccess : std::uint8_t;
struct IndexKeyPart;
struct ForeignKeyRef;
struct TiDBTableOption;
struct WithSystemVersioningProperty;
enum class ReferentialAction : std::uint8_t;
}  // namespace ast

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
// Whether a column definition is named `lower_name` (compared lower-cased).
bool has_column_named(std::span<const ast::ColumnDef> columns, std::string_view lower_name);

}  // namespace varilex
