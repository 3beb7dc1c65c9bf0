// CREATE INDEX: the PostgreSQL, T-SQL, MySQL and ClickHouse forms, with the
// index column list inside its parentheses.
#include <string>

#include "sql/ast/builders.h"
#include "sql/parser/core/names.h"
#include "sql/parser/core/statements.h"
#include "sql/parser/ddl/ddl.h"
#include "sql/parser/grammar.h"

#include "sql/ast/generated/records_index_view_schema_ddl.h"
#include "sql/ast/generated/records_literals.h"

namespace varilex {

namespace {

using T = TokenType;
using K = ExpressionKind;
using D = DialectType;

// The indexed column as a name: a column reference loses its qualifier, any
// other expression is named by its text as written (tokens [from, cursor)),
// so that no part of it is lost.
ast::Identifier index_column_name(const Parser& p, std::size_t from, Expression e) {
  if (e.is(K::Identifier)) return std::move(e.as<ast::Identifier>());
  if (e.is(K::Column)) {
    // The comments after the column stay after its name.
    ast::Column& c = e.as<ast::Column>();
    if (!c.trailing_comments.empty()) {
      auto& kept = c.name.trailing_comments.edit();
      kept.insert(kept.end(), c.trailing_comments.vec().begin(), c.trailing_comments.vec().end());
    }
    return std::move(c.name);
  }
  // The text, a slice of the source, holds the comments among its tokens
  // but not those after its last, which the dropped expression kept: they
  // follow the name.
  ast::Identifier name = bare_identifier(token_range_source_text(p, from, p.cursor));
  if (p.cursor > from && p.tokens[p.cursor - 1].comment_entry != 0) [[unlikely]]
    name.trailing_comments = token_trailing_comments(p, p.tokens[p.cursor - 1]);
  return name;
}

// name[.name ...] after the column: the operator class, names as written.
std::optional<std::string> read_operator_class(Parser& p) {
  const Token* t = p.current();
  if (!t || !is_name_token(t->token_type)) return std::nullopt;
  std::string text = token_sql_text(p, p.tokens[p.cursor++]);
  while (p.eat(T::Dot)) {
    text += '.';
    const Token* part = p.current();
    if (part && (is_name_token(part->token_type) || token_can_be_alias(p)))
      text += token_sql_text(p, p.tokens[p.cursor++]);
  }
  return text;
}

// ( name, ... ) after INCLUDE.
ParseResult<std::vector<ast::Identifier>> read_include_columns(Parser& p) {
  std::vector<ast::Identifier> names;
  VANTREL_TRY(expect_kind(p, T::LParen));
  do {
    VANTREL_ASSIGN_OR_RETURN(ast::Identifier name, expect_identifier_or_number(p));
    names.push_back(std::move(name));
  } while (p.eat(T::Comma));
  VANTREL_TRY(expect_kind(p, T::RParen));
  return names;
}

// ON filegroup or ON scheme(column, ...), quoted names in square brackets.
ParseResult<std::string> read_filegroup(Parser& p) {
  VANTREL_ASSIGN_OR_RETURN(OwnedToken first, advance_token(p));
  std::string text = std::move(first.text);
  if (!p.eat(T::LParen)) return text;
  text += '(';
  while (true) {
    VANTREL_ASSIGN_OR_RETURN(OwnedToken part, advance_token(p));
    if (part.token_type == T::QuotedIdentifier) {
      // A "]" inside the name is doubled so that the bracket still closes it.
      text += '[';
      for (char c : part.text) text += c == ']' ? std::string("]]") : std::string(1, c);
      text += ']';
    } else {
      text += part.text;
    }
    if (!p.eat(T::Comma)) break;
    text += ", ";
  }
  VANTREL_TRY(expect_kind(p, T::RParen));
  text += ')';
  return text;
}

// The column list inside "( ... )" (cursor after "("; ")" left).
ParseStatus read_index_columns(Parser& p, ast::CreateIndex& index) {
  if (p.is(D::MySQL)) {
    VANTREL_ASSIGN_OR_RETURN(auto parts, parse_index_key_parts(p));
    auto split = split_index_key_parts(std::move(parts));
    index.columns = std::move(split.first);
    index.key_parts = std::move(split.second);
  } else {
    VANTREL_ASSIGN_OR_RETURN(index.columns, parse_index_column_list(p));
  }
  VANTREL_TRY(expect_kind(p, T::RParen));
  return vantrel::ok_unit();
}

// ClickHouse data-skipping index clauses (TYPE, GRANULARITY) have no field.
bool clickhouse_index_clause_at(const Parser& p) {
  return p.is(D::ClickHouse) && (p.check(T::Type) || check_plain_word(p, Word::Type) ||
                                 check_plain_word(p, Word::Granularity));
}

}  // namespace

ParseResult<std::vector<ast::IndexColumn>> parse_index_column_list(Parser& p) {
  std::vector<ast::IndexColumn> columns;
  while (true) {
    ast::IndexColumn column;
    const std::size_t from = p.cursor;
    VANTREL_ASSIGN_OR_RETURN(Expression e, parse_expression_guarded(p));
    column.column = index_column_name(p, from, std::move(e));
    column.opclass = read_operator_class(p);
    if (p.eat(T::Asc))
      column.asc = true;
    else if (p.eat(T::Desc))
      column.desc = true;
    if (p.eat(T::Nulls)) {
      if (p.eat(T::First))
        column.nulls_first = true;
      else if (p.eat(T::Last))
        column.nulls_first = false;
    }
    columns.push_back(std::move(column));
    if (!p.eat(T::Comma)) return columns;
  }
}

std::pair<std::vector<ast::IndexColumn>, std::vector<ast::IndexKeyPart>> split_index_key_parts(
    std::vector<ast::IndexKeyPart> parts) {
  std::pair<std::vector<ast::IndexColumn>, std::vector<ast::IndexKeyPart>> out;
  for (const auto& part : parts) {
    if (!part.expression.is(K::Identifier) || part.prefix_length) {
      out.second = std::move(parts);
      return out;
    }
  }
  for (auto& part : parts) {
    ast::IndexColumn column;
    column.column = std::move(part.expression.as<ast::Identifier>());
    column.opclass = std::move(part.opclass);
    column.desc = part.desc;
    column.asc = part.asc;
    column.nulls_first = part.nulls_first;
    out.first.push_back(std::move(column));
  }
  return out;
}

ParseResult<Expression> parse_create_index(Parser& p, bool unique, std::optional<std::string> index_kind) {
  const std::size_t start = statement_start(p, p.cursor, T::Create);
  VANTREL_TRY(expect_kind(p, T::Index));
  ast::CreateIndex index;
  index.unique = unique;
  index.clustered = std::move(index_kind);
  index.concurrently = match_plain_word(p, Word::Concurrently);
  index.if_not_exists = eat_if_not_exists(p);
  // The name may be left out (PostgreSQL names the index itself).
  if (!p.check(T::On)) {
    VANTREL_ASSIGN_OR_RETURN(index.name, expect_identifier_or_number(p));
  }
  VANTREL_TRY(expect_kind(p, T::On));
  // Hive names the table with ON TABLE t.
  if (p.is(D::Hive) && p.check(T::Table)) ++p.cursor;
  VANTREL_ASSIGN_OR_RETURN(index.table, parse_qualified_name(p));
  if (p.eat(T::Using)) {
    VANTREL_ASSIGN_OR_RETURN(std::string method, expect_identifier_token(p));
    index.using_ = std::move(method);
  }
  const bool columnstore = index.clustered && index.clustered->find("COLUMNSTORE") != std::string::npos;
  if (p.eat(T::LParen)) {
    VANTREL_TRY(read_index_columns(p, index));
  } else if (p.is(D::ClickHouse) && !columnstore) {
    // The expression form of a data-skipping index: kept as written.
    return make_raw_command(p, start);
  } else if (!columnstore) {
    VANTREL_TRY(expect_kind(p, T::LParen));
  }
  if (clickhouse_index_clause_at(p)) return make_raw_command(p, start);
  if (match_plain_word(p, Word::Include)) {
    VANTREL_ASSIGN_OR_RETURN(index.include_columns, read_include_columns(p));
  }
  if (p.check(T::With) && p.check_next(T::LParen)) {
    ++p.cursor;
    VANTREL_ASSIGN_OR_RETURN(index.with_options, parse_with_option_list(p));
  }
  if (p.eat(T::Where)) {
    VANTREL_ASSIGN_OR_RETURN(Expression where, parse_expression_guarded(p));
    index.where_clause = std::move(where);
  }
  if (p.eat(T::On)) {
    VANTREL_ASSIGN_OR_RETURN(std::string filegroup, read_filegroup(p));
    index.on_filegroup = std::move(filegroup);
  }
  return Expression::make(K::CreateIndex, std::move(index));
}

}  // namespace varilex
