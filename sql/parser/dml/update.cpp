// The UPDATE statement, the same shapes in every dialect: targets with
// aliases (MySQL's several), joins after them, FROM before or after SET,
// T-SQL OUTPUT, and the WHERE / RETURNING / ORDER BY / LIMIT tail. T-SQL
// UPDATE STATISTICS is kept as written.
#include "sql/ast/builders.h"
#include "sql/parser/core/names.h"
#include "sql/parser/core/statements.h"
#include "sql/parser/dml/dml.h"
#include "sql/parser/grammar.h"

#include "sql/ast/generated/records_dml.h"
#include "sql/ast/generated/records_literals.h"
#include "sql/ast/generated/records_operators.h"
#include "sql/ast/generated/records_select.h"
#include "sql/ast/generated/records_table_refs.h"

namespace varilex {

namespace {

using T = TokenType;
using K = ExpressionKind;

bool at_alias_name(const Parser& p) {
  return p.check(T::Identifier) || p.check(T::QuotedIdentifier) || p.check(T::Var);
}

// A name of one to three parts: name, schema.name or catalog.schema.name.
ParseResult<ast::TableRef> parse_target_name(Parser& p) {
  std::vector<ast::Identifier> parts;
  VANTREL_ASSIGN_OR_RETURN(ast::Identifier first, expect_identifier_or_number(p));
  parts.push_back(std::move(first));
  while (parts.size() < 3 && p.check(T::Dot)) {
    ++p.cursor;
    VANTREL_ASSIGN_OR_RETURN(ast::Identifier part, expect_identifier_or_number(p));
    parts.push_back(std::move(part));
  }
  ast::TableRef t;
  t.name = std::move(parts.back());
  if (parts.size() >= 2) t.schema = std::move(parts[parts.size() - 2]);
  if (parts.size() == 3) t.catalog = std::move(parts[0]);
  return t;
}

// An alias with or without AS after a target.
ParseStatus parse_target_alias(Parser& p, ast::TableRef& t) {
  if (at_alias_name(p)) {
    VANTREL_ASSIGN_OR_RETURN(t.alias, expect_identifier_or_number(p));
  } else if (p.eat(T::As)) {
    VANTREL_ASSIGN_OR_RETURN(t.alias, expect_identifier_or_number(p));
    t.alias_explicit_as = true;
  }
  return vantrel::ok_unit();
}

ParseStatus parse_targets(Parser& p, ast::Update& u) {
  const bool only = p.eat(T::Only);
  VANTREL_ASSIGN_OR_RETURN(u.table, parse_target_name(p));
  u.table.trailing_comments = previous_token_trailing_comments(p);
  u.table.only = only;
  VANTREL_TRY(parse_target_alias(p, u.table));
  while (p.eat(T::Comma)) {
    VANTREL_ASSIGN_OR_RETURN(ast::TableRef t, parse_target_name(p));
    VANTREL_TRY(parse_target_alias(p, t));
    u.extra_tables.push_back(std::move(t));
  }
  return vantrel::ok_unit();
}

ParseStatus parse_from_clause(Parser& p, ast::Update& u) {
  VANTREL_ASSIGN_OR_RETURN(auto sources, queries::parse_from_sources(p));
  u.from_clause = ast::From{std::move(sources)};
  VANTREL_ASSIGN_OR_RETURN(u.from_joins, queries::parse_joins(p));
  return vantrel::ok_unit();
}

// One SET column: a bare name is an Identifier; a qualified one is a Column
// with its table, and further parts are field accesses on it, the shape a
// dotted name has in an expression. Each part keeps its own quotes.
ParseResult<Expression> parse_set_column(Parser& p) {
  VANTREL_ASSIGN_OR_RETURN(ast::Identifier first, expect_alias_name(p));
  if (!p.check(T::Dot)) return identifier_node(std::move(first));
  ++p.cursor;
  VANTREL_ASSIGN_OR_RETURN(ast::Identifier name, expect_alias_name(p));
  Expression column = column_node(std::move(name), std::move(first));
  while (p.eat(T::Dot)) {
    ast::DotAccess d;
    d.this_ = std::move(column);
    VANTREL_ASSIGN_OR_RETURN(d.field, expect_alias_name(p));
    column = Expression::make(K::Dot, std::move(d));
  }
  return column;
}

}  // namespace

ParseResult<Expression> parse_update_statement(Parser& p) {
  const std::size_t start = p.cursor;
  VANTREL_ASSIGN_OR_RETURN(OwnedToken update, expect_token(p, T::Update));
  ast::Update u;
  u.leading_comments = update.comments.vec();
  VANTREL_ASSIGN_OR_RETURN(u.hint, parse_statement_hint(p));
  // T-SQL UPDATE STATISTICS is no row update, and TOP (n), which limits the
  // rows changed, has no field in the node: both keep the statement's text.
  if (check_plain_word(p, Word::Statistics) || p.check(T::Top)) return make_raw_command(p, start);
  VANTREL_TRY(parse_targets(p, u));
  VANTREL_ASSIGN_OR_RETURN(u.table_joins, queries::parse_joins(p));
  if (p.eat(T::From)) {
    VANTREL_TRY(parse_from_clause(p, u));
    u.from_before_set = true;
  }
  VANTREL_TRY(expect_kind(p, T::Set));
  while (true) {
    VANTREL_ASSIGN_OR_RETURN(Expression column, parse_set_column(p));
    VANTREL_TRY(expect_kind(p, T::Eq));
    VANTREL_ASSIGN_OR_RETURN(Expression value, parse_expression_guarded(p));
    u.set.emplace_back(std::move(column), std::move(value));
    if (p.eat(T::Comma)) continue;
    if (p.eat(T::Output)) {
      VANTREL_ASSIGN_OR_RETURN(u.output, parse_output_clause(p));
    }
    break;
  }
  if (!u.from_before_set && p.check(T::From)) {
    // Those on the lines before FROM are written before it.
    u.from_comments = token_comments(p, p.tokens[p.cursor++]).vec();
    VANTREL_TRY(parse_from_clause(p, u));
  }
  VANTREL_ASSIGN_OR_RETURN(u.where_clause, parse_where_condition(p));
  if (p.check(T::Returning)) {
    // Those on the lines before RETURNING are written before it.
    u.returning_comments = token_comments(p, p.tokens[p.cursor++]).vec();
    VANTREL_ASSIGN_OR_RETURN(u.returning, queries::parse_select_expressions(p));
  }
  VANTREL_ASSIGN_OR_RETURN(u.order_by, parse_order_by_list(p));
  if (p.check(T::Limit)) {
    // Those on the lines before LIMIT are written after its count, as a
    // query's LIMIT writes them.
    u.limit_comments = token_comments(p, p.tokens[p.cursor++]).vec();
    VANTREL_ASSIGN_OR_RETURN(u.limit, parse_expression_guarded(p));
  }
  keep_untaken_statement_comments(p, start, p.cursor - 1, update.trailing_comments, u.leading_comments);
  return Expression::make(K::Update, std::move(u));
}

}  // namespace varilex
