// SET in every dialect but ClickHouse: variable assignments in their dialect
// forms, SET TRANSACTION, SESSION AUTHORIZATION, CHARACTER SET, NAMES, the
// T-SQL IDENTITY_INSERT and STATISTICS forms and the Teradata QUERY_BAND.
#include "sql/ast/builders.h"
#include "sql/parser/admin/admin.h"
#include "sql/parser/core/names.h"
#include "sql/parser/core/statements.h"
#include "sql/parser/grammar.h"

#include "sql/ast/generated/records_literals.h"
#include "sql/ast/generated/records_operators.h"
#include "sql/ast/generated/records_other_statements.h"
#include "sql/ast/generated/records_session_statements.h"
#include "sql/ast/generated/records_table_refs.h"

namespace varilex {

namespace {

using T = TokenType;
using K = ExpressionKind;

Expression text_identifier(std::string text) { return identifier_node(bare_identifier(std::move(text))); }

ast::SetItem make_item(std::string name, Expression value, std::optional<std::string> kind, bool no_equals) {
  ast::SetItem item;
  item.name = text_identifier(std::move(name));
  item.value = std::move(value);
  item.kind = std::move(kind);
  item.no_equals = no_equals;
  return item;
}

Expression set_statement(std::vector<ast::SetItem> items) {
  ast::SetStatement s;
  s.items = std::move(items);
  return Expression::make(K::SetStatement, std::move(s));
}

bool at_input_end(const Parser& p) { return p.at_end() || p.check(T::Eof); }

SqlError end_of_input(const Parser& p) { return make_parse_error(p, "Unexpected end of input"); }

bool on_or_off(const Parser& p) { return p.check(T::On) || check_word(p, Word::Off); }

// A token as part of a name: a quoted name or a string keeps its quotes, so
// that the name cannot come back as anything else.
std::string name_part(const Parser& p, const Token& t) {
  if (t.token_type == T::QuotedIdentifier || t.token_type == T::String || is_prefixed_string_token(t.token_type))
    return token_sql_text(p, t);
  return std::string(token_text(p, t));
}

// DEFAULT or a guarded primary.
ParseResult<Expression> default_or_primary(Parser& p) {
  if (p.eat(T::Default)) return text_identifier("DEFAULT");
  return guarded_primary(p);
}

// T-SQL's one characteristic: ISOLATION LEVEL {READ UNCOMMITTED | READ
// COMMITTED | REPEATABLE READ | SNAPSHOT | SERIALIZABLE}, its words as
// written; nothing (cursor kept) off that grammar. The statement ends after
// it, so the next one may follow without a ";".
std::optional<std::string> tsql_isolation_level(Parser& p) {
  auto word = [&p](std::size_t offset, std::string_view w) {
    const Token* t = p.peek(offset);
    return t && t->token_type != T::QuotedIdentifier && t->token_type != T::String &&
           ascii_upper(token_text(p, *t)) == w;
  };
  if (!word(0, "ISOLATION") || !word(1, "LEVEL")) return std::nullopt;
  std::size_t words = 0;
  if (word(2, "READ") && (word(3, "UNCOMMITTED") || word(3, "COMMITTED"))) words = 4;
  else if (word(2, "REPEATABLE") && word(3, "READ")) words = 4;
  else if (word(2, "SNAPSHOT") || word(2, "SERIALIZABLE")) words = 3;
  else return std::nullopt;
  std::string text;
  for (std::size_t i = 0; i < words; ++i) {
    if (!text.empty()) text += ' ';
    text += token_text(p, p.tokens[p.cursor++]);
  }
  return text;
}

// The SET [SESSION | LOCAL] forms of PostgreSQL's grammar that are no
// "name = value": TIME ZONE, ROLE, CONSTRAINTS and SESSION CHARACTERISTICS
// AS TRANSACTION. Read as items they would come back as assignments the
// dialect refuses (SET CONSTRAINTS = c, TIME = ZONE, SET ROLE = DEFAULT
// ...), so they are kept as written, in each dialect that has the form.
enum SetForm : unsigned { kTimeZone = 1, kRole = 2, kConstraints = 4, kCharacteristics = 8, kScopedRole = 16 };

unsigned set_forms_of(DialectType d) {
  switch (d) {
    case DialectType::PostgreSQL: case DialectType::Generic:
      return kTimeZone | kRole | kScopedRole | kConstraints | kCharacteristics;
    case DialectType::CockroachDB: return kTimeZone | kRole | kScopedRole | kCharacteristics;
    case DialectType::Redshift: return kTimeZone | kCharacteristics;
    case DialectType::Materialize: case DialectType::RisingWave: return kTimeZone;
    case DialectType::MySQL: return kRole;  // SET ROLE {DEFAULT | NONE | ALL [EXCEPT ...] | role, ...}
    default: return 0;
  }
}

bool kept_set_form_at(const Parser& p) {
  const unsigned forms = set_forms_of(p.dialect());
  if (forms == 0) return false;
  std::size_t at = 0;
  if (p.check(T::Local) || check_word(p, Word::Session) || p.check(T::Session)) {
    const Token* n = p.peek(1);
    if (n && ascii_upper(token_text(p, *n)) == "CHARACTERISTICS") return (forms & kCharacteristics) != 0;
    at = 1;
  }
  if (check_word_at(p, at, Word::Time) && check_word_at(p, at + 1, Word::Zone)) return (forms & kTimeZone) != 0;
  if (check_word_at(p, at, Word::Role)) {
    if (!(forms & (at == 0 ? kRole : kScopedRole))) return false;
  } else if (!check_word_at(p, at, Word::Constraints) || !(forms & kConstraints)) {
    return false;
  }
  // SET role = r and SET role TO r stay assignments of the setting.
  const Token* n = p.peek(at + 1);
  return n && n->token_type != T::Eq && n->token_type != T::ColonEq && n->token_type != T::To;
}

// TRANSACTION characteristics (cursor after TRANSACTION).
ast::SetItem parse_set_transaction(Parser& p, std::optional<std::string> kind) {
  if (tsql_family(p)) {
    if (std::optional<std::string> level = tsql_isolation_level(p))
      return make_item("TRANSACTION", text_identifier(std::move(*level)), std::move(kind), false);
  }
  std::string value;
  while (true) {
    std::string run;
    while (!p.at_end()) {
      const T k = p.tokens[p.cursor].token_type;
      if (k == T::Comma || k == T::Semicolon || k == T::Eof) break;
      // T-SQL: the END of the block the statement stands in is no option word.
      if (tsql_family(p) && end_closes_block(p, p.cursor)) break;
      // Nor is a reserved word past the first (the next statement's start).
      if (!run.empty() && tsql_reserved_at(p)) break;
      const bool word = is_name_token(k) || k == T::Only || k == T::Repeatable || token_can_be_alias(p);
      if (!word) break;
      if (!run.empty()) run += ' ';
      run += token_text(p, p.tokens[p.cursor++]);
    }
    if (!run.empty()) {
      if (!value.empty()) value += ", ";
      value += run;
    }
    if (!p.eat(T::Comma)) break;
  }
  return make_item("TRANSACTION", text_identifier(std::move(value)), std::move(kind), false);
}

// The name of one item (cursor on it, not TRANSACTION).
ParseResult<Expression> parse_item_name(Parser& p) {
  auto take_required = [&](std::string& out) -> ParseStatus {
    if (at_input_end(p)) return vantrel::make_err(end_of_input(p));
    out += name_part(p, p.tokens[p.cursor++]);
    return vantrel::ok_unit();
  };
  std::string text;
  if (p.eat(T::DAt)) {
    text = "@";
    VANTREL_TRY(take_required(text));
    return text_identifier(std::move(text));
  }
  if (p.eat(T::LParen)) {
    std::vector<Expression> columns;
    while (true) {
      std::string column;
      VANTREL_TRY(take_required(column));
      columns.push_back(column_node(bare_identifier(std::move(column))));
      if (!p.eat(T::Comma)) break;
    }
    VANTREL_TRY(expect_kind(p, T::RParen));
    return Expression::make(K::Tuple, ast::Tuple{std::move(columns)});
  }
  const bool at_at = p.eat(T::AtAt);
  if (at_at) text = "@@";
  const bool lone_quoted = !at_at && p.check(T::QuotedIdentifier) && !next_is(p, 1, T::Dot) && !next_is(p, 1, T::Colon);
  if (lone_quoted) {
    // One quoted name: its flag, not its quotes.
    ast::Identifier id = bare_identifier(std::string(token_text(p, p.tokens[p.cursor++])));
    id.quoted = true;
    return identifier_node(std::move(id));
  }
  VANTREL_TRY(take_required(text));
  while (p.eat(T::Dot)) {
    text += '.';
    VANTREL_TRY(take_required(text));
  }
  while (!at_at && p.check(T::Colon)) {
    const Token* after = p.peek(1);
    if (after && after->token_type == T::Eq) break;
    ++p.cursor;
    if (!after || after->token_type == T::Eof) return vantrel::make_err(end_of_input(p));
    text += ':';
    text += name_part(p, p.tokens[p.cursor++]);
  }
  return text_identifier(std::move(text));
}

ParseResult<Expression> parse_item_list(Parser& p, bool variable_marker) {
  std::vector<ast::SetItem> items;
  while (true) {
    std::optional<std::string> kind;
    for (Word scope : {Word::Global, Word::Session, Word::Persist, Word::PersistOnly}) {
      if (check_plain_word(p, scope) || (scope == Word::Session && p.check(T::Session))) {
        ++p.cursor;
        kind = std::string(word_spelling(scope));
        break;
      }
    }
    if (!kind && p.eat(T::Local)) kind = "LOCAL";
    if (!kind && variable_marker) {
      kind = "VARIABLE";
      variable_marker = false;
    }
    if (at_input_end(p)) return vantrel::make_err(end_of_input(p));
    if (p.eat(T::Transaction)) {
      items.push_back(parse_set_transaction(p, std::move(kind)));
      return set_statement(std::move(items));
    }
    ast::SetItem item;
    item.kind = std::move(kind);
    VANTREL_ASSIGN_OR_RETURN(item.name, parse_item_name(p));
    if (at_input_end(p) || p.check(T::Comma) || p.check(T::Semicolon)) {
      item.value = text_identifier("");
    } else if (on_or_off(p)) {
      VANTREL_ASSIGN_OR_RETURN(std::string word, advance_token_text(p));
      const ast::Identifier* old = item.name.get_if<ast::Identifier>();
      item.name = text_identifier(old ? old->name + " " + word : word);
      item.value = text_identifier("");
    } else if (p.eat(T::Eq) || p.eat(T::ColonEq) || p.eat(T::To)) {
      if (on_or_off(p)) {
        VANTREL_ASSIGN_OR_RETURN(OwnedToken t, advance_token(p));
        item.value = identifier_node(identifier_from_token(t, false));
      } else if (p.eat(T::Default)) {
        item.value = text_identifier("DEFAULT");
      } else {
        VANTREL_ASSIGN_OR_RETURN(item.value, parse_expression_guarded(p));
      }
    } else {
      VANTREL_ASSIGN_OR_RETURN(item.value, parse_expression_guarded(p));
      item.no_equals = true;
    }
    items.push_back(std::move(item));
    if (!p.eat(T::Comma)) return set_statement(std::move(items));
  }
}

}  // namespace

ParseResult<Expression> parse_set_statement(Parser& p) {
  const std::size_t start = p.cursor;
  VANTREL_TRY(expect_kind(p, T::Set));
  std::optional<std::string> auth_kind;
  bool auth = true;
  if (match_words(p, {Word::Local, Word::Session, Word::Authorization}))
    auth_kind = "LOCAL";
  else if (match_words(p, {Word::Session, Word::Session, Word::Authorization}))
    auth_kind = "SESSION";
  else
    auth = match_words(p, {Word::Session, Word::Authorization});
  if (auth) {
    if (at_input_end(p) || p.check(T::Semicolon))
      return vantrel::make_err(make_parse_error(p, "Expected user name or DEFAULT after SET SESSION AUTHORIZATION"));
    VANTREL_ASSIGN_OR_RETURN(Expression value, default_or_primary(p));
    return set_statement({make_item("SESSION AUTHORIZATION", std::move(value), std::move(auth_kind), true)});
  }
  if (tsql_family(p) && p.check(T::Var) && next_is(p, 1, T::Eq) && check_word_at(p, 2, Word::Cursor)) {
    // SET @c = CURSOR [options] FOR query: a cursor variable's cursor, as
    // DECLARE c CURSOR keeps it: as written, ending after its query.
    const std::size_t variable = p.cursor;
    p.cursor += 3;
    VANTREL_ASSIGN_OR_RETURN(std::optional<std::size_t> end, tsql_cursor_end(p));
    if (!end) {
      p.cursor = variable;
      return command_from_keyword(p, "SET");
    }
    p.cursor = *end;
    return Expression::make(K::Command, ast::Command{"SET " + token_range_source_text(p, variable, *end), {}});
  }
  if (p.is(DialectType::TSQL)) {
    if (check_plain_word(p, Word::Statistics)) return make_raw_command(p, start);
    if (match_plain_word(p, Word::IdentityInsert)) {
      VANTREL_ASSIGN_OR_RETURN(ast::TableRef table, parse_qualified_name(p));
      if (!on_or_off(p)) return vantrel::make_err(make_parse_error(p, "Expected ON or OFF after SET IDENTITY_INSERT table"));
      VANTREL_ASSIGN_OR_RETURN(std::string word, advance_token_text(p));
      std::vector<Expression> value;
      value.push_back(Expression::make(K::Table, std::move(table)));
      value.push_back(text_identifier(ascii_upper(word)));
      return set_statement(
          {make_item("IDENTITY_INSERT", Expression::make(K::Tuple, ast::Tuple{std::move(value)}), std::nullopt, true)});
    }
  }
  if (p.is(DialectType::Teradata) && match_plain_word(p, Word::QueryBand)) return parse_query_band_value(p);
  if (kept_set_form_at(p)) return make_raw_command(p, start);
  if (match_plain_word(p, Word::Character)) {
    VANTREL_TRY(expect_kind(p, T::Set));
    VANTREL_ASSIGN_OR_RETURN(Expression value, default_or_primary(p));
    return set_statement({make_item("CHARACTER SET", std::move(value), std::nullopt, false)});
  }
  if (match_plain_word(p, Word::Names)) {
    std::vector<ast::SetItem> items;
    VANTREL_ASSIGN_OR_RETURN(Expression value, default_or_primary(p));
    items.push_back(make_item("NAMES", std::move(value), std::nullopt, false));
    if (match_plain_word(p, Word::Collate)) {
      VANTREL_ASSIGN_OR_RETURN(Expression collation, guarded_primary(p));
      items.push_back(make_item("COLLATE", std::move(collation), std::nullopt, false));
    }
    return set_statement(std::move(items));
  }
  bool variable_marker = false;
  if (p.check(T::Var)) {
    const std::string word = ascii_upper(token_text(p, p.tokens[p.cursor]));
    const Token* next = p.peek(1);
    if ((word == "VAR" || word == "VARIABLE") && next && next->token_type != T::Eq && next->token_type != T::ColonEq &&
        next->token_type != T::To && next->token_type != T::Eof) {
      ++p.cursor;
      variable_marker = true;
    }
  }
  return parse_item_list(p, variable_marker);
}

}  // namespace varilex
