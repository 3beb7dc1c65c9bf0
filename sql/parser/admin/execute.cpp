// EXECUTE: a procedure with its status variable, parameters and WITH suffix,
// dynamic SQL in parentheses, or a prepared statement with its values.
#include "sql/ast/builders.h"
#include "sql/ast/wrappers.h"
#include "sql/parser/admin/admin.h"
#include "sql/parser/core/names.h"
#include "sql/parser/core/statements.h"
#include "sql/parser/expressions/expressions.h"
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

// A bare or bracketed name passed by position stands alone: followed by "("
// or "." it would be a call or a qualified name, which T-SQL does not take
// as a parameter, so the list ends before it; a reserved word (RETURN,
// PRINT) starts the next statement.
bool lone_name_at(const Parser& p) {
  return !next_is(p, 1, T::LParen) && !next_is(p, 1, T::Dot) && !tsql_reserved_at(p);
}

// T-SQL passes values by position too (EXEC p 1, N'a', DEFAULT, name): a
// constant, possibly signed, NULL, DEFAULT or a lone name. A bare word
// followed by "=" names the parameter instead, as a variable does.
bool positional_value_at(const Parser& p) {
  if (!tsql_family(p)) return false;
  switch (kind_at(p)) {
    case T::Var:
      return !current_token_text(p).starts_with('@') && !next_is(p, 1, T::Eq) && lone_name_at(p);
    case T::Identifier: case T::QuotedIdentifier:
      return lone_name_at(p);
    case T::Dash: case T::Plus:
      return next_is(p, 1, T::Number);
    case T::Number: case T::String: case T::NationalString: case T::HexString: case T::Default: case T::Null:
      return true;
    default:
      return false;
  }
}

// A parameter's value: a primary, or a number with a sign. DEFAULT is the
// keyword, as in a VALUES row, not a name that quoting could turn into a
// string. A plus sign changes no number, so it is not kept.
ParseResult<Expression> parameter_value(Parser& p) {
  if (p.eat(T::Default)) return var_node("DEFAULT");
  if (p.check(T::Plus) && next_is(p, 1, T::Number)) ++p.cursor;
  const bool negative = p.check(T::Dash) && next_is(p, 1, T::Number);
  if (negative) ++p.cursor;
  VANTREL_ASSIGN_OR_RETURN(Expression value, guarded_primary(p));
  return negative ? apply_prefix_operators(std::move(value), {T::Dash}) : std::move(value);
}

// A value passed by position. A name is the word itself, never a call
// written without parentheses (GETDATE): T-SQL passes it as a string.
ParseResult<Expression> positional_value(Parser& p) {
  switch (kind_at(p)) {
    case T::Var: case T::Identifier: case T::QuotedIdentifier:
      return column_node(take_token_identifier(p));
    default:
      return parameter_value(p);
  }
}

// Comments after a parameter's last token (the value, a name standing alone,
// OUTPUT or the comma) go on its value's wrapper, written after the value or
// the name.
void keep_comments_after(const Parser& p, ast::ExecuteParameter& param) {
  const auto& after = previous_token_trailing_comments(p);
  if (after.empty()) return;
  auto& kept = ast::wrapper_comments(param.value).edit();
  kept.insert(kept.end(), after.begin(), after.end());
}

bool principal_name_at(const Parser& p) {
  switch (kind_at(p)) {
    case T::String: case T::NationalString:
      return true;
    case T::Var:
      return current_token_text(p).starts_with('@');
    default:
      return false;
  }
}

// T-SQL EXECUTE AS (cursor on AS) switches the session's security context;
// it calls nothing. {LOGIN | USER} = name [WITH NO REVERT | WITH COOKIE
// INTO @v], or CALLER, SELF, OWNER; kept as written from `start`.
ParseResult<Expression> context_switch(Parser& p, std::size_t start) {
  ++p.cursor;  // AS
  if (check_word(p, Word::Login) || check_word(p, Word::User)) {
    ++p.cursor;
    VANTREL_TRY(expect_kind(p, T::Eq));
    if (!principal_name_at(p))
      return vantrel::make_err(make_parse_error(p, "Expected a login or user name after EXECUTE AS"));
    ++p.cursor;
    if (p.check(T::With)) {
      if (check_word_at(p, 1, Word::No) && check_word_at(p, 2, Word::Revert)) {
        p.cursor += 3;
      } else if (check_word_at(p, 1, Word::Cookie) && next_is(p, 2, T::Into) && next_is(p, 3, T::Var)) {
        p.cursor += 4;
      } else {
        return vantrel::make_err(make_parse_error(p, "Expected NO REVERT or COOKIE INTO after WITH"));
      }
    }
  } else if (check_word(p, Word::Caller) || check_word(p, Word::Self) ||
             check_word(p, Word::Owner)) {
    ++p.cursor;
  } else {
    return vantrel::make_err(make_parse_error(p, "Expected LOGIN, USER or CALLER after EXECUTE AS"));
  }
  return Expression::make(K::Command, ast::Command{token_range_source_text(p, start, p.cursor), {}});
}

// T-SQL names a procedure on a linked server with four parts
// (server.database.schema.procedure; cursor on the third dot): the first two
// are kept together as the catalog, as a table name in FROM keeps them.
ParseStatus take_fourth_name_part(Parser& p, ast::TableRef& name) {
  ++p.cursor;  // .
  VANTREL_ASSIGN_OR_RETURN(ast::Identifier last, parse_table_name_part(p));
  // Quoted server or database names have no single quoted form together:
  // the statement is kept as written.
  if (name.catalog->quoted || name.schema->quoted) keep_statement_as_text(p);
  // The comments after the first two parts stay with the joined catalog,
  // and those after the third before the fourth's: none is dropped.
  ast::Identifier catalog = bare_identifier(name.catalog->name + "." + name.schema->name);
  catalog.trailing_comments = name.catalog->trailing_comments;
  for (const auto& c : name.schema->trailing_comments) catalog.trailing_comments.push_back(c);
  name.catalog = std::move(catalog);
  name.schema = std::move(name.name);
  name.name = std::move(last);
  for (const auto& c : previous_token_trailing_comments(p)) name.trailing_comments.push_back(c);
  return vantrel::ok_unit();
}

}  // namespace

ParseResult<Expression> parse_execute(Parser& p) {
  const std::size_t start = p.cursor;
  VANTREL_TRY(expect_kind(p, T::Execute));
  if (tsql_family(p) && p.check(T::As)) return context_switch(p, start);
  ast::ExecuteStatement ex;
  // The comments around the return status and its "=": the status is text
  // with no place for them, so they are kept before the procedure's name
  // (the writer puts them back after the status).
  std::vector<std::string> status_comments;
  if (tsql_family(p) && variable_at(p) && next_is(p, 1, T::Eq)) {
    VANTREL_ASSIGN_OR_RETURN(OwnedToken status, advance_token(p));
    status_comments = status.comments.copy();
    const auto& after = status.trailing_comments.vec();
    status_comments.insert(status_comments.end(), after.begin(), after.end());
    const Token& eq = p.tokens[p.cursor++];
    for (const CommentList* c : {&token_comments(p, eq), &token_trailing_comments(p, eq)})
      status_comments.insert(status_comments.end(), c->vec().begin(), c->vec().end());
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
    if (tsql_family(p) && p.check(T::Dot) && name.catalog && name.schema && !name.schema->name.empty())
      VANTREL_TRY(take_fourth_name_part(p, name));
    ex.this_ = Expression::make(K::Table, std::move(name));
  }
  if (!status_comments.empty()) {
    auto& before = ast::wrapper_leading_comments(ex.this_).edit();
    before.insert(before.begin(), status_comments.begin(), status_comments.end());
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
    const bool at_parameter = positional_value_at(p) || (variable_at(p) && !tsql_reserved_at(p));
    if (at_parameter && p.tokens[p.cursor].comment_entry != 0) {
      // The comments on the lines before a parameter: no value reader keeps
      // those, so they go after what comes before it, the procedure's name
      // or the parameter before.
      const auto& before = token_comments(p, p.tokens[p.cursor]).vec();
      if (!before.empty()) {
        Expression& last = ex.parameters.empty() ? ex.this_ : ex.parameters.back().value;
        auto& kept = ast::wrapper_comments(last).edit();
        kept.insert(kept.end(), before.begin(), before.end());
      }
    }
    if (positional_value_at(p)) {
      // no variable is named, so the name stays empty and the value stands alone
      param.positional = true;
      VANTREL_ASSIGN_OR_RETURN(param.value, positional_value(p));
      annotate_unkept_comments(p, param.value, {});
    } else if (variable_at(p) && !tsql_reserved_at(p)) {
      VANTREL_ASSIGN_OR_RETURN(OwnedToken var, advance_token(p));
      param.name = with_at(std::move(var.text));
      std::vector<std::string> after_name = previous_token_trailing_comments(p).copy();
      if (p.eat(T::Eq)) {
        std::vector<std::string> after_eq = previous_token_trailing_comments(p).copy();
        VANTREL_ASSIGN_OR_RETURN(param.value, parameter_value(p));
        annotate_unkept_comments(p, param.value, std::move(after_eq));
        // those after the name are written there, ahead of " = "
        if (!after_name.empty()) ast::wrapper_leading_comments(param.value) = std::move(after_name);
      } else {
        param.positional = true;
        param.value = column_node(bare_identifier(param.name));
        if (!after_name.empty()) ast::wrapper_comments(param.value) = std::move(after_name);
      }
    } else {
      break;
    }
    // OUT is T-SQL's short spelling of OUTPUT.
    param.output = p.eat(T::Output) || (tsql_family(p) && match_word(p, Word::Out));
    if (param.output) keep_comments_after(p, param);
    const bool more = p.eat(T::Comma);
    if (more) keep_comments_after(p, param);
    ex.parameters.push_back(std::move(param));
    if (!more) break;
  }
  if (p.check(T::With)) {
    const std::size_t from = p.cursor;
    while (!p.at_end() && !p.check(T::Semicolon) && !p.check(T::Eof)) ++p.cursor;
    ex.suffix = format_token_context(p.tokens, from, p.cursor);
  }
  return Expression::make(K::Execute, std::move(ex));
}

}  // namespace varilex
