// The full column definition of CREATE TABLE and ALTER TABLE: the name, the
// type (or one of the forms without one), then column options in any order.
// The generic SQL constraints are read here; the identity and generated
// clauses live in column_generation.cpp and the dialect attributes in
// column_attributes.cpp.
#include "sql/ast/builders.h"
#include "sql/parser/core/data_types.h"
#include "sql/parser/core/names.h"
#include "sql/parser/core/type_builders.h"
#include "sql/parser/ddl/columns_internal.h"
#include "sql/parser/ddl/ddl.h"
#include "sql/parser/grammar.h"

#include "sql/ast/generated/records_create_table.h"
#include "sql/ast/generated/records_index_view_schema_ddl.h"
#include "sql/ast/generated/records_literals.h"
#include "sql/ast/generated/records_table_constraints.h"

namespace varilex {

namespace {

using T = TokenType;
using K = ExpressionKind;
using CT = ast::ConstraintType;
using CC = ast::ColumnConstraint;

bool is_clickhouse(const Parser& p) { return p.is(DialectType::ClickHouse); }

// ClickHouse names may be dotted (n.x for a Nested column): one name.
ParseResult<ast::Identifier> parse_column_name(Parser& p) {
  if (!is_clickhouse(p)) return expect_alias_name(p);
  VANTREL_ASSIGN_OR_RETURN(ast::Identifier name, parse_identifier(p));
  while (p.eat(T::Dot)) {
    VANTREL_ASSIGN_OR_RETURN(ast::Identifier part, expect_alias_name(p));
    name.name += ".";
    name.name += part.name;
    name.trailing_comments = std::move(part.trailing_comments);
    if (name.span && part.span) {
      name.span = Span::covering(*name.span, *part.span);
    } else {
      name.span.reset();
    }
  }
  return name;
}

// The type stage: true when the definition ends with a computed body.
ParseResult<bool> read_column_type(Parser& p, ast::ColumnDef& column) {
  const T k = kind_at(p);
  if (!p.current() || k == T::RParen || k == T::Comma) {
    column.no_type = true;
    return false;
  }
  if (k == T::As) {
    ++p.cursor;
    const bool body = p.check(T::LParen) || (bare_computed_expression_allowed(p) && p.current() &&
                                             !p.check(T::Comma) && !p.check(T::RParen));
    if (body) VANTREL_TRY(parse_computed_column(p, column));
    return true;
  }
  // SQLite columns need no type: a constraint may follow the name at once.
  if (p.is(DialectType::SQLite) &&
      (k == T::Default || k == T::Constraint || k == T::Null || k == T::PrimaryKey || k == T::Unique ||
       k == T::Check || k == T::References || k == T::Collate || (k == T::Not && p.check_next(T::Null)))) {
    column.no_type = true;
    return false;
  }
  if (is_clickhouse(p) &&
      (check_plain_word(p, Word::Alias) || check_plain_word(p, Word::Ephemeral) || k == T::Default || k == T::Materialized)) {
    column.no_type = true;
    return false;
  }
  VANTREL_ASSIGN_OR_RETURN(column.data_type, parse_type_before_collate(p, CollateAfterType::NameLeft));
  return false;
}

// CHECK ( condition ); in ClickHouse also the bare condition. True when a
// condition was read.
ParseResult<std::optional<Expression>> read_check_condition(Parser& p) {
  using Out = std::optional<Expression>;
  if (p.eat(T::LParen)) {
    VANTREL_ASSIGN_OR_RETURN(Expression cond, parse_expression_guarded(p));
    VANTREL_TRY(expect_kind(p, T::RParen));
    return Out{std::move(cond)};
  }
  if (!is_clickhouse(p)) return Out{};
  VANTREL_ASSIGN_OR_RETURN(Expression cond, parse_bare_condition(p));
  return Out{std::move(cond)};
}

void record_check(ast::ColumnDef& column, std::optional<Expression> cond) {
  if (cond) column.constraints.push_back(CC(CC::Check{std::move(*cond)}));
  column.constraint_order.push_back(CT::Check);
}

// The operators that would continue an expression after a one-operand
// DEFAULT value.
bool continues_expression(T k) {
  switch (k) {
    case T::Plus: case T::Dash: case T::Star: case T::Slash: case T::Percent: case T::Mod: case T::DPipe:
    case T::Amp: case T::Pipe: case T::Caret: case T::LtLt: case T::GtGt: case T::DStar:
      return true;
    default:
      return false;
  }
}

ParseStatus read_default(Parser& p, ast::ColumnDef& column) {
  if (is_clickhouse(p)) {
    VANTREL_ASSIGN_OR_RETURN(Expression value, parse_expression_guarded(p));
    column.default_ = std::move(value);
  } else {
    // Outside ClickHouse the value is one operand: an expression with
    // operators must be parenthesised. Say so at the operator instead of
    // leaving the caller to report an unexpected token.
    VANTREL_ASSIGN_OR_RETURN(Expression value, parse_unary(p));
    if (p.current() && continues_expression(p.current()->token_type)) {
      return vantrel::make_err(make_parse_error_owned(
          p, "Expected a column option after the DEFAULT value, got " +
                 std::string(token_type_name(p.current()->token_type)) + " ('" + std::string(current_token_text(p)) +
                 "'): write DEFAULT (expression) for a value with operators"));
    }
    column.default_ = std::move(value);
  }
  column.constraint_order.push_back(CT::Default);
  return vantrel::ok_unit();
}

ParseStatus read_references(Parser& p, ast::ColumnDef& column, std::optional<std::string> constraint_name,
                            bool foreign_key_words) {
  VANTREL_ASSIGN_OR_RETURN(ast::ForeignKeyRef ref, parse_references_clause(p));
  // On a column, INITIALLY DEFERRED (checked at commit) or IMMEDIATE (at
  // each statement) belongs to its reference; a table constraint keeps it
  // among its modifiers.
  if (check_plain_word(p, Word::Initially)) {
    if (check_plain_word_at(p, 1, Word::Deferred)) {
      p.cursor += 2;
      ref.initially_deferred = true;
    } else if (check_plain_word_at(p, 1, Word::Immediate)) {
      p.cursor += 2;
      ref.initially_deferred = false;
    }
  }
  ref.constraint_name = std::move(constraint_name);
  ref.has_foreign_key_keywords = foreign_key_words;
  column.constraints.push_back(CC(CC::References{std::move(ref)}));
  column.constraint_order.push_back(CT::References);
  return vantrel::ok_unit();
}

void read_unique_tail(Parser& p, ast::ColumnDef& column) {
  column.unique = true;
  // MySQL's UNIQUE KEY on a column says no more than UNIQUE.
  p.eat(T::Key);
  if (match_words(p, {Word::Nulls, Word::Not, Word::Distinct})) column.unique_nulls_not_distinct = true;
  column.constraint_order.push_back(CT::Unique);
}

// CONSTRAINT name followed by the constraint it names.
ParseStatus read_named_constraint(Parser& p, ast::ColumnDef& column) {
  VANTREL_ASSIGN_OR_RETURN(std::string name, expect_identifier_token(p));
  if (p.eat(T::References)) return read_references(p, column, std::move(name), false);
  if (p.check(T::PrimaryKey) && p.check_next(T::Key)) {
    p.cursor += 2;
    column.primary_key = true;
    column.primary_key_constraint_name = std::move(name);
    column.constraint_order.push_back(CT::PrimaryKey);
    return vantrel::ok_unit();
  }
  if (p.eat(T::Unique)) {
    column.unique_constraint_name = std::move(name);
    read_unique_tail(p, column);
    return vantrel::ok_unit();
  }
  if (p.check(T::Not) && p.check_next(T::Null)) {
    p.cursor += 2;
    column.nullable = false;
    column.not_null_constraint_name = std::move(name);
    column.constraint_order.push_back(CT::NotNull);
    return vantrel::ok_unit();
  }
  if (p.eat(T::Check)) {
    column.check_constraint_name = std::move(name);
    VANTREL_ASSIGN_OR_RETURN(auto cond, read_check_condition(p));
    record_check(column, std::move(cond));
    return vantrel::ok_unit();
  }
  // The column has no field for the name of any other constraint (T-SQL's
  // CONSTRAINT df DEFAULT 0 names the default): the statement is kept as
  // its source text rather than losing the name.
  keep_statement_as_text(p);
  return vantrel::ok_unit();
}

// COLLATE name[.name]: a quoted later part keeps its quotes in the text.
ParseStatus read_collate(Parser& p, ast::ColumnDef& column) {
  VANTREL_ASSIGN_OR_RETURN(ast::Identifier name, parse_identifier(p));
  bool joined = false;
  while (p.eat(T::Dot)) {
    VANTREL_ASSIGN_OR_RETURN(ast::Identifier part, parse_identifier(p));
    name.name += ".";
    name.name += part.quoted ? "\"" + part.name + "\"" : part.name;
    joined = true;
  }
  if (joined) name = bare_identifier(std::move(name.name));
  column.constraints.push_back(CC(CC::Collate{std::move(name)}));
  column.constraint_order.push_back(CT::Collate);
  return vantrel::ok_unit();
}

// One test of the option loop; false when no option starts at the cursor.
ParseResult<bool> read_column_option(Parser& p, ast::ColumnDef& column) {
  if (p.is(DialectType::TiDB)) VANTREL_TRY(read_executable_auto_random(p, column));
  const T k = kind_at(p);
  if (!p.current()) return false;
  if (k == T::Not && p.check_next(T::Null)) {
    p.cursor += 2;
    column.nullable = false;
    column.constraint_order.push_back(CT::NotNull);
    return true;
  }
  if (p.eat(T::Null)) {
    column.nullable = true;
    column.constraint_order.push_back(CT::Null);
    return true;
  }
  if (k == T::PrimaryKey && p.check_next(T::Key)) {
    p.cursor += 2;
    column.primary_key = true;
    if (p.eat(T::Asc)) column.primary_key_order = ast::SortOrder::Asc;
    else if (p.eat(T::Desc)) column.primary_key_order = ast::SortOrder::Desc;
    column.constraint_order.push_back(CT::PrimaryKey);
    return true;
  }
  if (k == T::Constraint) {
    ++p.cursor;
    VANTREL_TRY(read_named_constraint(p, column));
    return true;
  }
  // MySQL: KEY alone on a column is its PRIMARY KEY.
  if (k == T::Key && (p.is(DialectType::MySQL) || p.is(DialectType::TiDB) || p.is(DialectType::SingleStore) ||
                      p.is(DialectType::Doris) || p.is(DialectType::StarRocks))) {
    ++p.cursor;
    column.primary_key = true;
    column.constraint_order.push_back(CT::PrimaryKey);
    return true;
  }
  if (p.eat(T::Unique)) {
    read_unique_tail(p, column);
    return true;
  }
  // BigQuery writes OPTIONS (...) after NOT NULL and DEFAULT as well as
  // right after the type.
  if (column.options.empty() && check_plain_word(p, Word::Options) && p.check_next(T::LParen)) {
    ++p.cursor;
    VANTREL_ASSIGN_OR_RETURN(column.options, parse_parenthesized_expression_list(p));
    return true;
  }
  if (p.eat(T::Check)) {
    VANTREL_ASSIGN_OR_RETURN(auto cond, read_check_condition(p));
    // Outside ClickHouse a CHECK without "(" records nothing.
    if (cond || is_clickhouse(p)) record_check(column, std::move(cond));
    return true;
  }
  VANTREL_ASSIGN_OR_RETURN(bool generated_value, read_auto_increment_or_random(p, column));
  if (generated_value) return true;
  if (p.eat(T::Default)) {
    VANTREL_TRY(read_default(p, column));
    return true;
  }
  if (k == T::ForeignKey && p.check_next(T::Key)) {
    p.cursor += 2;
    VANTREL_TRY(expect_kind(p, T::References));
    VANTREL_TRY(read_references(p, column, std::nullopt, true));
    return true;
  }
  if (p.eat(T::Collate)) {
    VANTREL_TRY(read_collate(p, column));
    return true;
  }
  if (p.eat(T::Comment)) {
    VANTREL_ASSIGN_OR_RETURN(std::string text, expect_string(p));
    column.constraints.push_back(CC(CC::Comment{std::move(text)}));
    column.constraint_order.push_back(CT::Comment);
    return true;
  }
  if (p.eat(T::References)) {
    VANTREL_TRY(read_references(p, column, std::nullopt, false));
    return true;
  }
  if (p.eat(T::Generated)) {
    VANTREL_TRY(read_generated_clause(p, column));
    return true;
  }
  if (k == T::On && p.check_next(T::Update)) {
    p.cursor += 2;
    VANTREL_ASSIGN_OR_RETURN(Expression value, parse_unary(p));
    column.on_update = std::move(value);
    column.constraint_order.push_back(CT::OnUpdate);
    return true;
  }
  if (match_plain_word(p, Word::Visible)) {
    column.visible = true;
    return true;
  }
  if (match_plain_word(p, Word::Invisible)) {
    column.visible = false;
    return true;
  }
  return read_column_attribute(p, column);
}

}  // namespace

ParseResult<Expression> parse_bare_condition(Parser& p) {
  VANTREL_ASSIGN_OR_RETURN(Expression e, parse_comparison(p));
  VANTREL_ASSIGN_OR_RETURN(e, parse_and_rest(p, std::move(e)));
  VANTREL_ASSIGN_OR_RETURN(e, parse_xor_rest(p, std::move(e)));
  return parse_or_rest(p, std::move(e));
}

ParseResult<ast::ColumnDef> parse_column_def(Parser& p) {
  ast::ColumnDef column;
  VANTREL_ASSIGN_OR_RETURN(column.name, parse_column_name(p));
  column.data_type = tb::custom("");
  VANTREL_ASSIGN_OR_RETURN(bool computed_form, read_column_type(p, column));
  if (computed_form) return column;
  VANTREL_TRY(read_type_modifiers(p, column));
  while (true) {
    VANTREL_ASSIGN_OR_RETURN(bool accepted, read_column_option(p, column));
    if (!accepted) break;
  }
  return column;
}

ParseResult<std::optional<Expression>> parse_table_element_guarded(Parser& p) {
  return guarded_step(p, [&]() -> ParseResult<std::optional<Expression>> {
    if (p.check(T::Constraint)) return parse_named_constraint_element(p);
    return parse_table_element(p);
  });
}

ParseResult<std::optional<Expression>> parse_column_def_list(Parser& p, std::optional<Expression> name) {
  using Out = std::optional<Expression>;
  if (!p.check(T::LParen)) return name;
  if (next_is(p, 1, T::Select) || next_is(p, 1, T::With)) return name;  // a parenthesised query
  ++p.cursor;
  ast::Schema schema;
  if (!p.check(T::RParen)) {
    while (true) {
      VANTREL_ASSIGN_OR_RETURN(auto item, parse_table_element_guarded(p));
      if (!item) {
        VANTREL_ASSIGN_OR_RETURN(item, parse_list_column_definition(p));
      }
      if (!item) break;
      schema.expressions.push_back(std::move(*item));
      if (!p.eat(T::Comma)) break;
    }
  }
  VANTREL_TRY(expect_kind(p, T::RParen));
  schema.this_ = std::move(name);
  return Out{Expression::make(K::Schema, std::move(schema))};
}

}  // namespace varilex
