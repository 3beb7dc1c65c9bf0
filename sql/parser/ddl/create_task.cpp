// Snowflake CREATE TASK name [options] AS statement: the name and the
// options kept as written, the body read as a statement of its own.
#include "sql/ast/builders.h"
#include "sql/parser/core/names.h"
#include "sql/parser/core/statements.h"
#include "sql/parser/ddl/ddl.h"
#include "sql/parser/grammar.h"

#include "sql/ast/generated/records_drop_partition_ddl.h"

namespace varilex {

namespace {

using T = TokenType;
using K = ExpressionKind;

bool at_name_part(const Parser& p) {
  const Token* t = p.current();
  return t && (is_name_token(t->token_type) || token_can_be_identifier(p));
}

// name(.name)*: a dot not followed by a part keeps the dot and reads no part.
ParseStatus skip_task_name(Parser& p) {
  do {
    if (at_name_part(p)) {
      ++p.cursor;
    } else if (p.cursor >= p.tokens.size()) {
      return vantrel::make_err(unexpected_end_error(p));
    }
  } while (p.eat(T::Dot));
  return vantrel::ok_unit();
}

}  // namespace

ParseResult<Expression> parse_create_task(Parser& p, bool or_replace) {
  if (!p.at_end()) ++p.cursor;
  ast::CreateTask task;
  task.or_replace = or_replace;
  task.if_not_exists = eat_if_not_exists(p);
  const std::size_t name_start = p.cursor;
  VANTREL_TRY(skip_task_name(p));
  // As written, so that a quoted part keeps its quotes.
  task.name = token_range_source_text(p, name_start, p.cursor);
  // The options run to AS outside parentheses (a CAST(x AS t) in WHEN stays
  // inside them).
  const std::size_t options_start = p.cursor;
  std::size_t depth = 0;
  while (!p.at_end() && !p.check(T::Semicolon) && !(depth == 0 && p.check(T::As))) {
    if (p.check(T::LParen)) ++depth;
    if (p.check(T::RParen) && depth > 0) --depth;
    ++p.cursor;
  }
  task.properties = token_range_source_text(p, options_start, p.cursor);
  if (!p.eat(T::As)) return vantrel::make_err(make_parse_error(p, "Expected AS keyword in CREATE TASK"));
  VANTREL_ASSIGN_OR_RETURN(task.body, parse_statement(p));
  return Expression::make(K::CreateTask, std::move(task));
}

}  // namespace varilex
