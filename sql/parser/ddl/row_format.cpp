// ROW FORMAT bodies (SERDE and DELIMITED). Not read yet: refused by name.
#include "sql/ast/builders.h"
#include "sql/parser/core/data_types.h"
#include "sql/parser/core/names.h"
#include "sql/parser/core/quoted_text.h"
#include "sql/parser/core/statements.h"
#include "sql/parser/ddl/ddl.h"
#include "sql/parser/expressions/expressions.h"
#include "sql/parser/grammar.h"
#include "sql/parser/primary/primary.h"
#include "sql/parser/queries/clauses/query_clauses.h"

namespace varilex {

namespace {

using T = TokenType;
using K = ExpressionKind;

}  // namespace

ParseResult<Expression> parse_row_format(Parser& p) {
  return vantrel::make_err(unsupported_syntax_error(p, "ROW FORMAT"));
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
    while (!p.check(T::RParen)) {
      VANTREL_ASSIGN_OR_RETURN(Expression key, guarded_primary(p));
      if (p.eat(T::Eq)) {
        VANTREL_ASSIGN_OR_RETURN(Expression value, guarded_primary(p));
        key = binary_node(K::Eq, std::move(key), std::move(value));
      }
      props.expressions.push_back(std::move(key));
      if (!p.eat(T::Comma)) break;
    }
    VANTREL_TRY(expect_token(p, T::RParen));
  }
  if (with) props.with_ = Expression::make(K::Boolean, ast::BooleanLiteral{true});
  return Out{Expression::make(K::SerdeProperties, std::move(props))};
}

}  // namespace varilex
