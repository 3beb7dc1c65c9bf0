// CREATE TABLE from its TABLE keyword: the head (IF NOT EXISTS, the name,
// ClickHouse UUID and ON CLUSTER, Teradata options after the name), the
// special forms that end the statement early, and the order in which the
// body's sections are read.
#include <string>

#include "sql/ast/builders.h"
#include "sql/parser/core/names.h"
#include "sql/parser/core/statements.h"
#include "sql/parser/ddl/create_table_internal.h"
#include "sql/parser/ddl/ddl.h"
#include "sql/parser/dml/dml.h"
#include "sql/parser/core/quoted_text.h"
#include "sql/parser/grammar.h"
#include "sql/parser/expressions/expressions.h"

#include "sql/ast/generated/records_create_table.h"
#include "sql/ast/generated/records_literals.h"
#include "sql/ast/generated/records_other_statements.h"
#include "sql/ast/generated/records_table_refs.h"

namespace varilex {

namespace {

using T = TokenType;
using K = ExpressionKind;
using D = DialectType;

bool kind_word_admits_raw_options(const Parser& p, const std::optional<std::string>& word) {
  if (!word) return false;
  for (std::string_view w : {"HYBRID", "DYNAMIC", "ICEBERG", "EXTERNAL", "UNLOGGED", "DICTIONARY", "MATERIALIZED"})
    if (*word == w) return true;
  return p.is(D::Teradata);
}

// Teradata: t, NO FALLBACK, CHECKSUM = DEFAULT, ... before the column list.
// Each option is kept as its source text.
void read_teradata_post_name_options(Parser& p, std::vector<std::string>& out) {
  ++p.cursor;  // the comma after the name
  std::size_t option_start = p.cursor;
  int depth = 0;
  bool equals_seen = false;
  auto finish = [&](std::size_t end) {
    if (end > option_start) out.push_back(token_range_source_text(p, option_start, end));
  };
  while (!p.at_end()) {
    const Token& t = p.tokens[p.cursor];
    if (t.token_type == T::LParen && depth == 0) {
      if (!equals_seen) break;
      if (p.cursor > option_start) {
        const Token& last = p.tokens[p.cursor - 1];
        bool stop = last.token_type == T::String || last.token_type == T::Number;
        for (Word w : {Word::On, Word::Off, Word::Never, Word::Bytes, Word::Always, Word::Kbytes, Word::Default,
                       Word::Minimum, Word::Maximum, Word::Percent, Word::Kilobytes})
          stop = stop || token_word(last) == w;
        if (stop) break;
      }
    }
    ++p.cursor;
    switch (t.token_type) {
      case T::LParen:
        ++depth;
        break;
      case T::RParen:
        if (depth > 0 && --depth == 0) equals_seen = false;
        break;
      case T::Comma:
        if (depth == 0) {
          finish(p.cursor - 1);
          option_start = p.cursor;
          equals_seen = false;
        }
        break;
      case T::Eq:
        if (depth == 0) equals_seen = true;
        break;
      default:
        break;
    }
  }
  finish(p.cursor);
}

// ClickHouse: CREATE TABLE t EMPTY AS query, kept as the statement's text
// from its CREATE on (OR REPLACE, ON CLUSTER and the rest as written).
Expression empty_as_raw(Parser& p) {
  std::size_t from = p.cursor;
  while (from > 0 && p.tokens[from].token_type != T::Create) --from;
  while (!p.at_end() && !p.check(T::Semicolon)) ++p.cursor;
  return Expression::make(K::Raw, ast::Raw{token_range_source_text(p, from, p.cursor)});
}

bool starts_clone_or_copy(const Parser& p) {
  std::size_t at = 0;
  if (check_plain_word(p, Word::Shallow) || check_plain_word(p, Word::Deep)) at = 1;
  if (check_word_at(p, at, Word::Clone)) return true;
  return check_word_at(p, at, Word::Copy) && !check_word_at(p, at + 1, Word::Grants);
}

ParseStatus read_head(Parser& p, CreateTableParts& parts) {
  ast::CreateTable& t = parts.table;
  if (t.table_modifier && *t.table_modifier == "DICTIONARY") {
    p.eat(T::Dictionary);
  } else {
    VANTREL_TRY(expect_kind(p, T::Table));
  }
  t.if_not_exists = eat_if_not_exists(p);
  parts.kind_flag = kind_word_admits_raw_options(p, t.table_modifier);
  // The words before the name (CREATE, OR REPLACE, TEMPORARY, TABLE, IF NOT
  // EXISTS...) keep no comment: theirs lead the statement.
  if (p.tokens.comment_entry_count() != 0) [[unlikely]] {
    std::size_t create_at = p.cursor;
    while (create_at > 0 && p.tokens[create_at].token_type != T::Create) --create_at;
    // The head's words end at the cursor, before the name.
    keep_untaken_statement_comments(p, create_at, p.cursor, {}, t.leading_comments);
  }
  VANTREL_ASSIGN_OR_RETURN(t.name, parse_qualified_name(p));
  if (p.is(D::ClickHouse)) {
    if (p.check(T::To) && check_word_at(p, 1, Word::Inner) && check_word_at(p, 2, Word::Uuid)) p.cursor += 2;
    if (check_plain_word(p, Word::Uuid)) {
      ++p.cursor;
      VANTREL_ASSIGN_OR_RETURN(OwnedToken uuid, advance_token(p));
      std::string_view text = uuid.text;
      while (!text.empty() && text.front() == '\'') text.remove_prefix(1);
      while (!text.empty() && text.back() == '\'') text.remove_suffix(1);
      t.uuid = std::string(text);
    }
  }
  VANTREL_ASSIGN_OR_RETURN(t.on_cluster, parse_on_cluster(p));
  if (p.is(D::Teradata) && p.check(T::Comma)) read_teradata_post_name_options(p, t.teradata_post_name_options);
  return vantrel::ok_unit();
}

}  // namespace

void skip_parenthesized(Parser& p) {
  if (!p.check(T::LParen)) return;
  int depth = 0;
  while (!p.at_end()) {
    const T k = p.tokens[p.cursor++].token_type;
    if (k == T::LParen) ++depth;
    if (k == T::RParen && --depth == 0) return;
  }
}

std::string table_name_text(const ast::TableRef& name) {
  std::string out;
  auto part = [&](const ast::Identifier& id) {
    if (!out.empty()) out += '.';
    out += id.quoted ? quoted(id.name, '"') : id.name;
  };
  if (name.catalog) part(*name.catalog);
  if (name.schema) part(*name.schema);
  part(name.name);
  return out;
}

Expression finish_create_table(CreateTableParts&& parts) {
  return Expression::make(K::CreateTable, std::move(parts.table));
}

ParseResult<Expression> parse_create_table_body(Parser& p, bool or_replace, bool temporary,
                                                std::vector<std::string> leading_comments,
                                                std::optional<std::string> kind_word) {
  CreateTableParts parts;
  parts.table.or_replace = or_replace;
  parts.table.temporary = temporary;
  parts.table.leading_comments = std::move(leading_comments);
  parts.table.table_modifier = std::move(kind_word);
  VANTREL_TRY(read_head(p, parts));
  if (p.check(T::Partition) && p.check_next(T::Of)) return parse_create_table_partition_of(p, std::move(parts));
  if (p.is(D::ClickHouse) && check_plain_word(p, Word::Empty) && p.check_next(T::As))
    return empty_as_raw(p);
  if (starts_clone_or_copy(p)) return parse_create_table_clone(p, std::move(parts));
  // SHALLOW or DEEP without CLONE says nothing about the table.
  if (!match_plain_word(p, Word::Shallow)) match_plain_word(p, Word::Deep);
  if (p.is(D::BigQuery) && parts.kind_flag && *parts.table.table_modifier == "EXTERNAL")
    return parse_bigquery_external_table(p, std::move(parts));
  VANTREL_ASSIGN_OR_RETURN(auto templated, parse_create_table_head_options(p, parts));
  if (templated) return std::move(*templated);
  VANTREL_TRY(read_table_attributes_before_columns(p, parts));
  VANTREL_ASSIGN_OR_RETURN(auto columnless, parse_create_table_without_columns(p, parts));
  if (columnless) return std::move(*columnless);
  VANTREL_ASSIGN_OR_RETURN(auto ended, parse_create_table_columns(p, parts));
  if (ended) return std::move(*ended);
  return parse_create_table_after_columns(p, parts);
}

}  // namespace varilex
