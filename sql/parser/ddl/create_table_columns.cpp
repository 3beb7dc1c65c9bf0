// The column list of CREATE TABLE: a parenthesised query as the table's
// content, no list at all before PARTITION / CLUSTER / OPTIONS / AS, the
// element list (with the name-only list of dynamic tables), and ClickHouse's
// ( columns ) AS source.
#include <string>

#include "sql/ast/builders.h"
#include "sql/parser/core/names.h"
#include "sql/parser/core/type_builders.h"
#include "sql/parser/ddl/create_table_internal.h"
#include "sql/parser/ddl/ddl.h"
#include "sql/parser/grammar.h"

#include "sql/ast/generated/records_create_table.h"
#include "sql/ast/generated/records_operators.h"
#include "sql/ast/generated/records_set_operations.h"
#include "sql/ast/generated/records_table_refs.h"

namespace varilex {

namespace {

using T = TokenType;
using K = ExpressionKind;

// Accepts plain names and keywords that may serve as identifiers; false when there is no token
// that far ahead.
bool name_token_at(const Parser& p, std::size_t ahead) {
  const Token* t = p.peek(ahead);
  return t && (is_name_token(t->token_type) || token_type_can_be_identifier(t->token_type));
}

// Snowflake dynamic tables may list column names only: ( a, b ).
bool name_only_list(const Parser& p, const ast::CreateTable& t) {
  if (!t.table_modifier || *t.table_modifier != "DYNAMIC") return false;
  // The cursor is already past the "(", so the token after the first name decides: a comma or ")"
  // in ( a, b ) means names only, while the type in ( a INT ) sends the list to
  // parse_table_element_list.
  const T after = kind_at(p, 1);
  return name_token_at(p, 0) && p.peek(1) && (after == T::Comma || after == T::RParen);
}

ParseResult<ast::TableRef> read_clickhouse_source(Parser& p) {
  // Only the token straight after the first name counts: numbers(10) is a table function, db.src a
  // qualified name. The cursor must be on that name, past AS.
  if (!p.check_next(T::LParen)) return parse_qualified_name(p);
  VANTREL_ASSIGN_OR_RETURN(Expression call, guarded_primary(p));
  ast::TableRef ref;
  ref.identifier_func = std::move(call);
  return ref;
}

}  // namespace

// Three outcomes: a node when the statement ended here, with parts moved into it; empty with
// no_column_list set when there is no list; empty with it cleared once a list was read.
ParseResult<std::optional<Expression>> parse_create_table_columns(Parser& p, CreateTableParts& parts) {
  using Out = std::optional<Expression>;
  ast::CreateTable& t = parts.table;
  if (p.check(T::LParen) && (p.check_next(T::Select) || p.check_next(T::With))) {
    VANTREL_ASSIGN_OR_RETURN(Expression query, guarded_primary(p));
    // The same unwrapping as in parse_create_table_as_query: a subquery that carries more than its
    // query is kept whole.
    if (query.is(K::Subquery) && subquery_is_bare(query.as<ast::Subquery>())) {
      query = std::move(query.as<ast::Subquery>().this_);
    } else if (query.is(K::Paren)) {
      query = std::move(query.as<ast::Paren>().this_);
    }
    t.as_select = std::move(query);
    t.as_select_parenthesized = true;
    return Out{finish_create_table(std::move(parts))};
  }
  const bool no_list = p.check(T::Partition) || p.check(T::PartitionBy) || p.check(T::Cluster) ||
                       (!p.check(T::LParen) && (check_plain_word(p, Word::Options) || p.check(T::As)));
  // Nothing is consumed, so the phase after the columns finds PARTITION, CLUSTER, OPTIONS or AS
  // still under the cursor.
  if (no_list) {
    parts.no_column_list = true;
    return Out{};
  }
  VANTREL_TRY(expect_kind(p, T::LParen));
  if (name_only_list(p, t)) {
    do {
      ast::ColumnDef column;
      VANTREL_ASSIGN_OR_RETURN(column.name, expect_alias_name(p));
      column.data_type = tb::custom("");
      t.columns.push_back(std::move(column));
    } while (p.eat(T::Comma));
  } else {
    VANTREL_TRY(parse_table_element_list(p, t.columns, t.constraints));
  }
  VANTREL_TRY(expect_kind(p, T::RParen));
  parts.no_column_list = false;
  if (p.is(DialectType::ClickHouse) && p.eat(T::As)) {
    const Token* source = p.current();
    // AS is already consumed here. SELECT, WITH or "(" opens a query, so these are ruled out
    // before the name tests; in (a Int8) AS src ENGINE = Memory, src passes and becomes
    // clone_source beside the columns just read.
    const bool names_source = source && !p.at_end() && source->token_type != T::Select &&
                              source->token_type != T::With && source->token_type != T::LParen &&
                              (is_name_token(source->token_type) || token_can_be_alias(p));
    if (names_source) {
      VANTREL_ASSIGN_OR_RETURN(t.clone_source, read_clickhouse_source(p));
      VANTREL_TRY(parse_clickhouse_engine_clauses(p, t.properties));
      return Out{finish_create_table(std::move(parts))};
    }
    // AS followed by a query: the post-column phase reads it from here.
    --p.cursor;
  }
  return Out{};
}

}  // namespace varilex
