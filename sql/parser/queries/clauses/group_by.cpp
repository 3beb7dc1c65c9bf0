// GROUP BY: ALL / DISTINCT, grouping expressions, GROUPING SETS, CUBE and
// ROLLUP, WITH ROLLUP / CUBE / TOTALS, and the ClickHouse clause that is only
// WITH TOTALS, ROLLUP or CUBE.
#include "sql/ast/builders.h"
#include "sql/ast/wrappers.h"
#include "sql/parser/core/names.h"
#include "sql/parser/expressions/expressions.h"
#include "sql/parser/grammar.h"
#include "sql/parser/queries/clauses/query_clauses.h"

#include "sql/ast/generated/records_literals.h"
#include "sql/ast/generated/records_operators.h"
#include "sql/ast/generated/records_select.h"

namespace varilex {

namespace {

using T = TokenType;
using K = ExpressionKind;

// Only looks ahead: a caller that gets true skips both words itself and then requires "(". The
// words are compared only on Var or Identifier tokens, so a first word of another kind, such as a
// quoted identifier, does not match.
bool grouping_sets_follow(const Parser& p) {
  const Token* t = p.current();
  const Token* n = p.peek(1);
  return t && n && (t->token_type == T::Var || t->token_type == T::Identifier) &&
         token_word(*t) == Word::Grouping && token_word(*n) == Word::Sets;
}

// TOTALS is recognised by its text, while ROLLUP and CUBE have token kinds of their own, hence a
// helper for this marker alone. The cursor stays on WITH.
bool with_totals_follow(const Parser& p) {
  const Token* n = p.peek(1);
  return p.check(T::With) && n && (n->token_type == T::Var || n->token_type == T::Identifier) &&
         token_word(*n) == Word::Totals;
}

// Both parentheses are required, and a failure in any of the three steps is returned to the caller
// as the error.
ParseResult<std::vector<Expression>> parenthesized_arguments(Parser& p) {
  VANTREL_TRY(expect_kind(p, T::LParen));
  VANTREL_ASSIGN_OR_RETURN(std::vector<Expression> args, parse_function_arguments(p));
  VANTREL_TRY(expect_kind(p, T::RParen));
  return args;
}

// Reads what stands between the parentheses of GROUPING SETS; the caller takes the parentheses. A
// nested GROUPING SETS goes back through parse_grouping_set_list rather than straight to this
// function, so that each level of nesting passes the depth guard.
ParseResult<std::vector<Expression>> parse_grouping_element_list(Parser& p) {
  std::vector<Expression> out;
  while (true) {
    Expression element;
    if (grouping_sets_follow(p)) {
      p.cursor += 2;
      VANTREL_TRY(expect_kind(p, T::LParen));
      VANTREL_ASSIGN_OR_RETURN(std::vector<Expression> nested, parse_grouping_set_list(p));
      VANTREL_TRY(expect_kind(p, T::RParen));
      element = function_node("GROUPING SETS", std::move(nested));
    } else if (p.check(T::LParen)) {
      ast::Tuple tuple;
      // "()" is the empty grouping set and becomes a tuple without expressions. GROUPING SETS ((a,
      // b), ()) therefore gives a tuple of two and a tuple of none.
      if (p.check_next(T::RParen)) {
        p.cursor += 2;
      } else {
        VANTREL_ASSIGN_OR_RETURN(tuple.expressions, parenthesized_arguments(p));
      }
      element = Expression::make(K::Tuple, std::move(tuple));
    } else if (p.check(T::Cube) || p.check(T::Rollup)) {
      std::string name = p.check(T::Cube) ? "CUBE" : "ROLLUP";
      ++p.cursor;
      VANTREL_ASSIGN_OR_RETURN(std::vector<Expression> args, parenthesized_arguments(p));
      element = function_node(std::move(name), std::move(args));
    } else {
      VANTREL_ASSIGN_OR_RETURN(element, parse_expression_guarded(p));
    }
    out.push_back(std::move(element));
    // Only a comma leads to another element, so after "a," an element must follow.
    if (!p.eat(T::Comma)) return out;
  }
}

// WITH ROLLUP, WITH CUBE and WITH TOTALS have no node that writes comments:
// the comments among their words go after the last key (a call keeps them
// itself), or before the clause when it has no key.
void keep_marker_comments(const Parser& p, std::size_t from, ast::GroupBy& g) {
  std::vector<std::string> held;
  append_untaken_comments(p, from, p.cursor, held);
  if (held.empty()) return;
  // The ROLLUP or CUBE marker is already in the list when this runs, so the search passes over it.
  // For GROUP BY a WITH ROLLUP the list is a, Rollup, and the comments go to a.
  Expression* last = nullptr;
  for (Expression& e : g.expressions)
    if (!e.is(K::Rollup) && !e.is(K::Cube)) last = &e;
  std::vector<std::string>* kept = nullptr;
  if (last == nullptr) {
    kept = &g.comments.edit();
  } else if (last->is(K::Function)) {
    kept = &last->as<ast::Function>().trailing_comments.edit();
  } else {
    kept = &ast::wrapper_comments(*last).edit();
  }
  kept->insert(kept->end(), held.begin(), held.end());
}

}  // namespace

// The guarded way into the element list, for the top-level clause and for nested lists alike.
ParseResult<std::vector<Expression>> parse_grouping_set_list(Parser& p) {
  return guarded_step(p, [&] { return parse_grouping_element_list(p); });
}

// Starts after GROUP BY has been taken and reads in a fixed order: ALL or DISTINCT, the keys, WITH
// ROLLUP or WITH CUBE, then WITH TOTALS.
ParseResult<ast::GroupBy> parse_group_by_elements(Parser& p) {
  ast::GroupBy g;
  bool modifier = false;
  if (p.eat(T::All)) {
    // The field is set only when a word was written: true for ALL, false for DISTINCT. Without
    // either it is left as it was built.
    g.all = true;
    modifier = true;
  } else if (p.eat(T::Distinct)) {
    g.all = false;
    modifier = true;
  }
  bool elements = true;
  if (modifier) {
    // After ALL or DISTINCT the key list may be missing. A token that closes the clause ends it
    // here; otherwise the loop below would try to read that token as a key.
    switch (kind_at(p, 0)) {
      case T::RParen: case T::Semicolon: case T::Except: case T::Fetch: case T::For: case T::Having:
      case T::Intersect: case T::Limit: case T::Lock: case T::Offset: case T::Qualify: case T::Union:
      case T::Where: case T::Window: case T::Order: case T::Eof:
        return g;
      default:
        break;
    }
    // In GROUP BY ALL WITH TOTALS the key loop is skipped, so that WITH reaches the marker code
    // below. Any other WITH is left to the expression reader.
    if (p.check(T::With) && (next_is(p, 1, T::Rollup) || next_is(p, 1, T::Cube) || with_totals_follow(p)))
      elements = false;
  }
  // Most lists hold a few keys: room for four up front spares the list its
  // first regrowths, as the projection's list does.
  if (elements) g.expressions.reserve(4);
  while (elements) {
    Expression element;
    const std::size_t element_at = p.cursor;
    bool grouping_form = true;
    if (grouping_sets_follow(p)) {
      p.cursor += 2;
      VANTREL_TRY(expect_kind(p, T::LParen));
      VANTREL_ASSIGN_OR_RETURN(std::vector<Expression> sets, parse_grouping_set_list(p));
      VANTREL_TRY(expect_kind(p, T::RParen));
      element = function_node("GROUPING SETS", std::move(sets));
    } else if (p.check(T::Cube) || p.check(T::Rollup)) {
      std::string name = p.check(T::Cube) ? "CUBE" : "ROLLUP";
      ++p.cursor;
      VANTREL_TRY(expect_kind(p, T::LParen));
      std::vector<Expression> args;
      // CUBE() and ROLLUP() are accepted with no arguments; the argument reader is not called for
      // them.
      if (!p.check(T::RParen)) {
        VANTREL_ASSIGN_OR_RETURN(args, parse_function_arguments(p));
      }
      VANTREL_TRY(expect_kind(p, T::RParen));
      element = function_node(std::move(name), std::move(args));
    } else {
      grouping_form = false;
      // Comments after BY or the comma, and after a key that keeps none of
      // its own, go with the key.
      std::vector<std::string> before = previous_token_trailing_comments(p).copy();
      // The comments before the key were copied first because they are found through the token
      // before the cursor, which this call moves.
      VANTREL_ASSIGN_OR_RETURN(element, parse_expression_guarded(p));
      annotate_unkept_comments(p, element, std::move(before));
    }
    // The range starts one token before the element, at BY or the comma, so element_at must be
    // above zero or the unsigned subtraction would wrap.
    if (grouping_form && element_at > 0 && p.tokens.comment_entry_count() != 0) [[unlikely]] {
      // GROUPING SETS, ROLLUP and CUBE: the comments after BY or the comma,
      // the words, "(" and the commas inside go after the element.
      std::vector<std::string> held;
      append_untaken_comments(p, element_at - 1, p.cursor, held);
      // Each grouping form above comes from function_node, so the element can be read as a call.
      // This has to happen before an alias wraps the element below.
      auto& kept = element.as<ast::Function>().trailing_comments;
      kept.insert(kept.end(), held.begin(), held.end());
    }
    // ClickHouse allows GROUP BY x AS y. An AS with "(" after it is not taken as an alias and
    // stays for the caller.
    if (p.is(DialectType::ClickHouse) && p.check(T::As) && !next_is(p, 1, T::LParen)) {
      ++p.cursor;
      VANTREL_ASSIGN_OR_RETURN(ast::Identifier name, parse_identifier(p));
      element = plain_alias(std::move(element), std::move(name));
    }
    g.expressions.push_back(std::move(element));
    if (p.eat(T::Comma)) continue;
    // A grouping form may follow a key without a comma: GROUP BY a ROLLUP (b) gives two entries, a
    // and the ROLLUP call.
    if (grouping_sets_follow(p) || p.check(T::Cube) || p.check(T::Rollup)) continue;
    break;
  }
  const std::size_t markers_at = p.cursor;
  // The marker is a Rollup or Cube node without arguments at the end of the list, unlike ROLLUP
  // (a), which is a call node. At most one of the two is read.
  if (p.check(T::With) && next_is(p, 1, T::Rollup)) {
    p.cursor += 2;
    g.expressions.push_back(Expression::make(K::Rollup, ast::Rollup{}));
  } else if (p.check(T::With) && next_is(p, 1, T::Cube)) {
    p.cursor += 2;
    g.expressions.push_back(Expression::make(K::Cube, ast::Cube{}));
  }
  // Tested after the other markers, so WITH ROLLUP WITH TOTALS sets both.
  if (with_totals_follow(p)) {
    p.cursor += 2;
    g.totals = true;
  }
  if (p.cursor > markers_at && p.tokens.comment_entry_count() != 0) [[unlikely]]
    keep_marker_comments(p, markers_at, g);
  return g;
}

// An empty result means no clause stands here, and the cursor has not moved. Otherwise the clause
// has been read or an error is returned.
ParseResult<std::optional<ast::GroupBy>> parse_group_by_clause(Parser& p) {
  using Out = std::optional<ast::GroupBy>;
  if ((p.check(T::Group) && p.check_next(T::By)) || p.check(T::GroupBy)) {
    std::vector<std::string> comments = token_comments(p, *p.current()).copy();
    const std::size_t start = p.cursor;
    // The tokenizer may give GROUP BY as one GroupBy token or as two, so the step is one or two
    // tokens.
    p.cursor += p.check(T::GroupBy) ? 1 : 2;
    // Between the words (GROUP /* c */ BY) no other reader sees them.
    append_comments_between(p, start, p.cursor - 1, comments);
    VANTREL_ASSIGN_OR_RETURN(ast::GroupBy g, parse_group_by_elements(p));
    g.comments = std::move(comments);
    return Out{std::move(g)};
  }
  // ClickHouse lets the markers stand without GROUP BY. The word after WITH is checked before
  // anything is taken, so another WITH is left in place.
  if (!p.is(DialectType::ClickHouse) || !p.check(T::With) || !p.peek(1) ||
      !(check_word_at(p, 1, Word::Totals) || next_is(p, 1, T::Rollup) || next_is(p, 1, T::Cube)))
    return Out{};
  const std::size_t start = p.cursor;
  ++p.cursor;
  ast::GroupBy g;
  if (match_plain_word(p, Word::Totals)) g.totals = true;
  if (p.eat(T::Cube))
    g.expressions.push_back(Expression::make(K::Cube, ast::Cube{}));
  else if (p.eat(T::Rollup))
    g.expressions.push_back(Expression::make(K::Rollup, ast::Rollup{}));
  // Reads the second part of WITH ROLLUP WITH TOTALS; it is not tried when TOTALS was already
  // found.
  if (!g.totals && p.check(T::With) && check_word_at(p, 1, Word::Totals)) {
    p.cursor += 2;
    g.totals = true;
  }
  // The list holds no key here, at most a marker, so the comments go to the clause itself.
  if (p.tokens.comment_entry_count() != 0) [[unlikely]]
    keep_marker_comments(p, start, g);
  return Out{std::move(g)};
}

}  // namespace varilex
