// ALTER VIEW name [(columns)] [WITH option] and at most one action: OWNER
// TO, RENAME TO, ALTER [COLUMN], SET/UNSET TBLPROPERTIES, SET AUTHORIZATION,
// SET SCHEMA or AS query. Names keep their quoted flag.
#include <string>

#include "sql/ast/builders.h"
#include "sql/parser/core/names.h"
#include "sql/parser/core/statements.h"
#include "sql/parser/ddl/ddl.h"
#include "sql/parser/grammar.h"

#include "sql/ast/generated/records_index_view_schema_ddl.h"
#include "sql/ast/generated/records_literals.h"
#include "sql/ast/generated/records_table_refs.h"

namespace varilex {

namespace {

using T = TokenType;
using K = ExpressionKind;
using Action = ast::AlterViewAction;

// ( name [COMMENT 'text'], ... ) only when a name follows "(".
ParseResult<std::vector<ast::ViewColumn>> read_view_columns(Parser& p) {
  std::vector<ast::ViewColumn> columns;
  // Two tokens are inspected before any is consumed, so a "(" that does not open a column list
  // stays in place for the caller and the result is just empty.
  const Token* first = p.peek(1);
  if (!p.check(T::LParen) || !first || !is_name_token(first->token_type)) return columns;
  ++p.cursor;
  while (true) {
    ast::ViewColumn column;
    // A name is required on each pass, so a comma directly before ")" is an error. COMMENT is
    // optional per column: (a COMMENT 'x', b) gives two columns, only the first with a comment.
    VANTREL_ASSIGN_OR_RETURN(column.name, expect_name_token(p));
    if (p.eat(T::Comment)) {
      VANTREL_ASSIGN_OR_RETURN(column.comment, expect_string(p));
    }
    columns.push_back(std::move(column));
    if (!p.eat(T::Comma)) break;
  }
  VANTREL_TRY(expect_kind(p, T::RParen));
  return columns;
}

// ( 'key' = 'value', ... )
ParseResult<std::vector<std::pair<std::string, std::string>>> read_property_pairs(Parser& p) {
  std::vector<std::pair<std::string, std::string>> pairs;
  VANTREL_TRY(expect_kind(p, T::LParen));
  // The body runs before the comma test, so at least one pair is needed and () fails at the
  // missing key. Pairs stay in source order and repeated keys are all kept.
  do {
    VANTREL_ASSIGN_OR_RETURN(std::string key, expect_string(p));
    VANTREL_TRY(expect_kind(p, T::Eq));
    VANTREL_ASSIGN_OR_RETURN(std::string value, expect_string(p));
    pairs.emplace_back(std::move(key), std::move(value));
  } while (p.eat(T::Comma));
  VANTREL_TRY(expect_kind(p, T::RParen));
  return pairs;
}

// ( 'key', ... )
ParseResult<std::vector<std::string>> read_property_keys(Parser& p) {
  std::vector<std::string> keys;
  VANTREL_TRY(expect_kind(p, T::LParen));
  // As with the pairs, an empty list is an error, because a key is read before any comma is looked
  // for.
  do {
    VANTREL_ASSIGN_OR_RETURN(std::string key, expect_string(p));
    keys.push_back(std::move(key));
  } while (p.eat(T::Comma));
  VANTREL_TRY(expect_kind(p, T::RParen));
  return keys;
}

// Expects the cursor on SET, which read_view_action has checked but not consumed. TBLPROPERTIES
// and AUTHORIZATION are tried first; SCHEMA is the last choice and therefore mandatory, so any
// other word after SET is an error, not an absent action.
ParseResult<Action> read_set_action(Parser& p) {
  ++p.cursor;
  if (match_plain_word(p, Word::Tblproperties)) {
    VANTREL_ASSIGN_OR_RETURN(auto pairs, read_property_pairs(p));
    return Action(Action::SetTblproperties{std::move(pairs)});
  }
  if (p.eat(T::Authorization)) {
    // ROLE has no field of its own and is folded into the stored name: SET AUTHORIZATION ROLE
    // admin gives "ROLE admin", and without ROLE just "admin". Code that reads this action must
    // expect the prefix.
    const bool role = match_word(p, Word::Role);
    VANTREL_ASSIGN_OR_RETURN(std::string name, expect_identifier_token(p));
    return Action(Action::SetAuthorization{role ? "ROLE " + name : std::move(name)});
  }
  VANTREL_TRY(expect_kind(p, T::Schema));
  VANTREL_ASSIGN_OR_RETURN(ast::Identifier schema, expect_name_token(p));
  return Action(Action::SetSchema{std::move(schema)});
}

// The one action at the cursor; nothing (nothing consumed) when none starts
// here.
ParseResult<std::optional<Action>> read_view_action(Parser& p) {
  using Out = std::optional<Action>;
  if (match_plain_word(p, Word::Owner)) {
    VANTREL_TRY(expect_kind(p, T::To));
    VANTREL_ASSIGN_OR_RETURN(ast::Identifier owner, expect_name_token(p));
    return Out{Action(Action::OwnerTo{std::move(owner)})};
  }
  if (p.eat(T::Rename)) {
    VANTREL_TRY(expect_kind(p, T::To));
    VANTREL_ASSIGN_OR_RETURN(ast::TableRef name, parse_qualified_name(p));
    return Out{Action(Action::Rename{std::move(name)})};
  }
  if (p.eat(T::Alter)) {
    // COLUMN is optional and leaves no trace in the node. The column name is read here and what to
    // do with it by parse_alter_column_action.
    p.eat(T::Column);
    Action::AlterColumn alter;
    VANTREL_ASSIGN_OR_RETURN(alter.name, expect_name_token(p));
    VANTREL_ASSIGN_OR_RETURN(alter.action, parse_alter_column_action(p));
    return Out{Action(std::move(alter))};
  }
  // Only checked, not consumed: read_set_action steps over SET itself, and eating it here would
  // make it skip the word that follows.
  if (p.check(T::Set)) {
    VANTREL_ASSIGN_OR_RETURN(Action set, read_set_action(p));
    return Out{std::move(set)};
  }
  if (match_plain_word(p, Word::Unset)) {
    // Once UNSET is consumed there is no way back to "no action", so a different next word has to
    // be an error.
    if (!match_plain_word(p, Word::Tblproperties))
      return vantrel::make_err(make_parse_error(p, "Expected TBLPROPERTIES after UNSET"));
    VANTREL_ASSIGN_OR_RETURN(auto keys, read_property_keys(p));
    return Out{Action(Action::UnsetTblproperties{std::move(keys)})};
  }
  if (p.eat(T::As)) {
    // The query is a whole statement read by parse_statement, so it is not limited to a plain
    // SELECT by this code.
    VANTREL_ASSIGN_OR_RETURN(Expression query, parse_statement(p));
    return Out{Action(Action::AsSelect{std::move(query)})};
  }
  return Out{};
}

}  // namespace

// Starts on VIEW. The algorithm, definer and security values stand before that word, so the caller
// has already read them and they are only moved into the node. The rest is read in a fixed order:
// name, columns, WITH option, action.
ParseResult<Expression> parse_alter_view(Parser& p, std::optional<std::string> algorithm,
                                         std::optional<std::string> definer,
                                         std::optional<std::string> sql_security) {
  VANTREL_TRY(expect_kind(p, T::View));
  ast::AlterView view;
  view.algorithm = std::move(algorithm);
  view.definer = std::move(definer);
  view.sql_security = std::move(sql_security);
  VANTREL_ASSIGN_OR_RETURN(view.name, parse_qualified_name(p));
  VANTREL_ASSIGN_OR_RETURN(view.columns, read_view_columns(p));
  if (p.eat(T::With)) {
    VANTREL_ASSIGN_OR_RETURN(std::string option, expect_identifier(p));
    // The option is one word, stored in upper case, so with schemabinding and WITH SCHEMABINDING
    // give the same node.
    view.with_option = ascii_upper(option);
  }
  // Called once, so actions holds zero or one entry. Tokens after the action, or tokens that start
  // none, are left at the cursor for the caller.
  VANTREL_ASSIGN_OR_RETURN(std::optional<Action> action, read_view_action(p));
  if (action) view.actions.push_back(std::move(*action));
  return Expression::make(K::AlterView, std::move(view));
}

}  // namespace varilex
