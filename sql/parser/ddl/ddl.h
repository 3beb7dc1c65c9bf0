// The DDL statement readers written so far, one file per construct in
// sql/parser/ddl/. The statement parsers of this family call them.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sql/ast/records.h"
#include "sql/parser/core/parser.h"

namespace varilex {

// The source text of tokens [first, end) as written: quotes, doubled quotes
// and the gaps between tokens are kept, so that the text reads back as the
// same SQL. Every statement part kept as text is taken through this.
std::string kept_source_text(const Parser& p, std::size_t first, std::size_t end);

// Statements of this family read outside CREATE TABLE and ALTER TABLE.
// DROP SCHEMA (cursor on SCHEMA).
ParseResult<Expression> parse_drop_schema(Parser& p);
// Snowflake CREATE STAGE kept as text (cursor on STAGE).
ParseResult<Expression> parse_create_stage(Parser& p, bool or_replace, bool temporary);
// REFRESH ... (cursor after REFRESH) and UNCACHE TABLE ... (cursor on UNCACHE).
ParseResult<Expression> parse_refresh_statement(Parser& p);
ParseResult<Expression> parse_uncache_statement(Parser& p);
// LIST CHAINED ROWS [INTO target] of Oracle ANALYZE (cursor after LIST).
ParseResult<std::optional<Expression>> parse_list_chained_rows(Parser& p);

// Column and table element clauses.
// One full column definition: name, type (or a form without one) and the
// column options in any order.
ParseResult<ast::ColumnDef> parse_column_def(Parser& p);
// One element of a parenthesised table-element list under one depth unit.
ParseResult<std::optional<Expression>> parse_table_element_guarded(Parser& p);
// ( name = value, ... ) of a TAG attribute or table tag list, as Property nodes.
ParseResult<std::vector<Expression>> parse_tag_list(Parser& p);
// The deferrability words, and the comparison attributes kept in the column.
bool skip_ignored_column_attribute(Parser& p, ast::ColumnDef& column);

ParseStatus parse_computed_column(Parser& p, ast::ColumnDef& column);

ParseResult<ast::TiDBAutoRandom> parse_auto_random_options(Parser& p, bool executable_comment);

// Column names with options and table constraints, without types (cursor
// after "("; the ")" is the caller's).
struct UntypedColumns {
  std::vector<ast::ColumnDef> columns;
  std::vector<Expression> constraints;
};

ParseResult<UntypedColumns> parse_untyped_column_list(Parser& p);

ParseResult<Expression> parse_name_with_column_list(Parser& p);

ParseResult<Expression> parse_added_table_constraint(Parser& p);

ParseResult<std::optional<Expression>> parse_named_constraint_element(Parser& p);

ParseResult<std::optional<Expression>> reject_repeated_references(Parser& p);

ParseResult<std::vector<Expression>> parse_table_element_run(Parser& p);

ParseResult<std::vector<ast::ViewColumn>> parse_view_column_list(Parser& p);

std::optional<Expression> parse_stage_option_value(Parser& p);

// SET STAGE_FILE_FORMAT = ( ... ) and SET STAGE_COPY_OPTIONS = ( ... ).
ParseResult<std::optional<Expression>> parse_stage_option_list(Parser& p);

// Option lists of CREATE statements: NAME = 'value' as (key, value).
std::optional<std::pair<std::string, std::string>> option_pair_from_equality(const Expression& e);

// OPTIONS (...) and PARTITION BY ... of CREATE TABLE.
ParseResult<std::optional<Expression>> parse_options_property(Parser& p);

ParseResult<std::string> parse_snowflake_option_value(Parser& p);

// Index key parts inside "(" ... ")".
ParseResult<std::vector<ast::IndexKeyPart>> parse_index_key_parts(Parser& p);

// Index key parts that are plain names become a column list.
struct IndexKeys {
  std::vector<ast::IndexKeyPart> parts;
  std::vector<ast::Identifier> columns;
};

IndexKeys simplify_index_key_parts(std::vector<ast::IndexKeyPart> parts);

ParseResult<std::optional<Expression>> parse_index_parameters_suffix(Parser& p);

std::optional<Expression> parse_partition_by_property(Parser& p);

ParseResult<std::optional<Expression>> parse_distributed_by(Parser& p);

// CLUSTER BY a, b inside a table body; nothing (cursor unchanged) when the
// clause is not a plain name list.
ParseResult<std::optional<Expression>> parse_cluster_by_columns(Parser& p);

ParseResult<std::optional<Expression>> parse_partition_clause(Parser& p);

// Teradata: WITH [NO] DATA [AND [NO] STATISTICS] and the index list.
struct TeradataTableTail {
  std::optional<bool> with_data;
  std::optional<bool> with_statistics;
  std::vector<ast::TeradataIndex> indexes;
};

TeradataTableTail parse_teradata_table_tail(Parser& p);

ParseResult<bool> parse_ttl_enable_value(Parser& p);

std::optional<Expression> parse_sortkey_or_security_marker(Parser& p);

// [WITH] SERDEPROPERTIES (...); nothing (cursor unchanged) when absent.
ParseResult<std::optional<Expression>> parse_serde_properties(Parser& p);

ParseResult<Expression> parse_drop_procedure(Parser& p);

// Snowflake UNDROP (cursor on the word), Teradata DATABASE name (cursor on
// DATABASE), and the bare END (cursor on END).
ParseResult<Expression> parse_undrop(Parser& p);

// ROW FORMAT after a consumed ROW; nothing without FORMAT.
ParseResult<std::optional<Expression>> parse_row_format_after_row(Parser& p);

}  // namespace varilex
