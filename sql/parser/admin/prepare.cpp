// PREPARE name [(type, ...)] AS statement; the MySQL form PREPARE name FROM
// text has no tree and is kept as written.
#include "sql/ast/builders.h"
#include "sql/parser/admin/admin.h"
#include "sql/parser/core/data_types.h"
#include "sql/parser/core/names.h"
#include "sql/parser/core/statements.h"
#include "sql/parser/grammar.h"

#include "sql/ast/generated/records_other_statements.h"

namespace varilex {

// Builds a Prepare node from a name, optional parameter types and the statement after AS, which
// goes through the general statement parser. When FROM directly follows the name, the partly
// filled node is dropped and a raw command is made from the position saved before PREPARE was
// consumed.
ParseResult<Expression> parse_prepare_statement(Parser& p) {
  using T = TokenType;
  const std::size_t start = p.cursor;
  VANTREL_TRY(expect_kind(p, T::Prepare));
  ast::PrepareStatement prep;
  VANTREL_ASSIGN_OR_RETURN(prep.name, parse_identifier(p));
  if (p.eat(T::LParen)) {
    // PREPARE p() AS ... passes with no types; after a comma another type is required.
    if (!p.check(T::RParen)) {
      while (true) {
        VANTREL_ASSIGN_OR_RETURN(DataType type, parse_data_type(p));
        prep.parameter_types.push_back(std::move(type));
        if (!p.eat(T::Comma)) break;
      }
    }
    VANTREL_TRY(expect_kind(p, T::RParen));
  } else if (p.check(T::From)) {
    return make_raw_command(p, start);
  }
  VANTREL_TRY(expect_kind(p, T::As));
  VANTREL_ASSIGN_OR_RETURN(prep.statement, guarded_step(p, [&] { return parse_statement(p); }));
  return Expression::make(ExpressionKind::Prepare, std::move(prep));
}

}  // namespace varilex
