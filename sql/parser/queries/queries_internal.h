// Readers shared between the files of the query parser: the SELECT clauses,
// table references and joins, set operations and WITH.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "sql/ast/generated/records_operators.h"
#include "sql/ast/generated/records_select.h"
#include "sql/ast/wrappers.h"
#include "sql/parser/core/parser.h"
#include "sql/parser/grammar.h"

namespace varilex::queries {

using T = TokenType;
using K = ExpressionKind;

// Through the wrapper a comment before an operator may leave around the
// whole operation.
inline bool is_set_operation(const Expression& e) {
  const Expression* p = &ast::unwrap_annotated(e);
  return p->is(K::Union) || p->is(K::Intersect) || p->is(K::Except);
}
// A Subquery node around `inner`.
Expression subquery_of(Expression inner, std::vector<std::string> trailing_comments = {});
// BigQuery's `|> operation` stages after `query`, each a PipeOperator around
// the stages before it; the query itself when none follows.
ParseResult<Expression> parse_pipe_operators(Parser& p, Expression query);

// parse_select_expressions, parse_from_sources, parse_table_reference and
// parse_joins are declared in grammar.h: the statement readers share them.
// parse_from_sources into `out`.
ParseStatus read_from_sources(Parser& p, std::vector<Expression>& out);
// LIMIT / OFFSET / ClickHouse LIMIT BY / FETCH.
struct RowLimits {
  std::optional<ast::Limit> limit;
  std::optional<ast::Offset> offset;
  std::optional<ast::Fetch> fetch;
  std::optional<std::vector<Expression>> limit_by;
  // ClickHouse LIMIT n BY x LIMIT [o,] m: the second LIMIT.
  std::optional<ast::Limit> outer_limit;
  std::optional<ast::Offset> outer_offset;
  // How many of LIMIT's first comments, those after the clause before it,
  // a reader of that clause took too: that clause gives them up.
  std::uint32_t taken_from_clause = 0;
};
// Where the row limits are read. After a SELECT's clauses LIMIT takes the
// comments after the clause before it, and ClickHouse reads LIMIT ... BY;
// after a parenthesized query or a set operation the ")" or the operand
// before keeps its own comments, and there is no LIMIT ... BY.
enum class RowLimitPlace : std::uint8_t { Select, AfterQuery };
// The row limit clauses at the cursor into `out`, a fresh record: filled in
// place, since the record is moved on from there only once. Every query
// reads the same forms here: LIMIT n [PERCENT], LIMIT offset, count,
// OFFSET n [ROW|ROWS] [LIMIT n], then FETCH.
ParseStatus read_row_limit_clauses(Parser& p, RowLimits& out, RowLimitPlace place = RowLimitPlace::Select);
// ORDER BY after a parenthesized query or a set operation, with the comments
// between its words on the first key.
ParseResult<std::optional<ast::OrderBy>> read_query_order_by(Parser& p);
// The comments a LIMIT or OFFSET clause writes after its count: those on the
// lines before its keyword (at `keyword_at`), those after the keyword and
// those after `count`, just read, when it keeps none of its own. In the
// "LIMIT offset, count" form, `comma_at` is the comma: the comments after the
// offset (`offset`, unless it keeps them) and after the comma come next.
// With `percent`, the count was followed by PERCENT, just read: the comments
// after the count come before those after the word.
std::vector<std::string> row_limit_comments(const Parser& p, std::size_t keyword_at, const Expression& count,
                                            const Expression* offset = nullptr, std::size_t comma_at = 0,
                                            bool percent = false);
// FETCH {FIRST|NEXT} [n] [PERCENT] {ROW|ROWS} {ONLY|WITH TIES} (cursor after FETCH),
// with the comments before FETCH and within the clause.
ParseResult<ast::Fetch> parse_fetch_clause(Parser& p);

}  // namespace varilex::queries
