// Small literal and declaration readers of the statement parsers: a
// string-like literal token, and the XMLNAMESPACES declarations of XMLTABLE.
#include "sql/parser/grammar.h"
#include "sql/parser/core/names.h"
#include "sql/parser/core/statement_forms.h"

#include "sql/ast/generated/records_literals.h"
#include "sql/ast/generated/records_operators.h"

namespace varilex {

namespace {

using T = TokenType;
using K = ExpressionKind;

// A prefix or column name; a string is never taken as a name.
ParseResult<std::optional<Expression>> take_prefix_name(Parser& p) {
  if (p.check(T::String)) return std::optional<Expression>{};
  return take_identifier(p);
}

// An optional alias after a namespace URI: [AS] name, or AS (names). After
// AS a name or a list must follow, so that the keyword is never lost.
ParseResult<Expression> parse_namespace_alias(Parser& p, Expression uri) {
  std::optional<std::string> keyword;
  if (p.check(T::As) || p.check(T::Alias)) {
    keyword = statement_detail::keyword_source_text(p, p.cursor);
    ++p.cursor;
    if (p.eat(T::LParen)) {
      std::vector<ast::Identifier> columns;
      do {
        VANTREL_ASSIGN_OR_RETURN(auto name, take_prefix_name(p));
        if (!name) return vantrel::make_err(expected_identifier_error(p));
        columns.push_back(std::move(name->as<ast::Identifier>()));
      } while (p.eat(T::Comma));
      VANTREL_TRY(expect_kind(p, T::RParen));
      ast::Alias a;
      a.this_ = std::move(uri);
      a.alias = bare_identifier("");
      a.column_aliases = std::move(columns);
      a.alias_explicit_as = true;
      a.alias_keyword = std::move(keyword);
      return Expression::make(K::Alias, std::move(a));
    }
  }
  VANTREL_ASSIGN_OR_RETURN(auto name, take_prefix_name(p));
  if (!name) {
    if (keyword) return vantrel::make_err(expected_identifier_error(p));
    return uri;
  }
  ast::Alias a;
  a.this_ = std::move(uri);
  a.alias = std::move(name->as<ast::Identifier>());
  a.alias_explicit_as = keyword.has_value();
  a.alias_keyword = std::move(keyword);
  return Expression::make(K::Alias, std::move(a));
}

}  // namespace

std::optional<Expression> take_string_literal(Parser& p) {
  using L = ast::Literal;
  const Token* t = p.current();
  if (!t) return std::nullopt;
  std::string text(token_text(p, *t));
  std::optional<L> lit;
  switch (t->token_type) {
    case T::String: case T::HeredocString: lit = L(L::String{std::move(text)}); break;
    case T::BitString: lit = L(L::BitString{std::move(text)}); break;
    case T::HexString: lit = L(L::HexString{std::move(text)}); break;
    case T::ByteString: lit = L(L::ByteString{std::move(text)}); break;
    case T::NationalString: lit = L(L::NationalString{std::move(text)}); break;
    case T::RawString: lit = L(L::RawString{std::move(text)}); break;
    default: return std::nullopt;
  }
  ++p.cursor;
  return Expression::make(K::Literal, std::move(*lit));
}

ParseResult<std::optional<Expression>> parse_xml_namespace_list(Parser& p) {
  ast::Tuple declarations;
  while (true) {
    // DEFAULT 'uri' is kept as the bare URI: a namespace without a prefix
    // is the default one.
    const bool is_default = match_word(p, Word::Default);
    if (auto uri = take_string_literal(p)) {
      if (is_default) {
        declarations.expressions.push_back(std::move(*uri));
      } else {
        VANTREL_ASSIGN_OR_RETURN(Expression item, parse_namespace_alias(p, std::move(*uri)));
        declarations.expressions.push_back(std::move(item));
      }
    }
    if (!p.eat(T::Comma)) break;
  }
  if (declarations.expressions.empty()) return std::optional<Expression>{};
  return std::optional<Expression>{Expression::make(K::Tuple, std::move(declarations))};
}

}  // namespace varilex
