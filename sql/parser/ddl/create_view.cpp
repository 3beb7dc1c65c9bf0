// CREATE [MATERIALIZED] VIEW after the head's modifiers: the view's clauses
// in their fixed order, then the query. A clause this reader cannot hold in
// the tree (a ClickHouse UUID or refresh schedule, ClickHouse storage
// clauses it does not know, a refresh trigger of another form than METHOD ON
// KIND) keeps the whole statement as its source text instead of losing it.
#include <string>

#include "sql/ast/builders.h"
#include "sql/parser/core/names.h"
#include "sql/parser/core/statements.h"
#include "sql/parser/ddl/ddl.h"
#include "sql/parser/grammar.h"

#include "sql/ast/generated/records_index_view_schema_ddl.h"
#include "sql/ast/generated/records_literals.h"
#include "sql/ast/generated/records_other_statements.h"
#include "sql/ast/generated/records_storage_properties.h"

namespace varilex {

namespace {

using T = TokenType;
using K = ExpressionKind;
using D = DialectType;


// [WITH] ROW ACCESS POLICY ...
bool row_access_policy_at(const Parser& p) {
  const std::size_t skip = p.check(T::With) ? 1 : 0;
  return check_word_at(p, skip, Word::Row) && check_word_at(p, skip + 1, Word::Access) &&
         check_word_at(p, skip + 2, Word::Policy);
}

// A Snowflake option run (CHANGE_TRACKING = TRUE ...), each option a Raw
// property holding name=value.
ParseStatus read_snowflake_options(Parser& p, ast::CreateView& v) {
  VANTREL_ASSIGN_OR_RETURN(auto options, parse_snowflake_table_options(p));
  for (auto& [name, value] : options)
    v.table_properties.push_back(Expression::make(K::Raw, ast::Raw{name + "=" + value}));
  return vantrel::ok_unit();
}

// The first word of a Snowflake table option run.
bool snowflake_option_at(const Parser& p) {
  if (p.check(T::Warehouse)) return true;
  for (Word w : {Word::TargetLag, Word::ChangeTracking, Word::DataRetentionTimeInDays, Word::Catalog,
                             Word::ExternalVolume, Word::BaseLocation, Word::RefreshMode, Word::Initialize, Word::Location,
                             Word::Partition, Word::PartitionType, Word::FileFormat, Word::AutoRefresh})
    if (check_plain_word(p, w)) return true;
  return false;
}

// The end of the clauses before the query: AS, SELECT, WITH, the statement's
// end, or ClickHouse's POPULATE / EMPTY.
bool at_query_or_end(const Parser& p) {
  return p.at_end() || p.check(T::Semicolon) || p.check(T::As) || p.check(T::Select) || p.check(T::With) ||
         check_plain_word(p, Word::Populate) || check_plain_word(p, Word::Empty);
}

// COMMENT [=] 'text', SQL SECURITY x and SECURITY x, in any order; one
// security clause at most.
ParseStatus read_comment_and_security(Parser& p, ast::CreateView& v) {
  while (true) {
    while (!v.comment && p.check(T::Comment)) {
      ++p.cursor;
      p.eat(T::Eq);
      VANTREL_ASSIGN_OR_RETURN(std::string comment, expect_string(p));
      v.comment = std::move(comment);
    }
    if (v.security) return vantrel::ok_unit();
    if (check_plain_word(p, Word::Sql) && check_plain_word_at(p, 1, Word::Security)) {
      p.cursor += 2;
      v.security_after_name = true;
      v.security_sql_style = true;
    } else if (check_plain_word(p, Word::Security)) {
      ++p.cursor;
      v.security_after_name = true;
      v.security_sql_style = false;
    } else {
      return vantrel::ok_unit();
    }
    v.security = parse_view_security_value(p);
  }
}

// TAG ( name [= 'value'], ... ); TAG without "(" adds nothing.
ParseStatus read_tags(Parser& p, ast::CreateView& v) {
  // Snowflake may write WITH before TAG.
  if (p.check(T::With) && check_plain_word_at(p, 1, Word::Tag)) ++p.cursor;
  if (!match_plain_word(p, Word::Tag)) return vantrel::ok_unit();
  if (!p.eat(T::LParen)) return vantrel::ok_unit();
  while (true) {
    const std::size_t name_at = p.cursor;
    // A tag lives in a schema: its name may be qualified.
    VANTREL_TRY(expect_identifier_token(p));
    while (p.eat(T::Dot)) VANTREL_TRY(expect_identifier_token(p));
    // The name as written, so a quoted tag name keeps its quotes.
    std::string name = token_range_source_text(p, name_at, p.cursor);
    std::string value;
    if (p.eat(T::Eq)) {
      VANTREL_ASSIGN_OR_RETURN(value, expect_string(p));
    }
    v.tags.emplace_back(std::move(name), std::move(value));
    if (!p.eat(T::Comma)) break;
  }
  VANTREL_TRY(expect_kind(p, T::RParen));
  return vantrel::ok_unit();
}

ParseStatus read_build(Parser& p, ast::CreateView& v) {
  if (!match_plain_word(p, Word::Build)) return vantrel::ok_unit();
  if (match_plain_word(p, Word::Immediate)) {
    v.build = "IMMEDIATE";
  } else if (match_plain_word(p, Word::Deferred)) {
    v.build = "DEFERRED";
  } else {
    VANTREL_ASSIGN_OR_RETURN(std::string word, expect_identifier(p));
    v.build = ascii_upper(word);
  }
  return vantrel::ok_unit();
}

// KEY ( name, ... ) after a typed column list.
ParseResult<ast::UniqueKeyProperty> read_key_names(Parser& p) {
  VANTREL_TRY(expect_kind(p, T::LParen));
  ast::UniqueKeyProperty key;
  while (true) {
    VANTREL_ASSIGN_OR_RETURN(ast::Identifier name, expect_alias_name(p));
    key.expressions.push_back(identifier_node(std::move(name)));
    if (!p.eat(T::Comma)) break;
  }
  VANTREL_TRY(expect_kind(p, T::RParen));
  return key;
}

// A Schema read by the column-definition list, or nothing (cursor back on
// "(") when the parentheses do not hold column definitions.
ParseResult<std::optional<ast::Schema>> try_typed_columns(Parser& p) {
  using Out = std::optional<ast::Schema>;
  const std::size_t open = p.cursor;
  VANTREL_ASSIGN_OR_RETURN(std::optional<Expression> list, parse_column_def_list(p, std::nullopt));
  if (!list || list->kind() != K::Schema) {
    p.cursor = open;
    return Out{};
  }
  ast::Schema schema = std::move(list->as<ast::Schema>());
  if (p.is(D::ClickHouse)) {
    // NOT NULL inside a ClickHouse view's column list is kept as written.
    std::string text = token_range_source_text(p, open + 1, p.cursor - 1);
    if (ascii_upper(text).find("NOT NULL") != std::string::npos) {
      schema.expressions.clear();
      schema.expressions.push_back(Expression::make(K::Raw, ast::Raw{std::move(text)}));
    }
  }
  return Out{std::move(schema)};
}

bool parenthesized_query_at(const Parser& p) {
  return p.check(T::LParen) && (next_is(p, 1, T::Select) || next_is(p, 1, T::With));
}

// The column list after the name: typed (materialized views, ClickHouse) or
// names with comments and options.
ParseStatus read_column_list(Parser& p, ast::CreateView& v) {
  if (!p.check(T::LParen) || parenthesized_query_at(p)) return vantrel::ok_unit();
  if (v.materialized || p.is(D::ClickHouse)) {
    VANTREL_ASSIGN_OR_RETURN(std::optional<ast::Schema> schema, try_typed_columns(p));
    if (schema) {
      v.schema = std::move(*schema);
      if (match_words(p, {Word::Key})) {
        VANTREL_ASSIGN_OR_RETURN(ast::UniqueKeyProperty key, read_key_names(p));
        v.unique_key = std::move(key);
      }
      return vantrel::ok_unit();
    }
  }
  VANTREL_ASSIGN_OR_RETURN(v.columns, parse_view_column_list(p));
  return vantrel::ok_unit();
}

// LOCKING [DATABASE | TABLE | ROW] [FOR ACCESS | READ | WRITE] before the
// query (Teradata).
void read_locking(Parser& p, ast::CreateView& v) {
  if (!p.eat(T::Lock) && !match_plain_word(p, Word::Locking)) return;
  if (p.eat(T::Database) || match_plain_word(p, Word::Database))
    v.locking_mode = "DATABASE";
  else if (p.eat(T::Table))
    v.locking_mode = "TABLE";
  else if (p.eat(T::Row))
    v.locking_mode = "ROW";
  if (!p.eat(T::For)) return;
  for (Word w : {Word::Access, Word::Read, Word::Write})
    if (match_plain_word(p, w)) {
      v.locking_access = std::string(word_spelling(w));
      return;
    }
}

ParseStatus read_query(Parser& p, ast::CreateView& v) {
  if (p.eat(T::LParen)) {
    if (p.check(T::With)) {
      VANTREL_ASSIGN_OR_RETURN(v.query, parse_statement(p));
    } else {
      VANTREL_ASSIGN_OR_RETURN(v.query, parse_query_tail(p));
    }
    VANTREL_TRY(expect_kind(p, T::RParen));
    v.query_parenthesized = true;
  } else if (p.check(T::With)) {
    VANTREL_ASSIGN_OR_RETURN(v.query, parse_statement(p));
  } else {
    VANTREL_ASSIGN_OR_RETURN(v.query, parse_query_tail(p));
  }
  return vantrel::ok_unit();
}

ParseResult<Expression> parse_create_view_clauses(Parser& p, CreateViewOptions o, bool& newly_read);

}  // namespace

// A view whose policy, Snowflake options or refresh trigger were read into
// fields, and whose later clauses then fail, is kept as written, as it was
// before those clauses had fields.
ParseResult<Expression> parse_create_view(Parser& p, CreateViewOptions o) {
  const std::size_t start = o.statement_start;
  bool newly_read = false;
  ParseResult<Expression> view = parse_create_view_clauses(p, std::move(o), newly_read);
  if (view.ok() || !newly_read) return view;
  p.cursor = start;
  return make_raw_command(p, start);
}

namespace {

ParseResult<Expression> parse_create_view_clauses(Parser& p, CreateViewOptions o, bool& newly_read) {
  const bool clickhouse = p.is(D::ClickHouse);
  const bool snowflake = p.is(D::Snowflake);
  auto as_written = [&] { return make_raw_command(p, o.statement_start); };
  VANTREL_TRY(expect_kind(p, T::View));
  ast::CreateView v;
  v.or_replace = o.or_replace;
  v.or_alter = o.or_alter;
  v.materialized = o.materialized;
  v.temporary = o.temporary;
  v.secure = o.secure;
  v.algorithm = std::move(o.algorithm);
  v.definer = std::move(o.definer);
  v.security = o.security;
  v.security_sql_style = o.security.has_value();
  v.if_not_exists = eat_if_not_exists(p);
  VANTREL_ASSIGN_OR_RETURN(v.name, parse_qualified_name(p));
  // A ClickHouse UUID and refresh schedule have no field: kept as written.
  if (clickhouse && check_plain_word(p, Word::Uuid)) return as_written();
  VANTREL_ASSIGN_OR_RETURN(v.on_cluster, parse_on_cluster(p));
  if (p.eat(T::To)) {
    VANTREL_ASSIGN_OR_RETURN(v.to_table, parse_qualified_name(p));
  }
  // T-SQL view attributes (WITH SCHEMABINDING, ENCRYPTION, VIEW_METADATA)
  // bind or hide the view and have no field: kept as written.
  if (tsql_family(p) && p.check(T::With) && p.peek(1)) {
    const std::string attribute = ascii_upper(token_text(p, *p.peek(1)));
    if (attribute == "SCHEMABINDING" || attribute == "ENCRYPTION" || attribute == "VIEW_METADATA") return as_written();
  }
  const bool copy_grants = match_words(p, {Word::Copy, Word::Grants});
  newly_read = row_access_policy_at(p) || (snowflake && snowflake_option_at(p));
  if (row_access_policy_at(p)) v.row_access_policy = parse_row_access_policy_text(p);
  if (snowflake && snowflake_option_at(p)) VANTREL_TRY(read_snowflake_options(p, v));
  VANTREL_TRY(read_column_list(p, v));
  v.copy_grants = copy_grants || match_words(p, {Word::Copy, Word::Grants});
  if (!v.row_access_policy) {
    v.row_access_policy = parse_row_access_policy_text(p);
    newly_read = newly_read || v.row_access_policy.has_value();
  }
  VANTREL_TRY(read_comment_and_security(p, v));
  VANTREL_TRY(read_tags(p, v));
  if (match_plain_word(p, Word::Options)) {
    VANTREL_ASSIGN_OR_RETURN(v.options, parse_parenthesized_expression_list(p));
  }
  VANTREL_TRY(read_build(p, v));
  if (p.check(T::Refresh)) {
    if (clickhouse) return as_written();
    ++p.cursor;
    newly_read = true;
    // Only METHOD ON KIND [EVERY n unit] [STARTS 'time'] has fields; other
    // forms (StarRocks REFRESH ASYNC ...) stay as written.
    ParseResult<ast::RefreshTriggerProperty> refresh = parse_refresh_trigger(p);
    if (!refresh.ok()) return as_written();
    v.refresh = std::move(refresh).value();
  }
  if (!v.to_table && p.eat(T::To)) {
    VANTREL_ASSIGN_OR_RETURN(v.to_table, parse_qualified_name(p));
  }
  if (clickhouse && !v.schema && p.check(T::LParen)) {
    VANTREL_ASSIGN_OR_RETURN(v.schema, try_typed_columns(p));
  }
  if (match_words(p, {Word::Auto, Word::Refresh})) {
    if (match_plain_word(p, Word::Yes))
      v.auto_refresh = true;
    else if (p.eat(T::No) || match_plain_word(p, Word::No))
      v.auto_refresh = false;
  }
  // Snowflake takes its options, tags and comment in any order.
  while (snowflake && (snowflake_option_at(p) || (!v.comment && p.check(T::Comment)) ||
                       (v.tags.empty() && (check_plain_word(p, Word::Tag) ||
                                           (p.check(T::With) && check_plain_word_at(p, 1, Word::Tag)))))) {
    newly_read = true;
    const std::size_t before = p.cursor;
    VANTREL_TRY(read_snowflake_options(p, v));
    VANTREL_TRY(read_comment_and_security(p, v));
    if (v.tags.empty()) VANTREL_TRY(read_tags(p, v));
    if (p.cursor == before) break;
  }
  if (clickhouse && v.materialized) {
    VANTREL_TRY(parse_clickhouse_engine_clauses(p, v.table_properties));
    if (!at_query_or_end(p)) return as_written();
    if (match_plain_word(p, Word::Populate))
      v.clickhouse_population = "POPULATE";
    else if (match_plain_word(p, Word::Empty))
      v.clickhouse_population = "EMPTY";
  }
  if (p.at_end() || !(p.check(T::Select) || p.check(T::With) || p.check(T::As))) {
    // A policy, option run or refresh trigger followed by more than this
    // reader knows: the statement is kept whole, as it was before they had
    // fields, rather than refused.
    if (newly_read && !p.at_end() && !p.check(T::Semicolon)) return as_written();
    v.query = null_node();
    return Expression::make(K::CreateView, std::move(v));
  }
  p.eat(T::As);
  read_locking(p, v);
  VANTREL_TRY(read_query(p, v));
  v.no_schema_binding = match_words(p, {Word::With, Word::No, Word::Schema, Word::Binding});
  return Expression::make(K::CreateView, std::move(v));
}

}  // namespace

ParseResult<Expression> parse_replace_view(Parser& p) {
  CreateViewOptions view;
  view.or_replace = true;
  view.statement_start = p.cursor;
  VANTREL_TRY(expect_kind(p, T::Replace));
  return parse_create_view(p, std::move(view));
}

}  // namespace varilex
