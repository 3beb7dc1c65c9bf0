// COMMENT [IF EXISTS] ON [MATERIALIZED] kind object IS value: the comment a
// database object carries. The kind is any word; FUNCTION and PROCEDURE
// objects keep their parameter list in the name's text.
#include "sql/ast/builders.h"
#include "sql/parser/admin/admin.h"
#include "sql/parser/core/names.h"
#include "sql/parser/core/statements.h"
#include "sql/parser/grammar.h"
#include "sql/parser/primary/primary.h"

#include "sql/ast/generated/records_literals.h"
#include "sql/ast/generated/records_other_statements.h"

namespace varilex {

namespace {

using T = TokenType;
using K = ExpressionKind;

// name[.name ...][(param, ...)] as one text. The parameters are separated
// by ", " where a comma stands; the words of one parameter (a int,
// character varying) keep a blank where the source has a gap, so the
// signature names the same routine.
ParseResult<Expression> parse_routine_object(Parser& p) {
  VANTREL_ASSIGN_OR_RETURN(OwnedToken first, advance_token(p));
  std::string text = token_sql_text(p, p.tokens[p.cursor - 1]);
  while (p.eat(T::Dot)) {
    VANTREL_TRY(advance_token(p));
    text += '.';
    text += token_sql_text(p, p.tokens[p.cursor - 1]);
  }
  if (p.eat(T::LParen)) {
    text += '(';
    const Token* prev = nullptr;
    // A parameter's type may have its own parentheses (varchar(10),
    // numeric(10, 2)); the list ends at the ")" that closes it.
    std::size_t depth = 0, brackets = 0;
    while (!p.at_end() && !(depth == 0 && p.check(T::RParen)) && !p.check(T::Eof)) {
      const Token& t = p.tokens[p.cursor++];
      if (t.token_type == T::LBracket) ++brackets;
      if (t.token_type == T::RBracket && brackets > 0) --brackets;
      if (t.token_type == T::Comma) {
        text += ", ";
        prev = nullptr;
        continue;
      }
      // A parameter is words (mode, name, type); a literal is none, and a
      // number only a type's modifier or an array bound (int[3]).
      if ((is_quoted_token_type(t.token_type) && t.token_type != T::QuotedIdentifier) ||
          (t.token_type == T::Number && depth == 0 && brackets == 0)) {
        --p.cursor;
        return vantrel::make_err(
            make_parse_error_owned(p, "Unexpected token: " + std::string(token_type_name(t.token_type))));
      }
      const bool paren = t.token_type == T::LParen || t.token_type == T::RParen;
      if (t.token_type == T::LParen) ++depth;
      if (t.token_type == T::RParen) --depth;
      if (prev && !paren && prev->token_type != T::LParen && (!p.source || t.span.start() > prev->span.end()))
        text += ' ';
      text += token_sql_text(p, t);
      prev = &t;
    }
    VANTREL_TRY(expect_kind(p, T::RParen));
    text += ')';
  }
  return identifier_node(bare_identifier(std::move(text)));
}

// The dotted object name: one part as itself, two as table.name, more as
// one table name of the leading parts and the last part.
ParseResult<Expression> parse_named_object(Parser& p) {
  std::vector<ast::Identifier> parts;
  std::vector<std::size_t> tokens;
  while (true) {
    tokens.push_back(p.cursor);
    VANTREL_ASSIGN_OR_RETURN(ast::Identifier part, expect_name_or_keyword(p));
    parts.push_back(std::move(part));
    if (!p.eat(T::Dot)) break;
  }
  if (parts.size() == 1) return identifier_node(std::move(parts[0]));
  ast::Column c;
  c.name = std::move(parts.back());
  parts.pop_back();
  if (parts.size() == 1) {
    c.table = std::move(parts[0]);
  } else {
    // A quoted leading part keeps its quotes inside the joined table name.
    std::string joined;
    for (std::size_t i = 0; i < parts.size(); ++i) {
      if (i) joined += '.';
      joined += parts[i].quoted ? token_sql_text(p, p.tokens[tokens[i]]) : parts[i].name;
    }
    ast::Identifier table = bare_identifier(std::move(joined));
    if (parts.front().span && parts.back().span) table.span = Span::covering(*parts.front().span, *parts.back().span);
    c.table = std::move(table);
  }
  if (c.table->span && c.name.span) c.span = Span::covering(*c.table->span, *c.name.span);
  return Expression::make(K::Column, std::move(c));
}

// A statement kept as written from `start` still needs IS and its value,
// then its end; the faults are those of the record's form.
ParseResult<Expression> kept_comment(Parser& p, std::size_t start) {
  std::size_t is = 0;
  bool found = false;
  const PlainTextEnd text = plain_text_end_visiting(p, p.cursor, [&](std::size_t i, T k, std::size_t depth) {
    if (k == T::Is && depth == 0) is = i, found = true;
  });
  if (!found) {
    p.cursor = text.end;
    return vantrel::make_err(make_parse_error(p, "Expected IS in COMMENT ON statement"));
  }
  p.cursor = is + 1;
  VANTREL_TRY(guarded_primary(p));
  if (!p.at_statement_end()) return vantrel::make_err(make_parse_error(p, "Invalid expression / Unexpected token"));
  return make_raw_command(p, start);
}

// PostgreSQL objects named by a signature rather than a name: CAST (a AS
// b), OPERATOR +(int, int), LARGE OBJECT 1.
bool postgres_signature_kind(const Parser& p) {
  const Token* t = p.current();
  if (!t || t->token_type == T::Eof) return false;
  const std::string word = ascii_upper(token_text(p, *t));
  return word == "CAST" || word == "OPERATOR" || word == "LARGE";
}

// The signature's own shape, before the statement is kept as written: CAST
// needs its closing ")" before IS, LARGE OBJECT its number.
ParseStatus check_signature(Parser& p) {
  const std::size_t at = p.cursor;
  const std::string word = ascii_upper(token_text(p, p.tokens[p.cursor]));
  ++p.cursor;
  if (word == "LARGE") {
    const Token* object = p.current();
    if (!object || object->token_type == T::Eof || ascii_upper(token_text(p, *object)) != "OBJECT")
      return vantrel::make_err(make_parse_error(p, "Expected OBJECT after COMMENT ON LARGE"));
    ++p.cursor;
    VANTREL_TRY(expect_kind(p, T::Number));
  } else if (word == "CAST") {
    VANTREL_TRY(expect_kind(p, T::LParen));
    std::size_t depth = 1;
    bool as = false;
    while (!p.at_end() && !p.check(T::Eof) && !p.check(T::Semicolon) && !p.check(T::Is)) {
      const T k = p.tokens[p.cursor].token_type;
      if (k == T::LParen) ++depth;
      if (k == T::RParen && --depth == 0) break;
      if (k == T::As && depth == 1) as = true;
      ++p.cursor;
    }
    if (!as && p.check(T::RParen)) return vantrel::make_err(make_parse_error(p, "Expected AS in COMMENT ON CAST"));
    VANTREL_TRY(expect_kind(p, T::RParen));
  }
  // Nothing lies between the signature and IS.
  if ((word == "LARGE" || word == "CAST") && !p.check(T::Is) && !p.at_statement_end())
    return vantrel::make_err(make_parse_error(p, "Expected IS in COMMENT ON statement"));
  p.cursor = at;
  return vantrel::Unit{};
}

}  // namespace

ParseResult<Expression> parse_comment_on(Parser& p) {
  const std::size_t start = p.cursor;
  VANTREL_TRY(expect_kind(p, T::Comment));
  ast::Comment c;
  if (p.check(T::If) && p.check_next(T::Exists)) {
    p.cursor += 2;
    c.exists = true;
  }
  VANTREL_TRY(expect_kind(p, T::On));
  if (p.eat(T::Materialized) || match_plain_word(p, Word::Materialized)) c.materialized = true;
  if (p.is(DialectType::PostgreSQL) && !c.materialized && postgres_signature_kind(p)) {
    VANTREL_TRY(check_signature(p));
    return kept_comment(p, start);
  }
  VANTREL_ASSIGN_OR_RETURN(std::string kind, expect_identifier(p));
  c.kind = ascii_upper(kind);
  if (c.kind == "FUNCTION" || c.kind == "PROCEDURE") {
    VANTREL_ASSIGN_OR_RETURN(c.this_, parse_routine_object(p));
  } else {
    VANTREL_ASSIGN_OR_RETURN(c.this_, parse_named_object(p));
  }
  // PostgreSQL objects named on a table (CONSTRAINT c ON t, TRIGGER, POLICY,
  // RULE) or by more than one word (FOREIGN TABLE, EVENT TRIGGER, CAST
  // (a AS b) ...) have no place in the record: kept as written.
  if (p.is(DialectType::PostgreSQL) && !p.check(T::Is) && !p.at_statement_end()) {
    const T next = p.tokens[p.cursor].token_type;
    if (next == T::On || next == T::LParen || next == T::QuotedIdentifier || is_name_token(next))
      return kept_comment(p, start);
  }
  if (!p.eat(T::Is)) return vantrel::make_err(make_parse_error(p, "Expected IS in COMMENT ON statement"));
  VANTREL_ASSIGN_OR_RETURN(c.expression, guarded_primary(p));
  return Expression::make(K::Comment, std::move(c));
}

}  // namespace varilex
