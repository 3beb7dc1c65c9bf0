// The DELETE statement in every dialect's shape: DELETE FROM t, the form
// without FROM, MySQL's multi-table forms, T-SQL OUTPUT, USING sources with
// joins, ClickHouse ON CLUSTER, and the ORDER BY / LIMIT / RETURNING tail.
#include "sql/ast/builders.h"
#include "sql/parser/core/names.h"
#include "sql/parser/core/statements.h"
#include "sql/parser/dml/dml.h"
#include "sql/parser/grammar.h"
#include "sql/parser/queries/query_readers.h"

#include "sql/ast/generated/records_dml.h"
#include "sql/ast/generated/records_literals.h"
#include "sql/ast/generated/records_operators.h"
#include "sql/ast/generated/records_other_statements.h"
#include "sql/ast/generated/records_table_refs.h"

namespace varilex {

namespace {

using T = TokenType;
using K = ExpressionKind;

bool at_alias_name(const Parser& p) {
  return p.check(T::Identifier) || p.check(T::QuotedIdentifier) || p.check(T::Var);
}

// A join keyword (not the comma of a list) at the cursor.
bool join_keyword_at(const Parser& p) {
  switch (kind_at(p)) {
    case T::Join: case T::Inner: case T::Left: case T::Right: case T::Full: case T::Cross: case T::Natural:
    case T::Outer: case T::StraightJoin: case T::Semi: case T::Anti: case T::AsOf:
      return true;
    default:
      return false;
  }
}

ast::TableRef table_named(ast::Identifier name) {
  ast::TableRef t;
  t.name = std::move(name);
  return t;
}

// A parenthesised USING source (a subquery, or VALUES rows) as a TableRef
// with an empty name holding the source, its alias and column names.
ParseResult<ast::TableRef> parse_parenthesized_source(Parser& p) {
  Expression source;
  if (p.check_next(T::Values)) {
    ++p.cursor;
    VANTREL_ASSIGN_OR_RETURN(Expression rows, parse_values_list(p, false));
    VANTREL_TRY(expect_kind(p, T::RParen));
    ast::Paren paren;
    paren.this_ = std::move(rows);
    source = Expression::make(K::Paren, std::move(paren));
  } else {
    VANTREL_ASSIGN_OR_RETURN(source, guarded_primary(p));
  }
  ast::TableRef t = table_named(bare_identifier(""));
  t.hints.push_back(std::move(source));
  if (p.eat(T::As)) {
    VANTREL_ASSIGN_OR_RETURN(t.alias, expect_identifier_or_number(p));
    t.alias_explicit_as = true;
    if (p.eat(T::LParen)) {
      while (true) {
        VANTREL_ASSIGN_OR_RETURN(ast::Identifier c, expect_identifier_or_number(p));
        t.column_aliases.push_back(std::move(c));
        if (!p.eat(T::Comma)) break;
      }
      VANTREL_TRY(expect_kind(p, T::RParen));
    }
  }
  return t;
}

// USING item [, item ...]; a named item followed by a join keyword takes the
// joins and ends the list.
ParseStatus parse_using_sources(Parser& p, ast::Delete& d) {
  if (!p.check(T::Using)) return vantrel::ok_unit();
  // Those on the lines before USING are written before it.
  d.using_comments = token_comments(p, p.tokens[p.cursor++]).vec();
  do {
    if (p.check(T::LParen)) {
      VANTREL_ASSIGN_OR_RETURN(ast::TableRef t, parse_parenthesized_source(p));
      d.using_.push_back(std::move(t));
      continue;
    }
    // A qualified name, not only one part: USING s.t is ordinary SQL.
    VANTREL_ASSIGN_OR_RETURN(ast::TableRef t, parse_qualified_name(p));
    if (join_keyword_at(p)) {
      d.using_.push_back(std::move(t));
      VANTREL_ASSIGN_OR_RETURN(auto joins, queries::parse_joins(p));
      for (auto& j : joins) d.joins.push_back(std::move(j));
      break;
    }
    if (at_alias_name(p)) {
      VANTREL_ASSIGN_OR_RETURN(t.alias, expect_identifier_or_number(p));
    } else if (p.eat(T::As)) {
      VANTREL_ASSIGN_OR_RETURN(t.alias, expect_identifier_or_number(p));
      t.alias_explicit_as = true;
    }
    d.using_.push_back(std::move(t));
  } while (p.eat(T::Comma));
  return vantrel::ok_unit();
}

// FORCE INDEX (name), else an alias with or without AS.
ParseStatus parse_target_alias(Parser& p, ast::Delete& d) {
  if (match_words(p, {Word::Force, Word::Index})) {
    VANTREL_TRY(expect_kind(p, T::LParen));
    VANTREL_ASSIGN_OR_RETURN(ast::Identifier index, expect_identifier_or_number(p));
    VANTREL_TRY(expect_kind(p, T::RParen));
    d.force_index = std::move(index.name);
  } else if (at_alias_name(p)) {
    if (!check_plain_word(p, Word::Force)) {
      VANTREL_ASSIGN_OR_RETURN(d.alias, expect_identifier_or_number(p));
    }
  } else if (p.eat(T::As)) {
    VANTREL_ASSIGN_OR_RETURN(d.alias, expect_identifier_or_number(p));
    d.alias_explicit_as = true;
  }
  return vantrel::ok_unit();
}

// The target: DELETE [names] FROM [ONLY] t, or DELETE [ONLY] t without FROM.
// Returns whether FROM was read.
ParseResult<bool> parse_target(Parser& p, ast::Delete& d) {
  bool only = false;
  if (!p.check(T::From)) {
    if (p.eat(T::Only)) only = true;
    std::vector<ast::TableRef> names;
    while (true) {
      VANTREL_ASSIGN_OR_RETURN(ast::TableRef t, parse_qualified_name(p));
      names.push_back(std::move(t));
      if (only || !p.eat(T::Comma)) break;
    }
    if (p.eat(T::Output)) {
      VANTREL_ASSIGN_OR_RETURN(d.output, parse_output_clause(p));
    }
    if (only || !p.check(T::From)) {
      d.table = std::move(names.front());
      names.erase(names.begin());
      d.tables = std::move(names);
      d.no_from = true;
      d.table.only = only;
      return false;
    }
    d.tables = std::move(names);
  }
  // Those on the lines before FROM lead the statement, as those after it do.
  if (p.check(T::From)) {
    if (const CommentList& before = token_comments(p, p.tokens[p.cursor]); !before.empty()) {
      auto& kept = d.leading_comments.edit();
      kept.insert(kept.end(), before.vec().begin(), before.vec().end());
    }
  }
  VANTREL_TRY(expect_kind(p, T::From));
  only = p.eat(T::Only);
  VANTREL_ASSIGN_OR_RETURN(d.table, parse_qualified_name(p));
  d.table.only = only;
  return true;
}

// ClickHouse IN PARTITION p and SETTINGS k = v have no place in the node:
// they are read, and the caller keeps the statement as written.
ParseResult<bool> read_clickhouse_partition(Parser& p) {
  if (!p.is(DialectType::ClickHouse) || !p.check(T::In) || !p.check_next(T::Partition)) return false;
  p.cursor += 2;
  VANTREL_TRY(guarded_primary(p));
  return true;
}

ParseResult<bool> read_clickhouse_settings(Parser& p) {
  if (!p.is(DialectType::ClickHouse) || !p.eat(T::Settings)) return false;
  VANTREL_TRY(parse_settings_list(p));
  return true;
}

}  // namespace

ParseResult<Expression> parse_delete_statement(Parser& p) {
  const std::size_t start = p.cursor;
  VANTREL_ASSIGN_OR_RETURN(OwnedToken del, expect_token(p, T::Delete));
  ast::Delete d;
  d.leading_comments = del.comments.vec();
  VANTREL_ASSIGN_OR_RETURN(d.hint, parse_statement_hint(p));
  // T-SQL TOP (n) limits the rows deleted and has no field in the node.
  if (p.check(T::Top)) return make_raw_command(p, start);
  VANTREL_ASSIGN_OR_RETURN(const bool from_read, parse_target(p, d));
  VANTREL_ASSIGN_OR_RETURN(d.on_cluster, parse_on_cluster(p));
  if (from_read && d.tables.empty() && p.check(T::Comma)) {
    // MySQL DELETE FROM t1, t2 USING ...: the targets before USING.
    d.tables.push_back(d.table);
    while (p.eat(T::Comma)) {
      VANTREL_ASSIGN_OR_RETURN(ast::Identifier name, expect_identifier_or_number(p));
      d.tables.push_back(table_named(std::move(name)));
    }
    d.tables_from_using = true;
  }
  VANTREL_TRY(parse_target_alias(p, d));
  VANTREL_ASSIGN_OR_RETURN(d.joins, queries::parse_joins(p));
  VANTREL_TRY(parse_using_sources(p, d));
  VANTREL_ASSIGN_OR_RETURN(bool kept_as_text, read_clickhouse_partition(p));
  if (!d.output && p.eat(T::Output)) {
    VANTREL_ASSIGN_OR_RETURN(d.output, parse_output_clause(p));
  }
  VANTREL_ASSIGN_OR_RETURN(d.where_clause, parse_where_condition(p));
  VANTREL_ASSIGN_OR_RETURN(d.order_by, parse_order_by_list(p));
  if (p.check(T::Limit)) {
    // Those on the lines before LIMIT are written after its count, as a
    // query's LIMIT writes them.
    d.limit_comments = token_comments(p, p.tokens[p.cursor++]).vec();
    VANTREL_ASSIGN_OR_RETURN(d.limit, parse_expression_guarded(p));
  }
  if (p.check(T::Returning)) {
    // Those on the lines before RETURNING are written before it.
    d.returning_comments = token_comments(p, p.tokens[p.cursor++]).vec();
    VANTREL_ASSIGN_OR_RETURN(d.returning, queries::parse_select_expressions(p));
  }
  VANTREL_ASSIGN_OR_RETURN(const bool settings, read_clickhouse_settings(p));
  if (kept_as_text || settings) {
    return Expression::make(K::Command, ast::Command{token_range_source_text(p, start, p.cursor), {}});
  }
  keep_untaken_statement_comments(p, start, p.cursor - 1, del.trailing_comments, d.leading_comments);
  return Expression::make(K::Delete, std::move(d));
}

}  // namespace varilex
