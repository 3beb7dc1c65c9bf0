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

// Reads string calls whose operands are split by keywords, or whose order depends on the name,
// into syntax tree nodes. Each reader starts just after "(", collects comments in a CallComments
// while it consumes operands and separators, and attaches them once to the finished call. Operands
// are read in source order and moved into node fields only when the separators or the argument
// count have settled the form; several readers fall back to a plain call for counts their node
// does not cover. A failed read or a missing token returns an error at once. The dialect-specific
// regexp names delegate to parse_regexp_like or parse_plain_regexp_call.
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

// What an operand means is known only after the token behind it: in TRIM(BOTH 'x' FROM y) the
// first operand is the characters, in TRIM(BOTH x) it is the value. The flags passed to trim_node
// record which spelling was used, so that equal trims written differently stay distinguishable.
ParseResult<Expression> parse_trim(Parser& p, const CallName&) {
  using Pos = ast::TrimPosition;
  CallComments comments(p);
  std::optional<Pos> position;
  if (comments.eat(p, T::Both)) position = Pos::Both;
  else if (comments.eat(p, T::Leading)) position = Pos::Leading;
  else if (comments.eat(p, T::Trailing)) position = Pos::Trailing;
  // TRIM(FROM x) also enters here without a position word: it trims both sides, and
  // explicit_position stays false.
  if (position || p.check(T::From)) {
    const bool explicit_position = position.has_value();
    const Pos pos = position.value_or(Pos::Both);
    // A FROM directly after the position word means that no characters were given, as in
    // TRIM(LEADING FROM x).
    if (comments.eat(p, T::From)) {
      VANTREL_ASSIGN_OR_RETURN(Expression value, read_operand(p, comments));
      VANTREL_TRY(expect_kind(p, T::RParen));
      return comments.after(trim_node(std::move(value), std::nullopt, pos, true, explicit_position));
    }
    // Reached only with a position word, since a leading FROM was consumed above. The bitwise
    // reader stops before FROM, leaving it as the separator tested next.
    VANTREL_ASSIGN_OR_RETURN(Expression first, read_aliased_bitwise(p, comments));
    if (comments.eat(p, T::From)) {
      VANTREL_ASSIGN_OR_RETURN(Expression value, read_aliased_bitwise(p, comments));
      VANTREL_TRY(expect_kind(p, T::RParen));
      return comments.after(trim_node(std::move(value), std::move(first), pos, true, explicit_position));
    }
    // Without FROM the single operand is the value itself: TRIM(LEADING x) trims x and has no
    // characters.
    VANTREL_TRY(expect_kind(p, T::RParen));
    return comments.after(trim_node(std::move(first), std::nullopt, pos, true, explicit_position));
  }
  VANTREL_ASSIGN_OR_RETURN(Expression first, read_aliased_operand(p, comments));
  if (comments.eat(p, T::Comma)) {
    VANTREL_ASSIGN_OR_RETURN(Expression second, read_operand(p, comments));
    VANTREL_TRY(expect_kind(p, T::RParen));
    // Spark writes the characters first.
    if (p.is(DialectType::Spark))
      return comments.after(trim_node(std::move(second), std::move(first), Pos::Both, false, false));
    // Elsewhere the value comes first: TRIM(a, 'x') trims 'x' from a, where Spark's branch above
    // reads a as the characters.
    return comments.after(trim_node(std::move(first), std::move(second), Pos::Both, false, false));
  }
  // TRIM('x' FROM y) gives the same value, characters and position as TRIM(BOTH 'x' FROM y); only
  // the last flag, false here, tells them apart.
  if (comments.eat(p, T::From)) {
    VANTREL_ASSIGN_OR_RETURN(Expression value, read_aliased_operand(p, comments));
    VANTREL_TRY(expect_kind(p, T::RParen));
    return comments.after(trim_node(std::move(value), std::move(first), Pos::Both, true, false));
  }
  VANTREL_TRY(expect_kind(p, T::RParen));
  return comments.after(trim_node(std::move(first), std::nullopt, Pos::Both, false, false));
}

// Accepts the comma form and the PLACING ... FROM ... FOR form. OVERLAY(a, b, 3, 2) and OVERLAY(a
// PLACING b FROM 3 FOR 2) fill the same four fields, so the node does not record which one was
// written.
ParseResult<Expression> parse_overlay(Parser& p, const CallName& n) {
  CallComments comments(p);
  VANTREL_ASSIGN_OR_RETURN(Expression value, read_operand(p, comments));
  ast::OverlayFunc o;
  if (comments.eat(p, T::Comma)) {
    VANTREL_ASSIGN_OR_RETURN(Expression replacement, read_operand(p, comments));
    // Two comma-separated operands lack the start position, so the call keeps its written name and
    // its arguments in order.
    if (!comments.eat(p, T::Comma)) {
      VANTREL_TRY(expect_kind(p, T::RParen));
      std::vector<Expression> args;
      args.push_back(std::move(value));
      args.push_back(std::move(replacement));
      return comments.after(plain_function_node(n.written, std::move(args)));
    }
    // Moved only now, because the two-operand branch above still needs both values for its
    // argument list.
    o.this_ = std::move(value);
    o.replacement = std::move(replacement);
    VANTREL_ASSIGN_OR_RETURN(o.from, read_operand(p, comments));
    if (comments.eat(p, T::Comma)) {
      VANTREL_ASSIGN_OR_RETURN(Expression length, read_operand(p, comments));
      o.length = std::move(length);
    }
    VANTREL_TRY(expect_kind(p, T::RParen));
    return comments.after(Expression::make(K::Overlay, std::move(o)));
  }
  if (comments.eat(p, T::Placing)) {
    o.this_ = std::move(value);
    VANTREL_ASSIGN_OR_RETURN(o.replacement, read_operand(p, comments));
    // FROM is required after PLACING, while FOR and its length may be left out.
    VANTREL_TRY(comments.expect(p, T::From));
    VANTREL_ASSIGN_OR_RETURN(o.from, read_operand(p, comments));
    if (comments.eat(p, T::For)) {
      VANTREL_ASSIGN_OR_RETURN(Expression length, read_operand(p, comments));
      o.length = std::move(length);
    }
    VANTREL_TRY(expect_kind(p, T::RParen));
    return comments.after(Expression::make(K::Overlay, std::move(o)));
  }
  VANTREL_TRY(expect_kind(p, T::RParen));
  std::vector<Expression> args;
  args.push_back(std::move(value));
  return comments.after(plain_function_node(n.written, std::move(args)));
}

ParseResult<Expression> parse_initcap(Parser& p, const CallName&) {
  CallComments comments(p);
  VANTREL_ASSIGN_OR_RETURN(Expression value, read_operand(p, comments));
  // The Initcap node built below is given one operand, so a call with delimiters is kept as a
  // plain function to avoid losing them. Its name is then always upper case, however the query
  // spelled it.
  if (comments.eat(p, T::Comma)) {
    VANTREL_ASSIGN_OR_RETURN(Expression delimiters, read_operand(p, comments));
    VANTREL_TRY(expect_kind(p, T::RParen));
    std::vector<Expression> args;
    args.push_back(std::move(value));
    args.push_back(std::move(delimiters));
    return comments.after(plain_function_node("INITCAP", std::move(args)));
  }
  VANTREL_TRY(expect_kind(p, T::RParen));
  ast::UnaryFunc u;
  u.this_ = std::move(value);
  return comments.after(Expression::make(K::Initcap, std::move(u)));
}

ParseResult<Expression> parse_position(Parser& p, const CallName&) {
  CallComments comments(p);
  // The argument reader gets the comment list itself, so comments found between the operands join
  // those already taken after "(".
  VANTREL_ASSIGN_OR_RETURN(std::optional<Expression> pos, parse_position_arguments(p, &comments.comments));
  // An empty result is not a failed read: the macro above has already returned real errors, so
  // this case needs an error of its own.
  if (!pos) return vantrel::make_err(make_parse_error(p, "Expected expression in POSITION"));
  VANTREL_TRY(expect_kind(p, T::RParen));
  return comments.after(std::move(*pos));
}

// Three spellings share one node: commas, FROM with an optional FOR, and FOR with an optional
// FROM. from_for_syntax marks the keyword forms, and SUBSTRING(x) alone stays a plain call.
ParseResult<Expression> parse_substring(Parser& p, const CallName& n) {
  CallComments comments(p);
  VANTREL_ASSIGN_OR_RETURN(Expression value, read_aliased_operand(p, comments));
  ast::SubstringFunc s;
  if (comments.eat(p, T::Comma)) {
    VANTREL_ASSIGN_OR_RETURN(s.start, read_aliased_operand(p, comments));
    if (comments.eat(p, T::Comma)) {
      VANTREL_ASSIGN_OR_RETURN(Expression length, read_aliased_operand(p, comments));
      s.length = std::move(length);
    }
  } else if (comments.eat(p, T::From)) {
    s.from_for_syntax = true;
    VANTREL_ASSIGN_OR_RETURN(s.start, read_aliased_operand(p, comments));
    if (comments.eat(p, T::For)) {
      VANTREL_ASSIGN_OR_RETURN(Expression length, read_aliased_operand(p, comments));
      s.length = std::move(length);
    }
  } else if (comments.eat(p, T::For)) {
    // The length comes first here, so SUBSTRING(x FOR 3 FROM 2) yields start 2 and length 3, just
    // as the FROM 2 FOR 3 order does.
    s.from_for_syntax = true;
    VANTREL_ASSIGN_OR_RETURN(Expression length, read_aliased_operand(p, comments));
    s.length = std::move(length);
    if (comments.eat(p, T::From)) {
      VANTREL_ASSIGN_OR_RETURN(s.start, read_aliased_operand(p, comments));
    } else {
      // SUBSTRING(x FOR 3) counts from the first character, so the start becomes a literal 1 that
      // was not in the query.
      s.start = number_literal("1");
    }
  } else {
    VANTREL_TRY(expect_kind(p, T::RParen));
    std::vector<Expression> args;
    args.push_back(std::move(value));
    return comments.after(plain_function_node(n.written, std::move(args)));
  }
  VANTREL_TRY(expect_kind(p, T::RParen));
  // Set last, because the one-operand branch above moves the value into a plain call instead.
  s.this_ = std::move(value);
  return comments.after(Expression::make(K::Substring, std::move(s)));
}

ParseResult<Expression> parse_normalize(Parser& p, const CallName&) {
  CallComments comments(p);
  ast::Normalize r;
  VANTREL_ASSIGN_OR_RETURN(r.this_, read_operand(p, comments));
  if (comments.eat(p, T::Comma)) {
    VANTREL_ASSIGN_OR_RETURN(Expression form, read_operand(p, comments));
    r.form = std::move(form);
  }
  VANTREL_TRY(expect_kind(p, T::RParen));
  return comments.after(Expression::make(K::Normalize, std::move(r)));
}

// Operand order follows the canonical name: LOCATE(t, s, 2) and INSTR(s, t, 2) both give this_ =
// s, substr = t and position = 2. STRPOS(s, t, 2) stores the 2 as the occurrence instead.
ParseResult<Expression> parse_str_position(Parser& p, const CallName& n) {
  const bool locate = n.canonical == "LOCATE";
  CallComments comments(p);
  // Only LOCATE may have fewer than two operands, and it then stays a plain call; INSTR and STRPOS
  // fail on a missing operand or comma.
  if (locate && p.eat(T::RParen)) return comments.after(plain_function_node(n.written, {}));
  VANTREL_ASSIGN_OR_RETURN(Expression a, read_operand(p, comments));
  if (locate && p.eat(T::RParen)) {
    std::vector<Expression> args;
    args.push_back(std::move(a));
    return comments.after(plain_function_node(n.written, std::move(args)));
  }
  VANTREL_TRY(comments.expect(p, T::Comma));
  VANTREL_ASSIGN_OR_RETURN(Expression b, read_operand(p, comments));
  std::optional<Expression> c;
  if (comments.eat(p, T::Comma)) {
    VANTREL_ASSIGN_OR_RETURN(Expression e, read_operand(p, comments));
    c = std::move(e);
  }
  // INSTR(s, t, start, occurrence): Oracle's and the others' fourth operand.
  std::optional<Expression> occurrence;
  // A fourth operand is read for INSTR alone, and only after a third. For the other names the
  // comma is left in place and the check for ")" reports it.
  if (c && n.canonical == "INSTR" && comments.eat(p, T::Comma)) {
    VANTREL_ASSIGN_OR_RETURN(Expression e, read_operand(p, comments));
    occurrence = std::move(e);
  }
  VANTREL_TRY(expect_kind(p, T::RParen));
  ast::StrPosition s;
  // For STRPOS this is still empty, so the later assignment of its third operand overwrites
  // nothing.
  s.occurrence = std::move(occurrence);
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
  return comments.after(Expression::make(K::StrPosition, std::move(s)));
}

ParseResult<Expression> parse_char(Parser& p, const CallName& n) {
  CallComments comments(p);
  VANTREL_ASSIGN_OR_RETURN(Expression call,
                           calls_detail::parse_char_call(p, n.written, std::nullopt, &comments.comments));
  return comments.after(std::move(call));
}

// Whether this is a full-text search is known only after the first ")": AGAINST must follow.
// Otherwise the call is complete there and becomes a plain MATCH or, in ClickHouse with two
// arguments, a regular expression match.
ParseResult<Expression> parse_match_against(Parser& p, const CallName&) {
  CallComments comments(p);
  const std::size_t start = p.cursor;
  std::vector<Expression> columns;
  if (p.check(T::Table) && !p.is(DialectType::ClickHouse)) {
    ++p.cursor;
    VANTREL_ASSIGN_OR_RETURN(std::string table, expect_identifier(p));
    // The keyword and the table name are joined into one Var, so MATCH(TABLE t) has a single
    // entry, "TABLE t", in its column list.
    columns.push_back(var_node("TABLE " + table));
    comments.unkept_from(p, start);
  } else {
    VANTREL_ASSIGN_OR_RETURN(columns, parse_function_arguments(p));
    comments.commas_from(p, start);
  }
  VANTREL_TRY(expect_kind(p, T::RParen));
  // Only a look ahead: when AGAINST is absent, the cursor must stay right after ")" for the
  // caller.
  if (!check_word(p, Word::Against)) {
    // ClickHouse's match(s, pattern) is how its writer spells a regular
    // expression match: it reads back as that match.
    if (p.is(DialectType::ClickHouse) && columns.size() == 2) {
      ast::RegexpFunc f;
      f.this_ = std::move(columns[0]);
      f.pattern = std::move(columns[1]);
      return comments.after(Expression::make(K::RegexpLike, std::move(f)));
    }
    return comments.after(plain_function_node("MATCH", std::move(columns)));
  }
  // From here the comments after ")", AGAINST, "(" and the mode words are
  // the call's: none of those parts keeps any.
  comments.separator(p);
  ++p.cursor;
  comments.separator(p);
  VANTREL_TRY(comments.expect(p, T::LParen));
  ast::MatchAgainst m;
  m.expressions = std::move(columns);
  const std::size_t search_start = p.cursor;
  // A full expression could take the IN of IN BOOLEAN MODE as a membership test, so only a primary
  // is read.
  VANTREL_ASSIGN_OR_RETURN(m.this_, read_guarded_primary(p));
  comments.take(p, search_start, m.this_);
  const std::size_t mode_start = p.cursor;
  // The alternatives share their first word, so a phrase that fails to match must leave the cursor
  // where it was. WITH QUERY EXPANSION is accepted alone or after the natural language mode, not
  // after the boolean one.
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
  // Without a mode the range is empty and nothing is taken.
  comments.unkept_from(p, mode_start);
  VANTREL_TRY(expect_kind(p, T::RParen));
  return comments.after(Expression::make(K::MatchAgainst, std::move(m)));
}

// REGEXP_LIKE(s, pattern [, flags]): the match the infix REGEXP, RLIKE and
// "~" read into, and the spelling the writers give it; other argument counts
// stay a plain call.
ParseResult<Expression> parse_regexp_like(Parser& p, const CallName& n) {
  CallComments comments(p);
  VANTREL_ASSIGN_OR_RETURN(std::vector<Expression> args, comments.arguments(p));
  // The count is checked before any argument is moved, so the plain call still receives the whole
  // list.
  if (args.size() != 2 && args.size() != 3) return comments.after(plain_function_node(n.written, std::move(args)));
  ast::RegexpFunc f;
  f.this_ = std::move(args[0]);
  f.pattern = std::move(args[1]);
  if (args.size() == 3) f.flags = std::move(args[2]);
  return comments.after(Expression::make(K::RegexpLike, std::move(f)));
}

// DuckDB's REGEXP_MATCHES(s, pattern [, options]) is its match of any part,
// read as the match node; elsewhere (PostgreSQL's gives the captured texts
// of each match) it stays a plain call.
ParseResult<Expression> parse_regexp_matches(Parser& p, const CallName& n) {
  // Delegates with the cursor still after "(", where parse_regexp_like opens its own CallComments.
  if (p.is(DialectType::DuckDB)) return parse_regexp_like(p, n);
  return parse_plain_regexp_call(p, n);
}

// DuckDB's REGEXP_FULL_MATCH(s, pattern [, options]): the match of the whole
// text, which other dialects spell as their own (Snowflake's REGEXP_LIKE) or
// as an anchored pattern.
ParseResult<Expression> parse_regexp_full_match(Parser& p, const CallName& n) {
  if (!p.is(DialectType::DuckDB)) return parse_plain_regexp_call(p, n);
  CallComments comments(p);
  VANTREL_ASSIGN_OR_RETURN(std::vector<Expression> args, comments.arguments(p));
  if (args.size() != 2 && args.size() != 3) return comments.after(plain_function_node(n.written, std::move(args)));
  ast::RegexpFullMatch f;
  f.this_ = std::move(args[0]);
  f.expression = std::move(args[1]);
  // The options field is a list, so the third argument is appended to it; without one the list
  // stays empty.
  if (args.size() == 3) f.options.push_back(std::move(args[2]));
  return comments.after(Expression::make(K::RegexpFullMatch, std::move(f)));
}

// BigQuery's REGEXP_CONTAINS(s, pattern): its match of any part.
ParseResult<Expression> parse_regexp_contains(Parser& p, const CallName& n) {
  if (p.is(DialectType::BigQuery)) return parse_regexp_like(p, n);
  return parse_plain_regexp_call(p, n);
}

ParseResult<Expression> parse_plain_regexp_call(Parser& p, const CallName& n) {
  CallComments comments(p);
  VANTREL_ASSIGN_OR_RETURN(std::vector<Expression> args, comments.arguments(p));
  return comments.after(plain_function_node(n.written, std::move(args)));
}

}  // namespace varilex::special_detail
