// CREATE TYPE [IF NOT EXISTS] name [AS ENUM (...) | AS (attributes) |
// AS RANGE (...)]: an enumerated, composite or range type, or a shell type
// when no AS follows. The base-type form with its parenthesised support
// functions has no place in the tree and is kept as written.
#include "sql/ast/builders.h"
#include "sql/parser/core/data_types.h"
#include "sql/parser/core/names.h"
#include "sql/parser/core/statements.h"
#include "sql/parser/ddl/ddl.h"
#include "sql/parser/grammar.h"

#include "sql/ast/generated/records_data_types.h"
#include "sql/ast/generated/records_sequence_type_ddl.h"

namespace varilex {

namespace {

using T = TokenType;
using K = ExpressionKind;
using TD = ast::TypeDefinition;

SqlError no_definition_error(const Parser& p) {
  return make_parse_error(p, "Expected ENUM, composite type definition, or RANGE after AS");
}

// ( name type [COLLATE name], ... ), cursor on "(".
ParseResult<TD> read_composite(Parser& p) {
  ++p.cursor;
  std::vector<ast::TypeAttribute> attributes;
  while (true) {
    ast::TypeAttribute attribute;
    VANTREL_ASSIGN_OR_RETURN(attribute.name, expect_name_token(p));
    VANTREL_ASSIGN_OR_RETURN(attribute.data_type, parse_data_type(p));
    if (match_word(p, Word::Collate)) {
      VANTREL_ASSIGN_OR_RETURN(attribute.collate, expect_name_token(p));
    }
    attributes.push_back(std::move(attribute));
    if (!p.eat(T::Comma)) break;
  }
  VANTREL_TRY(expect_kind(p, T::RParen));
  return TD(TD::Composite{std::move(attributes)});
}

// ENUM ( 'label', ... ), cursor on ENUM.
ParseResult<TD> read_enum(Parser& p) {
  ++p.cursor;
  VANTREL_TRY(expect_kind(p, T::LParen));
  std::vector<std::string> labels;
  if (!p.check(T::RParen)) {
    while (true) {
      VANTREL_ASSIGN_OR_RETURN(OwnedToken label, expect_token(p, T::String));
      labels.push_back(std::move(label.text));
      if (!p.eat(T::Comma)) break;
    }
  }
  VANTREL_TRY(expect_kind(p, T::RParen));
  return TD(TD::Enum{std::move(labels)});
}

// [=] function name after SUBTYPE_DIFF or CANONICAL, as written (a
// qualified or quoted name keeps its dots and quotes).
ParseResult<std::string> read_function_name(Parser& p) {
  p.eat(T::Eq);
  const std::size_t start = p.cursor;
  VANTREL_TRY(parse_qualified_name(p));
  return token_range_source_text(p, start, p.cursor);
}

// RANGE ( [SUBTYPE [=]] type [, SUBTYPE_DIFF [=] f] [, CANONICAL [=] f] ),
// cursor on RANGE.
ParseResult<TD> read_range(Parser& p) {
  ++p.cursor;
  VANTREL_TRY(expect_kind(p, T::LParen));
  if (match_plain_word(p, Word::Subtype)) p.eat(T::Eq);
  TD::Range range;
  const std::size_t start = p.cursor;
  VANTREL_ASSIGN_OR_RETURN(range.subtype, parse_data_type(p));
  // A type that is no built-in one keeps the name as written.
  if (range.subtype.tag() == ast::DataType::Tag::Custom)
    range.subtype = ast::DataType(ast::DataType::Custom{token_range_source_text(p, start, p.cursor)});
  while (p.check(T::Comma)) {
    if (check_plain_word_at(p, 1, Word::SubtypeDiff)) {
      p.cursor += 2;
      VANTREL_ASSIGN_OR_RETURN(range.subtype_diff, read_function_name(p));
    } else if (check_plain_word_at(p, 1, Word::Canonical)) {
      p.cursor += 2;
      VANTREL_ASSIGN_OR_RETURN(range.canonical, read_function_name(p));
    } else {
      // SUBTYPE_OPCLASS, COLLATION and the other options have no field: the
      // statement is kept as written.
      keep_statement_as_text(p);
      return TD(std::move(range));
    }
  }
  VANTREL_TRY(expect_kind(p, T::RParen));
  return TD(std::move(range));
}

}  // namespace

ParseResult<Expression> parse_create_type(Parser& p) {
  VANTREL_TRY(expect_kind(p, T::Type));
  ast::CreateType type;
  type.if_not_exists = eat_if_not_exists(p);
  VANTREL_ASSIGN_OR_RETURN(type.name, parse_qualified_name(p));
  if (p.check(T::LParen)) {
    // CREATE TYPE name (INPUT = f, OUTPUT = g, ...): its options have no
    // fields, so the statement is kept as written.
    keep_statement_as_text(p);
    return Expression::make(K::CreateType, std::move(type));
  }
  if (!p.eat(T::As)) {
    type.definition = TD(TD::Base{});
    return Expression::make(K::CreateType, std::move(type));
  }
  if (p.at_end()) return vantrel::make_err(no_definition_error(p));
  ParseResult<TD> definition = vantrel::make_err(no_definition_error(p));
  if (p.check(T::LParen))
    definition = read_composite(p);
  else if (p.check(T::Enum))
    definition = read_enum(p);
  else if (p.check(T::Range))
    definition = read_range(p);
  if (!definition.ok()) return vantrel::make_err(std::move(definition).error());
  type.definition = std::move(definition).value();
  return Expression::make(K::CreateType, std::move(type));
}

}  // namespace varilex
