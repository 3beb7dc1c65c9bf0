// The pieces of the SELECT writer kept in their own files: row limits per
// target (row_limits.cpp) and the clauses that close a query.
#pragma once

#include <span>
#include <string_view>

#include "sql/generator/generator.h"

namespace varilex {

namespace ast {
struct Select;
}

// What the head of the row limit decided, for the tail.
struct RowLimitState {
  bool top_dialect = false;
  bool top_written = false;
};

// TOP after SELECT [DISTINCT], where the target writes one.
GenStatus write_head_row_limit(Generator& g, const ast::Select& select, RowLimitState& state);
// After ORDER BY: the T-SQL placeholder ORDER BY, LIMIT, OFFSET, LIMIT BY.
GenStatus write_tail_row_limit(Generator& g, const ast::Select& select, const RowLimitState& state);
// SETTINGS, FORMAT, FETCH, the query sample, locks, FOR XML / JSON, OPTION.
GenStatus write_trailing_clauses(Generator& g, const ast::Select& select, const RowLimitState& state);

// " KEYWORD condition" (pretty: the keyword on its own line, the condition
// one level deeper on the next).
GenStatus generate_condition_clause(Generator& g, std::string_view keyword, const Expression& condition);
GenStatus generate_distribute_by(Generator& g, std::span<const Expression> items);

}  // namespace varilex
