// One column of a column list outside the CREATE TABLE body (view column
// lists, XMLTABLE COLUMNS, RETURNS TABLE ...): a name, an optional type, then
// column constraints folded into the definition; in ClickHouse also
// MATERIALIZED, ALIAS, EPHEMERAL, CODEC and TTL.
#include <string>

#include "sql/ast/builders.h"
#include "sql/parser/core/names.h"
#include "sql/parser/ddl/ddl.h"
#include "sql/parser/grammar.h"

#include "sql/ast/generated/records_constraint_nodes.h"
#include "sql/ast/generated/records_create_table.h"
#include "sql/ast/generated/records_data_types.h"
#include "sql/ast/generated/records_literals.h"

namespace varilex {

namespace {

using T = TokenType;
using K = ExpressionKind;
using CT = ast::ConstraintType;
using CC = ast::ColumnConstraint;

// The column name from the first value: a name, a column's name or a word.
std::optional<ast::Identifier> column_name_of(Expression value) {
  if (value.is(K::Identifier)) return std::move(value.as<ast::Identifier>());
  if (value.is(K::Column)) return std::move(value.as<ast::Column>().name);
  if (value.is(K::Var)) return bare_identifier(std::move(value.as<ast::Var>().this_));
  return std::nullopt;
}

// Folds one constraint node into the definition. A node the definition has
// no field for (a comment, a collation, a reference, identity values ...)
// keeps the statement as its source text rather than losing it.
void fold_constraint(Parser& p, ast::ColumnDef& column, Expression node) {
  switch (node.kind()) {
    case K::CheckColumnConstraint:
      column.constraints.push_back(CC(CC::Check{node.as<ast::CheckColumnConstraint>().this_}));
      return;
    case K::AutoIncrementColumnConstraint:
      column.auto_increment = true;
      return;
    case K::NotNullColumnConstraint: {
      const bool null = node.as<ast::NotNullColumnConstraint>().allow_null.has_value();
      column.nullable = null;
      column.constraints.push_back(CC(null ? CC::Tag::Null : CC::Tag::NotNull));
      column.constraint_order.push_back(null ? CT::Null : CT::NotNull);
      return;
    }
    case K::PrimaryKeyColumnConstraint:
      column.primary_key = true;
      column.constraints.push_back(CC(CC::Tag::PrimaryKey));
      return;
    case K::UniqueColumnConstraint:
      column.unique = true;
      column.constraints.push_back(CC(CC::Tag::Unique));
      return;
    case K::DefaultColumnConstraint: {
      const Expression& value = node.as<ast::DefaultColumnConstraint>().this_;
      column.default_ = value;
      column.constraints.push_back(CC(CC::Default{value}));
      return;
    }
    case K::PathColumnConstraint:
      column.constraints.push_back(CC(CC::Path{std::move(node.as<ast::PathColumnConstraint>().this_)}));
      column.constraint_order.push_back(CT::Path);
      return;
    default:
      keep_statement_as_text(p);
      return;
  }
}

// CODEC( ... ) as the text between the parentheses.
ParseStatus read_codec(Parser& p, ast::ColumnDef& column) {
  const std::size_t open = p.cursor;
  VANTREL_ASSIGN_OR_RETURN(std::size_t close, skip_balanced_group(p));
  column.codec = format_token_context(p.tokens, open + 1, close);
  return vantrel::ok_unit();
}

ParseResult<Expression> read_disjunction(Parser& p) {
  VANTREL_ASSIGN_OR_RETURN(std::optional<Expression> e, parse_disjunction(p));
  if (!e) return vantrel::make_err(make_parse_error(p, "Expected expression"));
  return std::move(*e);
}

// One ClickHouse column clause; false when none stands at the cursor.
ParseResult<bool> read_clickhouse_clause(Parser& p, ast::ColumnDef& column) {
  if (p.check(T::Materialized)) {
    if (p.check_next(T::View)) return false;
    ++p.cursor;
    VANTREL_ASSIGN_OR_RETURN(column.materialized_expr, read_disjunction(p));
    return true;
  }
  if (match_plain_word(p, Word::Alias)) {
    VANTREL_ASSIGN_OR_RETURN(column.alias_expr, read_disjunction(p));
    return true;
  }
  if (match_plain_word(p, Word::Ephemeral)) {
    const bool bare = p.at_end() || p.check(T::RParen) || p.check(T::Comma) || p.check(T::Comment) ||
                      check_plain_word(p, Word::Codec) || check_plain_word(p, Word::Ttl);
    if (bare) {
      column.ephemeral = std::optional<Expression>{};
      return true;
    }
    VANTREL_ASSIGN_OR_RETURN(std::optional<Expression> value, parse_bitwise(p));
    column.ephemeral = std::optional<Expression>{value ? std::move(*value) : null_node()};
    return true;
  }
  if (match_plain_word(p, Word::Codec)) {
    VANTREL_TRY(read_codec(p, column));
    return true;
  }
  if (match_plain_word(p, Word::Ttl)) {
    VANTREL_ASSIGN_OR_RETURN(column.ttl_expr, parse_expression_guarded(p));
    return true;
  }
  return false;
}

}  // namespace

ParseResult<std::optional<Expression>> parse_list_column_definition(Parser& p) {
  using Out = std::optional<Expression>;
  const std::size_t start = p.cursor;
  VANTREL_ASSIGN_OR_RETURN(Out value, parse_option_value(p));
  std::optional<ast::Identifier> name = value ? column_name_of(std::move(*value)) : std::nullopt;
  if (!name) {
    // Not a column: the value read is given back so that the caller meets
    // it instead of losing it.
    p.cursor = start;
    return Out{};
  }
  ast::ColumnDef column;
  column.name = std::move(*name);
  std::optional<ast::DataType> type = parse_optional_column_type(p);
  column.data_type = type ? std::move(*type) : ast::DataType(ast::DataType::Tag::Unknown);
  if (match_words(p, {Word::For, Word::Ordinality})) return Out{Expression::make(K::ColumnDef, std::move(column))};
  while (true) {
    VANTREL_ASSIGN_OR_RETURN(Out constraint, parse_column_constraint_clause(p));
    if (constraint) {
      fold_constraint(p, column, std::move(*constraint));
      continue;
    }
    if (!p.is(DialectType::ClickHouse) || p.at_end()) break;
    VANTREL_ASSIGN_OR_RETURN(bool clause, read_clickhouse_clause(p, column));
    if (!clause) break;
  }
  return Out{Expression::make(K::ColumnDef, std::move(column))};
}

}  // namespace varilex
