// CREATE [CONSTRAINT] TRIGGER after the head: timing, events, the table, the
// constraint or REFERENCING clauses, FOR EACH, WHEN and the body (EXECUTE
// FUNCTION f(...) or a BEGIN ... END block kept as written). Triggers of
// other shapes (T-SQL's ON table first, a single-statement MySQL body) are
// kept whole as their source text.
#include "sql/ast/builders.h"
#include "sql/parser/core/names.h"
#include "sql/parser/core/statements.h"
#include "sql/parser/ddl/ddl.h"
#include "sql/parser/grammar.h"

#include "sql/ast/generated/records_literals.h"
#include "sql/ast/generated/records_sequence_type_ddl.h"

namespace varilex {

namespace {

using T = TokenType;
using K = ExpressionKind;

ParseResult<std::vector<ast::TriggerEvent>> read_events(Parser& p) {
  std::vector<ast::TriggerEvent> events;
  while (true) {
    if (p.eat(T::Insert)) {
      events.emplace_back(ast::TriggerEvent::Tag::Insert);
    } else if (p.eat(T::Delete)) {
      events.emplace_back(ast::TriggerEvent::Tag::Delete);
    } else if (p.eat(T::Truncate)) {
      events.emplace_back(ast::TriggerEvent::Tag::Truncate);
    } else if (p.eat(T::Update)) {
      ast::TriggerEvent::Update update;
      if (p.eat(T::Of)) {
        std::vector<ast::Identifier> columns;
        do {
          VANTREL_ASSIGN_OR_RETURN(ast::Identifier c, expect_alias_name(p));
          columns.push_back(std::move(c));
        } while (p.eat(T::Comma));
        update.value = std::move(columns);
      }
      events.emplace_back(std::move(update));
    } else {
      return events;
    }
    if (!p.eat(T::Or)) return events;
  }
}

void read_constraint_clauses(Parser& p, ast::CreateTrigger& t) {
  if (match_plain_word(p, Word::Deferrable)) {
    t.deferrable = true;
  } else if (p.check(T::Not) && check_plain_word_at(p, 1, Word::Deferrable)) {
    p.cursor += 2;
    t.deferrable = false;
  }
  if (!match_plain_word(p, Word::Initially)) return;
  if (match_plain_word(p, Word::Deferred))
    t.initially_deferred = true;
  else if (match_plain_word(p, Word::Immediate))
    t.initially_deferred = false;
}

// REFERENCING { OLD | NEW } [TABLE | ROW] [AS] name ...
ParseStatus read_referencing(Parser& p, ast::CreateTrigger& t) {
  if (!p.eat(T::Referencing)) return vantrel::ok_unit();
  ast::TriggerReferencing r;
  while (p.check(T::Old) || p.check(T::New)) {
    const bool old = p.eat(T::Old);
    if (!old) ++p.cursor;
    const bool table = p.eat(T::Table);
    if (!table) p.eat(T::Row);
    p.eat(T::As);
    VANTREL_ASSIGN_OR_RETURN(ast::Identifier name, expect_alias_name(p));
    (old ? (table ? r.old_table : r.old_row) : (table ? r.new_table : r.new_row)) = std::move(name);
  }
  t.referencing = std::move(r);
  return vantrel::ok_unit();
}

ParseStatus read_when(Parser& p, ast::CreateTrigger& t) {
  if (!p.eat(T::When)) return vantrel::ok_unit();
  t.when_paren = p.eat(T::LParen);
  VANTREL_ASSIGN_OR_RETURN(t.when, parse_expression_guarded(p));
  if (t.when_paren) VANTREL_TRY(expect_kind(p, T::RParen));
  return vantrel::ok_unit();
}

ParseResult<ast::TriggerBody> read_execute(Parser& p) {
  // PROC is a spelling of the PROCEDURE keyword, and a function may be
  // named so: the word before "(" is the function's name.
  if (p.check(T::Function) && !p.check_next(T::LParen)) ++p.cursor;
  if (p.check(T::Procedure) && !p.check_next(T::LParen)) ++p.cursor;
  ast::TriggerBody::Execute e;
  VANTREL_ASSIGN_OR_RETURN(e.function, parse_qualified_name(p));
  VANTREL_TRY(expect_kind(p, T::LParen));
  if (!p.check(T::RParen)) {
    while (true) {
      VANTREL_ASSIGN_OR_RETURN(Expression arg, parse_expression_guarded(p));
      e.args.push_back(std::move(arg));
      if (!p.eat(T::Comma)) break;
    }
  }
  VANTREL_TRY(expect_kind(p, T::RParen));
  return ast::TriggerBody(std::move(e));
}

// Whether the END at the cursor closes a two-word block (END IF, END LOOP
// ...), which opened with no BEGIN of its own.
bool ends_a_compound_statement(const Parser& p) {
  if (next_is(p, 1, T::If)) return true;
  for (Word w : {Word::Loop, Word::While, Word::Repeat, Word::For})
    if (check_word_at(p, 1, w)) return true;
  return false;
}

// BEGIN ... END (cursor after BEGIN): the text between them as written.
// CASE ... END and nested BEGIN ... END blocks open a level each, so their
// END does not end the body.
ParseResult<ast::TriggerBody> read_block(Parser& p) {
  const std::size_t first = p.cursor;
  std::size_t depth = 1;
  while (true) {
    if (p.at_end()) VANTREL_TRY(expect_kind(p, T::End));
    if (p.check(T::Begin) || p.check(T::Case)) {
      ++depth;
    } else if (p.check(T::End) && !ends_a_compound_statement(p)) {
      if (--depth == 0) break;
      // END CASE closes the CASE statement: its CASE opens nothing.
      if (next_is(p, 1, T::Case)) ++p.cursor;
    }
    ++p.cursor;
  }
  ast::TriggerBody::Block block{token_range_source_text(p, first, p.cursor)};
  ++p.cursor;  // END
  return ast::TriggerBody(std::move(block));
}

// A body of one statement, or MySQL's FOLLOWS / PRECEDES ordering before
// the body: words a trigger kept as its text starts with. Anything else
// where the body must start is no trigger body at all.
bool starts_single_statement_body(const Parser& p) {
  const Token* t = p.current();
  if (!t) return false;
  switch (t->token_type) {
    case T::Set: case T::Insert: case T::Update: case T::Delete: case T::Replace: case T::Select: case T::If:
    case T::Case: case T::Declare: case T::With: case T::Merge:
      return true;
    default:
      break;
  }
  const std::string word = ascii_upper(token_text(p, *t));
  return word == "FOLLOWS" || word == "PRECEDES" || word == "CALL" || word == "SIGNAL" ||
         word == "LOOP" || word == "WHILE" || word == "REPEAT";
}

}  // namespace

ParseResult<Expression> parse_create_trigger(Parser& p, bool or_replace, bool or_alter, bool constraint,
                                             std::size_t start) {
  VANTREL_TRY(expect_kind(p, T::Trigger));
  ast::CreateTrigger t;
  t.or_replace = or_replace;
  t.or_alter = or_alter;
  t.constraint = constraint;
  VANTREL_ASSIGN_OR_RETURN(t.name, expect_identifier_or_number(p));
  if (p.eat(T::After)) {
    t.timing = ast::TriggerTiming::After;
  } else if (p.eat(T::Before)) {
    t.timing = ast::TriggerTiming::Before;
  } else if (p.eat(T::Instead)) {
    VANTREL_TRY(expect_kind(p, T::Of));
    t.timing = ast::TriggerTiming::InsteadOf;
  } else {
    return make_raw_command(p, start);
  }
  VANTREL_ASSIGN_OR_RETURN(t.events, read_events(p));
  VANTREL_TRY(expect_kind(p, T::On));
  VANTREL_ASSIGN_OR_RETURN(t.table, parse_qualified_name(p));
  if (constraint)
    read_constraint_clauses(p, t);
  else
    VANTREL_TRY(read_referencing(p, t));
  if (p.eat(T::For)) {
    p.eat(T::Each);
    if (p.eat(T::Statement))
      t.for_each = ast::TriggerForEach::Statement;
    else {
      p.eat(T::Row);
      t.for_each = ast::TriggerForEach::Row;
    }
  }
  VANTREL_TRY(read_when(p, t));
  if (p.eat(T::Execute)) {
    VANTREL_ASSIGN_OR_RETURN(t.body, read_execute(p));
  } else if (p.eat(T::Begin)) {
    VANTREL_ASSIGN_OR_RETURN(t.body, read_block(p));
  } else if (starts_single_statement_body(p)) {
    // A body of one statement (MySQL) has no place in the tree.
    return make_raw_command(p, start);
  } else {
    return vantrel::make_err(make_parse_error(p, "Expected EXECUTE or BEGIN in trigger body"));
  }
  return Expression::make(K::CreateTrigger, std::move(t));
}

}  // namespace varilex
