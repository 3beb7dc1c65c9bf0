// REFRESH [TABLE | MATERIALIZED VIEW] target (cursor after REFRESH) and
// UNCACHE TABLE [IF EXISTS] name (cursor on UNCACHE).
#include "sql/parser/core/names.h"
#include "sql/parser/core/statements.h"
#include "sql/parser/ddl/ddl.h"
#include "sql/parser/grammar.h"

#include "sql/ast/generated/records_other_statements.h"
#include "sql/ast/generated/records_table_refs.h"

namespace varilex {

ParseResult<Expression> parse_refresh_statement(Parser& p) {
  using T = TokenType;
  const std::size_t start = p.cursor - 1;
  ast::Refresh refresh;
  if (p.eat(T::Table)) refresh.kind = "TABLE";
  else if (match_words(p, {Word::Materialized, Word::View})) refresh.kind = "MATERIALIZED VIEW";
  // PostgreSQL's CONCURRENTLY and WITH [NO] DATA have no place in the
  // record: the statement is kept as written rather than without them.
  const bool pg_view = p.is(DialectType::PostgreSQL) && refresh.kind == "MATERIALIZED VIEW";
  if (pg_view && check_word(p, Word::Concurrently)) return make_raw_command(p, start);
  if (auto literal = take_string_literal(p)) {
    refresh.this_ = std::move(*literal);
  } else {
    VANTREL_ASSIGN_OR_RETURN(ast::TableRef table, parse_qualified_name(p));
    refresh.this_ = Expression::make(ExpressionKind::Table, std::move(table));
  }
  if (pg_view && !p.at_statement_end()) return make_raw_command(p, start);
  return Expression::make(ExpressionKind::Refresh, std::move(refresh));
}

ParseResult<Expression> parse_uncache_statement(Parser& p) {
  using T = TokenType;
  VANTREL_TRY(expect_kind(p, T::Uncache));
  VANTREL_TRY(expect_kind(p, T::Table));
  ast::Uncache uncache;
  uncache.if_exists = eat_if_exists(p);
  VANTREL_ASSIGN_OR_RETURN(uncache.table, expect_name_token(p));
  return Expression::make(ExpressionKind::Uncache, std::move(uncache));
}

}  // namespace varilex
