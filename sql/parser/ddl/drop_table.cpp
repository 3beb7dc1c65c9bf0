// DROP [ICEBERG] TABLE (cursor on TABLE): names, IF EXISTS, CASCADE
// [CONSTRAINTS], RESTRICT, PURGE and the ClickHouse ON CLUSTER, SYNC,
// NO DELAY and IF EMPTY.
#include "sql/ast/builders.h"
#include "sql/parser/core/names.h"
#include "sql/parser/core/statements.h"
#include "sql/parser/ddl/ddl.h"
#include "sql/parser/grammar.h"

#include "sql/ast/generated/records_drop_partition_ddl.h"
#include "sql/ast/generated/records_other_statements.h"
#include "sql/ast/generated/records_table_refs.h"

namespace varilex {

namespace {

using T = TokenType;
using K = ExpressionKind;

// ON CLUSTER name, consumed; false (nothing consumed) when it does not stand
// here.
ParseResult<bool> skip_on_cluster(Parser& p) {
  if (!(p.check(T::On) && check_word_at(p, 1, Word::Cluster))) return false;
  p.cursor += 2;
  const Token* t = p.current();
  // A keyword may name the cluster: ON CLUSTER cluster.
  if (!t || !(t->token_type == T::String || is_name_token(t->token_type) || t->token_type == T::Cluster ||
              token_can_be_identifier(p)))
    return vantrel::make_err(make_parse_error(p, "Expected cluster name after ON CLUSTER"));
  ++p.cursor;
  return true;
}

}  // namespace

std::size_t statement_start(const Parser& p, std::size_t at, TokenType first) {
  for (std::size_t i = at; i-- > 0;) {
    if (p.tokens[i].token_type == first) return i;
    if (p.tokens[i].token_type == T::Semicolon) break;
  }
  return at;
}

ParseResult<Expression> parse_drop_table(Parser& p, std::vector<std::string> leading_comments, bool iceberg) {
  const std::size_t at = p.cursor;
  VANTREL_TRY(expect_kind(p, T::Table));
  ast::DropTable drop;
  drop.leading_comments = std::move(leading_comments);
  drop.iceberg = iceberg;
  const bool ch = p.is(DialectType::ClickHouse);
  // What the record has no place for (IF EMPTY, ON CLUSTER, NO DELAY) keeps
  // the statement as written.
  bool keep_text = false;
  if (eat_if_exists(p)) {
    drop.if_exists = true;
  } else if (ch && p.check(T::If) && check_word_at(p, 1, Word::Empty)) {
    p.cursor += 2;
    keep_text = true;
  }
  while (true) {
    VANTREL_ASSIGN_OR_RETURN(ast::TableRef name, parse_qualified_name(p));
    drop.names.push_back(std::move(name));
    if (p.eat(T::Comma)) continue;
    if (p.eat(T::Cascade)) {
      if (match_word(p, Word::Constraints))
        drop.cascade_constraints = true;
      else
        drop.cascade = true;
    } else if (p.eat(T::Restrict)) {
      drop.restrict = true;
    }
    break;
  }
  if (match_word(p, Word::Purge)) drop.purge = true;
  if (ch) {
    VANTREL_ASSIGN_OR_RETURN(bool cluster, skip_on_cluster(p));
    if (cluster) keep_text = true;
    if (match_word(p, Word::Sync)) drop.sync = true;
    if (match_words(p, {Word::No, Word::Delay})) keep_text = true;
  }
  if (keep_text)
    return Expression::make(K::Command, ast::Command{token_range_source_text(p, statement_start(p, at, T::Drop), p.cursor), {}});
  return Expression::make(K::DropTable, std::move(drop));
}

}  // namespace varilex
