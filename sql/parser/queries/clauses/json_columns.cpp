// The COLUMNS clause of JSON_TABLE: named columns with a type (MySQL's with
// a character set) or FOR ORDINALITY, FORMAT JSON, EXISTS and PATH, and NESTED PATH groups with a COLUMNS
// clause of their own. Nested groups recurse through the guarded entry.
#include "sql/parser/core/data_types.h"
#include "sql/parser/core/names.h"
#include "sql/parser/queries/clauses/query_clauses.h"
#include "sql/parser/core/type_builders.h"

#include "sql/ast/generated/records_json_construction.h"
#include "sql/ast/generated/records_literals.h"

namespace varilex {

namespace {

using T = TokenType;
using K = ExpressionKind;

// No column type stands here: the clause words that may follow a name.
bool no_type_follows(const Parser& p) {
  const Token* t = p.current();
  if (!t || t->token_type == T::Comma || t->token_type == T::RParen || t->token_type == T::Eof) return true;
  return check_word(p, Word::Path) || check_word(p, Word::Format) || check_word(p, Word::For);
}

ParseResult<std::optional<Expression>> parse_json_column_def(Parser& p) {
  using Out = std::optional<Expression>;
  ast::JSONColumnDef col;
  if (match_word(p, Word::Nested)) {
    match_word(p, Word::Path);
    col.path = take_string_literal(p);
    VANTREL_ASSIGN_OR_RETURN(col.nested_schema, parse_columns_clause(p));
    return Out{Expression::make(K::JSONColumnDef, std::move(col))};
  }
  VANTREL_ASSIGN_OR_RETURN(Out name, take_identifier(p));
  if (!name) return Out{};
  col.this_ = std::move(*name);
  if (match_words(p, {Word::For, Word::Ordinality})) {
    col.ordinality = Expression::make(K::Boolean, ast::BooleanLiteral{true});
  } else if (!no_type_follows(p)) {
    VANTREL_ASSIGN_OR_RETURN(DataType type, parse_data_type(p));
    col.kind = tb::format_data_type_name(type);
    // MySQL's character set of a string column.
    if (check_plain_word(p, Word::Character) && p.check_next(T::Set)) {
      p.cursor += 2;
      VANTREL_ASSIGN_OR_RETURN(std::string charset, expect_identifier(p));
      col.character_set = std::move(charset);
    }
  }
  col.format_json = match_words(p, {Word::Format, Word::Json});
  // EXISTS PATH: whether the path finds anything, as the declared type.
  col.exists = p.eat(T::Exists);
  if (match_word(p, Word::Path)) col.path = take_string_literal(p);
  // DEFAULT ... ON EMPTY and the other per-column options have no field.
  if (check_word(p, Word::Default) || check_word(p, Word::Null) || check_word(p, Word::Error) ||
      check_word(p, Word::Empty))
    return vantrel::make_err(make_parse_error(p, "Unsupported syntax: JSON_TABLE column option"));
  return Out{Expression::make(K::JSONColumnDef, std::move(col))};
}

}  // namespace

ParseResult<std::optional<Expression>> parse_json_columns_schema(Parser& p) {
  using Out = std::optional<Expression>;
  if (!match_word(p, Word::Columns)) return Out{};
  ast::JSONSchema schema;
  if (!p.eat(T::LParen)) {
    VANTREL_ASSIGN_OR_RETURN(Out col, parse_json_column_def(p));
    if (col) schema.expressions.push_back(std::move(*col));
    return Out{Expression::make(K::JSONSchema, std::move(schema))};
  }
  if (!p.check(T::RParen)) {
    while (true) {
      VANTREL_ASSIGN_OR_RETURN(Out col, parse_json_column_def(p));
      if (col) schema.expressions.push_back(std::move(*col));
      if (!p.eat(T::Comma)) break;
    }
  }
  VANTREL_TRY(expect_kind(p, T::RParen));
  return Out{Expression::make(K::JSONSchema, std::move(schema))};
}

ParseResult<std::optional<Expression>> parse_columns_clause(Parser& p) {
  return guarded_step(p, [&] { return parse_json_columns_schema(p); });
}

}  // namespace varilex
