// Readers of the query parser that other folders call: VALUES lists,
// interval unit names, the ClickHouse SETTINGS/FORMAT tail, the tail lifted
// off a set operation, a query or expression operand and COLLATE.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sql/ast/generated/records_select.h"
#include "sql/parser/core/parser.h"

namespace varilex {

// VALUES lists.
ParseResult<Expression> parse_values_list(Parser& p, bool allow_set_operations);
ParseResult<std::vector<Expression>> parse_value_row_items(Parser& p, bool bare_alias = false);
// MySQL writes a row of a VALUES list as ROW(1, 2) too (a VALUES statement or
// a derived table needs it): ROW( opens the row as "(" does, and the row is
// the values inside, not one ROW(...) value. `ahead`: tokens past the cursor.
bool at_values_row_constructor(const Parser& p, std::size_t ahead = 0);
// Whether the VALUES `ahead` tokens past the cursor starts rows read as a
// query (IN's, EXISTS's, a scalar subquery's), not a call of VALUES.
bool values_query_at(const Parser& p, std::size_t ahead = 0);
// The opening of a row: "(", or "ROW(" where the dialect writes it.
ParseStatus expect_values_row_opening(Parser& p);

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

// ClickHouse ORDER BY x DESC COLLATE 'de'.
ParseResult<Expression> parse_collate_suffix(Parser& p, Expression e);

}  // namespace varilex
