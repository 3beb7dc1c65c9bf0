// Bracket and brace primaries: array literals and comprehensions, map
// literals, ODBC escapes, braced wildcards and ClickHouse query parameters.
#include "sql/parser/primary/primary_internal.h"
#include "sql/parser/expressions/expressions.h"

#include "sql/ast/generated/records_array_struct_json_functions.h"
#include "sql/ast/generated/records_conversion_functions.h"
#include "sql/ast/generated/records_generic_functions.h"
#include "sql/ast/generated/records_literals.h"
#include "sql/ast/generated/records_operators.h"

namespace varilex::primary_detail {

namespace {

// Builds the array node for a finished bracket level; `[]` arrives here with no items and gives an
// empty array.
Expression array_node(std::vector<Expression> items) {
  ast::ArrayConstructor a;
  a.expressions = std::move(items);
  a.bracket_notation = true;
  return Expression::make(K::ArrayFunc, std::move(a));
}

// Forwards unchanged to parse_expression_guarded; array elements and map keys and values are read
// through it.
ParseResult<Expression> parse_expression_grown(Parser& p) { return parse_expression_guarded(p); }

// [x FOR x [, i] IN items [IF cond]] after the element and FOR.
ParseResult<Expression> parse_comprehension_rest(Parser& p, Expression element) {
  // The caller has only checked for FOR, so the cursor still stands on it here.
  ++p.cursor;  // FOR
  ast::Comprehension c;
  c.this_ = std::move(element);
  // The loop variable is read as a primary because a full expression could take `x IN items` as a
  // membership test, leaving no IN for the check below.
  VANTREL_ASSIGN_OR_RETURN(c.expression, guarded_primary(p));
  if (p.eat(T::Comma)) {
    VANTREL_ASSIGN_OR_RETURN(Expression position, guarded_primary(p));
    c.position = std::move(position);
  }
  if (!p.eat(T::In)) return vantrel::make_err(error_at(p, "Expected IN in comprehension"));
  VANTREL_ASSIGN_OR_RETURN(Expression iterator, parse_expression_guarded(p));
  c.iterator = std::move(iterator);
  if (p.eat(T::If)) {
    VANTREL_ASSIGN_OR_RETURN(Expression condition, parse_expression_guarded(p));
    c.condition = std::move(condition);
  }
  // This consumes the closing bracket of the level, so the caller must not expect another one.
  VANTREL_TRY(expect_kind(p, T::RBracket));
  return Expression::make(K::Comprehension, std::move(c));
}

}  // namespace

// Nested arrays are read with an explicit stack of open levels, so that
// thousands of nested brackets cost no stack and no depth units.
ParseResult<Expression> parse_bracket_array(Parser& p) {
  // Where each open level starts: the comments inside it that no element
  // took follow the array.
  std::vector<std::size_t> starts{p.cursor};
  ++p.cursor;  // [
  // The last entry collects the finished elements of the innermost open bracket.
  std::vector<std::vector<Expression>> levels(1);
  // Holds an operand that is complete but not yet stored: its alias, suffix and following comma or
  // bracket are handled on the next pass.
  std::optional<Expression> pending;
  // For `[[1], 2]` the second bracket opens a level, 1 becomes pending and is stored there, and
  // `]` turns that level into a pending array. The outer level then stores it, reads 2 the same
  // way, and its own `]` ends the loop.
  while (true) {
    bool close = false;
    if (pending) {
      Expression e = std::move(*pending);
      pending.reset();
      if (p.is(DialectType::ClickHouse) && p.check(T::As) && !next_is(p, 1, T::RBracket)) {
        ++p.cursor;
        VANTREL_ASSIGN_OR_RETURN(std::string name, expect_identifier_token(p));
        e = plain_alias(std::move(e), bare_identifier(std::move(name)));
      }
      // A nested array is assembled by this loop and not by the expression parser, so its suffix
      // has to be read here, before the comma or bracket is expected.
      VANTREL_ASSIGN_OR_RETURN(e, parse_json_path_access(p, std::move(e)));
      levels.back().push_back(std::move(e));
      // Nothing is pending after the comma, so the next pass accepts `]` at once: `[1,]` yields
      // one element.
      if (p.eat(T::Comma)) continue;
      VANTREL_TRY(expect_kind(p, T::RBracket));
      close = true;
    } else if (p.eat(T::LBracket)) {
      // The bracket has already been eaten, hence the step back to its own index, matching how the
      // outermost start was recorded.
      starts.push_back(p.cursor - 1);
      levels.emplace_back();
      continue;
    } else if (p.eat(T::RBracket)) {
      close = true;
    }
    if (close) {
      Expression array = array_node(std::move(levels.back()));
      keep_untaken_comments(p, starts.back(), array);
      starts.pop_back();
      levels.pop_back();
      // Only the outermost array returns; an inner one becomes an operand of the level around it.
      if (levels.empty()) return parse_json_path_access(p, std::move(array));
      pending = std::move(array);
      continue;
    }
    VANTREL_ASSIGN_OR_RETURN(Expression element, parse_expression_grown(p));
    // FOR starts a comprehension only after the first element of a level; in `[a, b FOR ...]` it
    // is not taken as one.
    if (levels.back().empty() && p.check(T::For)) {
      VANTREL_ASSIGN_OR_RETURN(Expression comp, parse_comprehension_rest(p, std::move(element)));
      if (levels.size() == 1) return comp;
      levels.pop_back();
      pending = std::move(comp);
      continue;
    }
    pending = std::move(element);
  }
}

// Expects the cursor on the opening brace. The special forms are tried first and a map literal is
// what remains, so a new form must be tested before the map loop.
ParseResult<Expression> parse_brace_form(Parser& p) {
  const std::size_t brace = p.cursor;
  ++p.cursor;
  if (p.is(DialectType::ClickHouse)) {
    // The query parameter reader starts at the brace itself. If it finds no parameter, the cursor
    // is put back just past the brace, wherever the attempt left it.
    p.cursor = brace;
    VANTREL_ASSIGN_OR_RETURN(auto param, parse_clickhouse_query_parameter(p));
    if (param) return parse_json_path_access(p, std::move(*param));
    p.cursor = brace + 1;
  }
  // The empty map needs its own exit because the loop at the end reads a key before anything else.
  if (p.eat(T::RBrace)) {
    ast::MapConstructor m;
    m.curly_brace_syntax = true;
    return parse_json_path_access(p, Expression::make(K::MapFunc, std::move(m)));
  }
  // {fn name(args)}
  if (check_plain_word(p, Word::Fn)) {
    ++p.cursor;
    VANTREL_ASSIGN_OR_RETURN(ast::Identifier name, parse_identifier(p));
    VANTREL_TRY(expect_kind(p, T::LParen));
    std::vector<Expression> args;
    // `{fn NOW()}` must skip the loop, which reads an argument before looking for a comma.
    if (!p.check(T::RParen)) {
      while (true) {
        VANTREL_ASSIGN_OR_RETURN(Expression arg, parse_expression_guarded(p));
        args.push_back(std::move(arg));
        if (!p.eat(T::Comma)) break;
      }
    }
    VANTREL_TRY(expect_kind(p, T::RParen));
    VANTREL_TRY(expect_kind(p, T::RBrace));
    return function_node(std::move(name.name), std::move(args));
  }
  // {d '...'}, {t '...'}, {ts '...'}
  if ((p.check(T::Identifier) || p.check(T::Var)) && next_is(p, 1, T::String)) {
    std::string letter = ascii_upper(token_text(p, p.tokens[p.cursor]));
    // Any other word before a string falls through with the cursor unmoved, so the later forms
    // still see it.
    if (letter == "TS" || letter == "D" || letter == "T") {
      ++p.cursor;
      VANTREL_ASSIGN_OR_RETURN(std::string text, expect_string(p));
      VANTREL_TRY(expect_kind(p, T::RBrace));
      Expression lit = string_literal(std::move(text));
      if (letter == "TS") {
        ast::TimestampFunc ts;
        ts.this_ = std::move(lit);
        return Expression::make(K::Timestamp, std::move(ts));
      }
      ast::UnaryFunc f;
      f.this_ = std::move(lit);
      // Date and time share one record and differ only in the node kind.
      return Expression::make(letter == "T" ? K::Time : K::Date, std::move(f));
    }
  }
  if (p.eat(T::Star)) {
    Expression inner;
    if (check_word(p, Word::Ilike)) {
      ++p.cursor;
      ast::LikeOp like;
      // The pattern test gets a bare star as its left side: `{* ILIKE 'a%'}` becomes ILike(Star,
      // 'a%') inside the wildcard.
      like.left = Expression::make(K::Star, ast::Star{});
      VANTREL_ASSIGN_OR_RETURN(like.right, parse_expression_guarded(p));
      inner = Expression::make(K::ILike, std::move(like));
    } else {
      VANTREL_ASSIGN_OR_RETURN(ast::Star star, parse_star_modifiers(p, std::nullopt, {}));
      inner = Expression::make(K::Star, std::move(star));
    }
    VANTREL_TRY(expect_kind(p, T::RBrace));
    return Expression::wrap(K::BracedWildcard, std::move(inner));
  }
  // All three tokens are checked before any is consumed, so a map key such as `t.x` is still read
  // whole by the loop below.
  if ((p.check(T::Identifier) || p.check(T::Var)) && next_is(p, 1, T::Dot) && next_is(p, 2, T::Star)) {
    VANTREL_ASSIGN_OR_RETURN(ast::Identifier table, parse_identifier(p));
    VANTREL_TRY(expect_kind(p, T::Dot));
    VANTREL_TRY(expect_kind(p, T::Star));
    VANTREL_ASSIGN_OR_RETURN(ast::Star star, parse_star_modifiers(p, std::move(table), {}));
    VANTREL_TRY(expect_kind(p, T::RBrace));
    return Expression::wrap(K::BracedWildcard, Expression::make(K::Star, std::move(star)));
  }
  ast::MapConstructor m;
  m.curly_brace_syntax = true;
  while (true) {
    VANTREL_ASSIGN_OR_RETURN(Expression key, parse_expression_grown(p));
    VANTREL_TRY(expect_kind(p, T::Colon));
    VANTREL_ASSIGN_OR_RETURN(Expression value, parse_expression_grown(p));
    // A pair is stored only once both halves have been read, which keeps keys and values the same
    // length and matched by index.
    m.keys.push_back(std::move(key));
    m.values.push_back(std::move(value));
    // The brace test after the comma allows a trailing one: `{'a': 1,}` ends with a single pair.
    if (!p.eat(T::Comma) || p.check(T::RBrace)) break;
  }
  VANTREL_TRY(expect_kind(p, T::RBrace));
  return parse_json_path_access(p, Expression::make(K::MapFunc, std::move(m)));
}

}  // namespace varilex::primary_detail
