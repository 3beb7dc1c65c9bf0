// ALTER TABLE actions led by ALTER: the Redshift sort key and distribution
// forms, MySQL index visibility, and ALTER [COLUMN] name action.
#include <string>

#include "sql/ast/builders.h"
#include "sql/parser/core/names.h"
#include "sql/parser/ddl/ddl.h"
#include "sql/parser/ddl/alter_table_internal.h"
#include "sql/parser/grammar.h"

#include "sql/ast/generated/records_alter_table.h"
#include "sql/ast/generated/records_literals.h"
#include "sql/ast/generated/records_operators.h"

namespace varilex {

namespace {

using T = TokenType;
using Action = ast::AlterTableAction;

ParseResult<Action> fail(const Parser& p, std::string message) {
  return vantrel::make_err(make_parse_error(p, std::move(message)));
}

// Text of the token just consumed. It may be called only after something was taken, since a cursor
// of 0 would make the index wrap around; here ALTER itself has always been passed first.
std::string previous_text(const Parser& p) { return std::string(token_text(p, p.tokens[p.cursor - 1])); }

// ( names ): the "(" is taken even when no name follows it.
ParseResult<std::vector<Expression>> read_sort_key_names(Parser& p) {
  VANTREL_ASSIGN_OR_RETURN(auto tuple, parse_parenthesized_name_tuple(p));
  if (!tuple) return std::vector<Expression>{};
  return std::move(tuple->as<ast::Tuple>().expressions);
}

// Shared by SORTKEY (a, b) and COMPOUND SORTKEY (a, b), which differ only in the flag. The callers
// check for "(" but do not take it, because the name reader consumes it.
ParseResult<Action> read_sort_key(Parser& p, bool compound) {
  Action::AlterSortKey key;
  key.compound = compound;
  VANTREL_ASSIGN_OR_RETURN(key.expressions, read_sort_key_names(p));
  return Action(std::move(key));
}

}  // namespace

// The special words are tried before the optional COLUMN, so an unquoted column named like one of
// them, say sortkey, needs the keyword: ALTER COLUMN sortkey passes all the tests and reaches the
// column form at the end.
ParseResult<Action> parse_alter_table_alter(Parser& p) {
  ++p.cursor;
  if (match_plain_word(p, Word::Sortkey)) {
    if (match_any_word(p, {Word::Auto, Word::None})) {
      // AUTO or NONE goes into this_ and the column list stays empty; the parenthesised form fills
      // the list and leaves this_ alone.
      Action::AlterSortKey key;
      key.this_ = previous_text(p);
      return Action(std::move(key));
    }
    if (!p.check(T::LParen)) return fail(p, "Expected AUTO, NONE, or (columns) after SORTKEY");
    return read_sort_key(p, false);
  }
  if (p.eat(T::Index)) {
    Action::AlterIndex index;
    VANTREL_ASSIGN_OR_RETURN(index.name, expect_identifier_or_number(p));
    // One of the two words must follow, as the action has no meaning without a visibility.
    if (match_plain_word(p, Word::Visible)) index.visible = true;
    else if (match_plain_word(p, Word::Invisible)) index.visible = false;
    else return fail(p, "Expected VISIBLE or INVISIBLE after ALTER INDEX name");
    return Action(std::move(index));
  }
  if (match_plain_word(p, Word::Compound)) {
    if (!match_plain_word(p, Word::Sortkey)) return fail(p, "Expected SORTKEY after COMPOUND");
    if (!p.check(T::LParen)) return fail(p, "Expected (columns) after COMPOUND SORTKEY");
    return read_sort_key(p, true);
  }
  if (match_plain_word(p, Word::Diststyle)) {
    // ALL, EVEN and AUTO name no column, hence the empty second member. previous_text relies on
    // the match having just moved the cursor past the word.
    if (match_any_word(p, {Word::All, Word::Even, Word::Auto})) return Action(Action::AlterDistStyle{previous_text(p), {}});
    // KEY may arrive as its own token type or as an ordinary word, so both are tried.
    if (!p.eat(T::Key) && !match_plain_word(p, Word::Key))
      return fail(p, "Expected ALL, EVEN, AUTO, or KEY after DISTSTYLE");
    if (!match_plain_word(p, Word::Distkey)) return fail(p, "Expected DISTKEY after DISTSTYLE KEY");
    VANTREL_ASSIGN_OR_RETURN(ast::Identifier column, expect_identifier_or_number(p));
    return Action(Action::AlterDistStyle{"KEY", std::move(column)});
  }
  // A short way to write the form above: DISTKEY c and DISTSTYLE KEY DISTKEY c both give the
  // action {"KEY", c}.
  if (match_plain_word(p, Word::Distkey)) {
    VANTREL_ASSIGN_OR_RETURN(ast::Identifier column, expect_identifier_or_number(p));
    return Action(Action::AlterDistStyle{"KEY", std::move(column)});
  }
  // COLUMN is optional, so the result of eat is not looked at.
  p.eat(T::Column);
  Action::AlterColumn alter;
  VANTREL_ASSIGN_OR_RETURN(alter.name, expect_identifier_or_number(p));
  VANTREL_ASSIGN_OR_RETURN(alter.action, parse_alter_column_action(p));
  return Action(std::move(alter));
}

}  // namespace varilex
