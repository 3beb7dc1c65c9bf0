// ClickHouse dictionary clauses: SOURCE(KIND(key value ...)) and
// LAYOUT(KIND(...)), and LIFETIME / RANGE with their bounds.
#include <string>

#include "sql/ast/builders.h"
#include "sql/parser/core/names.h"
#include "sql/parser/core/statements.h"
#include "sql/parser/ddl/create_table_internal.h"
#include "sql/parser/ddl/ddl.h"
#include "sql/parser/grammar.h"

#include "sql/ast/generated/records_operators.h"
#include "sql/ast/generated/records_table_properties.h"

namespace varilex {

namespace {

using T = TokenType;
using K = ExpressionKind;

// The kind name after "(": a name token, or a keyword that may be a name.
ParseResult<std::string> read_dictionary_kind(Parser& p) {
  if (p.at_end()) return vantrel::make_err(unexpected_end_error(p));
  const Token& t = p.tokens[p.cursor];
  if (!is_name_token(t.token_type) && !token_can_be_identifier(p))
    return vantrel::make_err(make_parse_error(p, "Expected dictionary property kind"));
  if (token_text(p, t).empty()) return vantrel::make_err(make_parse_error(p, "Expected dictionary property kind"));
  ++p.cursor;
  return std::string(token_text(p, t));
}

// A setting key: a name or string, a keyword, or any other token's text;
// nothing at ")" or ",".
ParseResult<std::optional<Expression>> read_setting_key(Parser& p) {
  using Out = std::optional<Expression>;
  VANTREL_ASSIGN_OR_RETURN(auto key, take_identifier(p));
  if (key) return key;
  if (p.at_end()) return vantrel::make_err(unexpected_end_error(p));
  if (p.check(T::RParen) || p.check(T::Comma)) return Out{};
  VANTREL_ASSIGN_OR_RETURN(std::string text, advance_token_text(p));
  return Out{identifier_node(bare_identifier(std::move(text)))};
}

// The value of a setting; the column list of STRUCTURE as its text.
ParseResult<Expression> read_setting_value(Parser& p, bool structure_key) {
  if (p.check(T::LParen) && structure_key) {
    const std::size_t from = p.cursor;
    skip_parenthesized(p);
    return var_node(token_range_source_text(p, from, p.cursor));
  }
  return guarded_primary(p);
}

// ( key value [,] ... ) after the kind (cursor after "("); an empty group
// or one ending in a comma gives what was read.
ParseResult<std::vector<Expression>> read_dictionary_settings(Parser& p) {
  std::vector<Expression> pairs;
  while (!p.check(T::RParen)) {
    const bool structure_key = check_word(p, Word::Structure);
    VANTREL_ASSIGN_OR_RETURN(auto key, read_setting_key(p));
    if (!key) break;
    VANTREL_ASSIGN_OR_RETURN(Expression value, read_setting_value(p, structure_key));
    std::vector<Expression> pair;
    pair.push_back(std::move(*key));
    pair.push_back(std::move(value));
    pairs.push_back(Expression::make(K::Tuple, ast::Tuple{std::move(pair)}));
    p.eat(T::Comma);
  }
  VANTREL_TRY(expect_kind(p, T::RParen));
  return pairs;
}

}  // namespace

ParseResult<std::optional<Expression>> parse_dictionary_property(Parser& p, std::string_view clause) {
  using Out = std::optional<Expression>;
  if (!p.eat(T::LParen)) return Out{};
  ast::DictProperty property;
  property.this_ = identifier_node(bare_identifier(std::string(clause)));
  VANTREL_ASSIGN_OR_RETURN(property.kind, read_dictionary_kind(p));
  if (p.eat(T::LParen)) {
    VANTREL_ASSIGN_OR_RETURN(auto pairs, read_dictionary_settings(p));
    if (!pairs.empty()) property.settings = Expression::make(K::Tuple, ast::Tuple{std::move(pairs)});
  }
  VANTREL_TRY(expect_kind(p, T::RParen));
  return Out{Expression::make(K::DictProperty, std::move(property))};
}

ParseResult<Expression> parse_dictionary_range(Parser& p, std::string_view clause) {
  VANTREL_TRY(expect_kind(p, T::LParen));
  ast::DictRange range;
  range.this_ = var_node(std::string(clause));
  if (match_word(p, Word::Min)) {
    VANTREL_ASSIGN_OR_RETURN(Expression low, guarded_primary(p));
    range.min = std::move(low);
    match_word(p, Word::Max);
    VANTREL_ASSIGN_OR_RETURN(Expression high, guarded_primary(p));
    range.max = std::move(high);
  } else {
    VANTREL_ASSIGN_OR_RETURN(Expression value, guarded_primary(p));
    range.min = number_literal("0");
    range.max = std::move(value);
  }
  VANTREL_TRY(expect_kind(p, T::RParen));
  return Expression::make(K::DictRange, std::move(range));
}

}  // namespace varilex
