// ALTER TABLE: the statement head, the list of actions and the actions that
// work on one column. The table-level actions are in alter_table_actions.cpp.
#include "sql/generator/expressions/alter_table.h"

#include "sql/ast/records.h"
#include "sql/generator/data_types.h"
#include "sql/generator/expressions/column_constraints.h"
#include "sql/generator/expressions/writer_support.h"
#include "sql/generator/generated/writers.h"
#include "sql/generator/identifiers.h"
#include "sql/generator/output.h"
#include "sql/generator/queries/queries.h"
#include "sql/generator/strings.h"

namespace varilex {

namespace {

using D = DialectType;
using Action = ast::AlterTableAction;

// Whether action `i` repeats the ADD kind of the action before it.
bool continues_add_run(const std::vector<Action>& actions, std::size_t i) {
  // The first action has no predecessor, and returning here also keeps actions[i - 1] within the
  // vector. For add column, add column, add constraint the results are false, true, false: the
  // third is an ADD too, but of another kind.
  if (i == 0) return false;
  const Action::Tag previous = actions[i - 1].tag();
  return (previous == Action::Tag::AddColumn || previous == Action::Tag::AddConstraint) &&
         actions[i].tag() == previous;
}

// Writes the comma list of actions and tells each one whether it continues a run of the same ADD
// kind. Both layouts must pass that flag alike, or the ADD keyword would differ between pretty and
// compact output.
GenStatus write_actions(Generator& g, const ast::AlterTable& t) {
  if (g.config().pretty) {
    g.write('\n');
    // The scope object has to stay alive for the whole loop, since write_indent is called anew for
    // each action after the line break.
    IndentScope deeper(g);
    for (std::size_t i = 0; i < t.actions.size(); ++i) {
      if (i) g.write(",\n");
      write_indent(g);
      VANTREL_TRY(generate_alter_table_action(g, t.actions[i], continues_add_run(t.actions, i)));
    }
    return gen_ok();
  }
  for (std::size_t i = 0; i < t.actions.size(); ++i) {
    // The first action brings the blank that separates the list from the table head, so the head
    // is written without a trailing one.
    g.write(i ? ", " : " ");
    VANTREL_TRY(generate_alter_table_action(g, t.actions[i], continues_add_run(t.actions, i)));
  }
  return gen_ok();
}

// No stored position means no text. Any alternative other than After is written as FIRST, so AFTER
// a and FIRST are the two possible results, each with a leading blank.
GenStatus write_position(Generator& g, const std::optional<ast::ColumnPosition>& position) {
  if (!position.has_value()) return gen_ok();
  if (const auto* after = position->get_if<ast::ColumnPosition::After>()) {
    write_keyword(g, " AFTER ");
    return generate_identifier(g, after->value);
  }
  write_keyword(g, " FIRST");
  return gen_ok();
}

// Decides how much of the ADD keyword a column needs. Snowflake and T-SQL or Fabric write it once
// per run, as in ADD a INT, b INT. The last branch repeats it for every column, as in ADD COLUMN a
// INT, ADD COLUMN b INT. The Snowflake branch does not look at add_column_keyword.
void write_add_keyword(Generator& g, bool continues_add_run) {
  const bool column_word = g.config().add_column_keyword;
  if (g.targets(D::Snowflake)) {
    if (!continues_add_run) write_keyword(g, "ADD ");
  } else if (g.targets(D::TSQL) || g.targets(D::Fabric)) {
    if (!continues_add_run) write_keyword(g, column_word ? "ADD COLUMN " : "ADD ");
  } else if (g.targets(D::Athena)) {
    // Athena gets a complete parenthesised group for each action, whether or not it continues a
    // run. The parenthesis opened here is closed by write_add_column, so the two must be changed
    // together.
    write_keyword(g, "ADD COLUMNS");
    g.write(" (");
  } else {
    write_keyword(g, column_word ? "ADD COLUMN " : "ADD ");
  }
}

GenStatus write_add_column(Generator& g, const Action::AddColumn& a, bool continues_add_run) {
  const bool athena = g.targets(D::Athena);
  // Athena's ADD COLUMNS (...) has neither IF NOT EXISTS nor a position.
  if (athena && (a.if_not_exists || a.position.has_value()))
    VANTREL_TRY(report_unsupported(g, "Athena ADD COLUMNS takes no IF NOT EXISTS and no column position"));
  // The keyword comes before IF NOT EXISTS, and the definition after both: ADD COLUMN IF NOT
  // EXISTS a INT AFTER b.
  write_add_keyword(g, continues_add_run);
  if (a.if_not_exists && !athena) write_keyword(g, "IF NOT EXISTS ");
  VANTREL_TRY(generate_column_definition(g, a.column));
  // Other targets finish here with the optional position. Only Athena goes on to the closing
  // parenthesis, which matches the one from write_add_keyword.
  if (!athena) return write_position(g, a.position);
  g.write(')');
  return gen_ok();
}

// IF EXISTS is written before the name and CASCADE after it, as in DROP COLUMN IF EXISTS a
// CASCADE.
GenStatus write_drop_column(Generator& g, const Action::DropColumn& a) {
  write_keyword(g, "DROP COLUMN");
  if (a.if_exists) write_keyword(g, " IF EXISTS");
  g.write(' ');
  VANTREL_TRY(generate_identifier(g, a.name));
  if (a.cascade) write_keyword(g, " CASCADE");
  return gen_ok();
}

GenStatus write_rename_column(Generator& g, const Action::RenameColumn& a) {
  write_keyword(g, "RENAME COLUMN");
  if (a.if_exists) write_keyword(g, " IF EXISTS");
  g.write(' ');
  VANTREL_TRY(generate_identifier(g, a.old_name));
  write_keyword(g, " TO ");
  return generate_identifier(g, a.new_name);
}

// MODIFY COLUMN on MySQL (or when the source said MODIFY), CHANGE COLUMN
// with the name twice on Hive, ALTER COLUMN elsewhere.
GenStatus write_alter_column(Generator& g, const Action::AlterColumn& a) {
  // Null for every action other than a type change. The MySQL and Hive forms below depend on it,
  // so dropping a default on those targets still reaches the ALTER COLUMN form at the end, unless
  // the node asks for MODIFY.
  const auto* set_type = a.action.get_if<ast::AlterColumnAction::SetDataType>();
  if (a.use_modify_keyword || (g.targets(D::MySQL) && set_type != nullptr)) {
    write_keyword(g, "MODIFY COLUMN ");
    VANTREL_TRY(generate_identifier(g, a.name));
    g.write(' ');
    // Only use_modify_keyword can lead here without a type. The action is then written in its
    // usual form after MODIFY COLUMN and the name. Below this line set_type is known to be
    // non-null.
    if (set_type == nullptr) return generate_alter_column_action(g, a.action);
    VANTREL_TRY(generate_data_type(g, set_type->data_type));
    if (set_type->collate.has_value()) {
      write_keyword(g, " COLLATE ");
      write_string_literal(g, *set_type->collate);
    }
    return gen_ok();
  }
  if (g.targets(D::Hive) && set_type != nullptr) {
    // Hive's CHANGE COLUMN expects the old name and then the new one, so repeating the name keeps
    // it while the type changes: CHANGE COLUMN a a BIGINT.
    write_keyword(g, "CHANGE COLUMN ");
    VANTREL_TRY(generate_identifier(g, a.name));
    g.write(' ');
    VANTREL_TRY(generate_identifier(g, a.name));
    g.write(' ');
    return generate_data_type(g, set_type->data_type);
  }
  write_keyword(g, "ALTER COLUMN ");
  VANTREL_TRY(generate_identifier(g, a.name));
  g.write(' ');
  return generate_alter_column_action(g, a.action);
}

GenStatus write_modify_column(Generator& g, const Action::ModifyColumn& a) {
  // The check comes before any text of the action, so on other targets the report takes the place
  // of the whole action.
  if (!g.targets(D::MySQL) && !g.targets(D::TiDB))
    return report_unsupported_inline(g, "MODIFY COLUMN is only supported by MySQL-compatible dialects");
  write_keyword(g, "MODIFY COLUMN ");
  if (a.if_exists) write_keyword(g, "IF EXISTS ");
  VANTREL_TRY(generate_column_definition(g, a.column));
  return write_position(g, a.position);
}

// Puts all columns into one parenthesised group, so the flag for ADD runs plays no part here.
// Oracle gets ADD (a INT, b INT), other targets ADD COLUMNS (a INT, b INT).
GenStatus write_add_columns(Generator& g, const Action::AddColumns& a) {
  write_keyword(g, g.targets(D::Oracle) ? "ADD" : "ADD COLUMNS");
  g.write(" (");
  for (std::size_t i = 0; i < a.columns.size(); ++i) {
    if (i) g.write(", ");
    VANTREL_TRY(generate_column_definition(g, a.columns[i]));
  }
  g.write(')');
  if (a.cascade) write_keyword(g, " CASCADE");
  return gen_ok();
}

// Takes the names as one group, DROP COLUMNS (a, b), where write_drop_column handles a single
// name.
GenStatus write_drop_columns(Generator& g, const Action::DropColumns& a) {
  write_keyword(g, "DROP COLUMNS");
  g.write(" (");
  VANTREL_TRY(write_identifiers(g, a.names));
  g.write(')');
  return gen_ok();
}

void write_column_comment(Generator& g, const std::string& comment) {
  write_keyword(g, " COMMENT ");
  write_string_literal(g, comment);
}

// Spark and Databricks have no CHANGE COLUMN that renames and retypes at
// once: a rename, a comment or a type change each has its own form.
GenStatus write_change_column(Generator& g, const Action::ChangeColumn& a) {
  if (g.targets(D::Spark) || g.targets(D::Databricks)) {
    // Compares the stored name text exactly, so a and A count as a rename. The rename is tested
    // first, then the comment, then the type; the first match returns. Equal names with both a
    // comment and a type therefore give the comment form.
    if (a.old_name.name != a.new_name.name) {
      write_keyword(g, "RENAME COLUMN ");
      VANTREL_TRY(generate_identifier(g, a.old_name));
      write_keyword(g, " TO ");
      return generate_identifier(g, a.new_name);
    }
    if (a.comment.has_value()) {
      write_keyword(g, "ALTER COLUMN ");
      VANTREL_TRY(generate_identifier(g, a.old_name));
      write_column_comment(g, *a.comment);
      return gen_ok();
    }
    // Reached with equal names and no comment. A type gives ALTER COLUMN a TYPE BIGINT; without
    // one the name is written twice after CHANGE COLUMN.
    write_keyword(g, a.data_type.has_value() ? "ALTER COLUMN " : "CHANGE COLUMN ");
    VANTREL_TRY(generate_identifier(g, a.old_name));
    g.write(' ');
    if (!a.data_type.has_value()) return generate_identifier(g, a.new_name);
    write_keyword(g, "TYPE ");
    return generate_data_type(g, *a.data_type);
  }
  // The COLUMN word is written only together with a type. With everything present the result is
  // CHANGE COLUMN a b INT COMMENT 'x' CASCADE; with names alone it is CHANGE a b.
  write_keyword(g, a.data_type.has_value() ? "CHANGE COLUMN " : "CHANGE ");
  VANTREL_TRY(generate_identifier(g, a.old_name));
  g.write(' ');
  VANTREL_TRY(generate_identifier(g, a.new_name));
  if (a.data_type.has_value()) {
    g.write(' ');
    VANTREL_TRY(generate_data_type(g, *a.data_type));
  }
  if (a.comment.has_value()) write_column_comment(g, *a.comment);
  if (a.cascade) write_keyword(g, " CASCADE");
  return gen_ok();
}

}  // namespace

// Writes the head in a fixed order: modifier, TABLE, IF EXISTS, name, cluster, partition, check
// phrase. Then come the actions, and last the algorithm and lock options. Every optional part
// supplies the blank or comma before it.
GenStatus generate_alter_table(Generator& g, const ast::AlterTable& t) {
  // Passing the current flag along with the target test keeps the Athena mode on when it was on
  // already. The object lives until the function returns, so it covers the name, the actions and
  // the options alike.
  AthenaDdlScope athena(g, g.athena_ddl || g.targets(D::Athena));
  write_keyword(g, "ALTER");
  // DuckDB output goes straight from ALTER to TABLE, even when the node holds a modifier.
  if (t.table_modifier.has_value() && !g.targets(D::DuckDB)) {
    g.write(' ');
    write_stored_keyword(g, *t.table_modifier);
  }
  write_keyword(g, " TABLE");
  if (t.if_exists) write_keyword(g, " IF EXISTS");
  g.write(' ');
  VANTREL_TRY(generate_table_reference(g, t.name));
  if (t.on_cluster.has_value()) {
    g.write(' ');
    VANTREL_TRY(generate_on_cluster(g, *t.on_cluster));
  }
  // No blank is written first because write_partition_pairs starts with one, unlike the cluster
  // and check writers around it.
  if (t.partition.has_value()) VANTREL_TRY(write_partition_pairs(g, *t.partition));
  if (t.with_check.has_value()) {
    g.write(' ');
    write_stored_phrase(g, *t.with_check);
  }
  VANTREL_TRY(write_actions(g, t));
  if (t.algorithm.has_value()) {
    // The options continue the comma list of the actions, which is why the comma is part of the
    // keyword text: ALTER TABLE t DROP COLUMN a, ALGORITHM=INPLACE, LOCK=NONE.
    write_keyword(g, ", ALGORITHM");
    g.write('=');
    write_stored_keyword(g, *t.algorithm);
  }
  if (t.lock.has_value()) {
    write_keyword(g, ", LOCK");
    g.write('=');
    write_stored_keyword(g, *t.lock);
  }
  return gen_ok();
}

// Selects the writer by tag and covers the actions on columns; all other tags go on to
// alter_table_actions.cpp. The run flag matters here only for AddColumn, but it is passed on
// because AddConstraint needs it there.
GenStatus generate_alter_table_action(Generator& g, const Action& action, bool continues_add_run) {
  switch (action.tag()) {
    case Action::Tag::AddColumn:
      return write_add_column(g, *action.get_if<Action::AddColumn>(), continues_add_run);
    case Action::Tag::DropColumn:
      return write_drop_column(g, *action.get_if<Action::DropColumn>());
    case Action::Tag::RenameColumn:
      return write_rename_column(g, *action.get_if<Action::RenameColumn>());
    case Action::Tag::AlterColumn:
      return write_alter_column(g, *action.get_if<Action::AlterColumn>());
    case Action::Tag::ModifyColumn:
      return write_modify_column(g, *action.get_if<Action::ModifyColumn>());
    case Action::Tag::AddColumns:
      return write_add_columns(g, *action.get_if<Action::AddColumns>());
    case Action::Tag::DropColumns:
      return write_drop_columns(g, *action.get_if<Action::DropColumns>());
    case Action::Tag::ChangeColumn:
      return write_change_column(g, *action.get_if<Action::ChangeColumn>());
    default:
      return generate_alter_table_table_action(g, action, continues_add_run);
  }
}

// Writes what follows the column name, without a leading blank. ALTER TABLE and ALTER VIEW both
// call it after writing ALTER COLUMN, the name and a blank.
GenStatus generate_alter_column_action(Generator& g, const ast::AlterColumnAction& action) {
  using A = ast::AlterColumnAction;
  switch (action.tag()) {
    case A::Tag::SetDataType: {
      const auto& s = *action.get_if<A::SetDataType>();
      // There are three spellings. Spark, Redshift and Databricks get TYPE BIGINT; Hive, T-SQL and
      // Fabric get the bare BIGINT; all others get SET DATA TYPE BIGINT. The outer test must list
      // the TYPE targets first, since the inner one would give them the long form.
      if (g.targets(D::Spark) || g.targets(D::Redshift) || g.targets(D::Databricks)) {
        write_keyword(g, "TYPE ");
      } else if (!g.targets(D::Hive) && !g.targets(D::TSQL) && !g.targets(D::Fabric)) {
        write_keyword(g, "SET DATA TYPE ");
      }
      VANTREL_TRY(generate_data_type(g, s.data_type));
      if (s.collate.has_value()) {
        // A collation is a name: quoted when it is not a plain one.
        write_keyword(g, " COLLATE ");
        write_stored_name(g, *s.collate);
      }
      return write_keyword_child(g, " USING ", s.using_);
    }
    case A::Tag::SetDefault:
      write_keyword(g, "SET DEFAULT ");
      return generate_subexpression(g, action.get_if<A::SetDefault>()->value);
    case A::Tag::DropDefault:
      write_keyword(g, "DROP DEFAULT");
      return gen_ok();
    case A::Tag::SetNotNull:
      write_keyword(g, "SET NOT NULL");
      return gen_ok();
    case A::Tag::DropNotNull:
      write_keyword(g, "DROP NOT NULL");
      return gen_ok();
    case A::Tag::Comment:
      write_keyword(g, "COMMENT ");
      write_string_literal(g, action.get_if<A::Comment>()->value);
      return gen_ok();
    case A::Tag::SetVisible:
      write_keyword(g, "SET VISIBLE");
      return gen_ok();
    case A::Tag::SetInvisible:
      write_keyword(g, "SET INVISIBLE");
      return gen_ok();
  }
  return gen_ok();
}

GenStatus generate_space_separated_items(Generator& g, const Expression& e) {
  // A tuple is unwrapped into its items because the stage clause writers put their own parentheses
  // around this text. Any other expression counts as a single item and is written whole.
  if (!e.is(ExpressionKind::Tuple)) return generate_subexpression(g, e);
  return generate_list(g, e.as<ast::Tuple>().expressions, " ");
}

// Starts with a blank so that it can follow a table name, DROP or IF EXISTS directly. Two pairs
// give PARTITION(a = 1, b = 2).
GenStatus write_partition_pairs(Generator& g, const std::vector<std::pair<ast::Identifier, Expression>>& pairs) {
  write_keyword(g, " PARTITION");
  g.write('(');
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    if (i) g.write(", ");
    VANTREL_TRY(generate_identifier(g, pairs[i].first));
    g.write(" = ");
    VANTREL_TRY(generate_subexpression(g, pairs[i].second));
  }
  g.write(')');
  return gen_ok();
}

GenStatus generate_rename_column(Generator& g, const ast::RenameColumn& r) {
  write_keyword(g, r.exists ? "RENAME COLUMN IF EXISTS " : "RENAME COLUMN ");
  VANTREL_TRY(generate_subexpression(g, r.this_));
  // Without a new name the text ends after the old one, and no TO is left dangling.
  if (!r.to.has_value()) return gen_ok();
  write_keyword(g, " TO ");
  return generate_subexpression(g, *r.to);
}

}  // namespace varilex
