// What the readers of ALTER TABLE share inside ddl/: the action readers led
// by their first word, and the text of an action kept as written.
#pragma once

#include <cstddef>
#include <string>

#include "sql/ast/expression.h"
#include "sql/ast/generated/records_fwd.h"
#include "sql/parser/core/parser.h"

namespace varilex {

// Each reader starts on its leading word and consumes it.
ParseResult<ast::AlterTableAction> parse_alter_table_add(Parser& p);
ParseResult<ast::AlterTableAction> parse_alter_table_drop(Parser& p);
ParseResult<ast::AlterTableAction> parse_alter_table_rename(Parser& p);
ParseResult<ast::AlterTableAction> parse_alter_table_alter(Parser& p);
ParseResult<ast::AlterTableAction> parse_alter_table_modify(Parser& p);
// TiDB: an option from one executable comment or written plainly, FORCE
// AUTO_RANDOM_BASE or REMOVE TTL; nothing when none stands here.
ParseResult<std::optional<ast::AlterTableAction>> parse_alter_table_tidb_option(Parser& p);
ParseResult<ast::AlterTableAction> parse_alter_table_change(Parser& p);
ParseResult<ast::AlterTableAction> parse_alter_table_delete(Parser& p);
ParseResult<ast::AlterTableAction> parse_alter_table_swap(Parser& p);
ParseResult<ast::AlterTableAction> parse_alter_table_set(Parser& p);
ParseResult<ast::AlterTableAction> parse_alter_table_unset(Parser& p);
ParseResult<ast::AlterTableAction> parse_alter_table_cluster_by(Parser& p);
ParseResult<ast::AlterTableAction> parse_alter_table_auto_increment(Parser& p);
ParseResult<ast::AlterTableAction> parse_alter_table_replace_partition(Parser& p);
// One name token (expect_identifier_token) with its quoted flag.
ParseResult<ast::Identifier> read_name_token(Parser& p);
// FIRST, or AFTER name[.name] (the two parts joined into one name);
// nothing when neither follows.
ParseResult<std::optional<ast::ColumnPosition>> read_column_position(Parser& p);
// name = value, ... ) after a "(" (the ")" consumed).
ParseResult<std::vector<std::pair<ast::Identifier, Expression>>> read_partition_pairs(Parser& p);
// CONSTRAINT name ... with no ADD before it (cursor on CONSTRAINT).
ParseResult<ast::AlterTableAction> parse_alter_table_named_constraint(Parser& p);
// A table constraint with no name, with or without ADD (cursor on its first word).
ParseResult<ast::AlterTableAction> parse_alter_table_unnamed_constraint(Parser& p);

// The text from the cursor to the next comma outside parentheses (when
// `commas_end` holds) or to the statement's end, as written; the cursor is
// left on the token that ended it.
std::string alter_action_text(Parser& p, bool commas_end);
// The action from token `first` to the next comma outside parentheses (or
// the statement's end), when `commas_end` holds, or to the statement's end,
// kept as a Raw action holding its text as written.
ast::AlterTableAction raw_alter_action(Parser& p, std::size_t first, bool commas_end);

}  // namespace varilex
