// The parenthesised body of CREATE TABLE: column definitions and the table
// elements among them (constraints, LIKE, MySQL and ClickHouse indexes,
// ClickHouse projections, PERIOD FOR SYSTEM_TIME, INITIALLY ...). Each
// element is told apart by at most three tokens of lookahead.
#include <string>

#include "sql/ast/builders.h"
#include "sql/parser/core/names.h"
#include "sql/parser/core/statements.h"
#include "sql/parser/ddl/create_table_internal.h"
#include "sql/parser/ddl/ddl.h"
#include "sql/parser/grammar.h"

#include "sql/ast/generated/records_create_table.h"
#include "sql/ast/generated/records_function_calls.h"
#include "sql/ast/generated/records_literals.h"
#include "sql/ast/generated/records_other_statements.h"
#include "sql/ast/generated/records_table_constraints.h"

namespace varilex {

namespace {

using T = TokenType;
using K = ExpressionKind;
using TC = ast::TableConstraint;

bool is_clickhouse(const Parser& p) { return p.is(DialectType::ClickHouse); }

ParseResult<TC> read_constraint(Parser& p, std::optional<ast::Identifier> name) {
  return guarded_step(p, [&] { return parse_table_constraint(p, std::move(name)); });
}

// KEY starts an index only before "(" or before a name and "(": a column
// may be called key.
bool key_starts_index(const Parser& p) {
  if (p.check_next(T::LParen)) return true;
  const Token* name = p.peek(1);
  return name && is_name_token(name->token_type) && next_is(p, 2, T::LParen);
}

// LIKE source [INCLUDING | EXCLUDING option] ...
ParseResult<TC> read_like_element(Parser& p) {
  VANTREL_TRY(expect_kind(p, T::Like));
  TC::Like like;
  VANTREL_ASSIGN_OR_RETURN(like.source, parse_qualified_name(p));
  while (true) {
    ast::LikeOptionAction action;
    if (match_plain_word(p, Word::Including)) action = ast::LikeOptionAction::Including;
    else if (match_plain_word(p, Word::Excluding)) action = ast::LikeOptionAction::Excluding;
    else break;
    VANTREL_ASSIGN_OR_RETURN(std::string option, expect_identifier(p));
    like.options.emplace_back(action, ascii_upper(option));
  }
  return TC(std::move(like));
}

// USING BTREE | HASH; a USING followed by another word is taken and records
// nothing.
std::optional<std::string> read_index_type_word(Parser& p) {
  if (!p.eat(T::Using)) return std::nullopt;
  if (match_plain_word(p, Word::Btree)) return std::string("BTREE");
  if (match_plain_word(p, Word::Hash)) return std::string("HASH");
  return std::nullopt;
}

// {INDEX | KEY} [name] [USING type] (key parts) [options], and the same
// after FULLTEXT or SPATIAL.
ParseResult<TC> read_mysql_index_element(Parser& p) {
  TC::Index index;
  if (match_plain_word(p, Word::Fulltext)) index.kind = "FULLTEXT";
  else if (match_plain_word(p, Word::Spatial)) index.kind = "SPATIAL";
  if (p.eat(T::Key)) index.use_key_keyword = true;
  else p.eat(T::Index);
  std::optional<std::string> type = read_index_type_word(p);
  if (const Token* t = p.current(); t && is_name_token(t->token_type)) {
    VANTREL_ASSIGN_OR_RETURN(OwnedToken name, advance_token(p));
    index.name = identifier_from_token(name, name.token_type == T::QuotedIdentifier);
  }
  if (!type) type = read_index_type_word(p);
  // T-SQL writes the index's clustering before its columns.
  std::optional<std::string> clustered;
  if (match_plain_word(p, Word::Clustered)) clustered = "CLUSTERED";
  else if (match_plain_word(p, Word::Nonclustered)) clustered = "NONCLUSTERED";
  VANTREL_TRY(read_index_keys_and_options(p, index));
  if (clustered) index.modifiers.clustered = std::move(clustered);
  if (type) {
    index.modifiers.using_ = std::move(type);
    index.modifiers.using_before_columns = true;
  }
  return TC(std::move(index));
}

// INDEX name expr [TYPE type] [GRANULARITY n]. The expression stops before
// OR and XOR, which ClickHouse does not allow there unparenthesised.
ParseResult<TC> read_clickhouse_index_element(Parser& p) {
  VANTREL_TRY(expect_kind(p, T::Index));
  TC::Index index;
  VANTREL_ASSIGN_OR_RETURN(index.name, parse_identifier(p));
  auto expression = guarded_step(p, [&]() -> ParseResult<Expression> {
    VANTREL_ASSIGN_OR_RETURN(Expression e, parse_comparison(p));
    return parse_and_rest(p, std::move(e));
  });
  if (!expression.ok())
    return vantrel::make_err(make_parse_error(p, "Expected expression in ClickHouse INDEX definition"));
  index.expression = std::move(*expression);
  if (p.eat(T::Type)) {
    VANTREL_ASSIGN_OR_RETURN(index.index_type, parse_clickhouse_index_type(p));
  }
  if (match_plain_word(p, Word::Granularity)) {
    VANTREL_ASSIGN_OR_RETURN(Expression granularity, parse_expression_guarded(p));
    index.granularity = std::move(granularity);
  }
  return TC(std::move(index));
}

// The "( ... )" of WITH SETTINGS, as written (strings keep their quotes).
ParseResult<std::string> read_settings_group(Parser& p) {
  const std::size_t open = p.cursor;
  VANTREL_TRY(skip_balanced_group(p));
  return token_range_source_text(p, open, p.cursor);
}

// PROJECTION name ( query ) [WITH SETTINGS (...)], PROJECTION name INDEX
// expr [TYPE type] [WITH SETTINGS (...)], or a bare PROJECTION name.
ParseResult<TC> read_projection_element(Parser& p) {
  ++p.cursor;
  TC::Projection projection;
  VANTREL_ASSIGN_OR_RETURN(projection.name, parse_identifier(p));
  if (p.eat(T::LParen)) {
    VANTREL_ASSIGN_OR_RETURN(projection.expression, parse_statement(p));
    VANTREL_TRY(expect_kind(p, T::RParen));
    if (p.check(T::With) && p.check_next(T::Settings)) {
      p.cursor += 2;
      // The projection has no field for its settings: the statement is
      // kept as written rather than losing them.
      if (p.check(T::LParen)) VANTREL_TRY(read_settings_group(p));
      keep_statement_as_text(p);
    }
    return TC(std::move(projection));
  }
  if (!p.eat(T::Index)) {
    projection.expression = null_node();
    return TC(std::move(projection));
  }
  const std::size_t start = p.cursor;
  auto expression = guarded_step(p, [&] { return parse_bitwise(p); });
  // A recorded depth failure replaces this message (make_parse_error).
  if (!expression.ok() || !*expression)
    return vantrel::make_err(make_parse_error(p, "Expected expression in ClickHouse PROJECTION INDEX definition"));
  std::string text = "INDEX " + token_range_source_text(p, start, p.cursor);
  if (p.eat(T::Type) && !p.at_end() && !p.check(T::RParen) && !p.check(T::Comma)) {
    const std::size_t type_at = p.cursor++;
    text += " TYPE " + token_range_source_text(p, type_at, p.cursor);
  }
  if (p.check(T::With) && p.check_next(T::Settings)) {
    p.cursor += 2;
    text += " WITH SETTINGS";
    if (p.check(T::LParen)) {
      VANTREL_ASSIGN_OR_RETURN(std::string settings, read_settings_group(p));
      text += settings;
    }
  }
  projection.expression = Expression::make(K::Raw, ast::Raw{std::move(text)});
  return TC(std::move(projection));
}

// PERIOD FOR SYSTEM_TIME (start, end); the cursor is past the three words.
ParseResult<TC> read_period_element(Parser& p) {
  TC::PeriodForSystemTime period;
  VANTREL_TRY(expect_kind(p, T::LParen));
  VANTREL_ASSIGN_OR_RETURN(period.start_col, expect_alias_name(p));
  VANTREL_TRY(expect_kind(p, T::Comma));
  VANTREL_ASSIGN_OR_RETURN(period.end_col, expect_alias_name(p));
  VANTREL_TRY(expect_kind(p, T::RParen));
  return TC(std::move(period));
}

ParseResult<TC> read_initially_element(Parser& p) {
  ++p.cursor;
  if (match_plain_word(p, Word::Deferred)) return TC(TC::InitiallyDeferred{true});
  if (match_plain_word(p, Word::Immediate)) return TC(TC::InitiallyDeferred{false});
  return vantrel::make_err(make_parse_error(p, "Expected DEFERRED or IMMEDIATE after INITIALLY"));
}

// The reader of the non-column element at the cursor; none when the
// element is a column definition.
using ElementReader = ParseResult<TC> (*)(Parser&);

ParseResult<TC> read_named_constraint(Parser& p) {
  ++p.cursor;
  VANTREL_ASSIGN_OR_RETURN(ast::Identifier name, expect_alias_name(p));
  return read_constraint(p, std::move(name));
}

ParseResult<TC> read_unnamed_constraint(Parser& p) { return read_constraint(p, std::nullopt); }

ParseResult<TC> read_period_words_element(Parser& p) {
  p.cursor += 3;
  return read_period_element(p);
}

ElementReader table_element_reader(const Parser& p) {
  const bool ch = is_clickhouse(p);
  const T k = kind_at(p);
  if (!p.current()) return nullptr;
  if (k == T::Constraint) return read_named_constraint;
  if (k == T::PrimaryKey || k == T::Unique || k == T::ForeignKey || k == T::Exclude ||
      (k == T::Check && !ch && p.check_next(T::LParen)))
    return read_unnamed_constraint;
  if (k == T::Like) return read_like_element;
  if (k == T::Index) return ch ? read_clickhouse_index_element : read_mysql_index_element;
  if (!ch && ((k == T::Key && key_starts_index(p)) || check_plain_word(p, Word::Fulltext) ||
              check_plain_word(p, Word::Spatial)))
    return read_mysql_index_element;
  if (check_plain_word(p, Word::Period) && p.check_next(T::For) &&
      check_plain_word_at(p, 2, Word::SystemTime))
    return read_period_words_element;
  if (check_plain_word(p, Word::Initially)) return read_initially_element;
  if (ch && check_plain_word(p, Word::Projection)) return read_projection_element;
  return nullptr;
}

}  // namespace

ParseResult<std::optional<Expression>> parse_clickhouse_index_type(Parser& p) {
  using Out = std::optional<Expression>;
  const std::size_t at = p.cursor;
  auto primary = guarded_primary(p);
  if (primary.ok()) return Out{std::move(*primary)};
  if (p.guard->first_failure()) return std::move(primary).take_error();
  p.cursor = at;
  const Token* t = p.current();
  if (!t || p.at_end()) return Out{};
  if (is_word_type(t->token_type)) return take_identifier(p);
  ast::Function call;
  VANTREL_ASSIGN_OR_RETURN(call.name, advance_token_text(p));
  if (!p.eat(T::LParen)) return Out{identifier_node(bare_identifier(std::move(call.name)))};
  if (!p.check(T::RParen)) {
    do {
      VANTREL_ASSIGN_OR_RETURN(Expression arg, parse_expression_guarded(p));
      call.args.push_back(std::move(arg));
    } while (p.eat(T::Comma));
  }
  VANTREL_TRY(expect_kind(p, T::RParen));
  return Out{Expression::make(K::Function, std::move(call))};
}

ParseStatus parse_table_element_list(Parser& p, std::vector<ast::ColumnDef>& columns,
                                     std::vector<ast::TableConstraint>& constraints) {
  while (!p.check(T::RParen)) {
    if (ElementReader reader = table_element_reader(p)) {
      VANTREL_ASSIGN_OR_RETURN(TC element, reader(p));
      constraints.push_back(std::move(element));
    } else {
      VANTREL_ASSIGN_OR_RETURN(ast::ColumnDef column, guarded_step(p, [&] { return parse_column_def(p); }));
      columns.push_back(std::move(column));
    }
    if (!p.eat(T::Comma)) break;
  }
  return vantrel::ok_unit();
}

// The key list and options every MySQL-family index form ends with.
ParseStatus read_index_keys_and_options(Parser& p, ast::TableConstraint::Index& index) {
  VANTREL_TRY(expect_kind(p, T::LParen));
  VANTREL_ASSIGN_OR_RETURN(auto parts, parse_index_key_parts(p));
  VANTREL_TRY(expect_kind(p, T::RParen));
  IndexKeys keys = simplify_index_key_parts(std::move(parts));
  index.columns = std::move(keys.columns);
  index.key_parts = std::move(keys.parts);
  index.modifiers = parse_index_options(p);
  return vantrel::ok_unit();
}

}  // namespace varilex
