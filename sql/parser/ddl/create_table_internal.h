// What the sections of one CREATE TABLE statement share while it is read:
// the record with its head fields, the kind flag, and the values held back
// until the statement's form is known. Seen only in ddl/.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "sql/ast/generated/records_create_table.h"
#include "sql/parser/core/parser.h"

namespace varilex {

struct CreateTableParts {
  ast::CreateTable table;
  // A table kind word that admits raw KEY = value options without commas.
  bool kind_flag = false;
  bool no_column_list = false;
  // Snowflake options read before the columns of a plain table: kept only
  // when a column list follows.
  std::vector<Expression> held_options;
  // DISTKEY, SORTKEY, DISTSTYLE and BACKUP before any column list.
  std::vector<Expression> pending_attributes;
  std::optional<std::string> pending_comment;
  // Snowflake options after the columns, added with the properties.
  std::vector<Expression> pending_properties;
  bool on_commit_open = true;
};

// A balanced "( ... )" at the cursor, if one stands there; the caller keeps
// the text passed over.
void skip_parenthesized(Parser& p);

Expression finish_create_table(CreateTableParts&& parts);
// The name as written: its parts joined by dots, quoted parts in quotes.
std::string table_name_text(const ast::TableRef& name);
// A parenthesised query with nothing else on it may stand for its query.
bool subquery_is_bare(const ast::Subquery& s);

// The forms that end right after the head.
ParseResult<Expression> parse_create_table_partition_of(Parser& p, CreateTableParts&& parts);
ParseResult<Expression> parse_create_table_clone(Parser& p, CreateTableParts&& parts);
ParseResult<Expression> parse_bigquery_external_table(Parser& p, CreateTableParts&& parts);
// The elements inside a table's "( ... )" up to the ")": columns and table
// constraints.
ParseStatus parse_table_element_list(Parser& p, std::vector<ast::ColumnDef>& columns,
                                     std::vector<ast::TableConstraint>& constraints);

// Head options before the columns (WITH list, COPY GRANTS, USING TEMPLATE,
// Snowflake options); a node when USING TEMPLATE ended the statement.
ParseResult<std::optional<Expression>> parse_create_table_head_options(Parser& p, CreateTableParts& parts);
// DISTKEY, SORTKEY, DISTSTYLE and BACKUP before any column list.
ParseStatus read_table_attributes_before_columns(Parser& p, CreateTableParts& parts);
// AS query without a column list (cursor on AS).
ParseResult<Expression> parse_create_table_as_query(Parser& p, CreateTableParts& parts);
// The forms without a column list that end the statement (ClickHouse ENGINE
// first or AS source, raw options, LIKE, TAG, Hive properties); nothing when
// none applies.
ParseResult<std::optional<Expression>> parse_create_table_without_columns(Parser& p, CreateTableParts& parts);
// The column list, or none; a node when a form ended the statement there.
ParseResult<std::optional<Expression>> parse_create_table_columns(Parser& p, CreateTableParts& parts);
// Everything after the columns, ending in the built record.
ParseResult<Expression> parse_create_table_after_columns(Parser& p, CreateTableParts& parts);
// KEY = value options of tables with a kind word; `second_place` after the
// AS query (PARTITION_TYPE instead of PARTITION).
ParseStatus read_raw_table_options(Parser& p, CreateTableParts& parts, bool second_place);
// STAGE_FILE_FORMAT / STAGE_COPY_OPTIONS groups as Raw properties.
ParseStatus read_stage_option_groups(Parser& p, CreateTableParts& parts);
// ON COMMIT PRESERVE ROWS / DELETE ROWS after ON COMMIT was consumed.
ParseResult<ast::OnCommit> read_on_commit_action(Parser& p);

}  // namespace varilex
