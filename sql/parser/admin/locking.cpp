// Teradata's locking request modifier: LOCKING {DATABASE | TABLE | VIEW}
// name | ROW [FOR | IN] lock type [OVERRIDE], then the SELECT or WITH query
// it applies to.
#include "sql/ast/builders.h"
#include "sql/ast/wrappers.h"
#include "sql/parser/admin/admin.h"
#include "sql/parser/core/statements.h"
#include "sql/parser/grammar.h"

#include "sql/ast/generated/records_session_statements.h"
#include "sql/ast/generated/records_table_properties.h"

namespace varilex {

namespace {

using T = TokenType;
using K = ExpressionKind;

std::optional<std::string> lock_type(Parser& p) {
  if (match_plain_word(p, Word::Access)) return "ACCESS";
  if (match_any_word(p, {Word::Excl, Word::Exclusive})) return "EXCLUSIVE";
  for (Word w : {Word::Share, Word::Read, Word::Write, Word::Checksum})
    if (match_plain_word(p, w)) return std::string(word_spelling(w));
  return std::nullopt;
}

}  // namespace

ParseResult<std::optional<Expression>> parse_locking_clause(Parser& p) {
  using Out = std::optional<Expression>;
  ast::LockingProperty lock;
  if (p.eat(T::Database) || match_plain_word(p, Word::Database)) {
    lock.kind = "DATABASE";
  } else if (p.eat(T::Table)) {
    lock.kind = "TABLE";
  } else if (p.eat(T::View)) {
    lock.kind = "VIEW";
  } else if (p.eat(T::Row)) {
    lock.kind = "ROW";
  } else {
    return Out{};
  }
  if (lock.kind != "ROW") {
    // The comments after the kind or on the lines before the name, which
    // the name's reader does not keep, stay before it.
    std::vector<std::string> before;
    append_comments_before_cursor(p, before);
    VANTREL_ASSIGN_OR_RETURN(lock.this_, parse_dotted_reference(p));
    if (!before.empty() && lock.this_) ast::wrapper_leading_comments(*lock.this_) = std::move(before);
  }
  if (p.eat(T::For)) {
    lock.for_or_in = var_node("FOR");
  } else if (p.eat(T::In)) {
    lock.for_or_in = var_node("IN");
  }
  if (std::optional<std::string> type = lock_type(p)) lock.lock_type = var_node(std::move(*type));
  if (match_plain_word(p, Word::Override)) lock.override_ = boolean_node(true);
  return Out{Expression::make(K::LockingProperty, std::move(lock))};
}

ParseResult<Expression> parse_locking_statement(Parser& p) {
  // LOCK and LOCKING arrive as words or as the LOCK keyword token.
  if (!match_any_word(p, {Word::Lock, Word::Locking})) VANTREL_TRY(expect_kind(p, T::Lock));
  VANTREL_ASSIGN_OR_RETURN(std::optional<Expression> lock, parse_locking_clause(p));
  if (!lock) return vantrel::make_err(make_parse_error(p, "Expected LOCKING clause"));
  ast::LockingStatement s;
  s.this_ = std::move(*lock);
  if (p.check(T::With)) {
    VANTREL_ASSIGN_OR_RETURN(s.expression, parse_statement(p));
  } else {
    VANTREL_ASSIGN_OR_RETURN(Expression query, parse_select(p));
    VANTREL_ASSIGN_OR_RETURN(s.expression, parse_set_operations(p, std::move(query)));
  }
  return Expression::make(K::LockingStatement, std::move(s));
}

}  // namespace varilex
