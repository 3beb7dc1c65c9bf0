// String calls with keyword-separated operands or a node of their own: TRIM,
// OVERLAY, INITCAP, POSITION, SUBSTRING, NORMALIZE, INSTR, LOCATE, STRPOS,
// CHAR ... USING and MATCH ... AGAINST.
#include <string>
#include <utility>

#include "sql/parser/calls/special/special_internal.h"
#include "sql/parser/expressions/expressions.h"
#include "sql/parser/core/names.h"
#include "sql/parser/primary/primary.h"

#include "sql/ast/generated/records_generic_functions.h"
#include "sql/ast/generated/records_map_operator_functions.h"
#include "sql/ast/generated/records_regexp_hash_xml_functions.h"
#include "sql/ast/generated/records_string_functions.h"

namespace varilex::special_detail {

namespace {

Expression trim_node(Expression value, std::optional<Expression> characters, ast::TrimPosition position,
                     bool standard, bool explicit_position) {
  ast::TrimFunc t;
  t.this_ = std::move(value);
  t.characters = std::move(characters);
  t.position = position;
  t.sql_standard_syntax = standard;
  t.position_explicit = explicit_position;
  return Expression::make(K::Trim, std::move(t));
}

}  // namespace

ParseResult<Expression> parse_trim(Parser& p, const CallName&) {
  using Pos = ast::TrimPosition;
  std::optional<Pos> position;
  if (p.eat(T::Both)) position = Pos::Both;
  else if (p.eat(T::Leading)) position = Pos::Leading;
  else if (p.eat(T::Trailing)) position = Pos::Trailing;
  if (position || p.check(T::From)) {
    const bool explicit_position = position.has_value();
    const Pos pos = position.value_or(Pos::Both);
    if (p.eat(T::From)) {
      VANTREL_ASSIGN_OR_RETURN(Expression value, read_operand(p));
      VANTREL_TRY(expect_kind(p, T::RParen));
      return trim_node(std::move(value), std::nullopt, pos, true, explicit_position);
    }
    VANTREL_ASSIGN_OR_RETURN(Expression first, read_aliased_bitwise(p));
    if (p.eat(T::From)) {
      VANTREL_ASSIGN_OR_RETURN(Expression value, read_aliased_bitwise(p));
      VANTREL_TRY(expect_kind(p, T::RParen));
      return trim_node(std::move(value), std::move(first), pos, true, explicit_position);
    }
    VANTREL_TRY(expect_kind(p, T::RParen));
    return trim_node(std::move(first), std::nullopt, pos, true, explicit_position);
  }
  VANTREL_ASSIGN_OR_RETURN(Expression first, read_aliased_operand(p));
  if (p.eat(T::Comma)) {
    VANTREL_ASSIGN_OR_RETURN(Expression second, read_operand(p));
    VANTREL_TRY(expect_kind(p, T::RParen));
    // Spark writes the characters first.
    if (p.is(DialectType::Spark)) return trim_node(std::move(second), std::move(first), Pos::Both, false, false);
    return trim_node(std::move(first), std::move(second), Pos::Both, false, false);
  }
  if (p.eat(T::From)) {
    VANTREL_ASSIGN_OR_RETURN(Expression value, read_aliased_operand(p));
    VANTREL_TRY(expect_kind(p, T::RParen));
    return trim_node(std::move(value), std::move(first), Pos::Both, true, false);
  }
  VANTREL_TRY(expect_kind(p, T::RParen));
  return trim_node(std::move(first), std::nullopt, Pos::Both, false, false);
}

ParseResult<Expression> parse_overlay(Parser& p, const CallName& n) {
  VANTREL_ASSIGN_OR_RETURN(Expression value, read_operand(p));
  ast::OverlayFunc o;
  if (p.eat(T::Comma)) {
    VANTREL_ASSIGN_OR_RETURN(Expression replacement, read_operand(p));
    if (!p.eat(T::Comma)) {
      VANTREL_TRY(expect_kind(p, T::RParen));
      std::vector<Expression> args;
      args.push_back(std::move(value));
      args.push_back(std::move(replacement));
      return plain_function_node(n.written, std::move(args));
    }
    o.this_ = std::move(value);
    o.replacement = std::move(replacement);
    VANTREL_ASSIGN_OR_RETURN(o.from, read_operand(p));
    if (p.eat(T::Comma)) {
      VANTREL_ASSIGN_OR_RETURN(Expression length, read_operand(p));
      o.length = std::move(length);
    }
    VANTREL_TRY(expect_kind(p, T::RParen));
    return Expression::make(K::Overlay, std::move(o));
  }
  if (p.eat(T::Placing)) {
    o.this_ = std::move(value);
    VANTREL_ASSIGN_OR_RETURN(o.replacement, read_operand(p));
    VANTREL_TRY(expect_kind(p, T::From));
    VANTREL_ASSIGN_OR_RETURN(o.from, read_operand(p));
    if (p.eat(T::For)) {
      VANTREL_ASSIGN_OR_RETURN(Expression length, read_operand(p));
      o.length = std::move(length);
    }
    VANTREL_TRY(expect_kind(p, T::RParen));
    return Expression::make(K::Overlay, std::move(o));
  }
  VANTREL_TRY(expect_kind(p, T::RParen));
  std::vector<Expression> args;
  args.push_back(std::move(value));
  return plain_function_node(n.written, std::move(args));
}

ParseResult<Expression> parse_initcap(Parser& p, const CallName&) {
  VANTREL_ASSIGN_OR_RETURN(Expression value, read_operand(p));
  if (p.eat(T::Comma)) {
    VANTREL_ASSIGN_OR_RETURN(Expression delimiters, read_operand(p));
    VANTREL_TRY(expect_kind(p, T::RParen));
    std::vector<Expression> args;
    args.push_back(std::move(value));
    args.push_back(std::move(delimiters));
    return plain_function_node("INITCAP", std::move(args));
  }
  VANTREL_TRY(expect_kind(p, T::RParen));
  ast::UnaryFunc u;
  u.this_ = std::move(value);
  return Expression::make(K::Initcap, std::move(u));
}

ParseResult<Expression> parse_position(Parser& p, const CallName&) {
  VANTREL_ASSIGN_OR_RETURN(std::optional<Expression> pos, parse_position_arguments(p));
  if (!pos) return vantrel::make_err(make_parse_error(p, "Expected expression in POSITION"));
  VANTREL_TRY(expect_kind(p, T::RParen));
  return std::move(*pos);
}

ParseResult<Expression> parse_substring(Parser& p, const CallName& n) {
  CallComments comments;
  VANTREL_ASSIGN_OR_RETURN(Expression value, read_aliased_operand(p, comments));
  ast::SubstringFunc s;
  if (p.eat(T::Comma)) {
    VANTREL_ASSIGN_OR_RETURN(s.start, read_aliased_operand(p, comments));
    if (p.eat(T::Comma)) {
      VANTREL_ASSIGN_OR_RETURN(Expression length, read_aliased_operand(p, comments));
      s.length = std::move(length);
    }
  } else if (p.eat(T::From)) {
    s.from_for_syntax = true;
    VANTREL_ASSIGN_OR_RETURN(s.start, read_aliased_operand(p, comments));
    if (p.eat(T::For)) {
      VANTREL_ASSIGN_OR_RETURN(Expression length, read_aliased_operand(p, comments));
      s.length = std::move(length);
    }
  } else if (p.eat(T::For)) {
    s.from_for_syntax = true;
    VANTREL_ASSIGN_OR_RETURN(Expression length, read_aliased_operand(p, comments));
    s.length = std::move(length);
    if (p.eat(T::From)) {
      VANTREL_ASSIGN_OR_RETURN(s.start, read_aliased_operand(p, comments));
    } else {
      s.start = number_literal("1");
    }
  } else {
    VANTREL_TRY(expect_kind(p, T::RParen));
    std::vector<Expression> args;
    args.push_back(std::move(value));
    return comments.after(plain_function_node(n.written, std::move(args)));
  }
  VANTREL_TRY(expect_kind(p, T::RParen));
  s.this_ = std::move(value);
  return comments.after(Expression::make(K::Substring, std::move(s)));
}

ParseResult<Expression> parse_normalize(Parser& p, const CallName&) {
  ast::Normalize r;
  VANTREL_ASSIGN_OR_RETURN(r.this_, read_operand(p));
  if (p.eat(T::Comma)) {
    VANTREL_ASSIGN_OR_RETURN(Expression form, read_operand(p));
    r.form = std::move(form);
  }
  VANTREL_TRY(expect_kind(p, T::RParen));
  return Expression::make(K::Normalize, std::move(r));
}

ParseResult<Expression> parse_str_position(Parser& p, const CallName& n) {
  const bool locate = n.canonical == "LOCATE";
  if (locate && p.eat(T::RParen)) return plain_function_node(n.written, {});
  VANTREL_ASSIGN_OR_RETURN(Expression a, read_operand(p));
  if (locate && p.eat(T::RParen)) {
    std::vector<Expression> args;
    args.push_back(std::move(a));
    return plain_function_node(n.written, std::move(args));
  }
  VANTREL_TRY(expect_kind(p, T::Comma));
  VANTREL_ASSIGN_OR_RETURN(Expression b, read_operand(p));
  std::optional<Expression> c;
  if (p.eat(T::Comma)) {
    VANTREL_ASSIGN_OR_RETURN(Expression e, read_operand(p));
    c = std::move(e);
  }
  VANTREL_TRY(expect_kind(p, T::RParen));
  ast::StrPosition s;
  if (locate) {
    s.this_ = std::move(b);
    s.substr = std::move(a);
  } else {
    s.this_ = std::move(a);
    s.substr = std::move(b);
  }
  // STRPOS's third operand counts occurrences; INSTR's and LOCATE's is a start.
  if (n.canonical == "STRPOS")
    s.occurrence = std::move(c);
  else
    s.position = std::move(c);
  return Expression::make(K::StrPosition, std::move(s));
}

ParseResult<Expression> parse_char(Parser& p, const CallName& n) {
  return calls_detail::parse_char_call(p, n.written, std::nullopt);
}

ParseResult<Expression> parse_match_against(Parser& p, const CallName&) {
  std::vector<Expression> columns;
  if (p.check(T::Table) && !p.is(DialectType::ClickHouse)) {
    ++p.cursor;
    VANTREL_ASSIGN_OR_RETURN(std::string table, expect_identifier(p));
    columns.push_back(var_node("TABLE " + table));
  } else {
    VANTREL_ASSIGN_OR_RETURN(columns, parse_function_arguments(p));
  }
  VANTREL_TRY(expect_kind(p, T::RParen));
  if (!check_word(p, Word::Against)) return plain_function_node("MATCH", std::move(columns));
  ++p.cursor;
  VANTREL_TRY(expect_kind(p, T::LParen));
  ast::MatchAgainst m;
  m.expressions = std::move(columns);
  VANTREL_ASSIGN_OR_RETURN(m.this_, read_guarded_primary(p));
  if (match_words(p, {Word::In, Word::Natural, Word::Language, Word::Mode})) {
    if (match_words(p, {Word::With, Word::Query, Word::Expansion}))
      m.modifier = var_node("IN NATURAL LANGUAGE MODE WITH QUERY EXPANSION");
    else
      m.modifier = var_node("IN NATURAL LANGUAGE MODE");
  } else if (match_words(p, {Word::In, Word::Boolean, Word::Mode})) {
    m.modifier = var_node("IN BOOLEAN MODE");
  } else if (match_words(p, {Word::With, Word::Query, Word::Expansion})) {
    m.modifier = var_node("WITH QUERY EXPANSION");
  }
  VANTREL_TRY(expect_kind(p, T::RParen));
  return Expression::make(K::MatchAgainst, std::move(m));
}

}  // namespace varilex::special_detail
