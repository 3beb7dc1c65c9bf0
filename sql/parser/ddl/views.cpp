// The column list of CREATE VIEW: names with their comments and options.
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

#include "sql/ast/generated/records_index_view_schema_ddl.h"

namespace varilex {

namespace {

using T = TokenType;
using K = ExpressionKind;

}  // namespace

ParseResult<std::vector<ast::ViewColumn>> parse_view_column_list(Parser& p) {
  VANTREL_TRY(expect_kind(p, T::LParen));
  std::vector<ast::ViewColumn> out;
  while (true) {
    ast::ViewColumn column;
    // Quoting is visible only in the token type, so it must be noted before
    // expect_identifier_token consumes the token, then set on the identifier built from the bare
    // name.
    const bool quoted = p.check(T::QuotedIdentifier);
    VANTREL_ASSIGN_OR_RETURN(std::string name, expect_identifier_token(p));
    column.name = bare_identifier(std::move(name));
    column.name.quoted = quoted;
    // OPTIONS is tested before COMMENT, so a column that has both must give them in that order;
    // both may be absent.
    if (p.current() && is_word_type(p.current()->token_type) && token_word(*p.current()) == Word::Options) {
      ++p.cursor;
      VANTREL_ASSIGN_OR_RETURN(column.options, parse_parenthesized_expression_list(p));
    }
    if (p.eat(T::Comment)) {
      VANTREL_ASSIGN_OR_RETURN(std::string comment, expect_string(p));
      column.comment = std::move(comment);
    }
    out.push_back(std::move(column));
    // A comma commits the loop to another column name, so neither an empty list nor a trailing
    // comma gets through to the closing parenthesis.
    if (!p.eat(T::Comma)) break;
  }
  VANTREL_TRY(expect_kind(p, T::RParen));
  return out;
}

}  // namespace varilex
