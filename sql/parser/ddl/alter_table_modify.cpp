// ALTER TABLE actions led by MODIFY, CHANGE and DELETE. The forms the tree
// does not model are kept as written, from their first word on.
#include <string>

#include "sql/ast/builders.h"
#include "sql/parser/core/data_types.h"
#include "sql/parser/core/names.h"
#include "sql/parser/ddl/alter_table_internal.h"
#include "sql/parser/ddl/ddl.h"
#include "sql/parser/grammar.h"

#include "sql/ast/generated/records_alter_table.h"
#include "sql/ast/generated/records_create_table.h"
#include "sql/ast/generated/records_data_types.h"
#include "sql/ast/generated/records_literals.h"

namespace varilex {

namespace {

using T = TokenType;
using D = DialectType;
using Action = ast::AlterTableAction;

// The raw action with `head` written before the tokens from the cursor to
// the next comma outside parentheses (or the statement's end).
Action raw_with_head(Parser& p, std::string head) {
  // This call also moves the cursor to the end of the action. When no text is left, the head is
  // returned alone so that no trailing space is added.
  std::string rest = alter_action_text(p, true);
  if (rest.empty()) return Action(Action::Raw{std::move(head)});
  return Action(Action::Raw{head + " " + rest});
}

// Reads [COLUMN] [IF EXISTS] definition [FIRST | AFTER name] into a structured action. Only TiDB
// comes here; the other dialects keep MODIFY as text.
ParseResult<Action> read_modified_column(Parser& p) {
  p.eat(T::Column);
  Action::ModifyColumn modify;
  modify.if_exists = eat_if_exists(p);
  VANTREL_ASSIGN_OR_RETURN(modify.column, guarded_step(p, [&] { return parse_column_def(p); }));
  // With neither FIRST nor AFTER, position stays unset, which tells an unmoved column from one put
  // first.
  if (p.eat(T::First)) {
    modify.position = ast::ColumnPosition(ast::ColumnPosition::Tag::First);
  } else if (p.eat(T::After)) {
    VANTREL_ASSIGN_OR_RETURN(ast::Identifier name, parse_identifier(p));
    modify.position = ast::ColumnPosition(ast::ColumnPosition::After{std::move(name)});
  }
  return Action(std::move(modify));
}

// Tells whether the new name is followed by no data type. COMMENT counts as an end because it
// opens the comment clause; without it, CHANGE a b COMMENT 'x' could have that word tried as a
// type.
bool ends_change(const Parser& p) {
  if (p.at_end()) return true;
  const T k = kind_at(p);
  return k == T::Comma || k == T::Semicolon || k == T::Comment || k == T::Eof;
}

// A name with the span of its token; quoted names keep their flag.
ParseResult<ast::Identifier> read_spanned_name(Parser& p) {
  // The index is saved before the read because the cursor has moved on by the time the token's
  // type is needed for the quoted flag.
  const std::size_t at = p.cursor;
  VANTREL_ASSIGN_OR_RETURN(ast::Identifier id, with_token_span(p, [&] { return expect_identifier_token(p); }));
  id.quoted = is_quoted_token_type(p.tokens[at].token_type);
  return id;
}

// Reads [COLUMN] old new [type] [COMMENT 'text'] [CASCADE | RESTRICT]. Everything after the two
// names is optional, so CHANGE a b simply renames.
ParseResult<Action> read_changed_column(Parser& p) {
  p.eat(T::Column);
  Action::ChangeColumn change;
  VANTREL_ASSIGN_OR_RETURN(change.old_name, read_spanned_name(p));
  VANTREL_ASSIGN_OR_RETURN(change.new_name, read_spanned_name(p));
  if (!ends_change(p)) {
    const T k = current_token_or_last(p).token_type;
    // Only a token that could start a type name is handed to the type reader; any other is left
    // for the clauses below or for the caller.
    if (k == T::Var || k == T::Identifier || token_type_can_be_identifier(k)) {
      VANTREL_ASSIGN_OR_RETURN(ast::DataType type, parse_data_type(p));
      change.data_type = std::move(type);
    }
  }
  if (p.eat(T::Comment)) {
    VANTREL_ASSIGN_OR_RETURN(std::string comment, expect_string(p));
    change.comment = std::move(comment);
  }
  // RESTRICT is consumed but not recorded, so it gives the same action as writing neither word.
  if (match_words(p, {Word::Cascade})) change.cascade = true;
  else match_words(p, {Word::Restrict});
  return Action(std::move(change));
}

}  // namespace

// ClickHouse text is kept from MODIFY on, TiDB gets a structured action, and the others get
// rebuilt text.
ParseResult<Action> parse_alter_table_modify(Parser& p) {
  const std::size_t first = p.cursor++;
  if (p.is(D::ClickHouse)) {
    // A settings list has commas of its own, so its text must run to the end of the statement;
    // other forms stop at the next outer comma.
    const bool settings = p.check(T::Settings) || check_plain_word(p, Word::Setting);
    return raw_alter_action(p, first, !settings);
  }
  if (p.is(D::TiDB)) return read_modified_column(p);
  // COLUMN is dropped here and put back by the head, so MODIFY a INT and MODIFY COLUMN a INT both
  // become "MODIFY COLUMN a INT".
  p.eat(T::Column);
  return raw_with_head(p, "MODIFY COLUMN");
}

// MySQL keeps the clause as text, always with COLUMN written out; every other dialect goes to the
// structured reader, which takes the optional COLUMN itself.
ParseResult<Action> parse_alter_table_change(Parser& p) {
  ++p.cursor;
  if (p.is(D::MySQL)) {
    p.eat(T::Column);
    return raw_with_head(p, "CHANGE COLUMN");
  }
  return read_changed_column(p);
}

ParseResult<Action> parse_alter_table_delete(Parser& p) {
  const std::size_t first = p.cursor++;
  if (p.is(D::ClickHouse)) return raw_alter_action(p, first, true);
  // Outside ClickHouse the WHERE is required, so a DELETE without a condition is a parse error and
  // never an action with an empty one.
  VANTREL_TRY(expect_kind(p, T::Where));
  VANTREL_ASSIGN_OR_RETURN(Expression condition, parse_expression_guarded(p));
  return Action(Action::Delete{std::move(condition)});
}

}  // namespace varilex
