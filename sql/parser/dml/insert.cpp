// INSERT: the words before the target, the target (table, table function or
// the directory form), its modifiers and column list, then the data source
// and the trailing clauses, read left to right into one Insert node.
#include "sql/ast/builders.h"
#include "sql/parser/core/names.h"
#include "sql/parser/core/statements.h"
#include "sql/parser/dml/dml.h"
#include "sql/parser/grammar.h"
#include "sql/parser/queries/query_readers.h"

#include "sql/ast/generated/records_dml.h"
#include "sql/ast/generated/records_literals.h"
#include "sql/ast/generated/records_other_statements.h"
#include "sql/ast/generated/records_table_refs.h"

namespace varilex {

namespace {

using T = TokenType;
using K = ExpressionKind;

bool word_is(const Token* t, Word word) {
  return t && is_word_type(t->token_type) && token_word(*t) == word;
}

bool is_columns_word(const Token& t) { return token_word(t) == Word::Columns; }

// A format name after FORMAT: a plain word other than VALUES.
bool is_format_name_token(const Token* t) { return t && is_word_type(t->token_type) && token_word(*t) != Word::Values; }


// A ClickHouse column matcher in place of the column list: (*), (t.*) or
// (COLUMNS('re')).
bool clickhouse_column_matcher(const Parser& p) {
  if (!p.is(DialectType::ClickHouse) || !p.check(T::LParen)) return false;
  const Token* first = p.peek(1);
  if (!first) return false;
  if (first->token_type == T::Star) return true;
  if (first->token_type != T::Var) return false;
  return (next_is(p, 2, T::Dot) && next_is(p, 3, T::Star)) || is_columns_word(*first);
}

// The OR action of INSERT OR ...; the error names the token after OR.
ParseResult<std::string> parse_conflict_action(Parser& p) {
  const Token* t = p.current();
  if (t) {
    if (word_is(t, Word::Abort) || word_is(t, Word::Fail) || t->token_type == T::Ignore || t->token_type == T::Replace ||
        t->token_type == T::Rollback) {
      ++p.cursor;
      return ascii_upper(token_text(p, *t));
    }
  }
  return vantrel::make_err(make_parse_error(p, "Expected ABORT, FAIL, IGNORE, REPLACE, or ROLLBACK after INSERT OR"));
}

// INTO FUNCTION name(args): the table function target.
ParseResult<Expression> parse_function_target(Parser& p) {
  VANTREL_ASSIGN_OR_RETURN(std::string name, expect_identifier(p));
  VANTREL_TRY(expect_kind(p, T::LParen));
  std::vector<Expression> args;
  if (!p.check(T::RParen)) {
    VANTREL_ASSIGN_OR_RETURN(args, parse_function_arguments(p));
  }
  VANTREL_TRY(expect_kind(p, T::RParen));
  return function_node(std::move(name), std::move(args));
}

// Up to three dotted parts after `first`: name, schema.name or
// catalog.schema.name.
ParseResult<ast::TableRef> parse_target_name(Parser& p, ast::Identifier first) {
  std::vector<ast::Identifier> parts;
  parts.push_back(std::move(first));
  while (parts.size() < 3 && p.eat(T::Dot)) {
    VANTREL_ASSIGN_OR_RETURN(ast::Identifier part, parse_identifier(p));
    parts.push_back(std::move(part));
  }
  ast::TableRef ref;
  ref.name = std::move(parts.back());
  if (parts.size() >= 2) ref.schema = std::move(parts[parts.size() - 2]);
  if (parts.size() == 3) ref.catalog = std::move(parts[0]);
  ref.trailing_comments = previous_token_trailing_comments(p);
  return ref;
}

// PARTITION (name [= value], ...) after the consumed PARTITION.
ParseResult<std::vector<std::pair<ast::Identifier, std::optional<Expression>>>> parse_partition_values(Parser& p) {
  VANTREL_TRY(expect_kind(p, T::LParen));
  std::vector<std::pair<ast::Identifier, std::optional<Expression>>> out;
  while (true) {
    VANTREL_ASSIGN_OR_RETURN(ast::Identifier name, expect_name_token(p));
    std::optional<Expression> value;
    if (p.eat(T::Eq)) {
      VANTREL_ASSIGN_OR_RETURN(value, parse_expression_guarded(p));
    }
    out.emplace_back(std::move(name), std::move(value));
    if (!p.eat(T::Comma)) break;
  }
  VANTREL_TRY(expect_kind(p, T::RParen));
  return out;
}

// SET a = 1, b = DEFAULT: the columns go after those already read and the
// values form the one row.
ParseResult<std::vector<Expression>> parse_set_row(Parser& p, std::vector<ast::Identifier>& columns) {
  std::vector<Expression> row;
  while (true) {
    VANTREL_ASSIGN_OR_RETURN(ast::Identifier column, expect_identifier_or_number(p));
    columns.push_back(std::move(column));
    VANTREL_TRY(expect_kind(p, T::Eq));
    if (p.eat(T::Default)) {
      row.push_back(Expression::make(K::Command, ast::Command{"DEFAULT", {}}));
    } else {
      VANTREL_ASSIGN_OR_RETURN(std::optional<Expression> value, parse_disjunction(p));
      if (!value) return vantrel::make_err(make_parse_error(p, "Expected column assignment in INSERT ... SET"));
      row.push_back(std::move(*value));
    }
    if (!p.eat(T::Comma)) break;
  }
  return row;
}

// FORMAT Values (row), (row): parenthesised argument lists.
ParseResult<std::vector<std::vector<Expression>>> parse_format_values_rows(Parser& p) {
  std::vector<std::vector<Expression>> rows;
  while (true) {
    VANTREL_TRY(expect_kind(p, T::LParen));
    VANTREL_ASSIGN_OR_RETURN(auto row, parse_function_arguments(p));
    VANTREL_TRY(expect_kind(p, T::RParen));
    rows.push_back(std::move(row));
    if (!p.eat(T::Comma)) break;
  }
  return rows;
}

// The rows after VALUES (cursor after it): parenthesised rows (MySQL's
// ROW(...) among them), and in ClickHouse also bare values and rows without
// commas between them.
ParseResult<std::vector<std::vector<Expression>>> parse_values_rows(Parser& p) {
  const bool ch = p.is(DialectType::ClickHouse);
  std::vector<std::vector<Expression>> rows;
  if (ch && !p.check(T::LParen)) {
    while (true) {
      VANTREL_ASSIGN_OR_RETURN(Expression value, parse_expression_guarded(p));
      std::vector<Expression> row;
      row.push_back(std::move(value));
      rows.push_back(std::move(row));
      if (!p.eat(T::Comma)) break;
    }
    return rows;
  }
  while (true) {
    VANTREL_TRY(expect_values_row_opening(p));
    std::vector<Expression> row;
    if (!p.check(T::RParen)) {
      VANTREL_ASSIGN_OR_RETURN(row, parse_value_row_items(p));
    }
    VANTREL_TRY(expect_kind(p, T::RParen));
    rows.push_back(std::move(row));
    if (p.eat(T::Comma)) {
      if (ch && !p.check(T::LParen)) break;
      continue;
    }
    if (!(ch && p.check(T::LParen))) break;
  }
  return rows;
}

// The data source and the clauses after it (cursor after the column list):
// the Insert, or the statement kept as written.
ParseResult<Expression> parse_insert_rest(Parser& p, ast::Insert ins, std::size_t start) {
  const bool ch = p.is(DialectType::ClickHouse);
  std::optional<std::vector<Expression>> set_row;
  if (p.eat(T::Set)) {
    VANTREL_ASSIGN_OR_RETURN(set_row, parse_set_row(p, ins.columns));
  }
  if (p.eat(T::Output)) {
    VANTREL_ASSIGN_OR_RETURN(ins.output, parse_output_clause(p));
  }
  if (p.eat(T::By)) ins.by_name = match_plain_word(p, Word::Name);
  if (p.eat(T::Default) && p.eat(T::Values)) ins.default_values = true;
  // ClickHouse sends the data apart from the statement: what was written is
  // kept as written.
  if (ch && p.at_statement_end()) return make_raw_command(p, start);
  if (set_row) {
    ins.values.push_back(std::move(*set_row));
  } else if (!ins.default_values) {
    if (ch && p.check(T::Format) && is_format_name_token(p.peek(1))) {
      // The inline data after FORMAT name is part of the statement.
      return make_raw_command(p, start);
    }
    if (ch && check_word(p, Word::Format) && check_word_at(p, 1, Word::Values)) {
      p.cursor += 2;
      VANTREL_ASSIGN_OR_RETURN(ins.values, parse_format_values_rows(p));
    } else if (p.check(T::Table)) {
      // The TABLE source is read below.
    } else if (p.eat(T::Values)) {
      if (ch && p.at_statement_end()) return make_raw_command(p, start);
      VANTREL_ASSIGN_OR_RETURN(ins.values, parse_values_rows(p));
    } else {
      VANTREL_ASSIGN_OR_RETURN(Expression query, parse_statement(p));
      ins.query = std::move(query);
    }
  }
  if (p.eat(T::Table)) {
    VANTREL_ASSIGN_OR_RETURN(ast::Identifier first, expect_identifier_or_number(p));
    ast::TableRef ref;
    if (p.eat(T::Dot)) {
      VANTREL_ASSIGN_OR_RETURN(ast::Identifier second, expect_identifier_or_number(p));
      ref.schema = std::move(first);
      ref.name = std::move(second);
    } else {
      ref.name = std::move(first);
    }
    ref.trailing_comments = previous_token_trailing_comments(p);
    ins.source = Expression::make(K::Table, std::move(ref));
  }
  if (p.eat(T::As)) {
    VANTREL_ASSIGN_OR_RETURN(ins.source_alias, parse_identifier(p));
  }
  if (p.eat(T::On)) {
    if (match_plain_word(p, Word::Conflict)) {
      VANTREL_ASSIGN_OR_RETURN(ins.on_conflict, parse_on_conflict(p));
    } else if (match_plain_word(p, Word::Duplicate)) {
      VANTREL_ASSIGN_OR_RETURN(ins.on_conflict, parse_on_duplicate_key_update(p));
    } else {
      return vantrel::make_err(make_parse_error(p, "Expected CONFLICT or DUPLICATE after ON"));
    }
  }
  if (p.check(T::Returning)) {
    // Those on the lines before RETURNING are written before it.
    ins.returning_comments = token_comments(p, p.tokens[p.cursor++]).vec();
    VANTREL_ASSIGN_OR_RETURN(ins.returning, parse_value_row_items(p, true));
  }
  keep_untaken_statement_comments(p, start, p.cursor - 1, {}, ins.leading_comments);
  return Expression::make(K::Insert, std::move(ins));
}

}  // namespace

ParseResult<Expression> parse_insert(Parser& p) {
  const std::size_t start = p.cursor;
  VANTREL_ASSIGN_OR_RETURN(OwnedToken keyword, expect_token(p, T::Insert));
  ast::Insert ins;
  ins.leading_comments = keyword.comments;
  // Those after INSERT: the statement's head has no other place for them.
  if (!keyword.trailing_comments.empty()) {
    auto& kept = ins.leading_comments.edit();
    kept.insert(kept.end(), keyword.trailing_comments.vec().begin(), keyword.trailing_comments.vec().end());
  }
  VANTREL_ASSIGN_OR_RETURN(ins.hint, parse_statement_hint(p));
  if (p.eat(T::Or)) {
    VANTREL_ASSIGN_OR_RETURN(ins.conflict_action, parse_conflict_action(p));
  } else if (p.eat(T::Ignore)) {
    ins.ignore = true;
  }
  ins.overwrite = p.eat(T::Overwrite);
  if (p.check(T::First) || p.check(T::All)) {
    ++p.cursor;
    return parse_multitable_insert(p, std::move(ins.leading_comments), ins.overwrite);
  }
  if (ins.overwrite) {
    const bool local = p.eat(T::Local);
    if (word_is(p.current(), Word::Directory)) return parse_insert_directory(p, std::move(ins), local);
    p.eat(T::Into);
  } else if (tsql_family(p) || p.is(DialectType::BigQuery) || p.is(DialectType::MySQL) || p.is(DialectType::TiDB) ||
             p.is(DialectType::SingleStore)) {
    p.eat(T::Into);  // INSERT [INTO] t
  } else {
    VANTREL_TRY(expect_kind(p, T::Into));
  }
  p.eat(T::Table);
  ast::Identifier first;
  if (p.eat(T::Function)) {
    VANTREL_ASSIGN_OR_RETURN(ins.function_target, parse_function_target(p));
  } else {
    VANTREL_ASSIGN_OR_RETURN(first, parse_identifier(p));
  }
  VANTREL_ASSIGN_OR_RETURN(ins.table, parse_target_name(p, std::move(first)));
  if (const Token* t = p.current(); t && is_name_token(t->token_type)) {
    VANTREL_ASSIGN_OR_RETURN(ins.alias, expect_name_token(p));
  } else if (p.eat(T::As)) {
    VANTREL_ASSIGN_OR_RETURN(ins.alias, expect_name_token(p));
    ins.alias_explicit_as = true;
  }
  if (p.check(T::If) && p.check_next(T::Exists)) {
    p.cursor += 2;
    ins.if_exists = true;
  }
  if (p.eat(T::Replace)) {
    // REPLACE USING / REPLACE ON replace rows as well: a REPLACE that the node
    // cannot hold keeps the statement as written rather than appending.
    if (!p.eat(T::Where)) return make_raw_command(p, start);
    VANTREL_ASSIGN_OR_RETURN(Expression c, parse_comparison(p));
    VANTREL_ASSIGN_OR_RETURN(c, parse_and_rest(p, std::move(c)));
    VANTREL_ASSIGN_OR_RETURN(c, parse_xor_rest(p, std::move(c)));
    VANTREL_ASSIGN_OR_RETURN(ins.replace_where, parse_or_rest(p, std::move(c)));
  }
  if (p.check(T::Partition)) {
    if (p.check_next(T::By)) {
      p.cursor += 2;
      VANTREL_ASSIGN_OR_RETURN(ins.partition_by, parse_expression_guarded(p));
    } else {
      ++p.cursor;
      VANTREL_ASSIGN_OR_RETURN(ins.partition, parse_partition_values(p));
    }
  }
  if (p.eat(T::Settings)) {
    while (true) {
      VANTREL_ASSIGN_OR_RETURN(Expression setting, parse_expression_guarded(p));
      ins.settings.push_back(std::move(setting));
      if (!p.eat(T::Comma)) break;
    }
  }
  if (p.check(T::LParen) && !p.check_next(T::Select) && !p.check_next(T::With)) {
    // A column matcher selects the columns by pattern; the node has no place
    // for it, so the statement is kept as written.
    if (clickhouse_column_matcher(p)) return make_raw_command(p, start);
    ++p.cursor;
    VANTREL_ASSIGN_OR_RETURN(ins.columns, parse_identifier_list(p));
    VANTREL_TRY(expect_kind(p, T::RParen));
  }
  return parse_insert_rest(p, std::move(ins), start);
}

}  // namespace varilex
