// Clause bodies the query, statement and DDL parsers call: light operands
// with postfix access, OUTPUT and view column lists, the multi-table INSERT
// body, stage option lists, column and table element clauses, window
// clauses, query options and simple calls.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "sql/ast/records.h"
#include "sql/parser/core/parser.h"

namespace varilex {

// Simple operands and postfix access.
ParseResult<std::optional<Expression>> parse_option_value_expression(Parser& p);
ParseResult<Expression> parse_postfix_access(Parser& p, Expression operand);
std::optional<Span> expression_name_parts(const Expression& e);

// OUTPUT clause and view column lists.
ParseResult<ast::OutputClause> parse_output_clause(Parser& p);
ParseResult<std::vector<ast::ViewColumn>> parse_view_column_list(Parser& p);

// INSERT ALL / INSERT FIRST (cursor after ALL or FIRST).
ParseResult<Expression> parse_multitable_insert(Parser& p, std::vector<std::string> leading_comments, bool overwrite);

// SET STAGE_FILE_FORMAT = ( ... ) and SET STAGE_COPY_OPTIONS = ( ... ).
ParseResult<std::optional<Expression>> parse_stage_option_list(Parser& p);
std::optional<Expression> parse_stage_option_value(Parser& p);

// Column and table element clauses.
bool skip_ignored_column_attribute(Parser& p, ast::ColumnDef& column);
ParseStatus parse_computed_column(Parser& p, ast::ColumnDef& column);
ParseResult<Expression> parse_name_with_column_list(Parser& p);
ParseResult<Expression> parse_added_table_constraint(Parser& p);
ParseResult<std::optional<Expression>> parse_named_constraint_element(Parser& p);
ParseResult<std::vector<Expression>> parse_table_element_run(Parser& p);

// Window clauses, query options and simple calls.
ParseResult<std::optional<Expression>> parse_simple_function_call(Parser& p);
ParseResult<Expression> parse_window_specification(Parser& p);
ParseResult<std::vector<ast::NamedWindow>> parse_named_windows(Parser& p);
ParseResult<Expression> parse_connect_by_comparison(Parser& p);

}  // namespace varilex
