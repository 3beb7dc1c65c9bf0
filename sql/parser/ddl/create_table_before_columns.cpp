// CREATE TABLE between the name and the column list: the head options, the
// distribution attributes, and the forms that need no column list (AS query,
// ClickHouse ENGINE first or AS source, raw options, LIKE, TAG, Hive
// properties).
#include <string>

#include "sql/ast/builders.h"
#include "sql/dialects/reserved_words.h"
#include "sql/parser/core/names.h"
#include "sql/parser/core/statements.h"
#include "sql/parser/ddl/create_table_internal.h"
#include "sql/parser/ddl/ddl.h"
#include "sql/parser/primary/primary.h"
#include "sql/parser/grammar.h"
#include "sql/parser/expressions/expressions.h"

#include "sql/ast/records.h"

namespace varilex {

namespace {

using T = TokenType;
using K = ExpressionKind;
using D = DialectType;

Expression column_expression(std::string name) { return column_node(bare_identifier(std::move(name))); }

// Expects the cursor on the "(". The loop body runs before the first comma test, so an empty list
// or a trailing comma is a parse error. SORTKEY (a, b) yields a Tuple holding the column nodes a
// and b.
ParseResult<Expression> read_sortkey_columns(Parser& p) {
  VANTREL_TRY(expect_kind(p, T::LParen));
  ast::Tuple columns;
  do {
    VANTREL_ASSIGN_OR_RETURN(std::string name, expect_identifier_token(p));
    columns.expressions.push_back(column_expression(std::move(name)));
  } while (p.eat(T::Comma));
  VANTREL_TRY(expect_kind(p, T::RParen));
  return Expression::make(K::Tuple, std::move(columns));
}

// The word just consumed by match_any_keyword, upper-cased, as a Var.
Expression upper_word_var(const Parser& p) { return var_node(ascii_upper(token_text(p, previous_token(p)))); }

// ClickHouse: the table built from its engine clauses, or as a copy of the
// structure of a table or table function.
ParseResult<std::optional<Expression>> parse_clickhouse_without_columns(Parser& p, CreateTableParts& parts) {
  using Out = std::optional<Expression>;
  ast::CreateTable& t = parts.table;
  if (p.check(T::As)) {
    // Looks past AS without moving. The two empty returns below must leave the cursor on AS,
    // because parse_create_table_without_columns then hands that same AS to
    // parse_create_table_as_query.
    const Token* source = p.peek(1);
    if (!source || source->token_type == T::LParen || source->token_type == T::Select ||
        source->token_type == T::With)
      return Out{};
    const bool name_like = is_name_token(source->token_type) || token_type_can_be_identifier(source->token_type);
    if (!name_like) return Out{};
    ++p.cursor;
    // A "(" right after the first name makes the source a table function: AS numbers(10) is kept
    // as a call in clone_source. In AS db.src the next token is the dot, so the source is read as
    // a qualified name.
    if (p.check_next(T::LParen)) {
      VANTREL_ASSIGN_OR_RETURN(Expression call, guarded_primary(p));
      ast::TableRef ref;
      ref.identifier_func = std::move(call);
      t.clone_source = std::move(ref);
    } else {
      // AS a table copies its structure, not its rows: the LIKE of other
      // engines, never a CLONE.
      ast::TableConstraint::Like like;
      VANTREL_ASSIGN_OR_RETURN(like.source, parse_qualified_name(p));
      t.constraints.push_back(ast::TableConstraint(std::move(like)));
    }
    VANTREL_TRY(parse_clickhouse_engine_clauses(p, t.properties));
    // t refers into parts, so the attributes must be moved across before parts itself is given to
    // finish_create_table.
    t.post_table_properties = std::move(parts.pending_attributes);
    return Out{finish_create_table(std::move(parts))};
  }
  // Pure lookahead: when none of these clauses opens here, the cursor is left in place for the
  // forms the caller tries next.
  const bool engine_first = check_plain_word(p, Word::Engine) || p.check(T::Sample) || p.check(T::Order) ||
                            p.check(T::Comment) || p.check(T::Settings) ||
                            check_words(p, {Word::Sql, Word::Security});
  if (!engine_first) return Out{};
  VANTREL_TRY(parse_clickhouse_engine_clauses(p, t.properties));
  // Engine clauses may stand on both sides of the query, as in ENGINE = Memory AS SELECT 1 COMMENT
  // 'x', so they are read again after it into the same t.properties.
  if (p.eat(T::As)) {
    VANTREL_ASSIGN_OR_RETURN(t.as_select, parse_statement(p));
    VANTREL_TRY(parse_clickhouse_engine_clauses(p, t.properties));
  }
  return Out{finish_create_table(std::move(parts))};
}

bool raw_option_key(const Parser& p) {
  // AS has to be refused before the name tests: it ends the options and opens the query, which
  // parse_raw_option_form reads after its loop.
  if (p.at_end() || p.check(T::Semicolon) || p.check(T::As)) return false;
  const T k = p.tokens[p.cursor].token_type;
  if (is_name_token(k) || k == T::Warehouse) return true;
  // A word the dialect reserves (NOT, SELECT ...) is no option key: WITH
  // (NOT=1) would not read back.
  ReservedWordSet reserved = reserved_word_set_for(p.dialect());
  // A dialect without a reserved set of its own is held to the default one, so that it refuses
  // reserved words as keys too.
  if (reserved == ReservedWordSet::None) reserved = ReservedWordSet::Default;
  return token_can_be_alias(p) && !is_reserved_word_in(reserved, token_text(p, p.tokens[p.cursor]));
}

// Tables with a kind word: KEY value or KEY = value options without commas,
// each kept as the texts of its key and value, after the options read
// before them (dropping those would change what the table does).
ParseResult<Expression> parse_raw_option_form(Parser& p, CreateTableParts& parts) {
  ast::CreateTable& t = parts.table;
  // In K1 = 5 K2 x AS SELECT 1 the first turn stores K1 with 5, the second K2 with x, since the
  // "=" is optional, and AS then ends the loop. A turn moves past at least its key, so the loop
  // cannot stand still.
  while (raw_option_key(p)) {
    std::string key(token_text(p, p.tokens[p.cursor++]));
    p.eat(T::Eq);
    const T k = kind_at(p);
    const bool value = p.current() && !p.at_end() &&
                       (is_name_token(k) || k == T::String || k == T::Number || token_can_be_alias(p));
    if (!value) {
      // A key whose value this form cannot hold: the statement is kept as
      // text rather than losing the option.
      keep_statement_as_text(p);
      break;
    }
    // A value is exactly one token, hence the range from cursor to cursor + 1; its text is taken
    // as written in the source.
    t.with_properties.emplace_back(std::move(key), token_range_source_text(p, p.cursor, p.cursor + 1));
    ++p.cursor;
  }
  if (p.eat(T::As)) {
    VANTREL_ASSIGN_OR_RETURN(t.as_select, parse_statement(p));
  }
  parts.pending_attributes.clear();
  return finish_create_table(std::move(parts));
}

// Only looks, so parse_table_property_clauses finds the opening word still under the cursor. A
// clause whose first word is not tested here cannot open this form, and the statement goes on to
// the column list.
bool starts_hive_properties(const Parser& p) {
  for (Word w : {Word::Tblproperties, Word::Location, Word::Stored})
    if (check_plain_word(p, w)) return true;
  if (p.check(T::Row) || p.check(T::Using)) return true;
  for (Word w : {Word::Clustered, Word::Partitioned, Word::Comment})
    if (check_plain_word(p, w)) return true;
  return false;
}

}  // namespace

// The order is fixed (WITH list, COPY GRANTS, USING TEMPLATE, Snowflake options) and any part may
// be absent. An empty result tells the caller to read on; a node means parts has been moved into
// it and must not be used again.
ParseResult<std::optional<Expression>> parse_create_table_head_options(Parser& p, CreateTableParts& parts) {
  using Out = std::optional<Expression>;
  ast::CreateTable& t = parts.table;
  if (p.eat(T::With)) {
    // This assigns the whole list, so it must come before the Snowflake loop, which appends to the
    // same with_properties for tables with a kind word.
    VANTREL_ASSIGN_OR_RETURN(t.with_properties, parse_with_option_list(p));
  }
  t.copy_grants = match_words(p, {Word::Copy, Word::Grants});
  if (match_words(p, {Word::Using, Word::Template})) {
    VANTREL_ASSIGN_OR_RETURN(t.using_template, guarded_primary(p));
    return Out{finish_create_table(std::move(parts))};
  }
  if (p.is(D::Snowflake)) {
    VANTREL_ASSIGN_OR_RETURN(auto options, parse_snowflake_table_options(p));
    for (auto& option : options) {
      // kind_flag must be settled before this call: it sends the options straight into the record
      // or makes them wait as raw nodes.
      if (parts.kind_flag) {
        t.with_properties.push_back(std::move(option));
      } else {
        parts.held_options.push_back(raw_option_node(std::move(option)));
      }
    }
  }
  return Out{};
}

// Takes the attributes in whatever order they are written and stops with the cursor on the first
// token that opens none. DISTSTYLE KEY DISTKEY (a) SORTKEY (b) leaves three nodes in that order.
// They stay out of the record here, because what becomes of them depends on the form that ends the
// statement.
ParseStatus read_table_attributes_before_columns(Parser& p, CreateTableParts& parts) {
  auto& out = parts.pending_attributes;
  while (p.current() && is_word_type(p.current()->token_type)) {
    if (match_plain_word(p, Word::Distkey)) {
      if (p.eat(T::LParen)) {
        VANTREL_ASSIGN_OR_RETURN(std::string name, expect_identifier_token(p));
        VANTREL_TRY(expect_kind(p, T::RParen));
        out.push_back(Expression::make(K::DistKeyProperty, ast::DistKeyProperty{column_expression(std::move(name))}));
      }
    } else if (check_plain_word(p, Word::Compound) || check_plain_word(p, Word::Interleaved)) {
      // Asked before the cursor moves on, since afterwards COMPOUND is no longer the current
      // token.
      const bool compound = check_plain_word(p, Word::Compound);
      ++p.cursor;
      if (match_plain_word(p, Word::Sortkey) && p.check(T::LParen)) {
        ast::SortKeyProperty key;
        VANTREL_ASSIGN_OR_RETURN(key.this_, read_sortkey_columns(p));
        if (compound) key.compound = boolean_node(true);
        out.push_back(Expression::make(K::SortKeyProperty, std::move(key)));
      }
    } else if (match_plain_word(p, Word::Sortkey)) {
      if (p.check(T::LParen)) {
        ast::SortKeyProperty key;
        VANTREL_ASSIGN_OR_RETURN(key.this_, read_sortkey_columns(p));
        out.push_back(Expression::make(K::SortKeyProperty, std::move(key)));
      }
    } else if (match_plain_word(p, Word::Diststyle)) {
      // upper_word_var reads the previous token, so it must run straight after the match, before
      // anything else moves the cursor: diststyle even gives the Var EVEN.
      if (match_any_word(p, {Word::All, Word::Even, Word::Auto, Word::Key}))
        out.push_back(Expression::make(K::DistStyleProperty, ast::DistStyleProperty{upper_word_var(p)}));
    } else if (match_plain_word(p, Word::Backup)) {
      if (match_any_word(p, {Word::Yes, Word::No}))
        out.push_back(Expression::make(K::BackupProperty, ast::BackupProperty{upper_word_var(p)}));
    } else {
      break;
    }
  }
  return vantrel::ok_unit();
}

ParseResult<std::optional<Expression>> parse_create_table_without_columns(Parser& p, CreateTableParts& parts) {
  using Out = std::optional<Expression>;
  ast::CreateTable& t = parts.table;
  // ClickHouse goes first because AS with a table name copies the structure there, while the
  // general AS branch below would take the same text as the table's content. An empty answer lets
  // AS SELECT reach that branch.
  if (p.is(D::ClickHouse) && !p.check(T::LParen)) {
    VANTREL_ASSIGN_OR_RETURN(auto clickhouse, parse_clickhouse_without_columns(p, parts));
    if (clickhouse) return clickhouse;
  }
  if (p.check(T::As)) {
    VANTREL_ASSIGN_OR_RETURN(Expression node, parse_create_table_as_query(p, parts));
    return Out{std::move(node)};
  }
  // Tested after AS, so a kind-word table without options goes to parse_create_table_as_query. Any
  // other kind-word table without a "(" ends here, even when no option follows.
  if (parts.kind_flag && !p.check(T::LParen)) {
    VANTREL_ASSIGN_OR_RETURN(Expression node, parse_raw_option_form(p, parts));
    return Out{std::move(node)};
  }
  if (p.eat(T::Like)) {
    ast::TableConstraint::Like like;
    VANTREL_ASSIGN_OR_RETURN(like.source, parse_qualified_name(p));
    t.constraints.push_back(ast::TableConstraint(std::move(like)));
    parts.pending_attributes.clear();
    return Out{finish_create_table(std::move(parts))};
  }
  const bool with_tag = p.check(T::With) && check_word_at(p, 1, Word::Tag);
  if (with_tag || check_word(p, Word::Tag)) {
    // Steps over WITH TAG or the lone TAG, so parse_tag_list starts at the same place for both
    // spellings.
    p.cursor += with_tag ? 2 : 1;
    VANTREL_ASSIGN_OR_RETURN(std::vector<Expression> tags, parse_tag_list(p));
    t.constraints.push_back(ast::TableConstraint(ast::TableConstraint::Tags{ast::Tags{std::move(tags)}}));
    parts.pending_attributes.clear();
    return Out{finish_create_table(std::move(parts))};
  }
  if (starts_hive_properties(p)) {
    VANTREL_ASSIGN_OR_RETURN(t.properties, parse_table_property_clauses(p));
    // The AS inside STORED AS PARQUET belongs to the property clauses; an AS still standing after
    // them opens the query.
    if (p.eat(T::As)) {
      VANTREL_ASSIGN_OR_RETURN(t.as_select, parse_statement(p));
    }
    parts.pending_attributes.clear();
    return Out{finish_create_table(std::move(parts))};
  }
  return Out{};
}

// Expects the cursor just after ON COMMIT. Both words of an action are checked before either is
// consumed, so the cursor has not moved when the error is made.
ParseResult<ast::OnCommit> read_on_commit_action(Parser& p) {
  if (p.check(T::Preserve) && p.check_next(T::Rows)) {
    p.cursor += 2;
    return ast::OnCommit::PreserveRows;
  }
  if (p.check(T::Delete) && p.check_next(T::Rows)) {
    p.cursor += 2;
    return ast::OnCommit::DeleteRows;
  }
  return vantrel::make_err(make_parse_error(p, "Expected PRESERVE ROWS or DELETE ROWS after ON COMMIT"));
}

ParseResult<Expression> parse_create_table_as_query(Parser& p, CreateTableParts& parts) {
  ast::CreateTable& t = parts.table;
  // Kept because the comments attached to AS are collected further down, when the cursor is
  // already past the query.
  const std::size_t as_at = p.cursor;
  VANTREL_TRY(expect_kind(p, T::As));
  const T k = kind_at(p);
  // A plain name after AS is a table used as the content, as in Teradata's AS src WITH DATA. Its
  // Table node takes the place of a query in as_select.
  if (p.current() && is_name_token(k)) {
    VANTREL_ASSIGN_OR_RETURN(ast::TableRef source, parse_qualified_name(p));
    t.as_select = Expression::make(K::Table, std::move(source));
  } else if (k == T::With || k == T::From) {
    // FROM first (DuckDB) is a query too: the statement reader knows it.
    VANTREL_ASSIGN_OR_RETURN(t.as_select, parse_statement(p));
  } else if (k == T::LParen) {
    VANTREL_ASSIGN_OR_RETURN(Expression query, guarded_primary(p));
    t.as_select_parenthesized = true;
    if (query.is(K::Union) || query.is(K::Intersect) || query.is(K::Except)) {
      // A set operation is stored as it came and the flag is taken back: the "(" may belong to its
      // first operand, as in (SELECT 1) UNION (SELECT 2), rather than enclose the whole.
      t.as_select_parenthesized = false;
      t.as_select = std::move(query);
    } else if (query.is(K::Paren)) {
      // The flag already tells of the parentheses, so the wrapper goes and its content is kept.
      t.as_select = std::move(query.as<ast::Paren>().this_);
    } else if (query.is(K::Subquery) && subquery_is_bare(query.as<ast::Subquery>())) {
      t.as_select = std::move(query.as<ast::Subquery>().this_);
    } else {
      // A subquery with more on it, say an alias, stays whole, since unwrapping would lose that
      // part.
      t.as_select = std::move(query);
    }
  } else {
    VANTREL_ASSIGN_OR_RETURN(t.as_select, parse_query_tail(p));
  }
  // The comments after AS that the query's reader did not take go before it.
  if (p.tokens.comment_entry_count() != 0 && t.as_select.has_value()) [[unlikely]] {
    std::vector<std::string> held;
    // The range is half open and covers the AS token alone.
    append_untaken_comments(p, as_at, as_at + 1, held);
    queries::keep_comments_before_query(*t.as_select, std::move(held));
  }
  TeradataTableTail tail = parse_teradata_table_tail(p);
  t.with_data = tail.with_data;
  t.with_statistics = tail.with_statistics;
  t.teradata_indexes = std::move(tail.indexes);
  // COMMIT is checked together with ON, so an ON that opens something else stays unread. In other
  // dialects ON COMMIT is left under the cursor.
  if (p.is(D::Teradata) && p.check(T::On) && p.check_next(T::Commit)) {
    p.cursor += 2;
    VANTREL_ASSIGN_OR_RETURN(t.on_commit, read_on_commit_action(p));
  }
  t.post_table_properties = std::move(parts.pending_attributes);
  return finish_create_table(std::move(parts));
}

// With (SELECT 1) x the alias makes this false and the callers keep the node whole. A new Subquery
// field that can hold written text must be tested here as well, or unwrapping would drop it
// silently.
bool subquery_is_bare(const ast::Subquery& s) {
  // Unwrapping drops the subquery record: only when it carries nothing else.
  return !s.alias && s.column_aliases.empty() && !s.order_by && !s.limit && !s.offset && !s.fetch && !s.distribute_by &&
         !s.sort_by && !s.cluster_by && !s.lateral && s.trailing_comments.empty();
}

}  // namespace varilex
