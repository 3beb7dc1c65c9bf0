// The pieces of a COPY statement that every dialect writes alike: one file
// location (a stage path, a string, a name), one option (NAME [=] value, a
// parenthesised option list or a bare flag) and an option's value.
#include "sql/ast/builders.h"
#include "sql/parser/core/names.h"
#include "sql/parser/core/statements.h"
#include "sql/parser/dml/dml.h"
#include "sql/parser/grammar.h"

#include "sql/ast/generated/records_dml.h"
#include "sql/ast/generated/records_literals.h"
#include "sql/ast/generated/records_operators.h"

namespace varilex {

namespace {

using T = TokenType;
using K = ExpressionKind;

// A Var, Identifier or a keyword that may serve as a name.
bool at_word(const Parser& p) { return p.current() && (is_word_type(p.current()->token_type) || token_can_be_identifier(p)); }

// The current token starts where the previous one ends: a stage path holds
// no blank, so a gap ends it.
bool touches_previous(const Parser& p) {
  return p.cursor > 0 && p.current() && p.current()->span.start() == p.tokens[p.cursor - 1].span.end();
}

// Options written without a value even when a word follows them.
bool is_bare_flag(Word name) {
  switch (name) {
    case Word::Noload: case Word::Escape: case Word::Roundec: case Word::Compupdate: case Word::Statupdate:
    case Word::Fillrecord: case Word::Trimblanks: case Word::Emptyasnull: case Word::Blanksasnull:
    case Word::Removequotes: case Word::ExplicitIds: case Word::Ignoreheader: case Word::Acceptanydate:
    case Word::Acceptinvchars: case Word::Truncatecolumns: case Word::Ignoreblanklines:
      return true;
    default:
      return false;
  }
}

// The word at the cursor names an option of its own: a value, "=" or "("
// follows it (CSV DELIMITER ',' is two options, not CSV = DELIMITER).
bool starts_option(const Parser& p) {
  switch (kind_at(p, 1)) {
    case T::String: case T::Number: case T::Eq: case T::LParen:
      return p.peek(1) != nullptr;
    default:
      return false;
  }
}

// Options whose parenthesised value is a list of KEY = value items.
bool takes_option_list(Word name) {
  return name == Word::Credential || name == Word::FileFormat || name == Word::CopyOptions ||
         name == Word::FormatOptions;
}

Expression name_column(const OwnedToken& tok) {
  return column_node(identifier_from_token(tok, tok.token_type == T::QuotedIdentifier));
}

// Primaries separated by commas up to ")" (not consumed).
ParseResult<std::vector<Expression>> read_primary_list(Parser& p) {
  std::vector<Expression> items;
  while (!p.check(T::RParen) && !p.at_end()) {
    VANTREL_ASSIGN_OR_RETURN(Expression item, guarded_primary(p));
    items.push_back(std::move(item));
    if (!p.eat(T::Comma)) break;
  }
  return items;
}

// KEY [= value] items, with or without commas, up to ")" (not consumed); a
// key is a string or a name as written.
ParseResult<std::vector<Expression>> read_option_list(Parser& p) {
  std::vector<Expression> items;
  while (!p.check(T::RParen) && !p.at_end()) {
    Expression key;
    if (p.check(T::String)) {
      key = string_literal(token_text_string(p, p.tokens[p.cursor++]));
    } else if (at_word(p) || p.check(T::QuotedIdentifier)) {
      VANTREL_ASSIGN_OR_RETURN(OwnedToken tok, advance_token(p));
      key = name_column(tok);
    } else {
      break;
    }
    if (p.eat(T::Eq)) {
      VANTREL_ASSIGN_OR_RETURN(Expression value, parse_copy_parameter_value(p));
      key = binary_node(K::Eq, std::move(key), std::move(value));
    }
    items.push_back(std::move(key));
    p.eat(T::Comma);
  }
  return items;
}

// NAME [= value] items after "= (": unquoted names in upper case.
ParseResult<std::vector<Expression>> read_name_list(Parser& p) {
  std::vector<Expression> items;
  while (!p.check(T::RParen) && !p.at_end()) {
    const bool quoted = p.check(T::QuotedIdentifier);
    VANTREL_ASSIGN_OR_RETURN(std::string name, expect_identifier(p));
    ast::Identifier id = bare_identifier(quoted ? std::move(name) : ascii_upper(name));
    id.quoted = quoted;
    Expression item = column_node(std::move(id));
    if (p.eat(T::Eq)) {
      VANTREL_ASSIGN_OR_RETURN(Expression value, parse_copy_parameter_value(p));
      item = binary_node(K::Eq, std::move(item), std::move(value));
    }
    items.push_back(std::move(item));
    p.eat(T::Comma);
  }
  return items;
}

// ( primaries ) as a Tuple, cursor on "(".
ParseResult<Expression> read_tuple(Parser& p) {
  VANTREL_TRY(expect_kind(p, T::LParen));
  VANTREL_ASSIGN_OR_RETURN(std::vector<Expression> items, read_primary_list(p));
  VANTREL_TRY(expect_kind(p, T::RParen));
  return Expression::make(K::Tuple, ast::Tuple{std::move(items)});
}

// The value after the name when "=" followed it.
ParseStatus read_value_after_eq(Parser& p, ast::CopyParameter& param) {
  if (!p.check(T::LParen)) {
    VANTREL_ASSIGN_OR_RETURN(Expression value, parse_copy_parameter_value(p));
    param.value = std::move(value);
    return vantrel::ok_unit();
  }
  ++p.cursor;
  if (p.check(T::Number) || p.check(T::String)) {
    VANTREL_ASSIGN_OR_RETURN(param.values, read_primary_list(p));
  } else {
    VANTREL_ASSIGN_OR_RETURN(param.values, read_name_list(p));
  }
  VANTREL_TRY(expect_kind(p, T::RParen));
  return vantrel::ok_unit();
}

// "@" [~ | %] [name]: the stage's head, cursor on "@".
void skip_stage_head(Parser& p) {
  ++p.cursor;
  if (!p.eat(T::Tilde) && !p.eat(T::Mod)) p.eat(T::Percent);
  if (at_word(p) || p.check(T::QuotedIdentifier)) ++p.cursor;
}

bool at_path_segment(const Parser& p) {
  switch (kind_at(p)) {
    case T::Dot: case T::Dash: case T::Star: case T::Number: case T::Identifier: case T::Var: case T::To:
      return true;
    default:
      return token_can_be_alias(p);
  }
}

// .name parts, then /segments: each piece touches the one before it, and a
// word followed by "=" is the next option, not part of the path.
void skip_stage_path(Parser& p) {
  while (p.check(T::Dot) && touches_previous(p)) {
    ++p.cursor;
    if ((at_word(p) || p.check(T::QuotedIdentifier)) && touches_previous(p)) ++p.cursor;
  }
  if (!p.check(T::Slash) || !touches_previous(p)) return;
  ++p.cursor;
  while (touches_previous(p)) {
    if (p.eat(T::Slash)) continue;
    if (!at_path_segment(p) || next_is(p, 1, T::Eq)) return;
    ++p.cursor;
  }
}

}  // namespace

ParseResult<Expression> parse_copy_parameter_value(Parser& p) {
  const Token* t = p.current();
  if (!t || t->token_type == T::Eof)
    return vantrel::make_err(make_parse_error(p, "Expected value for COPY parameter"));
  switch (t->token_type) {
    case T::LParen:
      return read_tuple(p);
    case T::String:
      ++p.cursor;
      return string_literal(token_text_string(p, *t));
    case T::Number:
      ++p.cursor;
      return number_literal(token_text_string(p, *t));
    case T::QuotedIdentifier: {
      VANTREL_ASSIGN_OR_RETURN(OwnedToken tok, advance_token(p));
      return name_column(tok);
    }
    case T::True: case T::False:
      ++p.cursor;
      return boolean_node(t->token_type == T::True);
    case T::Parameter:
      ++p.cursor;
      return Expression::make(K::Placeholder, ast::Placeholder{});
    default:
      break;
  }
  if (!at_word(p)) return vantrel::make_err(make_parse_error(p, "Expected value for COPY parameter"));
  // a.b or a.b.c stays one name, written as it stands (quotes included).
  const std::size_t start = p.cursor++;
  for (int part = 0; part < 2 && p.eat(T::Dot); ++part) VANTREL_TRY(expect_identifier(p));
  if (p.cursor == start + 1) return column_node(bare_identifier(token_text_string(p, p.tokens[start])));
  return column_node(bare_identifier(token_range_source_text(p, start, p.cursor)));
}

ParseResult<ast::CopyParameter> parse_copy_parameter(Parser& p) {
  ast::CopyParameter param;
  const Word name = word_at(p);
  VANTREL_ASSIGN_OR_RETURN(param.name, expect_identifier(p));
  switch (kind_at(p)) {
    case T::LParen:
      ++p.cursor;
      if (takes_option_list(name)) {
        VANTREL_ASSIGN_OR_RETURN(param.values, read_option_list(p));
      } else {
        VANTREL_ASSIGN_OR_RETURN(std::vector<Expression> items, read_primary_list(p));
        param.value = Expression::make(K::Tuple, ast::Tuple{std::move(items)});
      }
      VANTREL_TRY(expect_kind(p, T::RParen));
      return param;
    case T::RParen: case T::Comma: case T::Semicolon: case T::Eof:
      return param;
    case T::LBrace: {
      VANTREL_ASSIGN_OR_RETURN(Expression value, guarded_primary(p));
      param.value = std::move(value);
      return param;
    }
    case T::Eq:
      ++p.cursor;
      param.eq = true;
      VANTREL_TRY(read_value_after_eq(p, param));
      return param;
    case T::String: case T::Number: case T::True: case T::False:
      break;
    default:
      if (is_bare_flag(name) || !at_word(p) || starts_option(p)) return param;
      break;
  }
  VANTREL_ASSIGN_OR_RETURN(Expression value, parse_copy_parameter_value(p));
  param.value = std::move(value);
  return param;
}

ParseResult<Expression> parse_file_location(Parser& p) {
  const Token* t = p.current();
  if (!t) return vantrel::make_err(unexpected_end_error(p));
  const std::size_t start = p.cursor;
  if (t->token_type == T::DAt || (t->token_type == T::Var && token_text(p, *t).starts_with("@"))) {
    if (t->token_type == T::DAt)
      skip_stage_head(p);
    else
      ++p.cursor;
    skip_stage_path(p);
    // The reference as written, so that a quoted stage name keeps its quotes.
    return string_literal(token_range_source_text(p, start, p.cursor));
  }
  if (t->token_type == T::String) {
    ++p.cursor;
    return string_literal(token_text_string(p, *t));
  }
  if (t->token_type == T::QuotedIdentifier) {
    VANTREL_ASSIGN_OR_RETURN(OwnedToken tok, advance_token(p));
    return identifier_node(identifier_from_token(tok, true));
  }
  if (t->token_type != T::Eof && at_word(p)) {
    ++p.cursor;
    return column_node(bare_identifier(token_text_string(p, *t)));
  }
  return vantrel::make_err(make_parse_error(p, "Expected file location"));
}

}  // namespace varilex
