// DROP PROCEDURE and Snowflake UNDROP.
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

// The object kind after UNDROP; nothing (nothing consumed) for an unknown one.
std::optional<std::string> read_undrop_kind(Parser& p) {
  if (match_words(p, {Word::Dynamic, Word::Table})) return "DYNAMIC TABLE";
  if (match_words(p, {Word::External, Word::Volume})) return "EXTERNAL VOLUME";
  if (match_words(p, {Word::Iceberg, Word::Table})) return "ICEBERG TABLE";
  if (p.eat(T::Database)) return "DATABASE";
  if (p.eat(T::Schema)) return "SCHEMA";
  if (p.eat(T::Table)) return "TABLE";
  if (match_any_word(p, {Word::Account, Word::Notebook, Word::Snapshot, Word::Streamlit, Word::Tag, Word::Type}))
    return std::string(token_text(previous_token(p)));
  return std::nullopt;
}

}  // namespace

ParseResult<Expression> parse_drop_procedure(Parser& p) {
  VANTREL_TRY(expect_token(p, T::Procedure));
  ast::DropProcedure d;
  if (p.check(T::If) && next_is(p, 1, T::Exists)) {
    p.cursor += 2;
    d.if_exists = true;
  }
  VANTREL_ASSIGN_OR_RETURN(d.name, parse_qualified_name(p));
  if (p.eat(T::LParen)) {
    std::vector<ast::DataType> types;
    if (!p.check(T::RParen)) {
      while (true) {
        VANTREL_ASSIGN_OR_RETURN(ast::DataType t, parse_data_type(p));
        types.push_back(std::move(t));
        if (!p.eat(T::Comma)) break;
      }
    }
    VANTREL_TRY(expect_token(p, T::RParen));
    d.parameters = std::move(types);
  }
  if (p.eat(T::Cascade))
    d.cascade = true;
  else
    p.eat(T::Restrict);
  return Expression::make(K::DropProcedure, std::move(d));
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

}  // namespace varilex
