// The pieces of the SELECT writer kept in their own files: row limits per
// target (row_limits.cpp), the clauses that close a query, and the grouping
// of comma joins (comma_joins.cpp).
#pragma once

#include <span>
#include <string_view>

#include "sql/generator/generator.h"
#include "sql/support/comment_list.h"

namespace varilex {

namespace ast {
struct Select;
struct Fetch;
struct From;
struct Join;
struct Limit;
struct Offset;
}  // namespace ast

// How a FROM list whose commas come before other joins is written for the
// target: as the writers write it (a comma, or CROSS JOIN where the target
// wants one), with commas, with CROSS JOIN for every comma, or with each
// relation after a comma in parentheses with its joins.
enum class CommaGrouping : unsigned char { AsWritten, Commas, CrossJoins, Parenthesized };
// The grouping that keeps the source's engine's reading in the target's.
CommaGrouping comma_grouping(const Generator& g, const ast::From& from, std::span<const ast::Join> joins);
// FROM with its relations and the joins after them, grouped so (not
// AsWritten, whose FROM and joins the SELECT writer writes itself).
GenStatus write_grouped_from(Generator& g, const ast::From& from, std::span<const ast::Join> joins,
                             CommaGrouping grouping);

// The row limit of a query as read, whichever node held it (a SELECT, a set
// operation, a parenthesized query): the values and their comments.
struct RowLimitClauses {
  const Expression* limit = nullptr;  // LIMIT's count; ALL or NULL for no limit
  bool limit_percent = false;
  const vantrel::CommentList* limit_comments = nullptr;
  const Expression* offset = nullptr;
  bool offset_rows = false;  // written OFFSET n ROWS
  const vantrel::CommentList* offset_comments = nullptr;
  const ast::Fetch* fetch = nullptr;
  bool ordered = false;        // an ORDER BY comes before
  bool order_addable = true;   // T-SQL's placeholder ORDER BY may be written here
};

// What goes before each clause: a blank, or a line break in pretty layout.
using RowLimitSeparator = void (*)(Generator&);

// LIMIT, OFFSET and FETCH in the forms and the order the target reads,
// after ORDER BY. What the target cannot say is reported as unsupported.
GenStatus write_row_limit(Generator& g, const RowLimitClauses& clauses, RowLimitSeparator separate);

// The LIMIT, OFFSET and FETCH a SELECT is written with: its own, or those a
// rebuild lends it in their place.
struct SelectRowLimit {
  const ast::Limit* limit = nullptr;
  const ast::Offset* offset = nullptr;
  const ast::Fetch* fetch = nullptr;
};
SelectRowLimit own_row_limit(const ast::Select& select);

// What the head of the row limit decided, for the tail.
struct RowLimitState {
  SelectRowLimit clauses;
  bool top_dialect = false;
  bool top_written = false;
  bool limit_in_top = false;  // the LIMIT was written as TOP
  bool top_as_fetch = false;  // the TOP is to be written as FETCH FIRST
  bool order_lent = false;    // an ORDER BY lent to the SELECT comes before
};

// TOP after SELECT [DISTINCT], where the target writes one; the row-limit
// clauses are those of `state`.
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
