// ALTER TABLE actions led by UNSET, CLUSTER, AUTO_INCREMENT and REPLACE.
#include <string>

#include "sql/ast/builders.h"
#include "sql/parser/core/names.h"
#include "sql/parser/core/statements.h"
#include "sql/parser/ddl/alter_table_internal.h"
#include "sql/parser/ddl/ddl.h"
#include "sql/parser/grammar.h"

#include "sql/ast/generated/records_alter_table.h"
#include "sql/ast/generated/records_other_statements.h"
#include "sql/ast/generated/records_select.h"
#include "sql/ast/generated/records_table_refs.h"

namespace varilex {

namespace {

using T = TokenType;
using K = ExpressionKind;
using Action = ast::AlterTableAction;

// True for the token kinds that can come right after one name of a property list, end of input
// included; parse_alter_table_unset uses it to tell that list from any other text after UNSET.
bool ends_name(T k) { return k == T::Comma || k == T::Semicolon || k == T::Eof || k == T::Eq; }

}  // namespace

// Starts on UNSET and remembers its position, so the raw fallback can cover the action from its
// leading word. After TAG, dotted names are joined into one string each: UNSET TAG a.b, c gives
// "a.b" and "c".
ParseResult<Action> parse_alter_table_unset(Parser& p) {
  const std::size_t first = p.cursor++;
  if (match_word(p, Word::Tag)) {
    Action::UnsetTag unset;
    do {
      VANTREL_ASSIGN_OR_RETURN(std::string name, expect_identifier(p));
      while (p.eat(T::Dot)) {
        VANTREL_ASSIGN_OR_RETURN(std::string part, expect_identifier(p));
        name += "." + part;
      }
      unset.names.push_back(std::move(name));
    } while (p.eat(T::Comma));
    return Action(std::move(unset));
  }
  // The decision rests on the token after the first name, before anything is consumed: UNSET a, b
  // is a property list, while UNSET a b is handed over raw. With no second token the list path is
  // taken.
  if (p.peek(1) && !ends_name(kind_at(p, 1)) && !p.check(T::Eof)) return raw_alter_action(p, first, true);
  Action::UnsetProperty unset;
  do {
    VANTREL_ASSIGN_OR_RETURN(std::string name, expect_identifier(p));
    unset.properties.push_back(std::move(name));
  } while (p.eat(T::Comma));
  return Action(std::move(unset));
}

ParseResult<Action> parse_alter_table_cluster_by(Parser& p) {
  ++p.cursor;
  VANTREL_TRY(expect_kind(p, T::By));
  // NONE has to be tested before the parenthesis is demanded, since it stands without one. It has
  // no node of its own and is kept as fixed raw text.
  if (match_plain_word(p, Word::None)) return Action(Action::Raw{"CLUSTER BY NONE"});
  VANTREL_TRY(expect_kind(p, T::LParen));
  VANTREL_ASSIGN_OR_RETURN(std::vector<ast::Ordered> items, parse_ordered_list(p));
  VANTREL_TRY(expect_kind(p, T::RParen));
  Action::ClusterBy cluster;
  for (auto& item : items) cluster.expressions.push_back(Expression::make(K::Ordered, std::move(item)));
  return Action(std::move(cluster));
}

ParseResult<Action> parse_alter_table_auto_increment(Parser& p) {
  ++p.cursor;
  VANTREL_TRY(expect_kind(p, T::Eq));
  const std::size_t value_at = p.cursor;
  // The parsed value is dropped: the call only checks it and moves the cursor to its end, so the
  // source text between the two positions can be copied. AUTO_INCREMENT = 100 becomes
  // "AUTO_INCREMENT=100".
  VANTREL_TRY(parse_expression_guarded(p));
  return Action(Action::Raw{"AUTO_INCREMENT=" + token_range_source_text(p, value_at, p.cursor)});
}

ParseResult<Action> parse_alter_table_replace_partition(Parser& p) {
  ++p.cursor;
  if (!p.eat(T::Partition))
    return vantrel::make_err(make_parse_error(p, "Expected PARTITION after REPLACE in ALTER TABLE"));
  Action::ReplacePartition replace;
  // ALL and ID are tried first because the last branch hands whatever is left to the expression
  // grammar.
  if (match_words(p, {Word::All})) {
    replace.partition = identifier_node(bare_identifier("ALL"));
  } else if (match_plain_word(p, Word::Id)) {
    // The partition id is kept as written, whatever its form.
    const std::size_t value_at = p.cursor;
    VANTREL_TRY(parse_expression_guarded(p));
    replace.partition = Expression::make(K::Raw, ast::Raw{"ID " + token_range_source_text(p, value_at, p.cursor)});
  } else {
    VANTREL_ASSIGN_OR_RETURN(replace.partition, parse_expression_guarded(p));
  }
  // FROM is optional; without it replace.source stays as constructed.
  if (p.eat(T::From)) {
    VANTREL_ASSIGN_OR_RETURN(ast::TableRef source, parse_qualified_name(p));
    replace.source = Expression::make(K::Table, std::move(source));
  }
  return Action(std::move(replace));
}

}  // namespace varilex
