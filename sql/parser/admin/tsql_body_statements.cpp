// T-SQL statements met in procedure bodies and blocks, kept as text: RETURN
// with its optional value, PRINT, the cursor statements (OPEN, FETCH, CLOSE,
// DEALLOCATE), RAISERROR with its options, DBCC. Each ends where its grammar
// ends, so that the next statement may follow it without a ";".
#include <string>

#include "sql/parser/admin/admin.h"
#include "sql/parser/calls/function_names.h"
#include "sql/parser/core/statements.h"
#include "sql/parser/grammar.h"

#include "sql/ast/generated/records_other_statements.h"

namespace varilex {

namespace {

using T = TokenType;

// Whether token `at` (an index, not an offset from the cursor) is `word`.
bool word_is(const Parser& p, std::size_t at, Word word) { return p.holds(at) && token_word(p.tokens[at]) == word; }

// The statement from its keyword through token `end`, its words as written
// in the source (so that "-1" keeps its sign against the number); without
// the source, the tokens' texts joined.
Expression body_command(Parser& p, std::string keyword, std::size_t end) {
  if (!p.source || p.cursor >= end) return command_through(p, std::move(keyword), end);
  // The comments between the keyword and the rest stay there; the writer
  // gives each the target's form.
  ast::Command command;
  if (p.cursor > 0) {
    std::vector<std::string> head;
    append_comments_before_cursor(p, head);
    if (!head.empty()) {
      command.head_comments = std::move(head);
      take_comments_between(p, p.cursor - 1, p.cursor);
    }
  }
  std::string text = std::move(keyword);
  if (p.tokens[p.cursor].token_type != T::LParen) text += ' ';
  text += token_range_source_text(p, p.cursor, end);
  p.cursor = end;
  command.this_ = std::move(text);
  return Expression::make(ExpressionKind::Command, std::move(command));
}

// A cursor's name: a (quoted) name or a variable, never a reserved word.
bool cursor_name_at(const Parser& p, std::size_t at) {
  if (!p.holds(at)) return false;
  const T k = p.tokens[at].token_type;
  if (k == T::QuotedIdentifier) return true;
  return k != T::End && is_name_token(k) && !tsql_reserved_token(p, at);
}

// [GLOBAL] name from token `at`: one past the name, or nothing.
std::optional<std::size_t> global_cursor_name_end(const Parser& p, std::size_t at) {
  if (word_is(p, at, Word::Global) && cursor_name_at(p, at + 1)) return at + 2;
  if (cursor_name_at(p, at)) return at + 1;
  return std::nullopt;
}

// The statements that may begin with a word the function table also knows
// (IF(...), INSERT(...), ...): there the word starts the next statement.
bool statement_start_kind(T k) {
  switch (k) {
    case T::If: case T::Insert: case T::Update: case T::Delete: case T::Merge: case T::Set: case T::Select:
    case T::Truncate: case T::Execute:
      return true;
    default:
      return false;
  }
}

// RETURN's value starts at the cursor: anything but a reserved word, or a
// reserved word that starts an expression: CASE, NULL, NOT, EXISTS, a name
// called without parentheses (CURRENT_DATE, USER ...), or a known function's
// name with its "(" (TRY_CONVERT(...), LEFT(...) ...). Any other reserved
// word starts the next statement.
bool return_value_at(const Parser& p) {
  if (p.at_end() || p.check(T::Semicolon) || end_closes_block(p, p.cursor) || tsql_label_at(p, p.cursor)) return false;
  if (!tsql_reserved_at(p)) return true;
  const Token& t = p.tokens[p.cursor];
  const T k = t.token_type;
  if (k == T::Case || k == T::Null || k == T::Not || k == T::Exists) return true;
  if (statement_start_kind(k) || token_word(t) == Word::While) return false;
  const std::string_view text = token_text(p, t);
  // USER is called without parentheses in T-SQL alone, so the shared table
  // of such names leaves it out.
  if (niladic_token_type(k) || !niladic_function_name(text).empty() || token_word(t) == Word::User) return true;
  // NULLIF, LEFT and RIGHT have readers of their own and no row in the
  // function table.
  if (!p.check_next(T::LParen)) return false;
  const Word w = token_word(t);
  return !function_name_info(text).spelling.empty() || w == Word::Nullif || w == Word::Left || w == Word::Right;
}

// The end of one expression from the cursor when a statement boundary
// follows it.
ParseResult<std::optional<std::size_t>> expression_end(Parser& p) {
  using Out = std::optional<std::size_t>;
  const std::size_t start = p.cursor;
  VANTREL_ASSIGN_OR_RETURN(Out end, tsql_part_end(p, parse_expression_guarded));
  if (!end || *end == start || !tsql_statement_boundary_at(p, *end)) return Out{};
  return end;
}

// RETURN [integer_expression]: a reserved word after RETURN (SELECT, END,
// PRINT, ...) or a label starts the next statement. A value that reads but
// is followed by more than a statement's start (RETURN 1 2) is an error.
ParseResult<Expression> parse_return(Parser& p) {
  ++p.cursor;
  if (!return_value_at(p)) return body_command(p, "RETURN", p.cursor);
  const std::size_t start = p.cursor;
  VANTREL_ASSIGN_OR_RETURN(std::optional<std::size_t> end, tsql_part_end(p, parse_expression_guarded));
  if (end && *end > start && !tsql_statement_boundary_at(p, *end)) {
    p.cursor = *end;
    return vantrel::make_err(make_parse_error(p, "Expected the end of RETURN after its value"));
  }
  if (!end || *end == start) return command_from_keyword(p, "RETURN");
  return body_command(p, "RETURN", *end);
}

// PRINT takes one expression; what follows it is the next statement.
ParseResult<Expression> parse_print(Parser& p) {
  ++p.cursor;
  VANTREL_ASSIGN_OR_RETURN(std::optional<std::size_t> end, expression_end(p));
  if (!end) return command_from_keyword(p, "PRINT");
  return body_command(p, "PRINT", *end);
}

// One past the key forms' fixed words from token `at` (the word after OPEN or
// CLOSE): CLOSE SYMMETRIC KEY name, CLOSE MASTER KEY, CLOSE ALL SYMMETRIC
// KEYS, OPEN SYMMETRIC KEY name DECRYPTION BY {CERTIFICATE name [WITH
// PASSWORD = 'p'] | ASYMMETRIC KEY name [WITH PASSWORD = 'p'] | SYMMETRIC KEY
// name | PASSWORD = 'p'}, OPEN MASTER KEY DECRYPTION BY PASSWORD = 'p'.
// Nothing when the words do not follow that grammar.
std::optional<std::size_t> key_form_end(const Parser& p, std::size_t at, bool open) {
  auto word = [&p](std::size_t i, Word w) { return word_is(p, i, w); };
  auto name = [&p](std::size_t i) { return cursor_name_at(p, i); };
  auto password = [&](std::size_t i) -> std::optional<std::size_t> {
    if (!word(i, Word::Password) || !p.holds(i + 2) || p.tokens[i + 1].token_type != T::Eq) return std::nullopt;
    const T k = p.tokens[i + 2].token_type;
    if (k != T::String && k != T::NationalString && k != T::Parameter && k != T::Var) return std::nullopt;
    return i + 3;
  };
  auto with_password = [&](std::size_t i) -> std::optional<std::size_t> {
    if (!p.holds(i) || p.tokens[i].token_type != T::With) return i;
    return password(i + 1);
  };
  if (!open) {
    if (word(at, Word::Symmetric) && word(at + 1, Word::Key) && name(at + 2)) return at + 3;
    if (word(at, Word::Master) && word(at + 1, Word::Key)) return at + 2;
    if (word(at, Word::All) && word(at + 1, Word::Symmetric) && word(at + 2, Word::Keys)) return at + 3;
    return std::nullopt;
  }
  std::size_t i = at;
  if (word(i, Word::Master) && word(i + 1, Word::Key)) {
    i += 2;
  } else if (word(i, Word::Symmetric) && word(i + 1, Word::Key) && name(i + 2)) {
    i += 3;
  } else {
    return std::nullopt;
  }
  if (!word(i, Word::Decryption) || !p.holds(i + 1) || p.tokens[i + 1].token_type != T::By) return std::nullopt;
  i += 2;
  if (word(i, Word::Password)) return password(i);
  if (word(i, Word::Certificate) && name(i + 1)) return with_password(i + 2);
  if (word(i, Word::Asymmetric) && word(i + 1, Word::Key) && name(i + 2)) return with_password(i + 3);
  if (word(i, Word::Symmetric) && word(i + 1, Word::Key) && name(i + 2)) return i + 3;
  return std::nullopt;
}

// OPEN, CLOSE, DEALLOCATE [GLOBAL] cursor, and the key forms of OPEN and
// CLOSE, each ending where its words do. A CLOSE key form off that grammar is
// kept whole up to ";" or the block's END; an OPEN one, and DEALLOCATE before
// SYMMETRIC, MASTER or ALL, are left to the other readers.
std::optional<ParseResult<Expression>> parse_cursor_word(Parser& p, std::string keyword) {
  using Out = std::optional<ParseResult<Expression>>;
  const std::size_t at = p.cursor + 1;
  for (Word w : {Word::Symmetric, Word::Master, Word::All}) {
    if (!word_is(p, at, w)) continue;
    if (keyword == "DEALLOCATE") return std::nullopt;
    const std::optional<std::size_t> end = key_form_end(p, at, keyword == "OPEN");
    if (end && tsql_statement_boundary_at(p, *end)) {
      p.cursor = at;
      return Out{body_command(p, std::move(keyword), *end)};
    }
    if (keyword != "CLOSE") return std::nullopt;  // read by the other readers as before
    p.cursor = at;
    return Out{command_from_keyword(p, std::move(keyword))};
  }
  const std::optional<std::size_t> end = global_cursor_name_end(p, at);
  if (!end || !tsql_statement_boundary_at(p, *end)) return std::nullopt;
  p.cursor = at;
  return Out{body_command(p, std::move(keyword), *end)};
}

// FETCH [[NEXT | PRIOR | FIRST | LAST | ABSOLUTE n | RELATIVE n] FROM]
// [GLOBAL] cursor [INTO @a, ...].
std::optional<ParseResult<Expression>> parse_fetch(Parser& p) {
  using Out = std::optional<ParseResult<Expression>>;
  std::size_t i = p.cursor + 1;
  bool oriented = false;
  for (Word w : {Word::Next, Word::Prior, Word::First, Word::Last})
    if (word_is(p, i, w)) {
      ++i;
      oriented = true;
      break;
    }
  if (!oriented && (word_is(p, i, Word::Absolute) || word_is(p, i, Word::Relative))) {
    ++i;
    if (p.holds(i) && (p.tokens[i].token_type == T::Dash || p.tokens[i].token_type == T::Plus)) ++i;
    if (!p.holds(i) || (p.tokens[i].token_type != T::Number && p.tokens[i].token_type != T::Var &&
                        p.tokens[i].token_type != T::Parameter))
      return std::nullopt;
    ++i;
    oriented = true;
  }
  const bool from = p.holds(i) && p.tokens[i].token_type == T::From;
  if (oriented && !from) return std::nullopt;
  if (from) ++i;
  std::optional<std::size_t> end = global_cursor_name_end(p, i);
  if (!end) return std::nullopt;
  i = *end;
  if (p.holds(i) && p.tokens[i].token_type == T::Into) {
    end = comma_list_end(p, i + 1, [](const Token& t) {
      return t.token_type == T::Parameter || is_name_token(t.token_type);
    });
    if (!end) return std::nullopt;
    i = *end;
  }
  if (!tsql_statement_boundary_at(p, i)) return std::nullopt;
  ++p.cursor;
  return Out{body_command(p, "FETCH", i)};
}

// RAISERROR (message, severity, state [, argument ...]) WITH LOG | NOWAIT |
// SETERROR [, ...]: the options have no place in the call, so a RAISERROR
// with them is kept as text; one without them reads as the call it is.
ParseResult<std::optional<Expression>> parse_raiserror_with(Parser& p) {
  using Out = std::optional<Expression>;
  if (!p.check_next(T::LParen)) return Out{};
  VANTREL_ASSIGN_OR_RETURN(std::optional<std::size_t> call_end, tsql_part_end(p, parse_expression_guarded));
  if (!call_end || !p.holds(*call_end) || p.tokens[*call_end].token_type != T::With) return Out{};
  const std::optional<std::size_t> options_end = comma_list_end(p, *call_end + 1, [](const Token& t) {
    const Word w = token_word(t);
    return w == Word::Log || w == Word::Nowait || w == Word::Seterror;
  });
  if (!options_end || !tsql_statement_boundary_at(p, *options_end)) return Out{};
  const std::size_t i = *options_end;
  ++p.cursor;
  return Out{body_command(p, "RAISERROR", i)};
}

// One past the ")" that closes the "(" at token `at`; nothing when the
// statement ends before it.
std::optional<std::size_t> group_end(const Parser& p, std::size_t at) {
  std::size_t depth = 0;
  for (std::size_t i = at; p.holds(i); ++i) {
    const T k = p.tokens[i].token_type;
    if (k == T::Eof || k == T::Semicolon) return std::nullopt;
    if (k == T::LParen) ++depth;
    if (k == T::RParen && --depth == 0) return i + 1;
  }
  return std::nullopt;
}

// One past `option [= value] [, ...]` from token `at`; nothing when an item
// is off that form. A value is a name, a string, a parameter or a number,
// signed or not (MAXDOP = -1).
std::optional<std::size_t> dbcc_options_end(const Parser& p, std::size_t at) {
  for (;;) {
    if (!p.holds(at) || !is_name_token(p.tokens[at].token_type)) return std::nullopt;
    ++at;
    if (p.holds(at + 1) && p.tokens[at].token_type == T::Eq) {
      ++at;
      T v = p.tokens[at].token_type;
      if ((v == T::Dash || v == T::Plus) && p.holds(at + 1) && p.tokens[at + 1].token_type == T::Number)
        v = p.tokens[++at].token_type;
      if (v != T::Number && v != T::String && v != T::NationalString && v != T::Parameter && !is_name_token(v))
        return std::nullopt;
      ++at;
    }
    if (!p.holds(at) || p.tokens[at].token_type != T::Comma) return at;
    ++at;
  }
}

// DBCC command [(argument, ...)] [WITH option [= value], ...]: a command the
// syntax tree has no form for, kept as written. It ends after its options,
// so that the next statement may follow without a ";"; words off that form
// are kept with it up to the ";" or the block's END.
std::optional<ParseResult<Expression>> parse_dbcc(Parser& p) {
  using Out = std::optional<ParseResult<Expression>>;
  std::size_t i = p.cursor + 1;
  if (!p.holds(i) || !is_name_token(p.tokens[i].token_type)) return std::nullopt;
  ++i;
  std::optional<std::size_t> end = i;
  if (p.holds(i) && p.tokens[i].token_type == T::LParen) end = group_end(p, i);
  if (end && p.holds(*end) && p.tokens[*end].token_type == T::With) end = dbcc_options_end(p, *end + 1);
  ++p.cursor;
  if (!end || !tsql_statement_boundary_at(p, *end)) return Out{command_from_keyword(p, "DBCC")};
  return Out{body_command(p, "DBCC", *end)};
}

}  // namespace

std::optional<ParseResult<Expression>> parse_tsql_body_statement(Parser& p) {
  using Out = std::optional<ParseResult<Expression>>;
  const Token& t = p.tokens[p.cursor];
  if (t.token_type == T::QuotedIdentifier || t.token_type == T::String) return std::nullopt;
  if (word_is(p, p.cursor, Word::Raiserror)) {
    ParseResult<std::optional<Expression>> with = parse_raiserror_with(p);
    if (!with.ok()) return Out{vantrel::make_err(std::move(with).error())};
    if (*with) return Out{std::move(**with)};
    return std::nullopt;
  }
  switch (token_word(t)) {
    case Word::Return:
      return Out{parse_return(p)};
    case Word::Print:
      return Out{parse_print(p)};
    case Word::Open:
      return parse_cursor_word(p, "OPEN");
    case Word::Close:
      return parse_cursor_word(p, "CLOSE");
    case Word::Deallocate:
      return parse_cursor_word(p, "DEALLOCATE");
    case Word::Fetch:
      return parse_fetch(p);
    case Word::Dbcc:
      return parse_dbcc(p);
    default:
      return std::nullopt;
  }
}

}  // namespace varilex
