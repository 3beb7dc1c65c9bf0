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

bool tsql_family(const Parser& p) { return p.is(DialectType::TSQL) || p.is(DialectType::Fabric); }

// T-SQL passes values by position too (EXEC p 1, N'a', DEFAULT, name): such a
// value is anything but a variable. A bare word is a name there, unless "="
// follows it, which keeps the older reading as a parameter name.
bool positional_value_at(const Parser& p) {
  if (!tsql_family(p)) return false;
  switch (kind_at(p)) {
    case T::Var:
      return !current_token_text(p).starts_with('@') && !next_is(p, 1, T::Eq);
    case T::Dash:
      return next_is(p, 1, T::Number);
    case T::Number: case T::String: case T::NationalString: case T::HexString: case T::Default: case T::Null:
    case T::Identifier: case T::QuotedIdentifier:
      return true;
    default:
      return false;
  }
}

// A parameter's value: a primary, or a number with a leading minus sign.
// DEFAULT is the keyword, as in a VALUES row, not a name that quoting could
// turn into a string.
ParseResult<Expression> parameter_value(Parser& p) {
  if (p.eat(T::Default)) return var_node("DEFAULT");
  const bool negative = p.check(T::Dash) && next_is(p, 1, T::Number);
  if (negative) ++p.cursor;
  VANTREL_ASSIGN_OR_RETURN(Expression value, guarded_primary(p));
  return negative ? apply_prefix_operators(std::move(value), {T::Dash}) : std::move(value);
}

}  // namespace

ParseResult<Expression> parse_execute(Parser& p) {
  VANTREL_TRY(expect_kind(p, T::Execute));
  ast::ExecuteStatement ex;
  if (tsql_family(p) && variable_at(p) && next_is(p, 1, T::Eq)) {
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
  for (;;) {
    ast::ExecuteParameter param;
    if (positional_value_at(p)) {
      // no variable is named, so the name stays empty and the value stands alone
      param.positional = true;
      VANTREL_ASSIGN_OR_RETURN(param.value, parameter_value(p));
    } else if (variable_at(p)) {
      VANTREL_ASSIGN_OR_RETURN(OwnedToken var, advance_token(p));
      param.name = with_at(std::move(var.text));
      if (p.eat(T::Eq)) {
        VANTREL_ASSIGN_OR_RETURN(param.value, parameter_value(p));
      } else {
        param.positional = true;
        param.value = column_node(bare_identifier(param.name));
      }
    } else {
      break;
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
