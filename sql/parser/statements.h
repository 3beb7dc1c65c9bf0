// The statement level: the input check, one statement, the statement list,
// raw statement text, the tail of a parenthesised query and the statements of
// a BEGIN name ... END name block.
#pragma once

#include <string_view>
#include <vector>

#include "sql/ast/records.h"
#include "sql/parser/parser.h"

namespace varilex {

ParseStatus check_end_of_input(Parser& p);
ParseResult<Expression> parse_statement(Parser& p);
ParseResult<Expression> parse_single_statement(Parser& p);
ParseResult<std::vector<Expression>> parse_statements(Parser& p);
// The statement text from token `start` to the next ";" (cursor left there).
Expression make_raw_command(Parser& p, std::size_t start);
ParseResult<Expression> parse_trailing_query_modifiers(Parser& p, Expression node);
ParseResult<std::vector<Expression>> parse_end_delimited_block(Parser& p, std::string_view name);
// Whether a failed ClickHouse statement starting at token `start` is kept as
// its raw text instead.
bool clickhouse_raw_fallback_applies(const Parser& p, const SqlError& failure, std::size_t start);
// The rest of a statement as raw text (parentheses balanced).
Expression token_range_text(Parser& p);

}  // namespace varilex
