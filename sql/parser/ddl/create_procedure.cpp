// CREATE PROCEDURE (or PROC): name, a parenthesised or bare parameter list,
// then RETURNS, LANGUAGE, EXECUTE AS, SECURITY, WITH options and the body in
// any order.
#include "sql/ast/builders.h"
#include "sql/parser/core/data_types.h"
#include "sql/parser/core/names.h"
#include "sql/parser/core/statements.h"
#include "sql/parser/ddl/ddl.h"
#include "sql/parser/grammar.h"

#include "sql/ast/generated/records_other_statements.h"
#include "sql/ast/generated/records_routine_ddl.h"

namespace varilex {

namespace {

using T = TokenType;
using K = ExpressionKind;
using Body = ast::FunctionBody;

bool at_execute(const Parser& p) { return p.check(T::Execute) || check_word(p, Word::Execute); }

// The T-SQL list without parentheses: @name [AS] type [VARYING] [= default]
// [OUTPUT] [READONLY], ...
ParseResult<std::vector<ast::FunctionParameter>> read_bare_parameters(Parser& p) {
  std::vector<ast::FunctionParameter> out;
  while (true) {
    ast::FunctionParameter param;
    param.name = bare_identifier(token_text_string(p, p.tokens[p.cursor++]));
    p.eat(T::As);
    VANTREL_ASSIGN_OR_RETURN(param.data_type, parse_data_type(p));
    VANTREL_TRY(read_parameter_tail(p, param, true));
    out.push_back(std::move(param));
    if (!p.eat(T::Comma) || !p.check(T::Var)) return out;
  }
}

// WITH option, option ...: EXECUTE AS is kept with its principal, a string
// principal in its quotes as written; other options in upper case.
ParseStatus read_with_options(Parser& p, ast::CreateProcedure& proc) {
  do {
    ++p.cursor;  // WITH or ","
    if (at_execute(p)) {
      ++p.cursor;
      VANTREL_TRY(expect_kind(p, T::As));
      if (p.check(T::String)) {
        proc.with_options.push_back("EXECUTE AS " + token_range_source_text(p, p.cursor, p.cursor + 1));
        ++p.cursor;
      } else {
        VANTREL_ASSIGN_OR_RETURN(std::string who, expect_identifier(p));
        proc.with_options.push_back("EXECUTE AS " + ascii_upper(who));
      }
    } else {
      VANTREL_ASSIGN_OR_RETURN(std::string option, expect_identifier(p));
      proc.with_options.push_back(ascii_upper(option));
    }
  } while (p.check(T::Comma));
  return vantrel::ok_unit();
}

ParseStatus read_as_body(Parser& p, ast::CreateProcedure& proc) {
  ++p.cursor;  // AS
  if (tsql_family(p) && p.check(T::Begin) &&
      check_plain_word_at(p, 1, Word::Atomic)) {
    // BEGIN ATOMIC WITH (...) of a natively compiled procedure: its options
    // have no field, so the whole statement is kept as its text.
    keep_statement_as_text(p);
    return skip_tsql_text(p, p.cursor + 1, p.cursor + 1, {.opened_block = true, .runs_on = true});
  }
  if (p.eat(T::Begin)) {
    VANTREL_ASSIGN_OR_RETURN(std::vector<Expression> statements, parse_statement_block(p));
    proc.body = Body::Statements{std::move(statements)};
  } else if (p.check(T::HeredocString)) {
    proc.body = Body::Block{token_text_string(p, p.tokens[p.cursor++])};
  } else if (p.check(T::String)) {
    proc.body = Body::StringLiteral{token_text_string(p, p.tokens[p.cursor++])};
  } else if (p.check(T::DollarString)) {
    // Kept between dollar quotes, with its tag: the body's own quotes need
    // no escaping there.
    NulSplit parts = split_at_nul(token_text(p, p.tokens[p.cursor++]));
    proc.body = Body::DollarQuoted{std::move(parts.body), std::move(parts.tag)};
  } else {
    VANTREL_ASSIGN_OR_RETURN(Expression statement, parse_statement(p));
    proc.body = Body::Expression{std::move(statement)};
  }
  return vantrel::ok_unit();
}

// The body written without AS (cursor on BEGIN), as MySQL and BigQuery
// write it: kept whole as written, from BEGIN to its END; a label after the
// END is dropped.
ParseStatus read_raw_block(Parser& p, ast::CreateProcedure& proc) {
  const std::size_t from = p.cursor;
  p.cursor = block_end(p, from + 1);
  std::string text = token_range_source_text(p, from, p.cursor) + " END";
  VANTREL_TRY(expect_kind(p, T::End));
  const Token* label = p.current();
  if (label && (is_word_type(label->token_type) || label->token_type == T::QuotedIdentifier)) ++p.cursor;
  proc.body = Body::RawBlock{std::move(text)};
  return vantrel::ok_unit();
}

enum class Turn { Again, Done, Command };

ParseResult<Turn> read_clause(Parser& p, ast::CreateProcedure& proc) {
  const Token* t = p.current();
  if (!t || t->token_type == T::Semicolon || t->token_type == T::Eof) return Turn::Done;
  if (p.eat(T::Returns)) {
    VANTREL_ASSIGN_OR_RETURN(proc.return_type, parse_data_type(p));
    // The record has no place for NOT NULL on the result: the statement is
    // kept as written. A lone NULL says what holds anyway.
    if (p.check(T::Not) && p.check_next(T::Null)) {
      p.cursor += 2;
      return Turn::Command;
    }
    p.eat(T::Null);
    return Turn::Again;
  }
  if (at_execute(p)) {
    ++p.cursor;
    if (p.eat(T::As)) {
      for (Word who : {Word::Caller, Word::Owner, Word::Self}) {
        if (match_word(p, who)) {
          proc.execute_as = std::string(word_spelling(who));
          break;
        }
      }
    }
    return Turn::Again;
  }
  if (match_word(p, Word::Security)) {
    if (match_word(p, Word::Definer))
      proc.security = ast::FunctionSecurity::Definer;
    else if (match_word(p, Word::Invoker))
      proc.security = ast::FunctionSecurity::Invoker;
    return Turn::Again;
  }
  if (p.eat(T::Language)) {
    VANTREL_ASSIGN_OR_RETURN(std::string language, parse_language_name(p));
    proc.language = std::move(language);
    return Turn::Again;
  }
  if (p.check(T::With)) {
    VANTREL_TRY(read_with_options(p, proc));
    return Turn::Again;
  }
  if (p.check(T::As)) {
    VANTREL_TRY(read_as_body(p, proc));
    // A body in quotes is another dialect's form, its clauses after it.
    if (!tsql_body_runs_on(p, proc.body)) return Turn::Again;
    // T-SQL: the body runs to the end of the batch, so nothing after it is
    // a clause; statements that follow it without a ";" belong to it.
    VANTREL_TRY(read_rest_of_routine_body(p));
    return Turn::Done;
  }
  if (p.check(T::Begin) && (p.is(DialectType::MySQL) || p.is(DialectType::BigQuery))) {
    VANTREL_TRY(read_raw_block(p, proc));
    return Turn::Done;
  }
  return Turn::Done;
}

}  // namespace

ParseResult<Expression> parse_create_procedure(Parser& p, bool or_replace, bool or_alter) {
  const std::size_t keyword = p.cursor;
  ast::CreateProcedure proc;
  proc.or_replace = or_replace;
  proc.or_alter = or_alter;
  const Token* t = p.current();
  proc.use_proc_keyword = t && token_word(*t) == Word::Proc;
  VANTREL_TRY(expect_kind(p, T::Procedure));
  if (p.check(T::If) && next_is(p, 1, T::Not) && next_is(p, 2, T::Exists)) {
    p.cursor += 3;
    proc.if_not_exists = true;
  }
  VANTREL_ASSIGN_OR_RETURN(proc.name, parse_qualified_name(p));
  if (p.eat(T::LParen)) {
    VANTREL_ASSIGN_OR_RETURN(proc.parameters, parse_procedure_parameters(p, true));
    VANTREL_TRY(expect_kind(p, T::RParen));
    proc.has_parens = true;
  } else if (p.check(T::Var)) {
    VANTREL_ASSIGN_OR_RETURN(proc.parameters, read_bare_parameters(p));
  }
  bool keep_text = false;
  while (true) {
    VANTREL_ASSIGN_OR_RETURN(Turn turn, read_clause(p, proc));
    if (turn == Turn::Done) break;
    if (turn == Turn::Command) keep_text = true;
  }
  if (keep_text)
    return Expression::make(K::Command, ast::Command{token_range_source_text(p, statement_start(p, keyword, T::Create), p.cursor), {}});
  return Expression::make(K::CreateProcedure, std::move(proc));
}

}  // namespace varilex
