// EXECUTE: a procedure with its status variable, parameters and WITH suffix,
// dynamic SQL in parentheses, or a prepared statement with its values.
#include "sql/ast/builders.h"
#include "sql/parser/admin/admin.h"
#include "sql/parser/core/names.h"
#include "sql/parser/core/statements.h"
#include "sql/parser/grammar.h"
#include "sql/parser/queries/query_readers.h"

#include "sql/ast/generated/records_operators.h"
#include "sql/ast/generated/records_other_statements.h"
#include "sql/ast/generated/records_table_refs.h"

namespace varilex {

namespace {

using T = TokenType;
using K = ExpressionKind;

std::string with_at(std::string text) { return text.rfind('@', 0) == 0 ? text : "@" + text; }

bool prepared_dialect(const Parser& p) {
  switch (p.dialect()) {
    case DialectType::Generic: case DialectType::PostgreSQL: case DialectType::Redshift: case DialectType::Materialize:
    case DialectType::RisingWave: case DialectType::CockroachDB:
      return true;
    default:
      return p.dialect() == kNoDialect;
  }
}

bool variable_at(const Parser& p) { return p.check(T::Var) || p.check(T::Parameter); }

}  // namespace

ParseResult<Expression> parse_execute(Parser& p) {
  VANTREL_TRY(expect_kind(p, T::Execute));
  ast::ExecuteStatement ex;
  if ((p.is(DialectType::TSQL) || p.is(DialectType::Fabric)) && variable_at(p) && next_is(p, 1, T::Eq)) {
    VANTREL_ASSIGN_OR_RETURN(OwnedToken status, advance_token(p));
    ++p.cursor;  // =
    ex.return_status = with_at(std::move(status.text));
  }
  if (p.eat(T::LParen)) {
    VANTREL_ASSIGN_OR_RETURN(std::optional<Expression> inner, parse_disjunction(p));
    VANTREL_TRY(expect_kind(p, T::RParen));
    ast::Paren paren;
    paren.this_ = inner ? std::move(*inner) : null_node();
    ex.this_ = Expression::make(K::Paren, std::move(paren));
  } else {
    VANTREL_ASSIGN_OR_RETURN(ast::TableRef name, parse_qualified_name(p));
    ex.this_ = Expression::make(K::Table, std::move(name));
  }
  if (prepared_dialect(p)) {
    if (p.eat(T::LParen)) {
      if (!p.check(T::RParen)) {
        VANTREL_ASSIGN_OR_RETURN(ex.arguments, parse_value_row_items(p));
      }
      VANTREL_TRY(expect_kind(p, T::RParen));
      ex.prepared = true;
      return Expression::make(K::Execute, std::move(ex));
    }
    if (p.at_statement_end()) {
      ex.prepared = true;
      return Expression::make(K::Execute, std::move(ex));
    }
  }
  while (variable_at(p)) {
    VANTREL_ASSIGN_OR_RETURN(OwnedToken var, advance_token(p));
    ast::ExecuteParameter param;
    param.name = with_at(std::move(var.text));
    if (p.eat(T::Eq)) {
      VANTREL_ASSIGN_OR_RETURN(param.value, guarded_primary(p));
    } else {
      param.positional = true;
      param.value = column_node(bare_identifier(param.name));
    }
    param.output = p.eat(T::Output);
    ex.parameters.push_back(std::move(param));
    if (!p.eat(T::Comma)) break;
  }
  if (p.check(T::With)) {
    const std::size_t from = p.cursor;
    while (!p.at_end() && !p.check(T::Semicolon) && !p.check(T::Eof)) ++p.cursor;
    ex.suffix = format_token_context(p.tokens, from, p.cursor);
  }
  return Expression::make(K::Execute, std::move(ex));
}

}  // namespace varilex
