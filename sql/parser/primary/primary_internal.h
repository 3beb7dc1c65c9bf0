// Helpers shared by the primary-expression files: node builders and the
// guarded descents every recursive step of the primary grammar goes through.
// Private to sql/parser/primary.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "sql/ast/builders.h"
#include "sql/parser/core/data_types.h"
#include "sql/parser/grammar.h"
#include "sql/parser/core/names.h"
#include "sql/parser/primary/primary.h"
#include "sql/parser/core/statements.h"

namespace varilex::primary_detail {

using T = TokenType;
using K = ExpressionKind;

inline bool current_is(const Parser& p, T t) { return p.check(t); }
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

// A column named by one token: its text, unquoted, with the token's span.
inline Expression column_from_token(const OwnedToken& t, bool with_trailing_comments) {
  ast::Column c;
  c.name.name = t.text;
  c.name.span = t.span;
  c.span = t.span;
  if (with_trailing_comments) c.trailing_comments = t.trailing_comments.vec();
  return Expression::make(K::Column, std::move(c));
}
inline Expression cast_node(Expression value, ast::DataType to) {
  ast::Cast c;
  c.this_ = std::move(value);
  c.to = std::move(to);
  return Expression::make(K::Cast, std::move(c));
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
// A typed literal (DATE 'x', TIMESTAMP 'x') with the comments after its word,
// which it has no place for between the word and its text, written after it.
Expression keep_keyword_comments(Expression literal, OwnedToken& kw);
// TIMESTAMPTZ at the cursor, as its token kind or as a word. Asked before
// nearly every operand, so it reads the token once and stays inline.
inline bool check_timestamptz_keyword(const Parser& p) {
  const Token* t = p.peek(0);
  if (!t) return false;
  return t->token_type == TokenType::TimestampTz || t->word == Word::Timestamptz || t->word == Word::TimestampTz;
}
// The dialects that read a charset introducer (_utf8mb4'text'): the MySQL
// family without TiDB.
inline bool reads_charset_introducer(const Parser& p) {
  return p.is(DialectType::MySQL) || p.is(DialectType::Doris) || p.is(DialectType::StarRocks) ||
         p.is(DialectType::SingleStore);
}
// Whether one of the entry forms may start at the cursor: the words
// APPROXIMATE, CONNECT_BY_ROOT and VARIADIC, or (MySQL family) a charset
// name before a string.
inline bool may_start_entry_form(const Parser& p, T kind) {
  if (kind != T::Var && kind != T::Identifier) return false;
  if (reads_charset_introducer(p)) return true;
  if (kind != T::Var) return false;
  const Word w = token_word(p.tokens[p.cursor]);
  return w == Word::Approximate || w == Word::ConnectByRoot || w == Word::Variadic;
}
// A name token that may start a name-led constructor, a BINARY cast or a
// typed numeric literal rather than a name or call.
inline bool may_start_name_led_form(const Parser& p, const Token& t) {
  const Word w = token_word(t);
  if ((w == Word::Array || w == Word::Struct || w == Word::Map) && (next_is(p, 1, T::Lt) || next_is(p, 1, T::LBrace)))
    return true;
  if (t.token_type == T::Var && w == Word::Binary) return true;
  return next_is(p, 1, T::String);
}
ParseResult<Expression> parse_primary_by_token(Parser& p);
// A number that takes none of the forms parse_number_literal_token reads
// apart (each belongs to one dialect, or to a "::" inside the token): most
// numbers, built from their text at once.
[[gnu::always_inline]] inline bool plain_number(const Parser& p, std::string_view text) {
  return !p.is(DialectType::MySQL) && !p.is(DialectType::Teradata) && !p.is(DialectType::ClickHouse) &&
         text.find("::") == std::string_view::npos;
}
// The string token at the cursor stands alone (no string after it) and has
// no comments: nearly every string literal, built from its text at once.
[[gnu::always_inline]] inline bool lone_plain_string(const Parser& p) {
  return kind_at(p, 1) != T::String && p.tokens[p.cursor].comment_entry == 0;
}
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
