// The DDL statement readers written so far, one file per construct in
// sql/parser/ddl/. The statement parsers of this family call them.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sql/ast/expression.h"
#include "sql/ast/generated/records_table_constraints.h"
#include "sql/parser/core/parser.h"

namespace varilex {

// Statements of this family read outside CREATE TABLE and ALTER TABLE.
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

// The computed body after AS: ( expression ), or in T-SQL any expression,
// then the persistence words.
ParseStatus parse_computed_column(Parser& p, ast::ColumnDef& column);
bool bare_computed_expression_allowed(const Parser& p);

ParseResult<ast::TiDBAutoRandom> parse_auto_random_options(Parser& p, bool executable_comment);

// The type after TYPE of a ClickHouse index: a primary expression, else a
// non-word token used as a type name with optional arguments, else a name;
// nothing at the end of the input.
ParseResult<std::optional<Expression>> parse_clickhouse_index_type(Parser& p);
// What follows PRIMARY KEY: the "( key, ... )" list as a PrimaryKey, or,
// unless `list_required`, the column-level PrimaryKeyColumnConstraint.
ParseResult<Expression> parse_primary_key_columns(Parser& p, bool list_required);
// One key of that list: a plain value, else an expression.
ParseResult<Expression> parse_key_list_element(Parser& p);
// One column constraint of a column list as a node; nothing when none
// starts here (some forms consume their keyword first).
ParseResult<std::optional<Expression>> parse_column_constraint_clause(Parser& p);
// The data type after a list column's name; nothing, the cursor unchanged,
// when none is there.
std::optional<ast::DataType> parse_optional_column_type(Parser& p);

// Column names with options and table constraints, without types (cursor
// after "("; the ")" is the caller's).
struct UntypedColumns {
  std::vector<ast::ColumnDef> columns;
  std::vector<ast::TableConstraint> constraints;
};

ParseResult<UntypedColumns> parse_untyped_column_list(Parser& p);

ParseResult<Expression> parse_name_with_column_list(Parser& p);

ParseResult<ast::TableConstraint> parse_added_table_constraint(Parser& p);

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
// "(" ... the matching ")" passed over (cursor on "("); the index of that
// ")", or the expect-token error when the group is never closed.
ParseResult<std::size_t> skip_balanced_group(Parser& p);
// Snowflake KEY [=] value options (TARGET_LAG, WAREHOUSE ...) as texts; an
// empty list when none stands at the cursor.
ParseResult<std::vector<std::pair<std::string, std::string>>> parse_snowflake_table_options(Parser& p);
// ( key = value, ... ) at the cursor, each pair a Property (a string key
// stays a string).
ParseResult<std::vector<Expression>> parse_property_pairs(Parser& p);
// Hive and Spark WITH DBPROPERTIES ( key = value, ... ) at the cursor, each
// pair a Property; nothing (nothing consumed) when WITH DBPROPERTIES is not
// there.
ParseResult<std::vector<Expression>> parse_db_properties(Parser& p);
// One option as the Raw node key=value.
Expression raw_option_node(std::pair<std::string, std::string> option);
// ( name = value, ... ) after WITH (cursor on "("), values as written.
ParseResult<std::vector<std::pair<std::string, std::string>>> parse_with_option_list(Parser& p);

// Index key parts inside "(" ... ")".
ParseResult<std::vector<ast::IndexKeyPart>> parse_index_key_parts(Parser& p);

// Index key parts that are plain names become a column list.
struct IndexKeys {
  std::vector<ast::IndexKeyPart> parts;
  std::vector<ast::Identifier> columns;
};

IndexKeys simplify_index_key_parts(std::vector<ast::IndexKeyPart> parts);

ParseResult<std::optional<Expression>> parse_index_parameters_suffix(Parser& p);

// The columns of CREATE INDEX inside "( ... )" (cursor after "("; the ")"
// left): each an expression with operator class, ASC/DESC and NULLS order.
ParseResult<std::vector<ast::IndexColumn>> parse_index_column_list(Parser& p);
// MySQL key parts that are all plain names without prefix length become
// index columns (first); otherwise every part stays a key part (second).
std::pair<std::vector<ast::IndexColumn>, std::vector<ast::IndexKeyPart>> split_index_key_parts(
    std::vector<ast::IndexKeyPart> parts);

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

// ---- CREATE: the kind readers the CREATE statement hands over to (cursor on
// the kind word) with the modifiers each takes.

// The modifiers between CREATE and VIEW.
struct CreateViewOptions {
  bool or_replace = false;
  bool or_alter = false;
  bool materialized = false;
  bool temporary = false;
  bool secure = false;
  std::optional<std::string> algorithm;  // upper case
  std::optional<std::string> definer;    // as written
  std::optional<ast::FunctionSecurity> security;
  // The statement's first token, from which a view whose clause has no place
  // in the tree is kept as written.
  std::size_t statement_start = 0;
};

// CREATE TABLE: parse_create_table_body in grammar.h.
ParseResult<Expression> parse_create_view(Parser& p, CreateViewOptions options);
ParseResult<Expression> parse_create_type(Parser& p);
ParseResult<Expression> parse_create_tag(Parser& p, bool or_replace);
ParseResult<Expression> parse_create_task(Parser& p, bool or_replace);
// Snowflake CREATE STAGE kept as text (cursor on STAGE).
ParseResult<Expression> parse_create_stage(Parser& p, bool or_replace, bool temporary);
// CREATE FILE FORMAT kept as text (cursor on FILE): the fixed words, then
// the rest of the statement as written.
ParseResult<Expression> parse_create_file_format(Parser& p, bool or_replace, bool temporary);
// `index_kind`: CLUSTERED, NONCLUSTERED, COLUMNSTORE or one of the first two
// followed by " COLUMNSTORE".
ParseResult<Expression> parse_create_index(Parser& p, bool unique, std::optional<std::string> index_kind);
// CREATE FUNCTION and CREATE PROCEDURE: parse_create_function and
// parse_create_procedure below.
ParseResult<Expression> parse_create_sequence(Parser& p, bool temporary, bool or_replace);
// `start`: the CREATE token, from which a trigger of another dialect is kept
// as text.
ParseResult<Expression> parse_create_trigger(Parser& p, bool or_replace, bool or_alter, bool constraint,
                                             std::size_t start);
ParseResult<Expression> parse_create_schema(Parser& p, std::vector<std::string> leading_comments);
// `start`: the CREATE token, from which a statement whose clause has no
// place in the tree is kept as written.
ParseResult<Expression> parse_create_database(Parser& p, std::size_t start);
ParseResult<Expression> parse_create_domain(Parser& p);

// IF EXISTS / IF NOT EXISTS at the cursor, consumed; false (nothing
// consumed) otherwise.
bool eat_if_exists(Parser& p);
bool eat_if_not_exists(Parser& p);
// CASCADE gives true; RESTRICT (consumed) and nothing give false.
bool eat_cascade(Parser& p);

// [-] number as a signed 64-bit integer; "Invalid integer: {}" for a
// number that is not a whole number in range.
ParseResult<std::int64_t> parse_signed_integer(Parser& p);

// Snowflake AT ( ... ) / BEFORE ( ... ) after a CLONE source, as text;
// nothing (nothing consumed) when neither word stands at the cursor.
ParseResult<std::optional<Expression>> parse_time_travel_point(Parser& p);

// ---- ALTER: the column action of ALTER TABLE / ALTER VIEW (cursor after
// the column name), and ALTER VIEW (cursor on VIEW) with the algorithm,
// definer and SQL security read before VIEW.
ParseResult<ast::AlterColumnAction> parse_alter_column_action(Parser& p);
ParseResult<Expression> parse_alter_view(Parser& p, std::optional<std::string> algorithm,
                                         std::optional<std::string> definer, std::optional<std::string> sql_security);

// ---- DROP: the kind readers (cursor on the kind word); DROP TABLE below.
ParseResult<Expression> parse_drop_view(Parser& p, bool materialized);
ParseResult<Expression> parse_drop_index(Parser& p);
ParseResult<Expression> parse_drop_trigger(Parser& p);
ParseResult<Expression> parse_drop_type(Parser& p);
// TiDB FLASHBACK TABLE t [TO name] (cursor on FLASHBACK).
ParseResult<Expression> parse_flashback_table(Parser& p);
// TiDB SPLIT [PARTITION] TABLE ... (cursor on SPLIT).
ParseResult<Expression> parse_split_table_statement(Parser& p);
ParseResult<Expression> parse_drop_schema(Parser& p);
ParseResult<Expression> parse_drop_procedure(Parser& p);
ParseResult<Expression> parse_drop_function(Parser& p);
ParseResult<Expression> parse_drop_sequence(Parser& p);
// `start`: the DROP token, from which a ClickHouse form without a node is
// kept as text.
ParseResult<Expression> parse_drop_database(Parser& p, std::size_t start);

// Snowflake UNDROP (cursor on the word), Teradata DATABASE name (cursor on
// DATABASE), and the bare END (cursor on END).
ParseResult<Expression> parse_undrop(Parser& p);

// The key columns of PRIMARY KEY or UNIQUE after "(", up to the closing ")":
// each a name, with "(n)" and ASC or DESC kept in its text.
ParseResult<std::vector<ast::Identifier>> parse_key_column_names(Parser& p);

// What follows REFERENCES: the table, its columns, MATCH, the actions and
// [NOT] DEFERRABLE.
ParseResult<ast::ForeignKeyRef> parse_references_clause(Parser& p);
// CASCADE, SET NULL, SET DEFAULT, RESTRICT or NO [ACTION].
ParseResult<ast::ReferentialAction> parse_referential_action(Parser& p);

// The modifiers after a constraint or an index definition (characteristics,
// index options, ON CONFLICT, WITH ( ... ), ON name), in any order; an
// empty record when none stands here. Never fails.
ast::ConstraintModifiers parse_index_options(Parser& p);
// "(key parts) [options]" of a MySQL-family index, into `index`.
ParseStatus read_index_keys_and_options(Parser& p, ast::TableConstraint::Index& index);

// The parameters of a routine (cursor after "("), up to the closing ")",
// which is left to the caller. `takes_output`: a procedure's, where T-SQL
// may write OUTPUT after a parameter; a T-SQL function has none.
ParseResult<std::vector<ast::FunctionParameter>> parse_procedure_parameters(Parser& p, bool takes_output);
// T-SQL: whether the body just read after AS runs to the end of the batch,
// so that what follows it is more of it: every body but one in quotes.
bool tsql_body_runs_on(const Parser& p, const std::optional<ast::FunctionBody>& body);
// T-SQL: the statements after a routine's body up to where it ends (a body
// runs to the end of the batch), each read and checked; when there are any
// the statement is kept as its text.
ParseStatus read_rest_of_routine_body(Parser& p);
// T-SQL: OUTPUT (or OUT) after a parameter's type and default, consumed and
// kept as the parameter's mode with the word as written.
// Nothing outside T-SQL; an error after a mode word before the name.
ParseStatus read_tsql_output_mode(Parser& p, ast::FunctionParameter& param);
// T-SQL: VARYING after a parameter's CURSOR type, READONLY after the last of
// its words (a table-valued parameter), each consumed; a statement holding
// one is kept as its source text. Nothing outside T-SQL.
void read_tsql_varying(Parser& p);
void read_tsql_readonly(Parser& p);
// What follows a parameter's type: T-SQL's VARYING, "= default" or DEFAULT
// default, T-SQL's OUTPUT where `takes_output`, then T-SQL's READONLY.
ParseStatus read_parameter_tail(Parser& p, ast::FunctionParameter& param, bool takes_output);

// CREATE [TABLE] FUNCTION and CREATE PROCEDURE (cursor on FUNCTION or
// PROCEDURE), with the modifiers read after CREATE.
ParseResult<Expression> parse_create_function(Parser& p, bool or_replace, bool or_alter, bool temporary,
                                              bool table_function);
ParseResult<Expression> parse_create_procedure(Parser& p, bool or_replace, bool or_alter);
// The index of the END that closes a BEGIN block whose statements start at
// token `from` (or of the end of input): BEGIN and CASE open a level, END
// closes one, END IF / LOOP / WHILE / REPEAT / FOR close none.
std::size_t block_end(const Parser& p, std::size_t from);
// The name after LANGUAGE: a name, or a string holding one.
ParseResult<std::string> parse_language_name(Parser& p);

// DROP [ICEBERG] TABLE (cursor on TABLE) with the comments that stood before
// DROP.
ParseResult<Expression> parse_drop_table(Parser& p, std::vector<std::string> leading_comments, bool iceberg);
// The token of type `first` (CREATE, DROP ...) that began the statement
// whose token `at` is read, searched back over its modifiers; `at` when none
// precedes it.
std::size_t statement_start(const Parser& p, std::size_t at, TokenType first);

// After PARTITION BY LIST or RANGE (`kind` "LIST" or "RANGE"): the key and
// the partitions, as a PartitionByListProperty or PartitionByRangeProperty.
ParseResult<Expression> parse_partition_definitions(Parser& p, std::string_view kind);
// ( value, ... ) in which MAXVALUE may stand (cursor on "(").
ParseResult<std::vector<Expression>> parse_partition_value_list(Parser& p);
// ( expression ) (cursor on "(").
ParseResult<Expression> parse_parenthesized_value(Parser& p);

// What follows FOR VALUES of PARTITION OF: IN ( ... ), FROM ( ... ) TO
// ( ... ) or WITH ( MODULUS m, REMAINDER r ), as a PartitionBoundSpec.
ParseResult<Expression> parse_partition_bound_spec(Parser& p);
// One bound of FROM / TO: MINVALUE, MAXVALUE or an expression.
ParseResult<Expression> parse_range_bound_value(Parser& p);

// NOT ENFORCED, DEFERRABLE, INITIALLY DEFERRED, NORELY, RELY and ON word
// action after PRIMARY KEY, as word nodes in upper case; the run ends at the
// first token that starts none (an ON without an action is left in place).
std::vector<Expression> parse_constraint_characteristics(Parser& p);
// DEFINER, INVOKER or NONE (an unquoted word); nothing, and nothing
// consumed, for any other token.
std::optional<ast::FunctionSecurity> parse_view_security_value(Parser& p);

// A retention period (6 MONTHS, INFINITE) as one word node.
ParseResult<Expression> parse_retention_value(Parser& p);
// DATA_DELETION = ON | OFF [( FILTER_COLUMN = name, RETENTION_PERIOD = value )]
// (cursor on DATA_DELETION).
ParseResult<Expression> parse_data_deletion_option(Parser& p);

// method ON kind [EVERY n unit] [STARTS 'time'] after REFRESH of a
// materialized view.
ParseResult<ast::RefreshTriggerProperty> parse_refresh_trigger(Parser& p);

// PUT source @stage[/path] [name = value ...] (cursor on PUT).
ParseResult<Expression> parse_put_statement(Parser& p);

// TiDB: one table option at the cursor (nothing, the cursor unchanged,
// when none starts here), `executable_comment` telling whether it was read
// from an executable comment's body.
ParseResult<std::optional<ast::TiDBTableOption>> parse_tidb_table_options(Parser& p, bool executable_comment);
// Where an executable comment is read: its kind fixes the feature tags and
// leading keywords it may hold.
enum class ExecutableCommentKind : std::uint8_t { Column = 0, Table = 1, Alter = 2 };
// The body of /*T! ... */ or /*T![feature] ... */ when the comment is one of
// that kind; nothing otherwise.
std::optional<std::string> match_tidb_executable_comment(std::string_view text, ExecutableCommentKind kind);
// Takes the matching executable comments after the previous token and
// before the current one out of the tokens; their bodies in order.
std::vector<std::string> take_executable_comments(Parser& p, ExecutableCommentKind kind);

// ENGINE=..., DEFAULT CHARSET=..., COMMENT='...' ... after the column list,
// as (key, value) texts; the run stops, nothing of it consumed, at the first
// option it does not take whole. In TiDB also the TiDB options, plain or in
// executable comments, whose errors end the statement.
struct MysqlTableOptions {
  std::vector<std::pair<std::string, std::string>> options;
  std::vector<ast::TiDBTableOption> tidb_options;
};
ParseResult<MysqlTableOptions> parse_mysql_table_options(Parser& p);

// ClickHouse storage and dictionary clauses after a table's column list, in
// any order, each appended to `properties` as its node; stops at the first
// token that starts none.
ParseStatus parse_clickhouse_engine_clauses(Parser& p, std::vector<Expression>& properties);
// The rules, WHERE and GROUP BY ... SET of a table TTL (cursor after TTL).
ParseResult<Expression> parse_clickhouse_ttl(Parser& p);
// ( KIND [( key value, ... )] ) after SOURCE or LAYOUT (`clause`); nothing
// (nothing consumed) without "(".
ParseResult<std::optional<Expression>> parse_dictionary_property(Parser& p, std::string_view clause);
// ( [MIN] value [[MAX] value] ) after LIFETIME or RANGE (`clause`).
ParseResult<Expression> parse_dictionary_range(Parser& p, std::string_view clause);

// key [= value], ... up to and with the closing ")" (cursor after "("): each
// entry a primary, or an Eq of two; a trailing comma is accepted.
ParseResult<std::vector<Expression>> parse_property_entries(Parser& p);
// ROW FORMAT, STORED AS / BY, USING, LOCATION, TBLPROPERTIES, DISTRIBUTED,
// CLUSTERED BY and PARTITIONED BY in any order, one node each (in Spark and
// Databricks also the OPTIONS of the data source); an empty list (nothing
// consumed) when no clause starts here.
ParseResult<std::vector<Expression>> parse_table_property_clauses(Parser& p);

// The Snowflake row access policy, the Doris / StarRocks key model with
// DISTRIBUTED and PROPERTIES, and WITH (SYSTEM_VERSIONING = ...), each at
// most once, in that order; an empty list when none stands here.
ParseResult<std::vector<Expression>> parse_dialect_table_properties(Parser& p);
// The options of SYSTEM_VERSIONING = ON ( ... ) up to ")" (cursor after
// "("): HISTORY_TABLE, DATA_CONSISTENCY_CHECK and HISTORY_RETENTION_PERIOD;
// any other option keeps the statement as its text.
ParseStatus parse_system_versioning_options(Parser& p, ast::WithSystemVersioningProperty& v);
// [WITH] ROW ACCESS POLICY and its text as written, up to a clause that
// ends it; nothing (nothing consumed) without the three words.
std::optional<std::string> parse_row_access_policy_text(Parser& p);
// ( name, ... ) as Identifier nodes (cursor on "("); empty and trailing-comma
// lists are accepted.
ParseResult<std::vector<Expression>> parse_parenthesized_name_nodes(Parser& p);

// Snowflake: DECLARE at the cursor with a BEGIN among the next 128 tokens.
// How far DECLARE looks for its block's BEGIN: keeps the test cheap on long
// scripts. The farthest any reader looks past the token it stands on.
inline constexpr std::size_t kDeclareBeginLookahead = 128;
bool declare_has_begin_ahead(const Parser& p);
// DECLARE ... BEGIN ... END as a Command holding its text (cursor on
// DECLARE; left after the END that closes the outer block).
Expression parse_declare_block_text(Parser& p);

// ROW FORMAT after a consumed ROW; nothing without FORMAT.
ParseResult<std::optional<Expression>> parse_row_format_after_row(Parser& p);

}  // namespace varilex
