// Names: identifiers, qualified object names, name lists and the ClickHouse
// query parameters written in braces.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sql/ast/builders.h"
#include "sql/ast/generated/records_literals.h"
#include "sql/parser/core/parser.h"

namespace varilex {

ast::Identifier identifier_from_token(const OwnedToken& token, bool quoted);
// The name token `t` as an identifier, as the name readers take it: its text
// (built in its member), its quoting and span, no comments. Inline: the hot
// readers of columns and table names build their parts with it.
inline ast::Identifier token_identifier(const Parser& p, const Token& t) {
  return ast::Identifier{.name = std::string(token_text(p, t)),
                         .quoted = t.token_type == TokenType::QuotedIdentifier,
                         .trailing_comments = {},
                         .span = t.span};
}
// The same for the token at the cursor, which is taken.
inline ast::Identifier take_token_identifier(Parser& p) { return token_identifier(p, p.tokens[p.cursor++]); }
// The same written into `id`, a fresh identifier, where it stays: the empty
// name is replaced by one constructed from the text, one copy and no general
// replace, and no identifier is moved into place.
[[gnu::always_inline]] inline void fill_token_identifier(const Parser& p, const Token& t, ast::Identifier& id) {
  const std::string_view text = token_text(p, t);
  std::string& name = id.name;
  std::destroy_at(&name);
  try {
    std::construct_at(&name, text.data(), text.size());
  } catch (...) {
    std::construct_at(&name);
    throw;
  }
  id.quoted = t.token_type == TokenType::QuotedIdentifier;
  id.span = t.span;
}
// An Identifier, QuotedIdentifier, Var or String token as an Identifier node.
ParseResult<std::optional<Expression>> take_identifier(Parser& p);
// An Identifier, QuotedIdentifier or Var token as an Identifier with its
// quoted flag and span; nothing (nothing consumed) for any other token, a
// string included, since a string is never a name.
std::optional<ast::Identifier> take_name(Parser& p);
// Runs `read` (returning ParseResult<std::string>) and gives the name the span
// from the first token read to the last.
template <class F>
ParseResult<ast::Identifier> with_token_span(Parser& p, F&& read);

// "{" name ":" type "}" in ClickHouse: the parameter's name and type text, or
// nothing (cursor back on "{").
struct QueryParameter {
  std::string name;
  std::string type;
  Span span;  // from "{" to "}"
};
ParseResult<std::optional<QueryParameter>> parse_clickhouse_query_parameter_parts(Parser& p);
ParseResult<std::optional<Expression>> parse_clickhouse_query_parameter(Parser& p);

// The name as written, quotes included, for a quoted identifier token.
std::string quoted_identifier_text(const Parser& p, const OwnedToken& token);
ParseResult<ast::Identifier> expect_identifier_or_number(Parser& p);
// expect_identifier_token and expect_identifier as an Identifier that keeps
// the token's quoted flag and the span of what was read.
ParseResult<ast::Identifier> expect_name_token(Parser& p);
ParseResult<ast::Identifier> expect_name_or_keyword(Parser& p);
ParseResult<ast::Identifier> parse_identifier(Parser& p);
// parse_identifier into `id`, a fresh identifier. A name token (never the
// start of a digit-led name, which is a number) is written in place, with no
// identifier made and moved; anything else goes through parse_identifier.
ParseStatus assign_parsed_identifier(Parser& p, ast::Identifier& id);
inline ParseStatus read_identifier_into(Parser& p, ast::Identifier& id) {
  const Token* t = p.current();
  if (t && is_name_token(t->token_type)) [[likely]] {
    fill_token_identifier(p, *t, id);
    ++p.cursor;
    return vantrel::ok_unit();
  }
  return assign_parsed_identifier(p, id);
}
ParseResult<ast::Identifier> expect_alias_name(Parser& p);
ParseResult<ast::Identifier> expect_function_name(Parser& p);
ParseResult<std::optional<Expression>> parse_parenthesized_name_tuple(Parser& p);
std::optional<ast::Identifier> take_string_as_identifier(Parser& p);

// One part of a table name (digit-leading MySQL and dashed BigQuery names).
ParseResult<ast::Identifier> parse_table_name_part(Parser& p);
ParseResult<ast::TableRef> parse_qualified_name(Parser& p);
ParseResult<ast::Identifier> parse_qualified_star(Parser& p);
ParseResult<std::vector<ast::Identifier>> parse_identifier_list(Parser& p);
ParseResult<std::vector<std::string>> parse_parenthesized_identifier_list(Parser& p);
ParseResult<std::vector<ast::Identifier>> parse_using_column_list(Parser& p);
std::vector<std::string> parse_name_text_list(Parser& p);
// Names after "(": comma-separated, dotted parts joined in ClickHouse.
ParseResult<std::vector<ast::Identifier>> parse_dotted_name(Parser& p);

template <class F>
ParseResult<ast::Identifier> with_token_span(Parser& p, F&& read) {
  std::uint64_t start = current_or_last_span(p).start();
  auto name = read();
  if (!name.ok()) return vantrel::make_err(std::move(name).error());
  const Token& last = previous_token(p);
  ast::Identifier id;
  id.name = std::move(name).value();
  id.span = last.span.with_start(start);
  return id;
}

}  // namespace varilex
