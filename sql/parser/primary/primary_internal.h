// Helpers shared by the primary-expression files: node builders and the
// guarded descents every recursive step of the primary grammar goes through.
// Private to sql/parser/primary.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "sql/parser/core/data_types.h"
#include "sql/parser/grammar.h"
#include "sql/parser/core/names.h"
#include "sql/parser/primary/primary.h"
#include "sql/parser/core/statements.h"

namespace varilex::primary_detail {

using T = TokenType;
using K = ExpressionKind;

// parse_primary under one depth unit and the stack-growth rule.
inline ParseResult<Expression> guarded_primary(Parser& p) {
  return guarded_step(p, [&] { return parse_primary(p); });
}

inline bool is_name_token(T t) { return t == T::Identifier || t == T::QuotedIdentifier || t == T::Var; }
inline bool current_is(const Parser& p, T t) { return p.check(t); }
inline bool next_is(const Parser& p, std::size_t ahead, T t) {
  const Token* tok = p.peek(ahead);
  return tok && tok->token_type == t;
}
// The kind of the token `ahead` of the cursor, or Eof past the end.
inline T kind_at(const Parser& p, std::size_t ahead) {
  const Token* tok = p.peek(ahead);
  return tok ? tok->token_type : T::Eof;
}
inline bool is_string_kind(T t) {
  switch (t) {
    case T::String: case T::DollarString: case T::TripleDoubleQuotedString: case T::TripleSingleQuotedString:
    case T::BitString: case T::HexString: case T::ByteString: case T::NationalString: case T::EscapeString:
    case T::RawString: case T::HeredocString: case T::HeredocStringAlternative: case T::UnicodeString:
      return true;
    default:
      return false;
  }
}

inline Expression string_literal(std::string text) {
  return Expression::make(K::Literal, ast::Literal(ast::Literal::String{std::move(text)}));
}
inline Expression number_literal(std::string text) {
  return Expression::make(K::Literal, ast::Literal(ast::Literal::Number{std::move(text)}));
}
inline Expression boolean_node(bool v) { return Expression::make(K::Boolean, ast::BooleanLiteral{v}); }
inline Expression null_node() { return Expression::empty(K::Null); }
inline Expression var_node(std::string text) { return Expression::make(K::Var, ast::Var{std::move(text)}); }

inline ast::Identifier bare_identifier(std::string name) {
  ast::Identifier id;
  id.name = std::move(name);
  return id;
}
inline Expression column_node(ast::Identifier name, std::optional<ast::Identifier> table = std::nullopt) {
  ast::Column c;
  c.name = std::move(name);
  c.table = std::move(table);
  return Expression::make(K::Column, std::move(c));
}
// A column named by one token: its text, unquoted, with the token's span.
inline Expression column_from_token(const OwnedToken& t, bool with_trailing_comments) {
  ast::Column c;
  c.name.name = t.text;
  c.name.span = t.span;
  c.span = t.span;
  if (with_trailing_comments) c.trailing_comments = t.trailing_comments.vec();
  return Expression::make(K::Column, std::move(c));
}
inline Expression function_node(std::string name, std::vector<Expression> args) {
  ast::Function f;
  f.name = std::move(name);
  f.args = std::move(args);
  return Expression::make(K::Function, std::move(f));
}
// A plain alias: the value named by `name`, every other field empty.
inline Expression plain_alias(Expression value, ast::Identifier name) {
  ast::Alias a;
  a.this_ = std::move(value);
  a.alias = std::move(name);
  return Expression::make(K::Alias, std::move(a));
}
inline Expression cast_node(Expression value, ast::DataType to) {
  ast::Cast c;
  c.this_ = std::move(value);
  c.to = std::move(to);
  return Expression::make(K::Cast, std::move(c));
}
inline Expression binary_node(K kind, Expression left, Expression right) {
  ast::BinaryOp op;
  op.left = std::move(left);
  op.right = std::move(right);
  return Expression::make(kind, std::move(op));
}
inline Expression not_node(Expression inner) {
  return Expression::make(K::Not, ast::UnaryOp{std::move(inner), std::nullopt});
}
inline SqlError error_at(const Parser& p, std::string_view message) { return make_parse_error(p, message); }

// Readers of the primary body, one per file family.
ParseResult<std::optional<Expression>> parse_approximate(Parser& p);
ParseResult<std::optional<Expression>> parse_charset_introducer(Parser& p);
ParseResult<std::optional<Expression>> parse_variadic(Parser& p);
ParseResult<Expression> parse_bracket_array(Parser& p);
ParseResult<Expression> parse_brace_form(Parser& p);
ParseResult<Expression> parse_exists(Parser& p);
ParseResult<Expression> parse_row_constructor(Parser& p);
ParseResult<Expression> parse_date_keyword(Parser& p);
ParseResult<Expression> parse_time_keyword(Parser& p);
ParseResult<Expression> parse_interval_keyword(Parser& p);
ParseResult<Expression> parse_timestamptz_keyword(Parser& p);
bool check_timestamptz_keyword(const Parser& p);
ParseResult<Expression> parse_primary_by_token(Parser& p);
ParseResult<Expression> parse_string_literal_token(Parser& p);
ParseResult<Expression> parse_number_literal_token(Parser& p);
ParseResult<Expression> parse_timestamp_keyword(Parser& p);
ParseResult<Expression> parse_datetime_keyword(Parser& p);
ParseResult<Expression> parse_star_primary(Parser& p);
ParseResult<std::optional<Expression>> parse_typed_constructor(Parser& p);
ParseResult<std::optional<Expression>> parse_typed_numeric_literal(Parser& p);
ParseResult<std::optional<Expression>> parse_binary_cast(Parser& p);
ParseResult<std::optional<Expression>> parse_percent_parameter(Parser& p);
ParseResult<std::optional<Expression>> parse_parameter_token(Parser& p);

}  // namespace varilex::primary_detail
