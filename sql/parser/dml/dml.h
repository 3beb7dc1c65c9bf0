// The DML statement readers written so far, one file per construct in
// sql/parser/dml/. The statement parsers of this family call them.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sql/ast/records.h"
#include "sql/parser/core/parser.h"

namespace varilex {

// INSERT ALL / INSERT FIRST (cursor after ALL or FIRST).
ParseResult<Expression> parse_multitable_insert(Parser& p, std::vector<std::string> leading_comments, bool overwrite);

// REPLACE at the cursor: the raw ClickHouse form and the REPLACE(...) call.
ParseResult<Expression> parse_replace_statement(Parser& p);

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
