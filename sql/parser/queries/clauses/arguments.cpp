// The argument list of a call, from the first argument up to (not
// including) the closing ")". ClickHouse also takes a whole SELECT or WITH
// statement as an argument.
#include "sql/parser/queries/clauses/query_clauses.h"
#include "sql/parser/core/statements.h"

namespace varilex {

namespace {

using T = TokenType;

// ClickHouse: SETTINGS name = ... ends the arguments of a table function.
bool settings_part_starts(const Parser& p) {
  if (!p.is(DialectType::ClickHouse) || !p.check(T::Settings)) return false;
  const Token* name = p.peek(1);
  const Token* eq = p.peek(2);
  return name && eq && (name->token_type == T::Var || name->token_type == T::Identifier) && eq->token_type == T::Eq;
}

}  // namespace

ParseResult<std::vector<Expression>> parse_argument_list(Parser& p) {
  std::vector<Expression> args;
  const bool clickhouse = p.is(DialectType::ClickHouse);
  while (true) {
    if (clickhouse && (p.check(T::Select) || p.check(T::With))) {
      VANTREL_ASSIGN_OR_RETURN(Expression statement, parse_statement(p));
      args.push_back(std::move(statement));
      if (p.eat(T::Comma)) continue;
      break;
    }
    if (settings_part_starts(p)) break;
    VANTREL_ASSIGN_OR_RETURN(Expression arg, parse_function_argument(p));
    args.push_back(std::move(arg));
    if (!p.eat(T::Comma)) break;
    while (p.eat(T::Comma)) {
    }
  }
  // The settings of a table function call change how it reads its source,
  // and the argument list has no place for them.
  if (settings_part_starts(p))
    return vantrel::make_err(make_parse_error(p, "Unsupported syntax: SETTINGS in call arguments"));
  return args;
}

ParseResult<std::vector<Expression>> parse_parenthesized_arguments(Parser& p) {
  VANTREL_TRY(expect_kind(p, T::LParen));
  std::vector<Expression> args;
  if (!p.check(T::RParen)) {
    VANTREL_ASSIGN_OR_RETURN(args, parse_function_arguments(p));
  }
  VANTREL_TRY(expect_kind(p, T::RParen));
  return args;
}
}  // namespace varilex
