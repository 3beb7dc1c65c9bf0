// ROW FORMAT bodies: SERDE 'class' [WITH SERDEPROPERTIES (...)], or
// [DELIMITED] with its TERMINATED BY / ESCAPED BY / NULL DEFINED AS parts,
// each tried once in its fixed order (a part out of order stays at the
// cursor for the caller).
#include "sql/ast/builders.h"
#include "sql/parser/ddl/ddl.h"
#include "sql/parser/grammar.h"

#include "sql/ast/generated/records_literals.h"
#include "sql/ast/generated/records_storage_properties.h"

namespace varilex {

namespace {

using T = TokenType;
using K = ExpressionKind;

// The string after a matched keyword group; the group stays consumed when no
// string follows and the field stays empty.
std::optional<Expression> value_after(Parser& p, std::initializer_list<Word> words) {
  if (!match_words(p, words)) return std::nullopt;
  return take_string_literal(p);
}

}  // namespace

ParseResult<Expression> parse_row_format(Parser& p) {
  if (match_word(p, Word::Serde)) {
    ast::RowFormatSerdeProperty serde;
    std::optional<Expression> cls = take_string_literal(p);
    serde.this_ = cls ? std::move(*cls) : null_node();
    VANTREL_ASSIGN_OR_RETURN(serde.serde_properties, parse_serde_properties(p));
    return Expression::make(K::RowFormatSerdeProperty, std::move(serde));
  }
  match_word(p, Word::Delimited);
  ast::RowFormatDelimitedProperty d;
  d.fields = value_after(p, {Word::Fields, Word::Terminated, Word::By});
  if (d.fields) d.escaped = value_after(p, {Word::Escaped, Word::By});
  d.collection_items = value_after(p, {Word::Collection, Word::Items, Word::Terminated, Word::By});
  d.map_keys = value_after(p, {Word::Map, Word::Keys, Word::Terminated, Word::By});
  d.lines = value_after(p, {Word::Lines, Word::Terminated, Word::By});
  d.null = value_after(p, {Word::Null, Word::Defined, Word::As});
  VANTREL_ASSIGN_OR_RETURN(d.serde, parse_serde_properties(p));
  return Expression::make(K::RowFormatDelimitedProperty, std::move(d));
}

ParseResult<std::optional<Expression>> parse_row_format_after_row(Parser& p) {
  using Out = std::optional<Expression>;
  if (!p.eat(T::Format)) return Out{};
  VANTREL_ASSIGN_OR_RETURN(Expression format, parse_row_format(p));
  return Out{std::move(format)};
}

ParseResult<std::optional<Expression>> parse_serde_properties(Parser& p) {
  using Out = std::optional<Expression>;
  const std::size_t start = p.cursor;
  const bool with = match_word(p, Word::With);
  if (!p.check(T::SerdeProperties)) {
    p.cursor = start;
    return Out{};
  }
  ++p.cursor;
  ast::SerdeProperties props;
  if (p.eat(T::LParen)) {
    VANTREL_ASSIGN_OR_RETURN(props.expressions, parse_property_entries(p));
  }
  if (with) props.with_ = Expression::make(K::Boolean, ast::BooleanLiteral{true});
  return Out{Expression::make(K::SerdeProperties, std::move(props))};
}

}  // namespace varilex
