// Snowflake CREATE TAG: the statement kept as one Raw text, its name and
// options as written.
#include "sql/ast/builders.h"
#include "sql/parser/core/statements.h"
#include "sql/parser/ddl/ddl.h"

#include "sql/ast/generated/records_other_statements.h"

namespace varilex {

ParseResult<Expression> parse_create_tag(Parser& p, bool or_replace) {
  if (!p.at_end()) ++p.cursor;
  const std::size_t start = p.cursor;
  while (!p.at_end() && !p.check(TokenType::Semicolon)) ++p.cursor;
  std::string text = or_replace ? "CREATE OR REPLACE TAG " : "CREATE TAG ";
  text += token_range_source_text(p, start, p.cursor);
  return Expression::make(ExpressionKind::Raw, ast::Raw{std::move(text)});
}

}  // namespace varilex
