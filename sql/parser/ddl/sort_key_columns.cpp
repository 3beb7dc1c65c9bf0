// The column list of a SORTKEY table property: one name, or names in
// parentheses (the closing one optional, as Redshift's tools write it).
#include "sql/ast/builders.h"
#include "sql/parser/core/names.h"
#include "sql/parser/grammar.h"

#include "sql/ast/generated/records_operators.h"
#include "sql/ast/generated/records_storage_properties.h"

namespace varilex {

namespace {

using T = TokenType;
using K = ExpressionKind;

// A name token as an Identifier; a string is no column name.
ParseResult<std::optional<Expression>> take_column_name(Parser& p) {
  if (!p.current() || !is_name_token(p.current()->token_type)) return std::optional<Expression>{};
  return take_identifier(p);
}

}  // namespace

ParseResult<std::optional<Expression>> parse_sort_key_columns(Parser& p) {
  using Out = std::optional<Expression>;
  if (!p.eat(T::LParen)) {
    VANTREL_ASSIGN_OR_RETURN(auto name, take_column_name(p));
    if (!name) return Out{};
    return Out{Expression::make(K::SortKeyProperty, ast::SortKeyProperty{std::move(*name), std::nullopt})};
  }
  std::vector<Expression> names;
  while (true) {
    VANTREL_ASSIGN_OR_RETURN(auto name, take_column_name(p));
    if (!name) break;
    names.push_back(std::move(*name));
    if (!p.eat(T::Comma)) break;
  }
  p.eat(T::RParen);
  if (names.empty()) return Out{};
  Expression columns = names.size() == 1 ? std::move(names.front())
                                         : Expression::make(K::Tuple, ast::Tuple{std::move(names)});
  return Out{Expression::make(K::SortKeyProperty, ast::SortKeyProperty{std::move(columns), std::nullopt})};
}

}  // namespace varilex
