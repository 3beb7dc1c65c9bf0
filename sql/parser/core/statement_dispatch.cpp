// The statement dispatcher: picks the form of one statement from its first
// token's type, a few following tokens or bare-word texts, and the dialect,
// and runs that form's reader. Every test consumes nothing, so once a route
// is taken there is no second attempt.
#include <string>

#include "sql/parser/admin/admin.h"
#include "sql/parser/ddl/ddl.h"
#include "sql/parser/dml/dml.h"
#include "sql/parser/grammar.h"
#include "sql/parser/primary/primary.h"
#include "sql/parser/queries/clauses/query_clauses.h"
#include "sql/parser/queries/query_readers.h"
#include "sql/parser/queries/tables/tables.h"
#include "sql/parser/core/statements.h"
#include "sql/parser/core/statement_forms.h"
#include "sql/ast/generated/records_other_statements.h"

namespace varilex {

namespace {

using T = TokenType;
using D = DialectType;
using namespace statement_detail;

// The statement from the cursor to the next ";" as its source text.
ParseResult<Expression> raw(Parser& p) { return make_raw_command(p, p.cursor); }

// The keyword at the cursor, then the rest of the statement as a Command.
ParseResult<Expression> keyword_command(Parser& p) {
  ++p.cursor;
  return parse_command_statement(p);
}

// The keyword at the cursor, then the rest of the statement joined as a Command.
ParseResult<Expression> joined_command(Parser& p) {
  ++p.cursor;
  return join_token_texts(p);
}

bool next_is(const Parser& p, T t) { return p.check_next(t); }

// joined_command for a statement whose words the dialect still checks: an
// argument must follow the keyword when `needs_argument`, and a "(" must be
// closed before the statement ends. Either fault is the error the parser
// gives for a missing name or parenthesis. The dialects that check these
// keep no T-SQL text, so the end found here is the one joined_command would
// find again.
ParseResult<Expression> checked_joined_command(Parser& p, bool needs_argument) {
  const std::size_t after_keyword = ++p.cursor;
  if (needs_argument && p.at_statement_end()) {
    VANTREL_TRY(expect_identifier(p));
  }
  const PlainTextEnd text = plain_text_end(p, p.cursor);
  if (text.open > 0) {
    p.cursor = text.end;
    VANTREL_TRY(expect_kind(p, T::RParen));
  }
  p.cursor = after_keyword;
  return join_token_texts(p, text.end);
}

// ClickHouse ALTER TABLE ... UPDATE (a mutation) is kept as text: an Update
// token before the statement's end.
bool clickhouse_alter_update(const Parser& p) {
  if (!next_is(p, T::Table)) return false;
  for (std::size_t i = p.cursor; i < p.tokens.size(); ++i) {
    T k = p.tokens[i].token_type;
    if (k == T::Semicolon || k == T::Eof) return false;
    if (k == T::Update) return true;
  }
  return false;
}

// DECLARE declarations; "Failed to parse DECLARE statement" when none
// follows.
ParseResult<Expression> parse_declare_statement(Parser& p) {
  ++p.cursor;
  VANTREL_ASSIGN_OR_RETURN(std::optional<Expression> declared, parse_declare(p));
  if (!declared) return vantrel::make_err(make_parse_error(p, "Failed to parse DECLARE statement"));
  return std::move(*declared);
}

bool optimize_is_command(D d) {
  switch (d) {
    case D::MySQL: case D::Spark: case D::Databricks: case D::Doris: case D::StarRocks: case D::SingleStore:
      return true;
    default:
      return d == kNoDialect;
  }
}

// Dialects that read PostgreSQL's statements but have no LISTEN, UNLISTEN
// or NOTIFY.
bool lacks_notification_channels(D d) {
  return d == D::Redshift || d == D::CockroachDB || d == D::Materialize || d == D::RisingWave;
}

// The statements led by a bare word (a Var token); nothing when the word
// names no statement form here.
std::optional<ParseResult<Expression>> dispatch_word(Parser& p) {
  using Out = std::optional<ParseResult<Expression>>;
  const bool ch = p.is(D::ClickHouse);
  using W = Word;
  switch (token_word(p.tokens[p.cursor])) {
    case W::Call:
      return Out{parse_call_statement(p)};
    case W::Rm: case W::Remove:
      // Stage file removal: kept as its source text, which writes back as is.
      return Out{raw(p)};
    case W::Open: case W::Lock: case W::Unlock: case W::Waitfor: case W::Bulk: case W::Loop: case W::Repeat:
    case W::While:
      return Out{keyword_command(p)};
    case W::Exchange: case W::Rename: case W::Exists: case W::Backup:
      if (ch) return Out{raw(p)};
      break;
    case W::Explain:
      return Out{ch ? raw(p) : parse_describe(p)};
    case W::Analyze:
      ++p.cursor;
      return Out{parse_analyze_statement(p)};
    case W::Print:
      return Out{ch ? raw(p) : keyword_command(p)};
    case W::Optimize:
      if (ch) return Out{raw(p)};
      if (optimize_is_command(p.dialect())) return Out{keyword_command(p)};
      break;
    case W::Attach: case W::Detach: {
      if (ch) return Out{raw(p)};
      const bool attach = token_word(p.tokens[p.cursor]) == W::Attach;
      ++p.cursor;
      return Out{parse_attach_detach(p, attach)};
    }
    case W::Undrop:
      if (ch) return Out{raw(p)};
      if (p.is(D::Snowflake)) return Out{parse_undrop(p)};
      break;
    case W::Restore:
      return Out{ch ? raw(p) : joined_command(p)};
    case W::Vacuum: case W::List: case W::Ls:
      return Out{joined_command(p)};
    case W::Listen: case W::Unlisten: case W::Notify:
      // Session statements with no tree: read as an expression, the channel
      // would become an alias. The dialects built on PostgreSQL's grammar
      // that have no notification channels refuse them, as PostgreSQL
      // refuses an unknown statement.
      if (p.is(D::PostgreSQL) || p.is(D::Generic)) return Out{joined_command(p)};
      if (lacks_notification_channels(p.dialect())) {
        ++p.cursor;
        return Out{vantrel::make_err(make_parse_error(p, "Invalid expression / Unexpected token"))};
      }
      break;
    case W::Discard:
      if (p.is(D::PostgreSQL) || p.is(D::Generic) || p.is(D::CockroachDB)) return Out{joined_command(p)};
      break;
    case W::Checkpoint:
      if (p.is(D::PostgreSQL) || p.is(D::DuckDB)) return Out{joined_command(p)};
      break;
    case W::Reindex:
      // SQLite's REINDEX may name nothing; PostgreSQL's names what it rebuilds.
      if (p.is(D::PostgreSQL) || p.is(D::SQLite)) return Out{checked_joined_command(p, p.is(D::PostgreSQL))};
      break;
    case W::Security:
      if (p.is(D::PostgreSQL) && check_words(p, {Word::Security, Word::Label})) return Out{joined_command(p)};
      break;
    case W::Install:
      ++p.cursor;
      return Out{parse_install_statement(p, false)};
    case W::Force:
      ++p.cursor;
      return Out{parse_force_statement(p)};
    case W::Summarize:
      ++p.cursor;
      return Out{parse_summarize(p)};
    case W::Reset:
      if (check_words(p, {Word::Reset, Word::Session, Word::Authorization})) return Out{raw(p)};
      return Out{joined_command(p)};
    case W::PivotWider:
      ++p.cursor;
      return Out{queries::parse_pivot_statement(p, false)};
    case W::Deallocate:
      return Out{parse_deallocate_statement(p)};
    case W::Unload:
      // UNLOAD has no tree: kept as its source text.
      return Out{raw(p)};
    case W::Export:
      return Out{parse_export_data(p)};
    default:
      break;
  }
  return std::nullopt;
}

// T-SQL labels (name:) and GOTO name, each a statement of its own kept as
// text; the statement after a label needs no ";" before it.
std::optional<ParseResult<Expression>> tsql_label_or_goto(Parser& p) {
  using Out = std::optional<ParseResult<Expression>>;
  const Token& t = p.tokens[p.cursor];
  if (t.token_type != T::Var && t.token_type != T::Identifier) return std::nullopt;
  const Token* n = p.peek(1);
  if (!n) return std::nullopt;
  std::string text(token_text(p, t));
  if (n->token_type == T::Colon && !(p.peek(2) && p.peek(2)->token_type == T::Colon)) {
    p.cursor += 2;
    return Out{Expression::make(ExpressionKind::Command, ast::Command{text + ":", {}})};
  }
  if (token_word(t) == Word::Goto && is_name_token(n->token_type)) {
    p.cursor += 2;
    return Out{Expression::make(ExpressionKind::Command, ast::Command{text + " " + std::string(token_text(p, *n)), {}})};
  }
  return std::nullopt;
}

// T-SQL SAVE {TRAN | TRANSACTION} [name | @variable]: a savepoint, kept as
// text. A reserved word (END, PRINT, ...) is no name: the statement ends
// before it, closing a block or followed by the next statement.
std::optional<ParseResult<Expression>> tsql_save_transaction(Parser& p) {
  using Out = std::optional<ParseResult<Expression>>;
  if (token_word(p.tokens[p.cursor]) != Word::Save) return std::nullopt;
  const Token* n = p.peek(1);
  if (!n || (n->token_type != T::Transaction && token_word(*n) != Word::Tran)) return std::nullopt;
  std::string text = "SAVE " + ascii_upper(token_text(p, *n));
  p.cursor += 2;
  if (const Token* name = p.current(); name && name->token_type != T::End && !tsql_reserved_at(p) &&
                                       (is_name_token(name->token_type) || name->token_type == T::QuotedIdentifier)) {
    text += ' ';
    text += token_sql_text(p, *name);
    ++p.cursor;
  }
  return Out{Expression::make(ExpressionKind::Command, ast::Command{std::move(text), {}})};
}

// Statements that some dialects know by their leading words, tested before
// the second switch.
std::optional<ParseResult<Expression>> dispatch_dialect_words(Parser& p) {
  using Out = std::optional<ParseResult<Expression>>;
  const Token& t = p.tokens[p.cursor];
  if (p.is(D::TiDB)) {
    const bool word = t.token_type == T::Var || t.token_type == T::Identifier;
    if (word && token_word(t) == Word::Split) return Out{parse_split_table_statement(p)};
    if (word && token_word(t) == Word::Flashback) return Out{parse_flashback_table(p)};
  }
  if (p.is(D::Teradata) && (t.token_type == T::Var || t.token_type == T::Identifier) &&
      (token_word(t) == Word::Locking || token_word(t) == Word::Lock))
    return Out{parse_locking_statement(p)};
  if (p.is(D::TSQL) || p.is(D::Fabric)) {
    if (auto label = tsql_label_or_goto(p)) return label;
    if (auto save = tsql_save_transaction(p)) return save;
    if (auto body = parse_tsql_body_statement(p)) return body;
  }
  if (p.is(D::Databricks)) {
    if ((t.token_type == T::Apply && check_words(p, {Word::Apply, Word::Changes, Word::Into})) ||
        check_words(p, {Word::Auto, Word::Cdc, Word::Into}) ||
        check_words(p, {Word::Generate, Word::SymlinkFormatManifest, Word::For, Word::Table}) ||
        check_words(p, {Word::Convert, Word::To, Word::Delta}))
      return Out{raw(p)};
  }
  return std::nullopt;
}

ParseResult<Expression> dispatch_second(Parser& p) {
  const bool ch = p.is(D::ClickHouse);
  switch (p.tokens[p.cursor].token_type) {
    case T::LParen:
      return parse_parenthesized_statement(p);
    case T::Database:
      if (p.is(D::Teradata)) return parse_database_statement(p);
      break;
    case T::Var:
      if (auto routed = dispatch_word(p)) return std::move(*routed);
      break;
    case T::Settings: case T::System: case T::Check:
      if (ch) return raw(p);
      break;
    case T::Desc: case T::Describe:
      return ch ? raw(p) : parse_describe(p);
    case T::Kill:
      return ch ? raw(p) : parse_kill_statement(p);
    case T::Set:
      return ch ? raw(p) : parse_set_statement(p);
    case T::Show:
      return ch ? raw(p) : parse_show_statement(p);
    case T::Grant:
      return ch ? raw(p) : parse_grant(p);
    case T::Revoke:
      return ch ? raw(p) : parse_revoke(p);
    case T::Use:
      return ch ? raw(p) : parse_use_statement(p);
    case T::Unpivot: case T::Pivot: {
      const bool unpivot = p.check(T::Unpivot);
      ++p.cursor;
      return queries::parse_pivot_statement(p, unpivot);
    }
    case T::Truncate:
      if (next_is(p, T::LParen)) return parse_expression_guarded(p);
      return parse_truncate(p);
    case T::Exists:
      if (ch && !next_is(p, T::LParen)) return raw(p);
      break;
    case T::End:
      if (p.is(D::PostgreSQL)) return parse_end_transaction(p);
      return parse_end_command(p);
    case T::From:
      return parse_from_first_query(p);
    case T::Lock:
      if (p.is(D::Teradata)) return parse_locking_statement(p);
      break;
    case T::Command:
      return keyword_command(p);
    case T::Start:
      return parse_start_transaction(p);
    case T::Rename:
      if (ch || p.is(D::Teradata)) return keyword_command(p);
      break;
    case T::Cluster:
      // CLUSTER [VERBOSE] [t [USING i]] re-orders a table: kept as its words.
      if (p.is(D::PostgreSQL)) return checked_joined_command(p, false);
      break;
    case T::Execute:
      if (ch) return raw(p);
      if (const Token* n = p.peek(1); n && token_word(*n) == Word::Immediate) return keyword_command(p);
      return parse_execute(p);
    case T::Get:
      if (next_is(p, T::LParen)) break;
      return parse_get(p);
    case T::Values: {
      const Token* n = p.peek(1);
      if ((n && (n->token_type == T::LParen || n->token_type == T::String || n->token_type == T::Number)) ||
          at_values_row_constructor(p, 1)) {
        VANTREL_ASSIGN_OR_RETURN(Expression rows, parse_values_list(p, true));
        // VALUES ... ORDER BY / LIMIT / OFFSET (PostgreSQL, DuckDB): the
        // rows as a query with those clauses, as (VALUES ...) LIMIT n is.
        if (rows.is(ExpressionKind::Values)) return parse_trailing_query_modifiers(p, std::move(rows));
        return rows;
      }
      return parse_expression_guarded(p);
    }
    case T::Refresh:
      ++p.cursor;
      return parse_refresh_statement(p);
    case T::Uncache:
      return parse_uncache_statement(p);
    case T::Put:
      return parse_put_statement(p);
    case T::Merge:
      ++p.cursor;
      return parse_merge(p);
    case T::For:
      ++p.cursor;
      return parse_for_statement(p);
    case T::Prepare:
      return parse_prepare_statement(p);
    case T::Pragma:
      return parse_pragma(p);
    case T::Commit:
      return parse_commit_statement(p);
    case T::Rollback:
      return parse_rollback_statement(p);
    case T::Begin:
      return parse_begin_statement(p);
    case T::Comment:
      return parse_comment_on(p);
    case T::Cache:
      return parse_cache(p);
    case T::Load:
      // PostgreSQL's LOAD 'library' and DuckDB's LOAD extension.
      if ((p.is(D::PostgreSQL) || p.is(D::DuckDB)) && !check_word_at(p, 1, Word::Data)) return checked_joined_command(p, true);
      return parse_load_data(p);
    case T::Declare:
      // A Snowflake block runs over several statements up to its END.
      if (p.is(D::Snowflake) && declare_has_begin_ahead(p)) return parse_declare_block_text(p);
      return parse_declare_statement(p);
    case T::Copy:
      // COPY FROM DATABASE a TO b copies a whole database: kept as written.
      if (next_is(p, T::From)) return raw(p);
      return parse_copy_statement(p);
    case T::Using:
      return raw(p);
    default:
      break;
  }
  return parse_expression_statement(p);
}

}  // namespace

ParseResult<Expression> dispatch_statement(Parser& p) {
  while (p.eat(T::Semicolon)) {
  }
  if (p.at_end()) return vantrel::make_err(make_parse_error(p, "Unexpected end of input"));
  switch (p.tokens[p.cursor].token_type) {
    case T::Alter:
      if (p.is(D::ClickHouse) && (clickhouse_alter_update(p) || check_plain_word_at(p, 1, Word::User)))
        return raw(p);
      return parse_alter_statement(p);
    case T::Create:
      return parse_create_statement(p);
    case T::Delete:
      return parse_delete_statement(p);
    case T::Drop:
      return parse_drop_statement(p);
    case T::Update:
      return parse_update_statement(p);
    case T::Insert:
      return parse_insert(p);
    case T::Hint:
      return parse_hinted_statement(p);
    case T::Replace:
      return parse_replace_statement(p);
    case T::Select:
      return parse_query_tail(p);
    case T::With:
      return parse_with_clause(p);
    default:
      break;
  }
  if (auto routed = dispatch_dialect_words(p)) return std::move(*routed);
  return dispatch_second(p);
}

}  // namespace varilex
