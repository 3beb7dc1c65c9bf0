// Snowflake CREATE STAGE, kept as text (cursor on STAGE): the body's tokens
// with normalised spacing, a bare FILE_FORMAT = name written in its
// parenthesised form. Every token is written as in the source, so quoted
// names and strings keep their quotes.
#include <string>

#include "sql/parser/core/statements.h"
#include "sql/parser/ddl/ddl.h"

#include "sql/ast/generated/records_other_statements.h"

namespace varilex {

namespace {

using T = TokenType;

bool is_word(T k) { return k == T::Identifier || k == T::Var; }

}  // namespace

ParseResult<Expression> parse_create_stage(Parser& p, bool or_replace, bool temporary) {
  ++p.cursor;  // STAGE
  const std::size_t first = p.cursor;
  while (!p.at_end() && !p.check(T::Semicolon) && !p.check(T::Eof)) ++p.cursor;
  const std::size_t end = p.cursor;
  auto kind = [&](std::size_t i) { return i < end ? p.tokens[i].token_type : T::Eof; };
  auto text = [&](std::size_t i) { return token_range_source_text(p, i, i + 1); };
  std::string body;
  std::optional<T> previous;
  for (std::size_t i = first; i < end;) {
    const T k = kind(i);
    if (is_word(k) && token_word(p.tokens[i]) == Word::FileFormat && kind(i + 1) == T::Eq &&
        (i + 2 >= end || kind(i + 2) != T::LParen)) {
      if (!body.empty() && previous != T::LParen) body += ' ';
      body += "FILE_FORMAT=(FORMAT_NAME=";
      i += 2;
      const T value = kind(i);
      if (i < end && (value == T::String || is_word(value))) {
        body += text(i);
        ++i;
        if (is_word(value) && kind(i) == T::Dot && i + 1 < end) {
          body += "." + text(i + 1);
          i += 2;
        }
      }
      body += ')';
      previous = T::RParen;
      continue;
    }
    const bool glued_before = previous == T::LParen || previous == T::Dot || previous == T::Eq;
    const bool glued_token = k == T::LParen || k == T::RParen || k == T::Comma || k == T::Dot || k == T::Eq;
    if (!body.empty() && !glued_before && !glued_token) body += ' ';
    body += text(i);
    previous = k;
    ++i;
  }
  std::string head = "CREATE";
  if (or_replace) head += " OR REPLACE";
  if (temporary) head += " TEMPORARY";
  head += " STAGE";
  return Expression::make(ExpressionKind::Raw, ast::Raw{head + " " + body});
}

}  // namespace varilex
