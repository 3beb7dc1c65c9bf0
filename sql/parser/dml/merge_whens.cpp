// The WHEN clauses of MERGE: WHEN [NOT] MATCHED [BY SOURCE | BY TARGET]
// [AND condition] THEN action, each action a small expression of fixed words
// and the parts read, and the VALUES row of an INSERT action.
#include "sql/ast/builders.h"
#include "sql/parser/core/names.h"
#include "sql/parser/dml/dml.h"
#include "sql/parser/expressions/expressions.h"
#include "sql/parser/grammar.h"
#include "sql/parser/queries/clauses/query_clauses.h"

#include "sql/ast/generated/records_dml.h"
#include "sql/ast/generated/records_literals.h"
#include "sql/ast/generated/records_operators.h"
#include "sql/ast/generated/records_select.h"

namespace varilex {

namespace {

using T = TokenType;
using K = ExpressionKind;

Expression star_node() { return Expression::make(K::Star, ast::Star{}); }

// name or table.name; `dot_message` when no name follows the dot; nothing
// when no name starts here.
ParseResult<std::optional<Expression>> parse_target_column(Parser& p, std::string_view dot_message) {
  using Out = std::optional<Expression>;
  // An empty result and an error mean different things to the callers: with no name here, the
  // INSERT column list ends and the UPDATE loop skips the item, while a dot with no name after it
  // fails the whole parse.
  std::optional<ast::Identifier> first = take_name(p);
  if (!first) return Out{};
  if (!p.eat(T::Dot)) return Out{identifier_node(std::move(*first))};
  std::optional<ast::Identifier> second = take_name(p);
  if (!second) return vantrel::make_err(make_parse_error(p, dot_message));
  ast::Column c;
  // The column gets a span only when both names carry one, since the covering range needs two
  // ends.
  if (first->span && second->span)
    c.span = Span::covering(*first->span, *second->span);
  // The name read last is the column and the one before the dot its table: t.a gives name a, table
  // t.
  c.name = std::move(*second);
  c.table = std::move(*first);
  return Out{Expression::make(K::Column, std::move(c))};
}

// INSERT [(columns) | *] [VALUES row | ROW] after the consumed INSERT.
ParseStatus parse_insert_action(Parser& p, std::vector<Expression>& parts) {
  // Parts are appended in source order after the INSERT word the caller has pushed: INSERT (a, b)
  // VALUES (1, 2) ends as INSERT, the tuple (a, b), the tuple (1, 2).
  if (p.eat(T::LParen)) {
    std::vector<Expression> columns;
    while (true) {
      VANTREL_ASSIGN_OR_RETURN(std::optional<Expression> column,
                               parse_target_column(p, "Expected column name after dot in MERGE INSERT"));
      if (!column) break;
      columns.push_back(std::move(*column));
      if (!p.eat(T::Comma)) break;
    }
    p.eat(T::RParen);
    // An empty list adds no part, so INSERT () VALUES (1) has the same parts as INSERT VALUES (1).
    if (!columns.empty()) parts.push_back(Expression::make(K::Tuple, ast::Tuple{std::move(columns)}));
  } else if (p.eat(T::Star)) {
    parts.push_back(star_node());
  }
  // Both forms are optional. With neither, the cursor stays put for the WHERE test in
  // parse_when_action.
  if (match_words(p, {Word::Values})) {
    if (std::optional<Expression> row = parse_merge_values_list(p)) parts.push_back(std::move(*row));
  } else if (match_words(p, {Word::Row})) {
    parts.push_back(var_node("ROW"));
  }
  return vantrel::ok_unit();
}

// UPDATE [SET] * | SET assignments after the consumed UPDATE; an item
// without "=" is left out.
ParseStatus parse_update_action(Parser& p, std::vector<Expression>& parts) {
  if (p.eat(T::Star)) {
    parts.push_back(star_node());
    return vantrel::ok_unit();
  }
  // Both tokens are checked before either is consumed, so that in SET a = 1 the SET is still there
  // for the assignment branch below. UPDATE * and UPDATE SET * give the same star part.
  if (p.check(T::Set) && p.check_next(T::Star)) {
    p.cursor += 2;
    parts.push_back(star_node());
    return vantrel::ok_unit();
  }
  // A bare UPDATE is accepted and adds nothing to parts.
  if (!p.eat(T::Set)) return vantrel::ok_unit();
  std::vector<Expression> assignments;
  while (true) {
    VANTREL_ASSIGN_OR_RETURN(std::optional<Expression> target, parse_target_column(p, "Expected column name after dot"));
    // The value is parsed only once a target and its "=" have been read: a = 1, t.b = 2 gives two
    // Eq nodes, the second with a qualified column on its left.
    if (target && p.eat(T::Eq)) {
      VANTREL_ASSIGN_OR_RETURN(Expression value, parse_expression_guarded(p));
      assignments.push_back(binary_node(K::Eq, std::move(*target), std::move(value)));
    }
    if (!p.eat(T::Comma)) break;
  }
  // No empty tuple is stored. Without assignments the action word remains the last part, which the
  // size tests in parse_when_action depend on.
  if (!assignments.empty()) parts.push_back(Expression::make(K::Tuple, ast::Tuple{std::move(assignments)}));
  return vantrel::ok_unit();
}

// The kind is tested first because the text may be read only from a Var node.
bool is_var(const Expression& e, std::string_view text) { return e.is(K::Var) && e.as<ast::Var>().this_ == text; }

// The action after THEN.
ParseResult<Expression> parse_when_action(Parser& p) {
  // DO NOTHING returns at once as a single word, so a WHERE after it is not read as part of the
  // action.
  if (check_plain_word(p, Word::Do)) {
    ++p.cursor;
    if (!check_plain_word(p, Word::Nothing)) return vantrel::make_err(make_parse_error(p, "Expected NOTHING after DO"));
    ++p.cursor;
    return var_node("DO NOTHING");
  }
  // parts[0] is the action word and its operands follow in source order. The Oracle check and the
  // unwrapping at the end both rely on that position.
  std::vector<Expression> parts;
  if (p.eat(T::Delete)) {
    parts.push_back(var_node("DELETE"));
  } else if (p.eat(T::Insert)) {
    parts.push_back(var_node("INSERT"));
    VANTREL_TRY(parse_insert_action(p, parts));
  } else if (p.eat(T::Update)) {
    parts.push_back(var_node("UPDATE"));
    VANTREL_TRY(parse_update_action(p, parts));
  } else {
    // Any other word that take_var_token accepts becomes the whole action, with no operands and no
    // WHERE.
    std::optional<Expression> word = take_var_token(p);
    if (!word) return vantrel::make_err(make_parse_error(p, "Expected INSERT, UPDATE, DELETE, or action keyword"));
    return std::move(*word);
  }
  // This filter is shared by DELETE, INSERT and UPDATE, and comes after the operands in parts.
  if (p.eat(T::Where)) {
    VANTREL_ASSIGN_OR_RETURN(Expression filter, parse_expression_guarded(p));
    parts.push_back(Expression::make(K::Where, ast::Where{std::move(filter), {}}));
  }
  // Oracle: UPDATE SET ... [WHERE ...] DELETE WHERE ... removes the updated
  // rows that meet the second condition.
  if (is_var(parts[0], "UPDATE") && parts.size() > 1 && p.check(T::Delete) && p.check_next(T::Where)) {
    // DELETE is taken only with WHERE right behind it, and only after an UPDATE that has some
    // operand. UPDATE SET a = 1 WHERE x DELETE WHERE y gives five parts: UPDATE, the assignments,
    // Where x, DELETE, Where y.
    p.cursor += 2;
    parts.push_back(var_node("DELETE"));
    VANTREL_ASSIGN_OR_RETURN(Expression filter, parse_expression_guarded(p));
    parts.push_back(Expression::make(K::Where, ast::Where{std::move(filter), {}}));
  }
  // A lone word is returned unwrapped, so a plain DELETE is a Var while DELETE WHERE x is a Tuple.
  // Code that reads When.then must handle both shapes.
  if (parts.size() == 1) return std::move(parts[0]);
  return Expression::make(K::Tuple, ast::Tuple{std::move(parts)});
}

// Expects the cursor on WHEN, which parse_merge_whens has checked, and leaves it after the action.
ParseResult<Expression> parse_when_clause(Parser& p) {
  ++p.cursor;  // WHEN
  ast::When w;
  const bool matched = !p.eat(T::Not);
  match_words(p, {Word::Matched});
  // The source field has three states: unset without BY, false for BY TARGET, true for BY SOURCE.
  // WHEN NOT MATCHED BY SOURCE gives matched false and source true. The second test needs the
  // cursor still on BY when the first one fails.
  if (match_words(p, {Word::By, Word::Target}))
    w.source = boolean_node(false);
  else if (match_words(p, {Word::By, Word::Source}))
    w.source = boolean_node(true);
  w.matched = boolean_node(matched);
  if (p.check(T::And)) {
    // The clause has no place for the comments before AND: they go with the
    // condition, as those after AND do (as after WHERE).
    std::vector<std::string> before = token_comments(p, p.tokens[p.cursor++]).vec();
    // This must run before the condition is parsed, while AND is still the previous token. The
    // comments before AND stay ahead of those after it.
    for (const auto& c : previous_token_trailing_comments(p)) before.push_back(c);
    VANTREL_ASSIGN_OR_RETURN(Expression condition, parse_expression_guarded(p));
    annotate_unkept_comments(p, condition, std::move(before));
    w.condition = std::move(condition);
  }
  if (!p.eat(T::Then)) return vantrel::make_err(make_parse_error(p, "Expected THEN in WHEN clause"));
  VANTREL_ASSIGN_OR_RETURN(w.then, parse_when_action(p));
  return Expression::make(K::When, std::move(w));
}

}  // namespace

// Reads clauses until a token other than WHEN. Having none is reported as an empty result, not an
// error, and a failure in one clause ends the whole list.
ParseResult<std::optional<Expression>> parse_merge_whens(Parser& p) {
  using Out = std::optional<Expression>;
  ast::Whens whens;
  while (p.check(T::When)) {
    VANTREL_ASSIGN_OR_RETURN(Expression clause, parse_when_clause(p));
    whens.expressions.push_back(std::move(clause));
  }
  if (whens.expressions.empty()) return Out{};
  return Out{Expression::make(K::Whens, std::move(whens))};
}

// Returns an optional rather than a ParseResult, so a value that does not parse is no error here.
std::optional<Expression> parse_merge_values_list(Parser& p) {
  // A failed attempt puts the cursor back where it began, so the tokens it had read are still
  // there for whoever parses next.
  auto try_expression = [&]() -> std::optional<Expression> {
    const std::size_t start = p.cursor;
    auto e = parse_expression_guarded(p);
    if (e.ok()) return std::move(e).value();
    p.cursor = start;
    return std::nullopt;
  };
  // Without parentheses a single expression is the row, wrapped so that callers get a Tuple either
  // way: VALUES x gives the one-element tuple (x).
  if (!p.check(T::LParen)) {
    auto e = try_expression();
    if (!e) return std::nullopt;
    std::vector<Expression> one;
    one.push_back(std::move(*e));
    return Expression::make(K::Tuple, ast::Tuple{std::move(one)});
  }
  ++p.cursor;
  ast::Tuple tuple;
  // An empty pair of parentheses is a row with no values, which differs from the empty optional
  // returned when no row was read.
  if (p.eat(T::RParen)) return Expression::make(K::Tuple, std::move(tuple));
  while (true) {
    // DEFAULT is tested before the general expression and kept as an upper-case word, so default
    // and DEFAULT give the same node.
    if (p.check(T::Default) || check_word(p, Word::Default)) {
      tuple.expressions.push_back(var_node(ascii_upper(token_text(p, p.tokens[p.cursor++]))));
    } else if (auto e = try_expression()) {
      tuple.expressions.push_back(std::move(*e));
    }
    // Going round again requires a consumed comma, so the loop always advances. End of input or
    // any other token ends the row.
    if (!p.current()) break;
    if (p.eat(T::Comma)) continue;
    p.eat(T::RParen);
    break;
  }
  return Expression::make(K::Tuple, std::move(tuple));
}

}  // namespace varilex
