// REFERENCES of a foreign key (the table, its columns, MATCH, the ON DELETE
// and ON UPDATE actions, [NOT] DEFERRABLE) and one referential action.
#include "sql/ast/builders.h"
#include "sql/parser/core/names.h"
#include "sql/parser/ddl/ddl.h"

#include "sql/ast/generated/records_table_constraints.h"

namespace varilex {

namespace {

using T = TokenType;
using Action = ast::ReferentialAction;

// MATCH FULL / SIMPLE / PARTIAL after a consumed MATCH; another word is
// consumed without a type.
std::optional<ast::MatchType> read_match_type(Parser& p) {
  // FULL has its own token type, while SIMPLE and PARTIAL are told apart by their word. A token
  // that is no word stays at the cursor.
  if (p.eat(T::Full)) return ast::MatchType::Full;
  const Token* t = p.current();
  if (!t || !is_word_type(t->token_type)) return std::nullopt;
  ++p.cursor;
  if (token_word(*t) == Word::Simple) return ast::MatchType::Simple;
  if (token_word(*t) == Word::Partial) return ast::MatchType::Partial;
  return std::nullopt;
}

// Looks at both tokens and consumes neither, so an ON that starts something else is left for the
// caller.
bool on_then(const Parser& p, T second) { return p.check(T::On) && p.check_next(second); }

}  // namespace

// Expects the cursor just past ON DELETE or ON UPDATE.
ParseResult<ast::ReferentialAction> parse_referential_action(Parser& p) {
  if (p.eat(T::Cascade)) return Action::Cascade;
  if (p.eat(T::Restrict)) return Action::Restrict;
  // SET is only consumed together with NULL or DEFAULT; before any other word the cursor stays on
  // SET for the error.
  if (p.check(T::Set)) {
    if (p.check_next(T::Null)) {
      p.cursor += 2;
      return Action::SetNull;
    }
    if (p.check_next(T::Default)) {
      p.cursor += 2;
      return Action::SetDefault;
    }
  }
  if (p.eat(T::No)) {
    // ACTION is optional here: a lone NO also gives NoAction.
    if (const Token* t = p.current(); t && t->token_type == T::Var && token_word(*t) == Word::Action)
      ++p.cursor;
    return Action::NoAction;
  }
  return vantrel::make_err(make_parse_error(p, "Expected CASCADE, SET NULL, SET DEFAULT, RESTRICT, or NO ACTION"));
}

// The cursor must already be past REFERENCES, as the table name is read first. Everything after
// the table is optional.
ParseResult<ast::ForeignKeyRef> parse_references_clause(Parser& p) {
  ast::ForeignKeyRef ref;
  VANTREL_ASSIGN_OR_RETURN(ref.table, parse_qualified_name(p));
  if (p.eat(T::LParen)) {
    VANTREL_ASSIGN_OR_RETURN(ref.columns, parse_identifier_list(p));
    VANTREL_TRY(expect_kind(p, T::RParen));
  }
  if (p.eat(T::Match)) ref.match_type = read_match_type(p);
  bool actions = false;
  // The two actions may come in either order, each at most once. "ON UPDATE CASCADE ON DELETE SET
  // NULL" takes the second branch, which also sets on_update_first so that the written order is
  // not lost.
  if (on_then(p, T::Delete)) {
    p.cursor += 2;
    VANTREL_ASSIGN_OR_RETURN(ref.on_delete, parse_referential_action(p));
    if (on_then(p, T::Update)) {
      p.cursor += 2;
      VANTREL_ASSIGN_OR_RETURN(ref.on_update, parse_referential_action(p));
    }
    actions = true;
  } else if (on_then(p, T::Update)) {
    p.cursor += 2;
    VANTREL_ASSIGN_OR_RETURN(ref.on_update, parse_referential_action(p));
    if (on_then(p, T::Delete)) {
      p.cursor += 2;
      VANTREL_ASSIGN_OR_RETURN(ref.on_delete, parse_referential_action(p));
    }
    ref.on_update_first = true;
    actions = true;
  }
  // MATCH may also follow the actions; it is tried here only when no match type has been read yet,
  // and match_after_actions records the position.
  if (!ref.match_type && p.eat(T::Match)) {
    ref.match_after_actions = actions;
    ref.match_type = read_match_type(p);
  }
  // NOT is consumed only with DEFERRABLE behind it, so the NOT of a following NOT NULL stays at
  // the cursor. With neither form written, the field is left untouched.
  if (p.check(T::Not) && check_plain_word_at(p, 1, Word::Deferrable)) {
    p.cursor += 2;
    ref.deferrable = false;
  } else if (match_plain_word(p, Word::Deferrable)) {
    ref.deferrable = true;
  }
  return ref;
}

}  // namespace varilex
