// The Snowflake point of a clone: AT ( ... ) or BEFORE ( ... ), kept as the
// text written, shared by CREATE SCHEMA and CREATE DATABASE.
#include "sql/ast/builders.h"
#include "sql/parser/core/statements.h"
#include "sql/parser/ddl/ddl.h"

#include "sql/ast/generated/records_other_statements.h"

namespace varilex {

ParseResult<std::optional<Expression>> parse_time_travel_point(Parser& p) {
  using T = TokenType;
  using Out = std::optional<Expression>;
  if (!check_plain_word(p, Word::At) && !p.check(T::Before)) return Out{};
  const std::size_t first = p.cursor++;
  VANTREL_TRY(expect_kind(p, T::LParen));
  std::size_t depth = 1;
  while (depth > 0) {
    // A point cut off by the end of the statement is incomplete SQL.
    if (p.at_statement_end()) {
      VANTREL_TRY(expect_kind(p, T::RParen));
    }
    if (p.check(T::LParen)) ++depth;
    if (p.check(T::RParen)) --depth;
    ++p.cursor;
  }
  return Out{Expression::make(ExpressionKind::Raw, ast::Raw{token_range_source_text(p, first, p.cursor)})};
}

}  // namespace varilex
