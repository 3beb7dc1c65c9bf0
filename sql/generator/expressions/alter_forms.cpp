// ALTER VIEW, ALTER INDEX and the ALTER clause nodes that stand on their own
// in a tree (ALTER ... SET, ALTER COLUMN, ALTER SORTKEY). The same text for
// every target.
#include "sql/ast/records.h"
#include "sql/generator/expressions/alter_table.h"
#include "sql/generator/expressions/writer_support.h"
#include "sql/generator/generated/writers.h"
#include "sql/generator/identifiers.h"
#include "sql/generator/output.h"
#include "sql/generator/queries/queries.h"
#include "sql/generator/strings.h"

namespace varilex {

namespace {

using ViewAction = ast::AlterViewAction;

// Returns before the opening parenthesis when there are no columns, so a view without a column
// list does not get an empty pair. Two columns, the second with a comment, give (a, b COMMENT 'x')
// after a blank.
GenStatus write_view_columns(Generator& g, const std::vector<ast::ViewColumn>& columns) {
  if (columns.empty()) return gen_ok();
  g.write(" (");
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (i) g.write(", ");
    VANTREL_TRY(generate_identifier(g, columns[i].name));
    if (columns[i].comment.has_value()) {
      write_keyword(g, " COMMENT ");
      write_string_literal(g, *columns[i].comment);
    }
  }
  g.write(')');
  return gen_ok();
}

// Keys and values both go through the string literal writer, whatever they contain, as in SET
// TBLPROPERTIES ('a'='1', 'b'='2').
void write_tblproperties(Generator& g, const std::vector<std::pair<std::string, std::string>>& pairs) {
  write_keyword(g, "SET TBLPROPERTIES");
  g.write(" (");
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    if (i) g.write(", ");
    write_string_literal(g, pairs[i].first);
    g.write('=');
    write_string_literal(g, pairs[i].second);
  }
  g.write(')');
}

void write_unset_tblproperties(Generator& g, const std::vector<std::string>& keys) {
  write_keyword(g, "UNSET TBLPROPERTIES");
  g.write(" (");
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (i) g.write(", ");
    write_string_literal(g, keys[i]);
  }
  g.write(')');
}

// Writes one action without a blank before it; generate_alter_view puts the blank there. Each case
// reads the alternative that its tag names, so the pointer from get_if is used without a null
// check. Keep tag and type paired when adding a case.
GenStatus write_view_action(Generator& g, const ViewAction& action) {
  switch (action.tag()) {
    case ViewAction::Tag::Rename:
      write_keyword(g, "RENAME TO ");
      return generate_table_reference(g, action.get_if<ViewAction::Rename>()->value);
    case ViewAction::Tag::OwnerTo:
      write_keyword(g, "OWNER TO ");
      return generate_identifier(g, action.get_if<ViewAction::OwnerTo>()->value);
    case ViewAction::Tag::SetSchema:
      write_keyword(g, "SET SCHEMA ");
      return generate_identifier(g, action.get_if<ViewAction::SetSchema>()->value);
    case ViewAction::Tag::SetAuthorization:
      // The principal is a name: quoted when it is not a plain one.
      write_keyword(g, "SET AUTHORIZATION ");
      write_stored_name(g, action.get_if<ViewAction::SetAuthorization>()->value);
      return gen_ok();
    case ViewAction::Tag::AlterColumn: {
      const auto& a = *action.get_if<ViewAction::AlterColumn>();
      write_keyword(g, "ALTER COLUMN ");
      VANTREL_TRY(generate_identifier(g, a.name));
      g.write(' ');
      // This writer is shared with ALTER TABLE and lives in alter_table.cpp, so a change to it
      // shows in both statements. It expects the column name and a blank to be written already.
      return generate_alter_column_action(g, a.action);
    }
    case ViewAction::Tag::AsSelect:
      write_keyword(g, "AS ");
      return generate_subexpression(g, action.get_if<ViewAction::AsSelect>()->value);
    case ViewAction::Tag::SetTblproperties:
      write_tblproperties(g, action.get_if<ViewAction::SetTblproperties>()->value);
      return gen_ok();
    case ViewAction::Tag::UnsetTblproperties:
      write_unset_tblproperties(g, action.get_if<ViewAction::UnsetTblproperties>()->value);
      return gen_ok();
  }
  // The switch has no default, so this return is left for a tag that matches none of the cases; it
  // adds no text.
  return gen_ok();
}

// KEYWORD = (items separated by blanks), for the stage options of SET.
GenStatus write_stage_clause(Generator& g, std::string_view keyword, const std::optional<Expression>& value) {
  // An absent value drops the whole clause, keyword included. This differs from
  // write_stage_options in alter_table_actions.cpp, which writes an empty pair of parentheses in
  // that case.
  if (!value.has_value()) return gen_ok();
  write_keyword(g, keyword);
  g.write(" = (");
  VANTREL_TRY(generate_space_separated_items(g, *value));
  g.write(')');
  return gen_ok();
}

}  // namespace

// The algorithm, definer and security parts stand between ALTER and VIEW, so their order against
// the two keywords matters. Each optional part starts with its own blank and ends without one, so
// leaving any of them out leaves no double blank.
GenStatus generate_alter_view(Generator& g, const ast::AlterView& v) {
  write_keyword(g, "ALTER");
  if (v.algorithm.has_value()) {
    write_keyword(g, " ALGORITHM = ");
    write_stored_keyword(g, *v.algorithm);
  }
  if (v.definer.has_value()) {
    // As CREATE VIEW writes it: the user and host as the source spelled them.
    write_keyword(g, " DEFINER = ");
    g.write(*v.definer);
  }
  if (v.sql_security.has_value()) {
    write_keyword(g, " SQL SECURITY = ");
    write_stored_keyword(g, *v.sql_security);
  }
  write_keyword(g, " VIEW ");
  VANTREL_TRY(generate_table_reference(g, v.name));
  VANTREL_TRY(write_view_columns(g, v.columns));
  if (v.with_option.has_value()) {
    write_keyword(g, " WITH ");
    write_stored_phrase(g, *v.with_option);
  }
  // Actions are set apart by blanks alone, unlike the comma list that write_actions in
  // alter_table.cpp builds.
  for (const ViewAction& action : v.actions) {
    g.write(' ');
    VANTREL_TRY(write_view_action(g, action));
  }
  return gen_ok();
}

// The actions follow the name in stored order, separated by blanks. An index a with a table t and
// one rename gives ALTER INDEX a ON t RENAME TO b.
GenStatus generate_alter_index(Generator& g, const ast::AlterIndex& i) {
  using A = ast::AlterIndexAction;
  write_keyword(g, "ALTER INDEX ");
  VANTREL_TRY(generate_identifier(g, i.name));
  if (i.table.has_value()) {
    write_keyword(g, " ON ");
    VANTREL_TRY(generate_table_reference(g, *i.table));
  }
  for (const A& action : i.actions) {
    g.write(' ');
    if (const auto* rename = action.get_if<A::Rename>()) {
      write_keyword(g, "RENAME TO ");
      VANTREL_TRY(generate_identifier(g, rename->value));
    } else if (const auto* tablespace = action.get_if<A::SetTablespace>()) {
      write_keyword(g, "SET TABLESPACE ");
      VANTREL_TRY(generate_identifier(g, tablespace->value));
    } else {
      // The last branch takes the action to be Visible and dereferences the result of get_if
      // directly. A further kind of action needs its own branch before this one.
      write_keyword(g, action.get_if<A::Visible>()->value ? "VISIBLE" : "INVISIBLE");
    }
  }
  return gen_ok();
}

GenStatus generate_alter_set(Generator& g, const ast::AlterSet& s) {
  write_keyword(g, "SET");
  VANTREL_TRY(write_keyword_child(g, " ", s.option));
  if (!s.expressions.empty()) {
    bool assigns = false;
    // One assignment among the items is enough to set the flag. With no option word, a = 1 gives
    // SET PROPERTIES a = 1, while a list without any assignment gives plain SET and the list.
    for (const Expression& e : s.expressions) assigns = assigns || e.is(ExpressionKind::Eq);
    if (!s.option.has_value() && assigns) write_keyword(g, " PROPERTIES");
    g.write(' ');
    VANTREL_TRY(generate_list(g, s.expressions));
  }
  // Both keywords start with a blank because these clauses may follow the bare SET, an option or
  // the list.
  VANTREL_TRY(write_stage_clause(g, " STAGE_FILE_FORMAT", s.file_format));
  VANTREL_TRY(write_stage_clause(g, " STAGE_COPY_OPTIONS", s.copy_options));
  return write_keyword_child(g, " TAG ", s.tag);
}

// Writes one change per node. The fields are tried in a fixed order and the first one present
// decides: type, default, comment, drop, visibility, rename, and last the null rule. A node that
// holds both a type and a default is written as a type change.
GenStatus generate_alter_column(Generator& g, const ast::AlterColumn& c) {
  write_keyword(g, "ALTER COLUMN ");
  VANTREL_TRY(generate_subexpression(g, c.this_));
  if (c.dtype.has_value()) {
    // COLLATE and USING belong to the type change, so they are read only in this branch, in this
    // order.
    VANTREL_TRY(write_keyword_child(g, " SET DATA TYPE ", c.dtype));
    VANTREL_TRY(write_keyword_child(g, " COLLATE ", c.collate));
    return write_keyword_child(g, " USING ", c.using_);
  }
  if (c.default_.has_value()) return write_keyword_child(g, " SET DEFAULT ", c.default_);
  if (c.comment.has_value()) return write_keyword_child(g, " COMMENT ", c.comment);
  if (c.drop.has_value()) return write_keyword_child(g, " DROP ", c.drop);
  if (c.visible.has_value()) return write_keyword_child(g, " ", c.visible);
  if (c.rename_to.has_value()) return write_keyword_child(g, " RENAME TO ", c.rename_to);
  return write_keyword_child(g, " ", c.allow_null);
}

GenStatus generate_alter_sort_key(Generator& g, const ast::AlterSortKey& s) {
  write_keyword(g, s.compound.has_value() ? "ALTER COMPOUND SORTKEY " : "ALTER SORTKEY ");
  // A single item takes precedence over the list and is written without added parentheses: ALTER
  // SORTKEY and the item. Only without it is the list used, as ALTER SORTKEY (a, b).
  if (s.this_.has_value()) return generate_subexpression(g, *s.this_);
  if (s.expressions.empty()) return gen_ok();
  return write_parenthesized_list(g, s.expressions);
}

}  // namespace varilex
