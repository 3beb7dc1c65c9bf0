// DROP [MATERIALIZED] VIEW [IF EXISTS] name, with the ClickHouse ON CLUSTER
// and SYNC tail.
#include "sql/ast/builders.h"
#include "sql/parser/core/names.h"
#include "sql/parser/core/statements.h"
#include "sql/parser/ddl/ddl.h"
#include "sql/parser/grammar.h"

#include "sql/ast/generated/records_index_view_schema_ddl.h"
#include "sql/ast/generated/records_other_statements.h"

namespace varilex {

namespace {

using T = TokenType;

// The DROP token in front of the VIEW at the cursor (only MATERIALIZED or
// TEMPORARY stand between them).
std::size_t drop_token_before(const Parser& p) {
  std::size_t i = p.cursor;
  while (i > 0 && p.tokens[i].token_type != T::Drop) --i;
  return i;
}

}  // namespace

ParseResult<Expression> parse_drop_view(Parser& p, bool materialized) {
  const std::size_t start = drop_token_before(p);
  VANTREL_TRY(expect_kind(p, T::View));
  ast::DropView d;
  d.if_exists = eat_if_exists(p);
  VANTREL_ASSIGN_OR_RETURN(d.name, parse_qualified_name(p));
  d.materialized = materialized;
  if (p.is(DialectType::ClickHouse)) {
    // ON CLUSTER and SYNC change where and how the view is dropped and have
    // no field: the statement is kept as written.
    VANTREL_ASSIGN_OR_RETURN(auto cluster, parse_on_cluster(p));
    const bool sync = match_plain_word(p, Word::Sync);
    if (cluster || sync) {
      return Expression::make(ExpressionKind::Command, ast::Command{token_range_source_text(p, start, p.cursor), {}});
    }
  }
  d.cascade = eat_cascade(p);
  return Expression::make(ExpressionKind::DropView, std::move(d));
}

}  // namespace varilex
