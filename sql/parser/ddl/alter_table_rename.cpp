// ALTER TABLE actions led by RENAME: a column (ClickHouse nested names
// too), an index or key, the table itself, and the short forms.
#include <string>

#include "sql/ast/builders.h"
#include "sql/parser/core/names.h"
#include "sql/parser/core/statements.h"
#include "sql/parser/ddl/alter_table_internal.h"
#include "sql/parser/ddl/ddl.h"
#include "sql/parser/grammar.h"

#include "sql/ast/generated/records_alter_table.h"
#include "sql/ast/generated/records_literals.h"
#include "sql/ast/generated/records_table_refs.h"

namespace varilex {

namespace {

using T = TokenType;
using D = DialectType;
using Action = ast::AlterTableAction;

// The reader for the part after the dot is a parameter because the two sides of a rename use
// different ones: the old name takes an identifier or a number there, the new one an alias name.
template <class Read>
ParseStatus join_nested_part(Parser& p, ast::Identifier& name, Read read) {
  // In other dialects the dot is left unread, so RENAME COLUMN a.b TO c then fails where TO is
  // expected.
  if (!p.is(D::ClickHouse) || !p.eat(T::Dot)) return vantrel::ok_unit();
  VANTREL_ASSIGN_OR_RETURN(ast::Identifier part, read(p));
  name.name += "." + part.name;
  return vantrel::ok_unit();
}

// Starts after COLUMN. Both names may have a nested part in ClickHouse, so n.a TO n.b gives the
// names "n.a" and "n.b".
ParseResult<Action> read_renamed_column(Parser& p) {
  Action::RenameColumn rename;
  rename.if_exists = eat_if_exists(p);
  VANTREL_ASSIGN_OR_RETURN(rename.old_name, expect_alias_name(p));
  VANTREL_TRY(join_nested_part(p, rename.old_name, expect_identifier_or_number));
  VANTREL_TRY(expect_kind(p, T::To));
  VANTREL_ASSIGN_OR_RETURN(rename.new_name, expect_alias_name(p));
  VANTREL_TRY(join_nested_part(p, rename.new_name, expect_alias_name));
  return Action(std::move(rename));
}

// RENAME a TO b (a column) or RENAME t (the table).
ParseResult<Action> read_short_form(Parser& p) {
  // The first name is read before its role is known; only a following TO shows that it is a column
  // and not the new table name.
  VANTREL_ASSIGN_OR_RETURN(ast::Identifier name, expect_identifier_or_number(p));
  if (p.eat(T::To)) {
    Action::RenameColumn rename;
    rename.old_name = std::move(name);
    VANTREL_ASSIGN_OR_RETURN(rename.new_name, expect_identifier_or_number(p));
    return Action(std::move(rename));
  }
  // Only the name is filled in, so a table given in this form has no qualifier. RENAME TO goes
  // through parse_qualified_name and may have one.
  ast::TableRef table;
  table.name = std::move(name);
  return Action(Action::RenameTable{std::move(table)});
}

}  // namespace

// Looks at the token after RENAME. Plain and quoted names go straight to the short form, COLUMN,
// INDEX, KEY and TO have their own readers, and other tokens get a last check below.
ParseResult<Action> parse_alter_table_rename(Parser& p) {
  ++p.cursor;
  switch (kind_at(p)) {
    case T::Identifier: case T::QuotedIdentifier: case T::Var:
      if (p.current()) return read_short_form(p);
      break;
    case T::Column:
      if (p.current()) {
        ++p.cursor;
        return read_renamed_column(p);
      }
      break;
    case T::Index: case T::Key: {
      // The names are kept as written (quotes too), so that the text means
      // what the statement said.
      const std::size_t old_at = ++p.cursor;
      // The parsed name itself is not used. The call checks that a name stands here and moves the
      // cursor past it, which marks where the source text ends.
      VANTREL_TRY(parse_identifier(p));
      const std::string old_text = token_range_source_text(p, old_at, p.cursor);
      VANTREL_TRY(expect_kind(p, T::To));
      const std::size_t new_at = p.cursor;
      VANTREL_TRY(parse_identifier(p));
      // INDEX is written for both words, while the quotes of the names survive: RENAME KEY `a` TO
      // b becomes "RENAME INDEX `a` TO b".
      return Action(Action::Raw{"RENAME INDEX " + old_text + " TO " + token_range_source_text(p, new_at, p.cursor)});
    }
    case T::To: {
      ++p.cursor;
      VANTREL_ASSIGN_OR_RETURN(ast::TableRef table, parse_qualified_name(p));
      return Action(Action::RenameTable{std::move(table)});
    }
    default:
      break;
  }
  // A keyword that may serve as an alias is still accepted as a column or table name. The end of
  // input or any other token is an error here, before the short form tries to read a name.
  if (p.at_end() || p.check(T::Eof) || !keyword_may_be_alias(p))
    return vantrel::make_err(make_parse_error(p, "Expected COLUMN or TO after RENAME"));
  return read_short_form(p);
}

}  // namespace varilex
