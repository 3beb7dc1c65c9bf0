// TRUNCATE [TABLE | DATABASE] [IF EXISTS] [ONLY] name [*] [hints] [, ...]
// [RESTART | CONTINUE [IDENTITY]] [CASCADE | RESTRICT] [PARTITION ...], and
// its WITH ( PARTITIONS (...) | hints ) list.
#include "sql/ast/builders.h"
#include "sql/parser/core/data_types.h"
#include "sql/parser/core/names.h"
#include "sql/parser/core/quoted_text.h"
#include "sql/parser/core/statements.h"
#include "sql/parser/ddl/ddl.h"
#include "sql/parser/dml/dml.h"
#include "sql/parser/expressions/expressions.h"
#include "sql/parser/grammar.h"
#include "sql/parser/primary/primary.h"
#include "sql/parser/queries/clauses/query_clauses.h"

#include "sql/ast/generated/records_drop_partition_ddl.h"
#include "sql/ast/generated/records_function_calls.h"
#include "sql/ast/generated/records_operators.h"
#include "sql/ast/generated/records_table_refs.h"

namespace varilex {

namespace {

using T = TokenType;
using K = ExpressionKind;

// A ClickHouse clause the node cannot hold (ON CLUSTER, SETTINGS) before the
// statement's end: such a statement is kept as written.
bool has_clickhouse_only_clause(const Parser& p) {
  if (!p.is(DialectType::ClickHouse)) return false;
  // Looks ahead without moving the cursor. Stopping at a semicolon keeps a SETTINGS clause of a
  // later statement from deciding about this one.
  for (std::size_t i = p.cursor; i < p.tokens.size(); ++i) {
    const T k = p.tokens[i].token_type;
    if (k == T::Semicolon || k == T::Eof) return false;
    // next_is counts from the cursor and not from i, so with the cursor at 1 and ON at 5 the
    // offset is 5, which is token 6.
    if (k == T::Settings || (k == T::On && next_is(p, i - p.cursor + 1, T::Cluster))) return true;
  }
  return false;
}

}  // namespace

ParseResult<Expression> parse_truncate(Parser& p) {
  // Taken before TRUNCATE is consumed, so that a kept statement begins with its keyword.
  const std::size_t start = p.cursor;
  VANTREL_TRY(expect_kind(p, T::Truncate));
  // ClickHouse TRUNCATE ALL TABLES FROM db [LIKE 'x'] has no tree; an ON
  // CLUSTER or SETTINGS clause has no field (the cluster is kept with the
  // statement's text until the node is written with it).
  if (p.is(DialectType::ClickHouse) && (check_plain_word(p, Word::All) || p.check(T::All)) &&
      check_word_at(p, 1, Word::Tables))
    return make_raw_command(p, start);
  if (has_clickhouse_only_clause(p)) return make_raw_command(p, start);
  ast::Truncate tr;
  tr.target = ast::TruncateTarget::Table;
  if (p.eat(T::Database)) {
    tr.target = ast::TruncateTarget::Database;
  } else {
    p.eat(T::Temporary);
    p.eat(T::Table);
  }
  tr.if_exists = eat_if_exists(p);
  const bool only = p.eat(T::Only);
  VANTREL_ASSIGN_OR_RETURN(tr.table, parse_qualified_name(p));
  tr.table.only = only;
  const bool star = p.eat(T::Star);
  if (p.check(T::With) && p.check_next(T::LParen)) {
    VANTREL_ASSIGN_OR_RETURN(std::optional<Expression> hints, parse_truncate_with_options(p));
    if (hints) {
      // The reader wraps its hint in a tuple; the wrapper is taken off here so that the table
      // holds the hint nodes directly.
      if (ast::Tuple* tuple = hints->get_if<ast::Tuple>())
        tr.table.hints = std::move(tuple->expressions);
      else
        tr.table.hints.push_back(std::move(*hints));
    }
  }
  // The node has no star field for its first table, so `t *` is recorded by a copy of t as the
  // first extra entry. This runs after the hints are read, so the copy carries them, and before
  // the comma loop, so the entries keep their order.
  if (star) tr.extra_tables.push_back(ast::TruncateTableEntry{tr.table, true});
  while (p.eat(T::Comma)) {
    ast::TruncateTableEntry entry;
    const bool entry_only = p.eat(T::Only);
    VANTREL_ASSIGN_OR_RETURN(entry.table, parse_qualified_name(p));
    entry.table.only = entry_only;
    entry.star = p.eat(T::Star);
    tr.extra_tables.push_back(std::move(entry));
  }
  if (match_plain_word(p, Word::Continue)) {
    // The word IDENTITY is optional here and after RESTART, so `TRUNCATE t CONTINUE` is accepted.
    p.eat(T::Identity);
    tr.identity = ast::TruncateIdentity::Continue;
  } else if (p.eat(T::Restart)) {
    p.eat(T::Identity);
    tr.identity = ast::TruncateIdentity::Restart;
  }
  if (p.eat(T::Cascade))
    tr.cascade = true;
  else if (p.eat(T::Restrict))
    tr.restrict = true;
  VANTREL_ASSIGN_OR_RETURN(tr.partition, parse_partition_clause(p));
  return Expression::make(K::Truncate, std::move(tr));
}

// An empty result does not mean that the cursor stayed in place: without `WITH (` nothing is
// consumed, but an empty `WITH ()` is consumed and still gives no node. Otherwise the result is a
// tuple holding one hint node.
ParseResult<std::optional<Expression>> parse_truncate_with_options(Parser& p) {
  using Out = std::optional<Expression>;
  if (!check_word(p, Word::With) || !p.check_next(T::LParen)) return Out{};
  p.cursor += 2;
  ast::WithTableHint hint;
  if (check_plain_word_at(p, 0, Word::Partitions)) {
    ++p.cursor;
    VANTREL_TRY(expect_kind(p, T::LParen));
    ast::Anonymous partitions;
    // The name is written in upper case whatever the input used.
    partitions.this_ = identifier_node(bare_identifier("PARTITIONS"));
    // Testing for the closing parenthesis before each item lets `(1,)` pass with one item and `()`
    // with none.
    while (!p.check(T::RParen)) {
      VANTREL_ASSIGN_OR_RETURN(Expression item, guarded_primary(p));
      // `2, 4 TO 6` gives two items: the number 2 and a range from 4 to 6.
      if (match_word(p, Word::To)) {
        VANTREL_ASSIGN_OR_RETURN(Expression upper, guarded_primary(p));
        ast::PartitionRange range;
        range.this_ = std::move(item);
        range.expression = std::move(upper);
        item = Expression::make(K::PartitionRange, std::move(range));
      }
      partitions.expressions.push_back(std::move(item));
      if (!p.eat(T::Comma)) break;
    }
    VANTREL_TRY(expect_kind(p, T::RParen));
    hint.expressions.push_back(Expression::make(K::Anonymous, std::move(partitions)));
  } else {
    while (true) {
      // The call form is tried first, so INDEX(ix) keeps its arguments. NOLOCK is no call and is
      // taken as a bare word.
      VANTREL_ASSIGN_OR_RETURN(std::optional<Expression> entry, parse_simple_function_call(p));
      if (!entry) entry = take_var_token(p);
      // Neither form matched: either the list has ended or the token is foreign, and the check for
      // the closing parenthesis below tells which.
      if (!entry) break;
      hint.expressions.push_back(std::move(*entry));
      if (!p.eat(T::Comma)) break;
    }
  }
  VANTREL_TRY(expect_kind(p, T::RParen));
  if (hint.expressions.empty()) return Out{};
  ast::Tuple tuple;
  tuple.expressions.push_back(Expression::make(K::WithTableHint, std::move(hint)));
  return Out{Expression::make(K::Tuple, std::move(tuple))};
}

}  // namespace varilex
