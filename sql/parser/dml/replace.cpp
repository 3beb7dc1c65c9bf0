// REPLACE forms that are not an insert: the ClickHouse raw statement, the
// REPLACE(...) call used as a statement and Teradata REPLACE VIEW.
#include "sql/ast/builders.h"
#include "sql/parser/core/data_types.h"
#include "sql/parser/core/names.h"
#include "sql/parser/core/quoted_text.h"
#include "sql/parser/core/statements.h"
#include "sql/parser/dml/dml.h"
#include "sql/parser/expressions/expressions.h"
#include "sql/parser/grammar.h"
#include "sql/parser/primary/primary.h"
#include "sql/parser/queries/clauses/query_clauses.h"

namespace varilex {

namespace {

using T = TokenType;
using K = ExpressionKind;

}  // namespace

ParseResult<Expression> parse_replace_statement(Parser& p) {
  const bool call = p.check_next(T::LParen);
  if (p.is(DialectType::ClickHouse) && !call) return make_raw_command(p, p.cursor);
  // Teradata REPLACE VIEW is CREATE OR REPLACE VIEW.
  if (p.is(DialectType::Teradata) && p.check_next(T::View)) return parse_replace_view(p);
  // REPLACE [INTO] t ... is an insert: its parser is not part of the library
  // yet.
  if (!call) return vantrel::make_err(unsupported_statement(p));
  p.cursor += 2;
  ast::Function f;
  f.name = "REPLACE";
  if (!p.check(T::RParen)) {
    VANTREL_ASSIGN_OR_RETURN(f.args, parse_function_arguments(p));
  }
  VANTREL_TRY(expect_token(p, T::RParen));
  return Expression::make(K::Function, std::move(f));
}

}  // namespace varilex
