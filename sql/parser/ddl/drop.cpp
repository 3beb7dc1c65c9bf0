// DROP PROCEDURE, FUNCTION, SEQUENCE and DATABASE, and Snowflake UNDROP.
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

#include "sql/ast/generated/records_data_types.h"
#include "sql/ast/generated/records_drop_partition_ddl.h"
#include "sql/ast/generated/records_index_view_schema_ddl.h"
#include "sql/ast/generated/records_other_statements.h"
#include "sql/ast/generated/records_routine_ddl.h"
#include "sql/ast/generated/records_sequence_type_ddl.h"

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
  // These kinds take their text from the matched token instead of a fixed literal; previous_token
  // is that token because the match has just moved the cursor past it.
  if (match_any_word(p, {Word::Account, Word::Notebook, Word::Snapshot, Word::Streamlit, Word::Tag, Word::Type}))
    return std::string(token_text(p, previous_token(p)));
  return std::nullopt;
}

// ( type, ... ) after a routine name; nothing without "(", an empty list for "()".
ParseResult<std::optional<std::vector<ast::DataType>>> read_argument_types(Parser& p) {
  using Out = std::optional<std::vector<ast::DataType>>;
  if (!p.eat(T::LParen)) return Out{};
  std::vector<ast::DataType> types;
  // An immediate ")" skips the loop, since parse_data_type would otherwise be asked for a type
  // there. "(int, text)" runs it twice; a comma demands another type, so "(int,)" calls
  // parse_data_type with the cursor on ")".
  if (!p.check(T::RParen)) {
    while (true) {
      VANTREL_ASSIGN_OR_RETURN(ast::DataType t, parse_data_type(p));
      types.push_back(std::move(t));
      if (!p.eat(T::Comma)) break;
    }
  }
  VANTREL_TRY(expect_kind(p, T::RParen));
  return Out{std::move(types)};
}

// DROP PROCEDURE and DROP FUNCTION share their shape.
template <class Node>
ParseResult<Expression> read_drop_routine(Parser& p, TokenType kind_token, ExpressionKind kind) {
  VANTREL_TRY(expect_kind(p, kind_token));
  Node d;
  d.if_exists = eat_if_exists(p);
  VANTREL_ASSIGN_OR_RETURN(d.name, parse_qualified_name(p));
  VANTREL_ASSIGN_OR_RETURN(d.parameters, read_argument_types(p));
  d.cascade = eat_cascade(p);
  return Expression::make(kind, std::move(d));
}

}  // namespace

bool eat_if_exists(Parser& p) {
  // Both tokens are checked before the cursor moves, so an IF with something else after it stays
  // unread. parse_drop_database depends on this to test for IF EMPTY afterwards.
  if (!p.check(T::If) || !p.check_next(T::Exists)) return false;
  p.cursor += 2;
  return true;
}

bool eat_if_not_exists(Parser& p) {
  // All three tokens must match before the cursor moves; plain IF EXISTS returns false with the
  // cursor still on IF.
  if (!p.check(T::If) || !next_is(p, 1, T::Not) || !next_is(p, 2, T::Exists)) return false;
  p.cursor += 3;
  return true;
}

bool eat_cascade(Parser& p) {
  if (p.eat(T::Cascade)) return true;
  // RESTRICT is consumed but reported as false, the same result as writing neither word, so the
  // return value does not tell the two apart.
  p.eat(T::Restrict);
  return false;
}

ParseResult<Expression> parse_drop_procedure(Parser& p) {
  return read_drop_routine<ast::DropProcedure>(p, T::Procedure, K::DropProcedure);
}

ParseResult<Expression> parse_drop_function(Parser& p) {
  return read_drop_routine<ast::DropFunction>(p, T::Function, K::DropFunction);
}

ParseResult<Expression> parse_drop_sequence(Parser& p) {
  VANTREL_TRY(expect_kind(p, T::Sequence));
  ast::DropSequence d;
  d.if_exists = eat_if_exists(p);
  VANTREL_ASSIGN_OR_RETURN(d.name, parse_qualified_name(p));
  d.cascade = eat_cascade(p);
  return Expression::make(K::DropSequence, std::move(d));
}

// start is the token index where the kept text begins; it matters only when the statement ends up
// as a Command.
ParseResult<Expression> parse_drop_database(Parser& p, std::size_t start) {
  VANTREL_TRY(expect_kind(p, T::Database));
  const bool clickhouse = p.is(DialectType::ClickHouse);
  ast::DropDatabase d;
  d.if_exists = eat_if_exists(p);
  // ClickHouse IF EMPTY and ON CLUSTER have no place in the node: such a
  // statement is kept as written once it has been read.
  bool kept_as_text = false;
  // Tried only when IF EXISTS did not match, so the two conditions exclude each other. peek(1) is
  // tested before it is dereferenced because IF may have no token after it.
  if (clickhouse && !d.if_exists && p.check(T::If) && p.peek(1) && token_word(*p.peek(1)) == Word::Empty) {
    p.cursor += 2;
    kept_as_text = true;
  }
  VANTREL_ASSIGN_OR_RETURN(d.name, expect_alias_name(p));
  if (clickhouse) {
    VANTREL_ASSIGN_OR_RETURN(auto cluster, parse_on_cluster(p));
    // Only the presence of a cluster counts here, as the kept text already contains its name.
    kept_as_text = kept_as_text || cluster.has_value();
    d.sync = match_plain_word(p, Word::Sync);
  }
  d.cascade = eat_cascade(p);
  // Built after the optional clauses are read, so the text runs through the last one: DROP
  // DATABASE IF EMPTY db SYNC is kept whole. SYNC alone has a field and still yields a
  // DropDatabase node.
  if (kept_as_text) return Expression::make(K::Command, ast::Command{token_range_source_text(p, start, p.cursor), {}});
  return Expression::make(K::DropDatabase, std::move(d));
}

ParseResult<Expression> parse_undrop(Parser& p) {
  // The current token is skipped unchecked, so the caller must have the cursor on UNDROP.
  ++p.cursor;
  auto kind = read_undrop_kind(p);
  if (!kind)
    return vantrel::make_err(
        make_parse_error(p, "Expected TABLE, SCHEMA, DATABASE, or Snowflake object kind after UNDROP"));
  ast::Undrop u;
  u.kind = std::move(*kind);
  u.if_exists = eat_if_exists(p);
  VANTREL_ASSIGN_OR_RETURN(u.name, parse_qualified_name(p));
  // Both words are required before either is consumed; a lone RENAME is left unread.
  if (p.check(T::Rename) && p.check_next(T::To)) {
    p.cursor += 2;
    VANTREL_ASSIGN_OR_RETURN(u.rename_to, parse_qualified_name(p));
  }
  return Expression::make(K::Undrop, std::move(u));
}

}  // namespace varilex
