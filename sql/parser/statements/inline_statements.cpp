// The small statements the dispatcher reads itself: Snowflake UNDROP,
// Teradata DATABASE name, the bare END, and the REPLACE forms that are not an
// insert (the ClickHouse raw statement and the REPLACE(...) call).
#include <string>

#include "sql/parser/grammar.h"
#include "sql/parser/core/names.h"
#include "sql/parser/core/statements.h"
#include "sql/parser/statements/statements_internal.h"

namespace varilex::statement_detail {

namespace {

using T = TokenType;
using K = ExpressionKind;

// The object kind after UNDROP; nothing (nothing consumed) for an unknown one.
std::optional<std::string> read_undrop_kind(Parser& p) {
  if (match_keyword_sequence(p, {"DYNAMIC", "TABLE"})) return "DYNAMIC TABLE";
  if (match_keyword_sequence(p, {"EXTERNAL", "VOLUME"})) return "EXTERNAL VOLUME";
  if (match_keyword_sequence(p, {"ICEBERG", "TABLE"})) return "ICEBERG TABLE";
  if (p.eat(T::Database)) return "DATABASE";
  if (p.eat(T::Schema)) return "SCHEMA";
  if (p.eat(T::Table)) return "TABLE";
  if (match_any_keyword(p, {"ACCOUNT", "NOTEBOOK", "SNAPSHOT", "STREAMLIT", "TAG", "TYPE"}))
    return std::string(token_text(previous_token(p)));
  return std::nullopt;
}

}  // namespace

SqlError unsupported_statement(const Parser& p) {
  std::string msg = "Unsupported syntax: statement ";
  msg += ascii_upper(current_token_text(p));
  return make_parse_error_owned(p, std::move(msg));
}

ParseResult<Expression> parse_undrop(Parser& p) {
  ++p.cursor;
  auto kind = read_undrop_kind(p);
  if (!kind)
    return vantrel::make_err(
        make_parse_error(p, "Expected TABLE, SCHEMA, DATABASE, or Snowflake object kind after UNDROP"));
  ast::Undrop u;
  u.kind = std::move(*kind);
  if (p.check(T::If) && p.check_next(T::Exists)) {
    p.cursor += 2;
    u.if_exists = true;
  }
  VANTREL_ASSIGN_OR_RETURN(u.name, parse_qualified_name(p));
  if (p.check(T::Rename) && p.check_next(T::To)) {
    p.cursor += 2;
    VANTREL_ASSIGN_OR_RETURN(u.rename_to, parse_qualified_name(p));
  }
  return Expression::make(K::Undrop, std::move(u));
}

ParseResult<Expression> parse_database_statement(Parser& p) {
  ++p.cursor;
  VANTREL_ASSIGN_OR_RETURN(std::string name, expect_identifier(p));
  ast::Use use;
  use.this_ = bare_identifier(std::move(name));
  return Expression::make(K::Use, std::move(use));
}

ParseResult<Expression> parse_end_command(Parser& p) {
  ++p.cursor;
  return Expression::make(K::Command, ast::Command{"END"});
}

ParseResult<Expression> parse_replace_statement(Parser& p) {
  const bool call = p.check_next(T::LParen);
  if (p.is(DialectType::ClickHouse) && !call) return make_raw_command(p, p.cursor);
  // REPLACE [INTO] t ... is an insert, and Teradata REPLACE VIEW a view
  // definition: neither parser is part of the library yet.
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

}  // namespace varilex::statement_detail
