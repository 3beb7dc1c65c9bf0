// Token look-ahead tests and the routines that keep a piece of SQL as text:
// a token range written back as SQL, the rest of the input as a Command, and
// short texts of simple expressions.
#include <mutex>
#include <unordered_set>

#include "sql/ast/display.h"
#include "sql/parser/calls/function_names.h"
#include "sql/parser/primary/primary_internal.h"
#include "sql/parser/core/quoted_text.h"
#include "sql/parser/core/statements.h"

#include "sql/ast/generated/records_function_calls.h"
#include "sql/ast/generated/records_literals.h"
#include "sql/ast/generated/records_other_statements.h"

namespace varilex {

using namespace primary_detail;

namespace {

bool blank_before_paren_type(T t) {
  switch (t) {
    case T::Not: case T::Table: case T::Between: case T::Case: case T::Constraint: case T::Create: case T::Cross:
    case T::Default: case T::Delete: case T::Else: case T::End: case T::Exists: case T::ForeignKey: case T::From:
    case T::Full: case T::Grant: case T::Having: case T::In: case T::Index: case T::Inner: case T::Insert:
    case T::Into: case T::Join: case T::Key: case T::Left: case T::Like: case T::Null: case T::On: case T::Outer:
    case T::Over: case T::Partition: case T::PrimaryKey: case T::Replace: case T::Revoke: case T::References:
    case T::Right: case T::Select: case T::Set: case T::Then: case T::Update: case T::Using: case T::Values:
    case T::View: case T::When: case T::Where: case T::Unique: case T::If: case T::Check:
      return true;
    default:
      return false;
  }
}

bool blank_before_paren_word(Word word) {
  for (Word w : {Word::Hash, Word::Range, Word::Include, Word::Clustered, Word::PadIndex, Word::Fillfactor,
                 Word::Nonclustered})
    if (word == w) return true;
  return false;
}

bool is_function_keyword(T t) {
  switch (t) {
    case T::CurrentDate: case T::CurrentDateTime: case T::CurrentTime: case T::CurrentTimestamp: case T::CurrentUser:
    case T::CurrentRole: case T::CurrentSchema: case T::CurrentCatalog: case T::LocalTime: case T::LocalTimestamp:
    case T::SysTimestamp: case T::UtcDate: case T::UtcTime: case T::UtcTimestamp: case T::SessionUser:
      return true;
    default:
      return false;
  }
}

}  // namespace

std::string previous_token_text(const Parser& p) { return std::string(token_text(p, previous_token(p))); }

bool check_hyphenated_name_part(const Parser& p) {
  const Token* dash = p.current();
  const Token* next = p.peek(1);
  if (!dash || dash->token_type != T::Dash || !next) return false;
  T k = next->token_type;
  if (!(k == T::Number || k == T::Identifier || k == T::Var || token_type_can_be_identifier(k))) return false;
  return next->span.start() == dash->span.end() || next->span.start() == dash->span.end() + 1;
}

bool check_function_call_start(const Parser& p) {
  const Token* t = p.current();
  if (!t || t->token_type == T::Eof) return false;
  const bool clickhouse = p.is(DialectType::ClickHouse);
  if (is_function_keyword(t->token_type) && !(clickhouse && t->token_type == T::CurrentTimestamp)) return true;
  if (t->token_type == T::Cast || t->token_type == T::TryCast || t->token_type == T::SafeCast) return true;
  const std::string_view known = niladic_function_name(token_text(p, *t));
  if (!(t->token_type == T::CurrentTimestamp && clickhouse) && !known.empty() &&
      !(clickhouse && known == "CURRENT_TIMESTAMP"))
    return true;
  return is_name_token(t->token_type) && next_is(p, 1, T::LParen);
}

// A hint token's text comes without its delimiters: written bare, its words
// would become part of the statement.
static void append_hint(std::string& out, std::string_view text) {
  out += "/*+ ";
  out += text;
  out += " */";
}

// Blanks follow the keyword layout rules, and a blank is also kept wherever
// the source had a gap, so that rebuilt text never joins separate tokens.
std::string render_token_range(const TokenList& tokens, std::size_t first, std::size_t end) {
  std::string out;
  for (std::size_t i = first; i < end && i < tokens.size(); ++i) {
    const Token& t = tokens[i];
    if (i > first) {
      const Token& prev = tokens[i - 1];
      const T pk = prev.token_type, k = t.token_type;
      bool blank;
      if (pk == T::LParen || pk == T::Dot)
        blank = false;
      else if (k == T::Comma || k == T::Dot || k == T::RParen)
        blank = pk == T::Comma;
      else if (k == T::LParen)
        blank = blank_before_paren_type(pk) || blank_before_paren_word(token_word(prev)) || pk == T::Comma;
      else
        blank = true;
      const bool gap = t.span.start() > prev.span.end() || t.span.line() != prev.span.line();
      if (blank || gap) out += ' ';
    }
    std::string_view text = tokens.text(t);
    std::string written;
    if (is_prefixed_string_token(t.token_type)) written = written_string_token(tokens, t);
    if (!written.empty())
      out += written;
    else if (t.token_type == T::String)
      append_quoted(out, text, '\'');
    else if (t.token_type == T::QuotedIdentifier)
      append_quoted(out, text, '"');
    else if (t.token_type == T::Hint)
      append_hint(out, text);
    else if (token_type_can_be_identifier(t.token_type))
      out += ascii_upper(text);
    else
      out += text;
  }
  return out;
}

namespace {

// Where a statement kept as text ends: its ";" (a ";" inside parentheses is
// part of it), or in T-SQL also the END of the block that holds it; the
// statements after it are read on their own.
std::size_t command_text_end(const Parser& p) {
  if (tsql_family(p)) return tsql_text_end(p, p.cursor, p.cursor, {}).end;
  return plain_text_end(p, p.cursor).end;
}

}  // namespace

PlainTextEnd plain_text_end(const Parser& p, std::size_t from) {
  return plain_text_end_visiting(p, from, [](std::size_t, T, std::size_t) {});
}

Expression join_token_texts(Parser& p) { return join_token_texts(p, command_text_end(p)); }

Expression join_token_texts(Parser& p, std::size_t end) {
  std::string first = p.cursor > 0 ? std::string(token_text(p, p.tokens[p.cursor - 1])) : std::string();
  if (p.cursor > 0 && p.cursor < end && end <= p.tokens.size())
    note_kept_text(p, p.tokens[p.cursor - 1].span.start(), p.tokens[end - 1].span.end());
  std::string rest;
  const Token* prev = nullptr;
  auto breaks = [](T t) { return t == T::Dot || t == T::Colon || t == T::DColon; };
  // The comments between the first word and the rest stay there; the
  // writer gives each the target's form.
  std::vector<std::string> head_comments;
  if (p.cursor > 0 && p.cursor < end) append_comments_before_cursor(p, head_comments);
  while (p.cursor < end) {
    const Token& t = p.tokens[p.cursor++];
    if (prev) {
      const bool gap = t.span.start() > prev->span.end() || t.span.line() != prev->span.line();
      // A comma stands against the word before it, as it is written; no
      // token runs into a comma.
      const bool joined = breaks(prev->token_type) || breaks(t.token_type);
      if (t.token_type != T::Comma && (gap || !joined)) rest += ' ';
    }
    // Every kind of string keeps its prefix, delimiters and escapes as
    // written: the bare contents would not read back as the same statement.
    if (t.token_type == T::String || is_prefixed_string_token(t.token_type))
      rest += token_sql_text(p, t);
    else if (t.token_type == T::QuotedIdentifier)
      append_quoted(rest, token_text(p, t), '"');
    else if (t.token_type == T::Hint)
      append_hint(rest, token_text(p, t));
    else
      rest += token_text(p, t);
    prev = &t;
  }
  ast::Command command{rest.empty() ? first : first + " " + rest, {}};
  // They are written after the text's first word: one that is not the first
  // token whole (a quoted name with a blank) keeps them after the statement.
  if (!rest.empty() && !first.empty() && first.find_first_of(" \t\r\n(") == std::string::npos)
    command.head_comments = std::move(head_comments);
  return Expression::make(K::Command, std::move(command));
}

ParseResult<Expression> capture_command_until_semicolon(Parser& p) {
  // The same text as a command statement: strings and quoted names keep
  // their quotes.
  VANTREL_TRY(advance_token(p));
  return parse_command_statement(p);
}

std::string render_expression_text(const Expression& e) {
  if (const auto* lit = e.get_if<ast::Literal>()) {
    if (const auto* s = lit->get_if<ast::Literal::String>()) return quoted(s->value, '\'');
    if (const auto* n = lit->get_if<ast::Literal::Number>()) return n->value;
    return "?";
  }
  switch (e.kind()) {
    case K::Boolean:
      return e.as<ast::BooleanLiteral>().value ? "TRUE" : "FALSE";
    case K::Null:
      return "NULL";
    case K::Identifier:
      return e.as<ast::Identifier>().name;
    case K::Column: {
      const auto& c = e.as<ast::Column>();
      if (c.table) return render_identifier(*c.table) + "." + render_identifier(c.name);
      return c.name.quoted ? quoted(c.name.name, '"') : c.name.name;
    }
    case K::Function: {
      const auto& f = e.as<ast::Function>();
      std::string out = f.name + "(";
      for (std::size_t i = 0; i < f.args.size(); ++i) {
        if (i) out += ", ";
        out += render_expression_text(f.args[i]);
      }
      return out + ")";
    }
    default:
      return "?";
  }
}

}  // namespace varilex
