// Snowflake stage option lists: SET STAGE_FILE_FORMAT = ( ... ) and
// STAGE_COPY_OPTIONS = ( ... ).
#include "sql/ast/builders.h"
#include "sql/parser/core/data_types.h"
#include "sql/parser/core/names.h"
#include "sql/parser/core/quoted_text.h"
#include "sql/parser/core/statements.h"
#include "sql/parser/ddl/ddl.h"
#include "sql/parser/expressions/expressions.h"
#include "sql/parser/grammar.h"
#include "sql/parser/primary/primary.h"
#include "sql/parser/queries/clauses/query_clauses.h"

#include "sql/ast/generated/records_literals.h"
#include "sql/ast/generated/records_operators.h"
#include "sql/ast/generated/records_table_properties.h"

namespace varilex {

namespace {

using T = TokenType;
using K = ExpressionKind;

}  // namespace

// Reads one token as a value and steps past it, or returns nothing and leaves the cursor alone.
// parse_stage_option_list relies on that: an unmoved cursor is how it notices a value list that
// cannot go on.
std::optional<Expression> parse_stage_option_value(Parser& p) {
  const Token* t = p.current();
  if (!t) return std::nullopt;
  switch (t->token_type) {
    case T::RParen: case T::Comma: case T::Eq:
      return std::nullopt;
    case T::String:
      ++p.cursor;
      return Expression::make(K::Literal, ast::Literal(ast::Literal::String{std::string(token_text(p, *t))}));
    case T::Number:
      ++p.cursor;
      return Expression::make(K::Literal, ast::Literal(ast::Literal::Number{std::string(token_text(p, *t))}));
    case T::True: case T::False:
      ++p.cursor;
      return Expression::make(K::Boolean, ast::BooleanLiteral{t->token_type == T::True});
    default:
      break;
  }
  // A word with "=" behind it is the key of another entry, not a value. Strings, numbers and
  // booleans have returned before this test.
  if (p.check_next(T::Eq)) return std::nullopt;
  ++p.cursor;
  return Expression::make(K::Var, ast::Var{std::string(token_text(p, *t))});
}

// Reads KEY = value entries into a Tuple of Property nodes. For = (TYPE = CSV NULL_IF = ('a',
// 'b')) it yields two entries, the first with the Var CSV as its value, the second with a Tuple of
// two strings. Without an opening parenthesis it returns nothing, though a leading "=" has then
// been consumed.
ParseResult<std::optional<Expression>> parse_stage_option_list(Parser& p) {
  using Out = std::optional<Expression>;
  p.eat(T::Eq);
  if (!p.eat(T::LParen)) return Out{};
  // Option names may be lexed as keywords, so besides word tokens any token made up of ASCII
  // letters, digits and underscores counts as a key. Strings and quoted identifiers are refused
  // whatever they contain.
  auto is_key = [&p](const Token& t) {
    if (is_word_type(t.token_type)) return true;
    std::string_view s = token_text(p, t);
    if (s.empty() || t.token_type == T::String || t.token_type == T::QuotedIdentifier) return false;
    for (char c : s)
      if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
    return true;
  };
  std::vector<Expression> entries;
  while (const Token* t = p.current()) {
    if (t->token_type == T::RParen || !is_key(*t)) break;
    // The key's index is kept for two uses: to put the cursor back if no "=" follows, so the
    // caller sees the word unread, and to fetch the key's text once the value has been read.
    std::size_t key_at = p.cursor++;
    if (!p.check(T::Eq)) {
      p.cursor = key_at;
      break;
    }
    ++p.cursor;
    Expression value;
    bool stalled = false;
    if (p.eat(T::LParen)) {
      std::vector<Expression> items;
      while (true) {
        // The end of input closes the value list as a parenthesis does.
        if (p.eat(T::RParen) || !p.current()) break;
        std::size_t before = p.cursor;
        if (auto v = parse_stage_option_value(p)) items.push_back(std::move(*v));
        // The comma is optional, so values separated only by blanks are accepted too.
        p.eat(T::Comma);
        // A token no value reading takes ("=", or a word before "=") ends the
        // list; otherwise the loop would never move.
        if (p.cursor == before) {
          stalled = true;
          break;
        }
      }
      value = Expression::make(K::Tuple, ast::Tuple{std::move(items)});
    } else if (auto v = parse_stage_option_value(p)) {
      value = std::move(*v);
    } else {
      const Token& fallback = current_token_or_last(p);
      value = Expression::make(K::Var, ast::Var{std::string(token_text(p, fallback))});
      if (p.current()) ++p.cursor;
    }
    ast::Property prop;
    prop.this_ = Expression::make(K::Var, ast::Var{std::string(token_text(p, p.tokens[key_at]))});
    prop.value = std::move(value);
    entries.push_back(Expression::make(K::Property, std::move(prop)));
    // A value list that stopped short ends the whole list there, leaving the
    // rest to the caller rather than reading it as further entries.
    if (stalled) return Out{Expression::make(K::Tuple, ast::Tuple{std::move(entries)})};
  }
  p.eat(T::RParen);
  // Parentheses without any entry give no node, though they have been consumed.
  if (entries.empty()) return Out{};
  return Out{Expression::make(K::Tuple, ast::Tuple{std::move(entries)})};
}

}  // namespace varilex
