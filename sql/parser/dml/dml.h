// The DML statement readers written so far, one file per construct in
// sql/parser/dml/. The statement parsers of this family call them.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sql/ast/expression.h"
#include "sql/ast/generated/records_fwd.h"
#include "sql/parser/core/parser.h"

namespace varilex {

// INSERT (cursor on INSERT): an Insert, the multi-table form, or a
// ClickHouse statement kept as written.
ParseResult<Expression> parse_insert(Parser& p);
// INSERT OVERWRITE [LOCAL] DIRECTORY (cursor on DIRECTORY); `head` holds the
// comments, hint, OR action and IGNORE read before it.
ParseResult<Expression> parse_insert_directory(Parser& p, ast::Insert head, bool local);
// ON CONFLICT ... (cursor after CONFLICT) and ON DUPLICATE KEY UPDATE ...
// (cursor after DUPLICATE), both as an OnConflict.
ParseResult<Expression> parse_on_conflict(Parser& p);
ParseResult<Expression> parse_on_duplicate_key_update(Parser& p);

// TRUNCATE (cursor on TRUNCATE): a Truncate, or the ClickHouse forms the
// node cannot hold as a Command with the statement's text.
ParseResult<Expression> parse_truncate(Parser& p);

// LOAD DATA ... (cursor on LOAD).
ParseResult<Expression> parse_load_data(Parser& p);

// COPY (cursor on COPY): the Copy statement of every dialect.
ParseResult<Expression> parse_copy_statement(Parser& p);
// One option of COPY: NAME [=] value, NAME (list) or a bare flag.
ParseResult<ast::CopyParameter> parse_copy_parameter(Parser& p);
// The value of a COPY option: a literal, a name, a tuple or a placeholder.
ParseResult<Expression> parse_copy_parameter_value(Parser& p);
// One file location of COPY: a stage reference with its path (a string
// literal of the text as written), a string, or a name.
ParseResult<Expression> parse_file_location(Parser& p);

// MERGE (cursor after MERGE).
ParseResult<Expression> parse_merge(Parser& p);
// The WHEN clauses of MERGE as a Whens node; nothing when no WHEN follows.
ParseResult<std::optional<Expression>> parse_merge_whens(Parser& p);

// INSERT ALL / INSERT FIRST (cursor after ALL or FIRST).
ParseResult<Expression> parse_multitable_insert(Parser& p, std::vector<std::string> leading_comments, bool overwrite);

// REPLACE at the cursor: the raw ClickHouse form and the REPLACE(...) call.
ParseResult<Expression> parse_replace_statement(Parser& p);

// The optimizer hint token after the statement keyword; nothing without one.
ParseResult<std::optional<ast::Hint>> parse_statement_hint(Parser& p);
// WHERE condition and ORDER BY list of a statement's tail; nothing (nothing
// consumed) when the clause does not start here.
ParseResult<std::optional<ast::Where>> parse_where_condition(Parser& p);
// The comments after the statement keyword's token and after the tokens
// [from, to) that no reader took, added to the statement's leading
// comments: those of its head (after INSERT INTO, DELETE FROM, UPDATE) and
// between its parts have no other place. A whole statement passes its last
// token as `to`: those after it are left to the statement list, which
// writes them after the statement.
void keep_untaken_statement_comments(const Parser& p, std::size_t from, std::size_t to,
                                     const ::vantrel::CommentList& after_keyword, ::vantrel::CommentList& leading);
ParseResult<std::optional<ast::OrderBy>> parse_order_by_list(Parser& p);

// The T-SQL OUTPUT clause.
ParseResult<ast::OutputClause> parse_output_clause(Parser& p);

// RETURNING items [INTO targets]; nothing without RETURNING.
ParseResult<std::optional<Expression>> parse_returning_clause(Parser& p);

// The values of MERGE ... THEN INSERT: "(" items ")" or one expression, as a
// Tuple; nothing when no value can be read.
std::optional<Expression> parse_merge_values_list(Parser& p);

// WITH ( PARTITIONS (...) | hints ) of TRUNCATE; nothing when absent.
ParseResult<std::optional<Expression>> parse_truncate_with_options(Parser& p);

}  // namespace varilex
