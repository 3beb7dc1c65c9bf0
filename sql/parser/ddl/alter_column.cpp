// What follows ALTER [COLUMN] name in ALTER TABLE and ALTER VIEW: a new
// type, SET/DROP DEFAULT, SET/DROP NOT NULL, a comment, or visibility.
#include <string>

#include "sql/parser/core/data_types.h"
#include "sql/parser/core/names.h"
#include "sql/parser/core/quoted_text.h"
#include "sql/parser/ddl/ddl.h"
#include "sql/parser/grammar.h"

#include "sql/ast/generated/records_alter_table.h"

namespace varilex {

namespace {

using T = TokenType;
using Action = ast::AlterColumnAction;

ParseResult<Action> fail(const Parser& p, std::string_view message) {
  return vantrel::make_err(make_parse_error(p, message));
}

bool at_not_null(const Parser& p) { return p.check(T::Not) && p.check_next(T::Null); }

// The new type with its optional COLLATE and USING. SET DATA keeps a string
// collation in its quotes; the other forms keep its bare text. A quoted name
// keeps its quotes, which say how it is spelt.
ParseResult<Action> read_new_type(Parser& p, bool set_data_form) {
  Action::SetDataType change;
  VANTREL_ASSIGN_OR_RETURN(change.data_type, parse_type_before_collate(p, CollateAfterType::AnyLeft));
  if (p.eat(T::Collate)) {
    if (p.check(T::String)) {
      VANTREL_ASSIGN_OR_RETURN(std::string text, advance_token_text(p));
      change.collate = set_data_form ? quoted(text, '\'') : std::move(text);
    } else if (p.check(T::QuotedIdentifier)) {
      VANTREL_ASSIGN_OR_RETURN(std::string text, advance_token_text(p));
      change.collate = quoted(text, '"');
    } else {
      VANTREL_ASSIGN_OR_RETURN(change.collate, expect_identifier(p));
    }
  }
  if (p.eat(T::Using)) {
    VANTREL_ASSIGN_OR_RETURN(Expression conversion, parse_expression_guarded(p));
    change.using_ = std::move(conversion);
  }
  // T-SQL states the nullability with the new type; the action has no field
  // for it, so the statement is kept as written rather than losing it.
  if (at_not_null(p) || p.check(T::Null)) {
    p.cursor += p.check(T::Null) ? 1 : 2;
    keep_statement_as_text(p);
  }
  return Action(std::move(change));
}

ParseResult<Action> read_drop(Parser& p) {
  if (at_not_null(p)) {
    p.cursor += 2;
    return Action(Action::Tag::DropNotNull);
  }
  if (p.eat(T::Default)) return Action(Action::Tag::DropDefault);
  return fail(p, "Expected NOT NULL or DEFAULT after DROP");
}

ParseResult<Action> read_set(Parser& p) {
  if (at_not_null(p)) {
    p.cursor += 2;
    return Action(Action::Tag::SetNotNull);
  }
  if (p.eat(T::Default)) {
    // One primary value: an operator after it is not part of the default.
    VANTREL_ASSIGN_OR_RETURN(Expression value, guarded_primary(p));
    return Action(Action::SetDefault{std::move(value)});
  }
  if (match_plain_word(p, Word::Data)) {
    if (!p.eat(T::Type)) match_plain_word(p, Word::Type);
    return read_new_type(p, true);
  }
  if (match_plain_word(p, Word::Visible)) return Action(Action::Tag::SetVisible);
  if (match_plain_word(p, Word::Invisible)) return Action(Action::Tag::SetInvisible);
  return fail(p, "Expected NOT NULL, DEFAULT, VISIBLE, or INVISIBLE after SET");
}

}  // namespace

ParseResult<ast::AlterColumnAction> parse_alter_column_action(Parser& p) {
  const Token* t = p.current();
  if (!t) return fail(p, "Expected SET, DROP, or TYPE in ALTER COLUMN");
  switch (t->token_type) {
    case T::Comment: {
      ++p.cursor;
      VANTREL_ASSIGN_OR_RETURN(std::string text, expect_string(p));
      return Action(Action::Comment{std::move(text)});
    }
    case T::Drop:
      ++p.cursor;
      return read_drop(p);
    case T::Set:
      ++p.cursor;
      return read_set(p);
    case T::Type:
      ++p.cursor;
      return read_new_type(p, false);
    case T::Identifier:
    case T::Var:
      if (check_plain_word(p, Word::Type)) ++p.cursor;
      return read_new_type(p, false);
    case T::QuotedIdentifier:
      return read_new_type(p, false);
    default:
      return fail(p, "Expected SET, DROP, or TYPE in ALTER COLUMN");
  }
}

}  // namespace varilex
