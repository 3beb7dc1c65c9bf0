// Small readers and builders the query, DML and DDL parsers call: VALUES
// lists, interval unit names, query tails, call and alias nodes, option
// pairs, index key parts, table properties, the Teradata CREATE TABLE tail,
// raw clause text, the ClickHouse COLLATE suffix and dotted name text.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sql/ast/records.h"
#include "sql/parser/core/parser.h"

namespace varilex {

// VALUES lists.
ParseResult<Expression> parse_values_list(Parser& p, bool allow_set_operations);
ParseResult<std::vector<Expression>> parse_value_row_items(Parser& p);

// Interval unit names (DAY, days, dd, QTR, MSEC ...).
std::optional<ast::IntervalUnit> interval_unit_from_text(std::string_view text);
std::optional<ast::IntervalUnit> lookup_interval_unit(std::string_view upper);

// Query tails.
struct ClickHouseOutputClauses {
  std::optional<std::vector<Expression>> settings;
  std::optional<Expression> format;
};
ParseResult<ClickHouseOutputClauses> parse_clickhouse_output_clauses(Parser& p);
// ORDER BY, LIMIT and OFFSET lifted off the last SELECT of a set operation.
// A plain LIMIT or OFFSET comes as its expression; one with PERCENT, ROWS or
// comments comes as the whole Limit or Offset node, so that no flag is lost.
struct SetOperationTail {
  std::optional<ast::OrderBy> order_by;
  std::optional<Expression> limit;
  std::optional<Expression> offset;
};
SetOperationTail take_set_operation_tail(Expression& query);
ParseResult<std::optional<Expression>> parse_query_or_expression_body(Parser& p);





// Raw clause text.
std::string join_option_token_texts(std::vector<std::pair<std::string, TokenType>> tokens);
void append_parenthesized_token_text(Parser& p, std::string& out);
std::string quote_identifier_for_text(const ast::Identifier& id);

// ClickHouse ORDER BY x DESC COLLATE 'de'.
ParseResult<Expression> parse_collate_suffix(Parser& p, Expression e);

// s.t.a.b for a Dot chain over a column; empty for other kinds.
std::string dotted_name_text(const Expression& e);

}  // namespace varilex
