// LOAD DATA [LOCAL] INPATH 'path' [OVERWRITE] INTO TABLE name
// [PARTITION (column = value, ...)] [INPUTFORMAT 'class'] [SERDE 'class'].
#include "sql/ast/builders.h"
#include "sql/parser/core/names.h"
#include "sql/parser/dml/dml.h"
#include "sql/parser/grammar.h"

#include "sql/ast/generated/records_dml.h"
#include "sql/ast/generated/records_literals.h"
#include "sql/ast/generated/records_table_refs.h"

namespace varilex {

namespace {

using T = TokenType;

// The string after `clause` (cursor on it, the clause word consumed).
ParseResult<std::string> clause_string(Parser& p, const char* message) {
  if (!p.check(T::String)) return vantrel::make_err(make_parse_error(p, message));
  return advance_token_text(p);
}

}  // namespace

ParseResult<Expression> parse_load_data(Parser& p) {
  VANTREL_TRY(expect_kind(p, T::Load));
  // DATA is passed over without taking the comments after it: the statement
  // keeps them.
  if (p.at_end()) return vantrel::make_err(unexpected_end_error(p));
  if (token_word(p.tokens[p.cursor++]) != Word::Data)
    return vantrel::make_err(make_parse_error(p, "Expected DATA after LOAD"));
  ast::LoadData load;
  load.local = p.eat(T::Local);
  VANTREL_TRY(expect_kind(p, T::Inpath));
  VANTREL_ASSIGN_OR_RETURN(load.inpath, clause_string(p, "Expected string literal after INPATH"));
  load.overwrite = p.eat(T::Overwrite);
  VANTREL_TRY(expect_kind(p, T::Into));
  VANTREL_TRY(expect_kind(p, T::Table));
  VANTREL_ASSIGN_OR_RETURN(ast::TableRef table, parse_qualified_name(p));
  load.table = Expression::make(ExpressionKind::Table, std::move(table));
  if (p.eat(T::Partition)) {
    VANTREL_TRY(expect_kind(p, T::LParen));
    while (true) {
      VANTREL_ASSIGN_OR_RETURN(ast::Identifier column, expect_name_or_keyword(p));
      VANTREL_TRY(expect_kind(p, T::Eq));
      VANTREL_ASSIGN_OR_RETURN(Expression value, parse_expression_guarded(p));
      load.partition.emplace_back(std::move(column), std::move(value));
      if (!p.eat(T::Comma)) break;
    }
    VANTREL_TRY(expect_kind(p, T::RParen));
  }
  if (p.eat(T::InputFormat)) {
    VANTREL_ASSIGN_OR_RETURN(load.input_format, clause_string(p, "Expected string literal after INPUTFORMAT"));
  }
  if (p.eat(T::Serde)) {
    VANTREL_ASSIGN_OR_RETURN(load.serde, clause_string(p, "Expected string literal after SERDE"));
  }
  return Expression::make(ExpressionKind::LoadData, std::move(load));
}

}  // namespace varilex
