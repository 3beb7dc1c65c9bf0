// The REPLACE statement: MySQL/SQLite REPLACE [INTO] t [(cols)] VALUES ... |
// query (an insert that replaces), the REPLACE(...) call used as a
// statement, Teradata REPLACE VIEW and the ClickHouse raw statement.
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
#include "sql/parser/queries/query_readers.h"

#include "sql/ast/generated/records_dml.h"
#include "sql/ast/generated/records_function_calls.h"
#include "sql/ast/generated/records_literals.h"

namespace varilex {

namespace {

using T = TokenType;
using K = ExpressionKind;


// [(a, b, ...)]: a trailing comma and an empty list are accepted.
ParseResult<std::vector<ast::Identifier>> read_replace_columns(Parser& p) {
  std::vector<ast::Identifier> columns;
  if (!p.eat(T::LParen)) return columns;
  while (!p.check(T::RParen)) {
    VANTREL_ASSIGN_OR_RETURN(ast::Identifier column, expect_identifier_or_number(p));
    columns.push_back(std::move(column));
    if (!p.eat(T::Comma)) break;
  }
  VANTREL_TRY(expect_kind(p, T::RParen));
  return columns;
}

ParseResult<Expression> parse_replace_into(Parser& p, ast::Insert ins) {
  p.eat(T::Into);
  // A quoted name keeps its quotes: `REPLACE INTO "T"` targets T as written.
  VANTREL_ASSIGN_OR_RETURN(ast::Identifier first, expect_alias_name(p));
  if (p.eat(T::Dot)) {
    VANTREL_ASSIGN_OR_RETURN(ast::Identifier second, expect_alias_name(p));
    ins.table.schema = std::move(first);
    ins.table.name = std::move(second);
  } else {
    ins.table.name = ast::Identifier{};
    ins.table.name.name = std::move(first.name);
    ins.table.name.quoted = first.quoted;
  }
  VANTREL_ASSIGN_OR_RETURN(ins.columns, read_replace_columns(p));
  if (p.at_statement_end()) return Expression::make(K::Insert, std::move(ins));
  if (p.eat(T::Values)) {
    do {
      VANTREL_TRY(expect_values_row_opening(p));
      std::vector<Expression> row;
      if (!p.check(T::RParen)) {
        VANTREL_ASSIGN_OR_RETURN(row, parse_function_arguments(p));
      }
      VANTREL_TRY(expect_kind(p, T::RParen));
      ins.values.push_back(std::move(row));
    } while (p.eat(T::Comma));
    return Expression::make(K::Insert, std::move(ins));
  }
  VANTREL_ASSIGN_OR_RETURN(Expression query, parse_statement(p));
  ins.query = std::move(query);
  return Expression::make(K::Insert, std::move(ins));
}

}  // namespace

ParseResult<Expression> parse_replace_statement(Parser& p) {
  const bool call = p.check_next(T::LParen);
  if (p.is(DialectType::ClickHouse) && !call) return make_raw_command(p, p.cursor);
  // Teradata REPLACE VIEW is CREATE OR REPLACE VIEW.
  if (p.is(DialectType::Teradata) && p.check_next(T::View)) return parse_replace_view(p);
  if (!call) {
    VANTREL_ASSIGN_OR_RETURN(OwnedToken keyword, expect_token(p, T::Replace));
    ast::Insert ins;
    ins.is_replace = true;
    ins.leading_comments = keyword.comments;
    return parse_replace_into(p, std::move(ins));
  }
  p.cursor += 2;
  ast::Function f;
  f.name = "REPLACE";
  if (!p.check(T::RParen)) {
    VANTREL_ASSIGN_OR_RETURN(f.args, parse_function_arguments(p));
  }
  VANTREL_TRY(expect_kind(p, T::RParen));
  return Expression::make(K::Function, std::move(f));
}

}  // namespace varilex
