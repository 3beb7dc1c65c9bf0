// The DROP statement: the object kind picks the reader; DROP NAMESPACE and
// DROP DOMAIN are read here. ClickHouse and Snowflake objects without a node
// of their own (users, roles, policies, stages, warehouses ...) are kept as
// the statement's text.
#include <string>

#include "sql/ast/builders.h"
#include "sql/ast/records.h"
#include "sql/ast/wrappers.h"
#include "sql/parser/core/names.h"
#include "sql/parser/core/statements.h"
#include "sql/parser/ddl/ddl.h"
#include "sql/parser/grammar.h"

#include "sql/ast/generated/records_index_view_schema_ddl.h"
#include "sql/ast/generated/records_other_statements.h"

namespace varilex {

namespace {

using T = TokenType;
using K = ExpressionKind;

Expression statement_text(const Parser& p, std::size_t start) {
  return Expression::make(K::Command, ast::Command{token_range_source_text(p, start, p.cursor), {}});
}

// DROP NAMESPACE [IF EXISTS] a.b [CASCADE | RESTRICT]: the dotted name is one
// identifier holding the parts as written.
ParseResult<Expression> parse_drop_namespace(Parser& p) {
  ++p.cursor;
  ast::DropNamespace d;
  d.if_exists = eat_if_exists(p);
  const std::size_t first = p.cursor;
  VANTREL_TRY(expect_identifier_token(p));
  while (p.eat(T::Dot)) VANTREL_TRY(expect_identifier_token(p));
  d.name = bare_identifier(token_range_source_text(p, first, p.cursor));
  d.cascade = eat_cascade(p);
  return Expression::make(K::DropNamespace, std::move(d));
}

// DROP DOMAIN [IF EXISTS] name [CASCADE | RESTRICT]. No node tells a domain
// from a type, so the statement is kept as written once it has been read.
ParseResult<Expression> parse_drop_domain(Parser& p, std::size_t start) {
  ++p.cursor;
  eat_if_exists(p);
  VANTREL_ASSIGN_OR_RETURN(ast::TableRef name, parse_qualified_name(p));
  const std::size_t name_end = p.cursor;
  eat_cascade(p);
  Expression text = statement_text(p, start);
  // The text ends with the name: the comments after it, which the name's
  // reader took, follow the text.
  if (p.cursor == name_end && !name.trailing_comments.empty())
    ast::wrapper_comments(text) = name.trailing_comments.take();
  return text;
}

bool clickhouse_command_kind(const Parser& p) {
  const Token& t = current_token_or_last(p);
  if (t.token_type == T::Partition || t.token_type == T::Settings) return true;
  if (is_quoted_token_type(t.token_type)) return false;
  for (Word w : {Word::Row, Word::User, Word::Role, Word::Quota, Word::Named, Word::Policy, Word::Masking, Word::Profile,
                 Word::Workload, Word::Resource, Word::Dictionary})
    if (token_word(t) == w) return true;
  return false;
}

bool snowflake_command_kind(const Parser& p) {
  const Token& t = current_token_or_last(p);
  if (is_quoted_token_type(t.token_type)) return false;
  for (Word w : {Word::Tag, Word::Task, Word::Pipe, Word::Stage, Word::Share, Word::Stream, Word::Network, Word::Warehouse,
                 Word::Integration})
    if (token_word(t) == w) return true;
  const Token* n = p.peek(1);
  return token_word(t) == Word::File && n && token_word(*n) == Word::Format;
}

SqlError unknown_kind_error(const Parser& p) {
  std::string msg =
      "Expected TABLE, VIEW, INDEX, SCHEMA, DATABASE, FUNCTION, PROCEDURE, SEQUENCE, TRIGGER, TYPE, or NAMESPACE "
      "after DROP, got ";
  msg += token_type_name(current_token_or_last(p).token_type);
  return make_parse_error_owned(p, std::move(msg));
}

ParseResult<Expression> route_kind(Parser& p, std::size_t start, const std::vector<std::string>& comments) {
  switch (current_token_or_last(p).token_type) {
    case T::Database: return parse_drop_database(p, start);
    case T::Schema: return parse_drop_schema(p);
    case T::Table: return parse_drop_table(p, comments, false);
    case T::Function: return parse_drop_function(p);
    case T::Index: return parse_drop_index(p);
    case T::Materialized:
      ++p.cursor;
      return parse_drop_view(p, true);
    case T::View: return parse_drop_view(p, false);
    case T::Procedure: return parse_drop_procedure(p);
    case T::Sequence: return parse_drop_sequence(p);
    case T::Trigger: return parse_drop_trigger(p);
    case T::Type: return parse_drop_type(p);
    case T::Namespace: return parse_drop_namespace(p);
    case T::Domain: return parse_drop_domain(p, start);
    default: break;
  }
  const bool command = (p.is(DialectType::ClickHouse) && clickhouse_command_kind(p)) ||
                       (p.is(DialectType::Snowflake) && snowflake_command_kind(p));
  if (!command) return vantrel::make_err(unknown_kind_error(p));
  return make_raw_command(p, start);
}

// DROP TABLE keeps the comments before and after DROP itself; a statement
// kept as its text holds those after DROP in the text and those before it on
// its wrapper already. Every other kind keeps them before it here.
void keep_drop_comments(Expression& statement, const OwnedToken& drop, const std::vector<std::string>& comments) {
  const Expression& inner = ast::unwrap_annotated(statement);
  if (inner.is(K::DropTable)) return;
  if (statement.is(K::Annotated) && !statement.as<ast::Annotated>().leading_comments.empty()) return;
  const std::vector<std::string>& kept = inner.is(K::Command) ? drop.comments.vec() : comments;
  if (kept.empty()) return;
  auto& before = ast::wrapper_leading_comments(statement).edit();
  before.insert(before.begin(), kept.begin(), kept.end());
}

}  // namespace

ParseResult<Expression> parse_drop_statement(Parser& p) {
  const std::size_t start = p.cursor;
  VANTREL_ASSIGN_OR_RETURN(OwnedToken drop, expect_token(p, T::Drop));
  // Those after DROP have no place before the kind's word: they go with
  // those before it.
  std::vector<std::string> comments = drop.comments.vec();
  comments.insert(comments.end(), drop.trailing_comments.begin(), drop.trailing_comments.end());
  if (p.is(DialectType::ClickHouse) && p.eat(T::Temporary)) {
    // The node has no place for TEMPORARY: the statement is kept as written
    // once its table or view has been read.
    auto r = p.check(T::View) ? parse_drop_view(p, false) : parse_drop_table(p, comments, false);
    if (!r.ok()) return r;
    Expression text = statement_text(p, start);
    if (!comments.empty()) keep_drop_comments(text, drop, comments);
    return text;
  }
  if (check_plain_word(p, Word::Iceberg) && p.check_next(T::Table)) {
    ++p.cursor;
    return parse_drop_table(p, comments, true);
  }
  ParseResult<Expression> read = route_kind(p, start, comments);
  if (read.ok() && !comments.empty()) keep_drop_comments(read.value(), drop, comments);
  return read;
}

}  // namespace varilex
