// CREATE TABLE after the column list: the table comment, WITH options, the
// dialects' option lists, properties, ON COMMIT, collation, distribution,
// Teradata indexes, the ClickHouse tail, the AS query, PARTITION BY,
// CLUSTER BY, the trailing properties and INHERITS, in that order.
#include <string>

#include "sql/ast/builders.h"
#include "sql/parser/core/names.h"
#include "sql/parser/core/statements.h"
#include "sql/parser/ddl/create_table_internal.h"
#include "sql/parser/ddl/ddl.h"
#include "sql/parser/grammar.h"

#include "sql/ast/records.h"

namespace varilex {

namespace {

using T = TokenType;
using K = ExpressionKind;
using D = DialectType;

// Snowflake's [WITH] TAG (name = 'value', ...) after the columns: kept as
// its text, as CLUSTER BY is.
bool read_snowflake_tags(Parser& p, std::vector<Expression>& out) {
  // False means nothing was consumed, so a caller can try another clause at the same token or use
  // the result to end a loop.
  if (!p.is(D::Snowflake)) return false;
  // All three tokens are checked before any is taken, because WITH may also open an ordinary
  // option list, which read_comment_and_with_list must still find at the cursor.
  const bool with = p.check(T::With) && check_word_at(p, 1, Word::Tag) && next_is(p, 2, T::LParen);
  if (!with && !(check_word(p, Word::Tag) && p.check_next(T::LParen))) return false;
  const std::size_t from = p.cursor;
  // The cursor has to land on the opening parenthesis, since skip_parenthesized does nothing
  // anywhere else: two tokens for WITH TAG, one for TAG.
  p.cursor += with ? 2 : 1;
  skip_parenthesized(p);
  out.push_back(Expression::make(K::Raw, ast::Raw{token_range_source_text(p, from, p.cursor)}));
  return true;
}

// The comment text is only held in pending_comment here; read_properties turns it into a node
// later. A tag group ends this step, so a WITH option list is read only when no tags stood at the
// cursor.
ParseStatus read_comment_and_with_list(Parser& p, CreateTableParts& parts) {
  // Only COMMENT directly followed by a string is taken. COMMENT = 'x' fails the check and stays
  // at the cursor for the option readers that run later.
  if (p.check(T::Comment) && p.check_next(T::String)) {
    ++p.cursor;
    VANTREL_ASSIGN_OR_RETURN(parts.pending_comment, expect_string(p));
  }
  if (read_snowflake_tags(p, parts.pending_properties)) return vantrel::ok_unit();
  if (p.check(T::With)) {
    // Looks past WITH and the parenthesis at the first option word. System versioning and ROW
    // ACCESS POLICY are not plain option lists, so for either one the cursor stays on WITH.
    const bool versioning = p.check_next(T::LParen) && check_plain_word_at(p, 2, Word::SystemVersioning);
    const bool policy = check_word_at(p, 1, Word::Row) && check_word_at(p, 2, Word::Access) &&
                        check_word_at(p, 3, Word::Policy);
    if (!versioning && !policy) {
      ++p.cursor;
      VANTREL_ASSIGN_OR_RETURN(auto entries, parse_with_option_list(p));
      for (auto& e : entries) parts.table.with_properties.push_back(std::move(e));
    }
  }
  return vantrel::ok_unit();
}

// Each reader here takes what it recognises and leaves the rest, so their order decides which one
// sees an option first. Raw options apply only to the table kinds that read_head flagged.
ParseStatus read_dialect_option_lists(Parser& p, CreateTableParts& parts) {
  if (parts.kind_flag) VANTREL_TRY(read_raw_table_options(p, parts, false));
  if (p.is(D::Snowflake)) {
    VANTREL_ASSIGN_OR_RETURN(auto options, parse_snowflake_table_options(p));
    // These wait in pending_properties because read_properties assigns t.properties as a whole;
    // anything pushed there now would be overwritten.
    for (auto& option : options) parts.pending_properties.push_back(raw_option_node(std::move(option)));
  }
  // ClickHouse is left out here; its own clauses are read by parse_clickhouse_engine_clauses after
  // read_properties.
  if (!p.is(D::ClickHouse)) {
    VANTREL_ASSIGN_OR_RETURN(MysqlTableOptions options, parse_mysql_table_options(p));
    for (auto& option : options.options) parts.table.mysql_table_options.push_back(std::move(option));
    for (auto& option : options.tidb_options) parts.table.tidb_table_options.push_back(std::move(option));
  }
  // ROLLUP (r1 (a, b), r2) gives two entries: r1 with the expressions a and b, and r2 with none,
  // since the inner column list is optional. The outer parentheses are required.
  if (p.check(T::Rollup)) {
    ++p.cursor;
    VANTREL_TRY(expect_kind(p, T::LParen));
    ast::RollupProperty rollup;
    do {
      ast::RollupIndex index;
      VANTREL_ASSIGN_OR_RETURN(index.name, parse_identifier(p));
      if (p.eat(T::LParen)) {
        do {
          VANTREL_ASSIGN_OR_RETURN(ast::Identifier name, parse_identifier(p));
          index.expressions.push_back(std::move(name));
        } while (p.eat(T::Comma));
        VANTREL_TRY(expect_kind(p, T::RParen));
      }
      rollup.expressions.push_back(std::move(index));
    } while (p.eat(T::Comma));
    VANTREL_TRY(expect_kind(p, T::RParen));
    parts.table.rollup = std::move(rollup);
  }
  return vantrel::ok_unit();
}

// Can run twice for one statement, from read_properties and again after the partition and cluster
// clauses, so it must leave the list unchanged when no OPTIONS follows.
ParseStatus read_options_list(Parser& p, std::vector<Expression>& properties) {
  if (p.is(D::BigQuery)) {
    VANTREL_ASSIGN_OR_RETURN(auto options, parse_options_property(p));
    if (options) properties.push_back(std::move(*options));
  } else if (match_plain_word(p, Word::Options)) {
    VANTREL_ASSIGN_OR_RETURN(auto list, parse_parenthesized_expression_list(p));
    properties.push_back(Expression::make(K::Properties, ast::Properties{std::move(list)}));
  }
  return vantrel::ok_unit();
}

// DISTKEY ( column ): nothing when no "(" and name follow.
ParseResult<std::optional<Expression>> read_distkey_column(Parser& p) {
  using Out = std::optional<Expression>;
  if (!p.eat(T::LParen)) return Out{};
  VANTREL_ASSIGN_OR_RETURN(auto name, take_identifier(p));
  if (!name) return Out{};
  // The closing parenthesis is taken if present but not demanded; the node is made from the name
  // alone.
  p.eat(T::RParen);
  return Out{Expression::make(K::DistKeyProperty, ast::DistKeyProperty{std::move(*name)})};
}

// Attributes may come in any order and may repeat; the loop ends at the first token that starts
// none of them. No dialect is checked. A word without its value, such as DISTSTYLE with no known
// style, is consumed and adds no property.
ParseStatus read_redshift_attributes(Parser& p, std::vector<Expression>& properties) {
  while (true) {
    if (match_plain_word(p, Word::Distkey)) {
      VANTREL_ASSIGN_OR_RETURN(auto key, read_distkey_column(p));
      if (key) properties.push_back(std::move(*key));
    } else if (match_words(p, {Word::Compound, Word::Sortkey})) {
      VANTREL_ASSIGN_OR_RETURN(auto key, parse_sort_key_columns(p));
      if (key) {
        // Plain and compound sort keys share one node type and one column reader; only this flag
        // tells them apart.
        key->as<ast::SortKeyProperty>().compound = boolean_node(true);
        properties.push_back(std::move(*key));
      }
    } else if (match_plain_word(p, Word::Sortkey)) {
      VANTREL_ASSIGN_OR_RETURN(auto key, parse_sort_key_columns(p));
      if (key) properties.push_back(std::move(*key));
    } else if (match_plain_word(p, Word::Diststyle)) {
      if (match_any_word(p, {Word::All, Word::Even, Word::Auto, Word::Key})) {
        // match_any_word has already moved past the style word, so its text comes from the
        // previous token.
        Expression style = var_node(std::string(token_text(p, previous_token(p))));
        properties.push_back(Expression::make(K::DistStyleProperty, ast::DistStyleProperty{std::move(style)}));
      }
    } else if (match_plain_word(p, Word::Backup)) {
      if (match_any_word(p, {Word::Yes, Word::No})) {
        Expression choice = var_node(std::string(token_text(p, previous_token(p))));
        properties.push_back(Expression::make(K::BackupProperty, ast::BackupProperty{std::move(choice)}));
      }
    } else {
      return vantrel::ok_unit();
    }
  }
}

// Hive properties, ON COMMIT or ON target, the pending options and comment,
// DEFAULT COLLATE, OPTIONS, PROPERTIES and the Redshift attributes.
ParseStatus read_properties(Parser& p, CreateTableParts& parts) {
  ast::CreateTable& t = parts.table;
  // This assignment replaces the whole vector, so it must stay ahead of every push into
  // t.properties. That is why earlier steps collect their nodes in parts.
  VANTREL_ASSIGN_OR_RETURN(t.properties, parse_table_property_clauses(p));
  // Teradata is excluded so that its ON COMMIT is still at the cursor when read_teradata_clauses
  // looks for it. In other dialects an ON without COMMIT names a target, optionally with columns.
  if (!p.is(D::Teradata) && p.eat(T::On)) {
    if (p.eat(T::Commit)) {
      VANTREL_ASSIGN_OR_RETURN(t.on_commit, read_on_commit_action(p));
      parts.on_commit_open = false;
    } else {
      VANTREL_ASSIGN_OR_RETURN(Expression target, parse_name_with_column_list(p));
      t.on_property = ast::OnProperty{std::move(target)};
    }
  }
  // Fixes the order of the nodes, which can differ from the source: property clauses first, then
  // held options, then pending ones, then the table comment.
  for (auto& held : parts.held_options) t.properties.push_back(std::move(held));
  for (auto& option : parts.pending_properties) t.properties.push_back(std::move(option));
  if (parts.pending_comment)
    t.properties.push_back(Expression::make(
        K::SchemaCommentProperty, ast::SchemaCommentProperty{string_literal(std::move(*parts.pending_comment))}));
  if (p.eat(T::Default) && p.eat(T::Collate)) {
    ast::CollateProperty collate;
    VANTREL_ASSIGN_OR_RETURN(collate.this_, guarded_primary(p));
    collate.default_ = boolean_node(true);
    t.properties.push_back(Expression::make(K::CollateProperty, std::move(collate)));
  }
  VANTREL_TRY(read_options_list(p, t.properties));
  if ((p.is(D::Doris) || p.is(D::StarRocks)) && match_plain_word(p, Word::Properties)) {
    VANTREL_ASSIGN_OR_RETURN(auto list, parse_parenthesized_expression_list(p));
    // An empty PROPERTIES () is consumed but leaves no node, unlike an empty OPTIONS () in
    // read_options_list.
    if (!list.empty()) t.properties.push_back(Expression::make(K::Properties, ast::Properties{std::move(list)}));
  }
  return read_redshift_attributes(p, t.properties);
}

// No opening parenthesis is not an error: the result is an empty list, and the index is kept
// without columns.
ParseResult<std::vector<Expression>> read_teradata_index_columns(Parser& p) {
  std::vector<Expression> columns;
  if (!p.eat(T::LParen)) return columns;
  do {
    VANTREL_ASSIGN_OR_RETURN(auto parts, parse_dotted_name_parts(p));
    std::string name;
    // Joins a dotted name into one identifier, so t.a becomes a single column named "t.a" rather
    // than a column with a table qualifier.
    for (const auto& part : parts) name += (name.empty() ? "" : ".") + part.name;
    columns.push_back(column_node(bare_identifier(std::move(name))));
  } while (p.eat(T::Comma));
  VANTREL_TRY(expect_kind(p, T::RParen));
  return columns;
}

// Reads index, partition and ON COMMIT clauses until a token fits none of them. Each index becomes
// its own node in t.properties, in the order written.
ParseStatus read_teradata_clauses(Parser& p, CreateTableParts& parts) {
  ast::CreateTable& t = parts.table;
  while (true) {
    // A comma is taken only when one of these kinds follows it. Any other comma stays at the
    // cursor, matches no branch below and ends the loop.
    if (p.check(T::Comma)) {
      const T next = kind_at(p, 1);
      if (next == T::Index || next == T::PrimaryKey || next == T::No || next == T::Unique) ++p.cursor;
    }
    if (p.at_end()) return vantrel::ok_unit();
    ast::Index index;
    if (p.eat(T::Index)) {
      VANTREL_ASSIGN_OR_RETURN(index.params, read_teradata_index_columns(p));
    } else if (p.check(T::PrimaryKey) || p.check(T::Unique)) {
      // UNIQUE is tried before the primary word, so both can be set on one index. AMP and INDEX
      // after them are optional.
      index.unique = p.eat(T::Unique);
      if (p.eat(T::PrimaryKey)) index.primary = boolean_node(true);
      if (match_plain_word(p, Word::Amp)) index.amp = boolean_node(true);
      p.eat(T::Index);
      VANTREL_ASSIGN_OR_RETURN(index.params, read_teradata_index_columns(p));
    } else if (p.check(T::Partition) && p.check_next(T::By)) {
      p.cursor += 2;
      VANTREL_ASSIGN_OR_RETURN(Expression by, guarded_primary(p));
      t.properties.push_back(Expression::make(K::PartitionedByProperty, ast::PartitionedByProperty{std::move(by)}));
      // Skips the push at the bottom of the loop, which would otherwise add an empty index for the
      // partition clause.
      continue;
    } else if (parts.on_commit_open && p.check(T::On) && p.check_next(T::Commit)) {
      p.cursor += 2;
      VANTREL_ASSIGN_OR_RETURN(t.on_commit, read_on_commit_action(p));
      return vantrel::ok_unit();
    } else {
      return vantrel::ok_unit();
    }
    t.properties.push_back(Expression::make(K::Index, std::move(index)));
  }
}

// PARTITION BY [method] ( ... ) or PARTITION BY item, ... kept as the
// clause's source text (cursor after PARTITION BY).
Expression partition_by_text(Parser& p, std::size_t clause_start) {
  // Any word followed by a parenthesis counts as a method, so HASH (id) and a function call such
  // as f(d) both take this path: one token, then one balanced group.
  const bool method = p.check(T::Range) || p.check(T::List) ||
                      (p.current() && is_word_type(p.current()->token_type) && p.check_next(T::LParen));
  if (method) {
    ++p.cursor;
    skip_parenthesized(p);
    // Doris and StarRocks continue a method with further groups.
    while ((p.is(D::Doris) || p.is(D::StarRocks)) && p.eat(T::Comma)) {
      // Steps over the word that opens the next group; the end check keeps the cursor from passing
      // the last token.
      if (!p.at_end()) ++p.cursor;
      skip_parenthesized(p);
    }
  } else if (p.check(T::LParen)) {
    skip_parenthesized(p);
  } else {
    // An item is one token plus an optional group. For a, bucket(16, b) AS ... the loop takes a,
    // the comma, then bucket with its group, and stops before AS because no comma follows.
    do {
      const T k = kind_at(p);
      if (p.at_end() || k == T::RParen || k == T::Semicolon || k == T::Cluster || k == T::As ||
          check_plain_word(p, Word::Options))
        break;
      ++p.cursor;
      skip_parenthesized(p);
    } while (p.eat(T::Comma));
  }
  return Expression::make(K::Raw, ast::Raw{token_range_source_text(p, clause_start, p.cursor)});
}

ParseStatus read_partition_and_cluster(Parser& p, CreateTableParts& parts) {
  ast::CreateTable& t = parts.table;
  // Marks the position before PARTITION, both for the clause's source text and for the BigQuery
  // path, which rewinds to it.
  const std::size_t clause_start = p.cursor;
  bool partition = false;
  // Teradata's PARTITION BY was already handled in read_teradata_clauses.
  if (!p.is(D::Teradata)) {
    if (p.check(T::Partition) && p.check_next(T::By)) {
      p.cursor += 2;
      partition = true;
    } else if (p.eat(T::PartitionBy)) {
      partition = true;
    }
  }
  if (partition && p.is(D::BigQuery)) {
    // parse_partition_by_property starts at the PARTITION BY keywords themselves, so the words
    // consumed above are given back.
    p.cursor = clause_start;
    if (auto by = parse_partition_by_property(p)) t.properties.push_back(std::move(*by));
    VANTREL_ASSIGN_OR_RETURN(auto cluster, parse_cluster_by_columns(p));
    if (cluster) t.properties.push_back(std::move(*cluster));
    return vantrel::ok_unit();
  }
  if (partition) {
    // These dialects get structured definitions for RANGE and LIST only; another method, such as
    // HASH, is still kept as text.
    const bool definitions_dialect = p.is(D::MySQL) || p.is(D::SingleStore) || p.is(D::TiDB) || p.is(D::Doris) ||
                                     p.is(D::StarRocks);
    // LIST is a plain word in most tokenizers.
    const bool list = p.check(T::List) || check_plain_word(p, Word::List);
    if (definitions_dialect && (p.check(T::Range) || list)) {
      const std::string_view kind = list ? "LIST" : "RANGE";
      ++p.cursor;
      VANTREL_ASSIGN_OR_RETURN(Expression definitions, parse_partition_definitions(p, kind));
      t.properties.push_back(std::move(definitions));
    } else {
      t.properties.push_back(partition_by_text(p, clause_start));
    }
  }
  if (p.is(D::BigQuery)) {
    VANTREL_ASSIGN_OR_RETURN(auto cluster, parse_cluster_by_columns(p));
    if (cluster) t.properties.push_back(std::move(*cluster));
  } else if (p.check(T::Cluster) && p.check_next(T::By)) {
    const std::size_t from = p.cursor;
    p.cursor += 2;
    const bool parenthesized = p.eat(T::LParen);
    do {
      // The names are read only to check the list and find its end; the node keeps the source
      // text, including any parentheses.
      VANTREL_TRY(expect_identifier(p));
    } while (p.eat(T::Comma));
    if (parenthesized) VANTREL_TRY(expect_kind(p, T::RParen));
    t.properties.push_back(Expression::make(K::Raw, ast::Raw{token_range_source_text(p, from, p.cursor)}));
  }
  return vantrel::ok_unit();
}

ParseStatus read_inherits(Parser& p, ast::CreateTable& t) {
  if (!match_plain_word(p, Word::Inherits)) return vantrel::ok_unit();
  VANTREL_TRY(expect_kind(p, T::LParen));
  do {
    VANTREL_ASSIGN_OR_RETURN(ast::TableRef parent, parse_qualified_name(p));
    t.inherits.push_back(std::move(parent));
  } while (p.eat(T::Comma));
  VANTREL_TRY(expect_kind(p, T::RParen));
  return vantrel::ok_unit();
}

}  // namespace

// On success parts is moved into the result, so the caller must not use it afterwards. A failing
// step returns its error at once.
ParseResult<Expression> parse_create_table_after_columns(Parser& p, CreateTableParts& parts) {
  ast::CreateTable& t = parts.table;
  VANTREL_ASSIGN_OR_RETURN(auto dialect_properties, parse_dialect_table_properties(p));
  for (auto& property : dialect_properties) parts.pending_properties.push_back(std::move(property));
  VANTREL_TRY(read_comment_and_with_list(p, parts));
  VANTREL_TRY(read_dialect_option_lists(p, parts));
  VANTREL_TRY(read_properties(p, parts));
  if (p.is(D::Teradata)) VANTREL_TRY(read_teradata_clauses(p, parts));
  if (p.is(D::ClickHouse)) {
    VANTREL_TRY(parse_clickhouse_engine_clauses(p, t.properties));
    // Recorded as a bare marker among the properties, since EMPTY stands before AS and the query
    // itself is read next.
    if (match_plain_word(p, Word::Empty)) t.properties.push_back(var_node("EMPTY"));
  }
  // With a column list the query comes before the partition clauses. Without one, AS is left until
  // partitioning, clustering and OPTIONS have been read. The flag makes the two reads exclusive.
  if (!parts.no_column_list && p.eat(T::As)) {
    VANTREL_ASSIGN_OR_RETURN(t.as_select, parse_statement(p));
    if (p.is(D::ClickHouse)) VANTREL_TRY(parse_clickhouse_engine_clauses(p, t.properties));
  }
  VANTREL_TRY(read_partition_and_cluster(p, parts));
  // Snowflake takes COMMENT = '...' and its tags after CLUSTER BY as well,
  // in either order.
  while (true) {
    if (p.is(D::Snowflake) && p.check(T::Comment)) {
      const std::size_t before = p.cursor;
      VANTREL_ASSIGN_OR_RETURN(MysqlTableOptions options, parse_mysql_table_options(p));
      for (auto& option : options.options) t.mysql_table_options.push_back(std::move(option));
      // Loops again only if the option reader moved the cursor; without this test an unconsumed
      // COMMENT would repeat forever.
      if (p.cursor != before) continue;
    }
    if (!read_snowflake_tags(p, t.properties)) break;
  }
  // BigQuery writes OPTIONS after PARTITION BY and CLUSTER BY, with or
  // without a column list.
  if (parts.no_column_list || p.is(D::BigQuery)) VANTREL_TRY(read_options_list(p, t.properties));
  if (parts.no_column_list) {
    if (p.eat(T::As)) {
      VANTREL_ASSIGN_OR_RETURN(t.as_select, parse_statement(p));
    }
  }
  if (parts.kind_flag) VANTREL_TRY(read_raw_table_options(p, parts, true));
  VANTREL_TRY(read_stage_option_groups(p, parts));
  // Doris and StarRocks write DISTRIBUTED BY and PROPERTIES after the
  // partitions; the same trailing properties are read again here, in the
  // order written.
  VANTREL_ASSIGN_OR_RETURN(auto trailing, parse_dialect_table_properties(p));
  // Pushed straight into t.properties: pending_properties was already emptied into it by
  // read_properties and is not read again here.
  for (auto& property : trailing) t.properties.push_back(std::move(property));
  VANTREL_TRY(read_inherits(p, t));
  // t refers into parts, so it must not be used once parts is moved.
  return finish_create_table(std::move(parts));
}

}  // namespace varilex
