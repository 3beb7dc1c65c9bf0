// ALTER statements: ALTER TABLE with its statement head, its list of actions,
// the actions on one column and those on the table (renames, constraints,
// partitions, properties, options and tags, keys, stage options, location and
// file format, TiDB options, raw text); ALTER VIEW, ALTER INDEX and the ALTER
// clause nodes that stand on their own in a tree.
#include <optional>
#include <string>
#include <string_view>

#include "sql/ast/records.h"
#include "sql/generator/data_types.h"
#include "sql/generator/ddl/alter.h"
#include "sql/generator/ddl/constraints.h"
#include "sql/generator/ddl/ddl.h"
#include "sql/generator/dispatch.h"
#include "sql/generator/generated/writers.h"
#include "sql/generator/identifiers.h"
#include "sql/generator/output.h"
#include "sql/generator/queries/queries.h"
#include "sql/generator/strings.h"
#include "sql/generator/writer_support.h"
#include "sql/generator/writers_internal.h"
#include "sql/support/ascii.h"

namespace varilex {

namespace {

using D = DialectType;
using K = ExpressionKind;
using Action = ast::AlterTableAction;

// The text inside a quoted form (`quote` at both ends, every inner `quote`
// doubled); nothing when the text is not one.
std::optional<std::string> inside_quotes(std::string_view text, char quote) {
  // The size test comes first: it guards front() and back() against empty text, and keeps a lone
  // quote from counting as both its opening and its closing mark.
  if (text.size() < 2 || text.front() != quote || text.back() != quote) return std::nullopt;
  std::string out;
  for (std::size_t i = 1; i + 1 < text.size(); ++i) {
    if (text[i] == quote) {
      // An inner quote must be the first of a pair that lies wholly before the closing quote.
      // 'a''b' passes and yields a'b, while 'a'b' is refused. In 'a'' the second mark of the pair
      // would be the closing quote itself, which the bound on i + 2 catches.
      if (i + 2 >= text.size() || text[i + 1] != quote) return std::nullopt;
      // Skips the first quote of the pair, so that the append below adds just one.
      ++i;
    }
    out += text[i];
  }
  return out;
}

// The collation of ALTER COLUMN ... TYPE. The reader keeps a string, and a
// quoted name, in their quotes: written again as a string and as a quoted
// name. A bare name is a string in the MySQL form and a name (quoted when
// not a plain one) elsewhere.
void write_collation(Generator& g, std::string_view collation, bool mysql_form) {
  // The text is unquoted before it reaches the writer, which adds the target's own quotes; passing
  // it with its quotes would quote it twice. The bare case must come last, as it accepts whatever
  // the two quoted forms refused.
  if (auto text = inside_quotes(collation, '\'')) {
    write_string_literal(g, *text);
  } else if (auto name = inside_quotes(collation, '"')) {
    write_quoted_identifier(g, *name, g.config().identifier_quote_start, g.config().identifier_quote_end);
  } else if (mysql_form) {
    write_string_literal(g, collation);
  } else {
    write_stored_name(g, collation);
  }
}

// Whether action `i` repeats the ADD kind of the action before it.
bool continues_add_run(const std::vector<Action>& actions, std::size_t i) {
  // The first action has no predecessor, and actions[i - 1] would wrap around at zero.
  if (i == 0) return false;
  const Action::Tag previous = actions[i - 1].tag();
  // Both tags must agree: a column after a column continues the run, while a constraint after a
  // column starts a new one. Other kinds of action never form a run.
  return (previous == Action::Tag::AddColumn || previous == Action::Tag::AddConstraint) &&
         actions[i].tag() == previous;
}

// Writes the actions in order, separated by commas, and supplies the blank or line break after the
// table name as well, so the caller writes none. The first action that fails ends the list. Both
// layouts must hand each action the same run flag, or pretty and compact output would differ in
// more than white space.
GenStatus write_actions(Generator& g, const ast::AlterTable& t) {
  if (g.config().pretty) {
    g.write('\n');
    // The deeper indent has to be in force before write_indent starts each line, and it lasts for
    // the actions written inside this block.
    IndentScope deeper(g);
    for (std::size_t i = 0; i < t.actions.size(); ++i) {
      if (i) g.write(",\n");
      write_indent(g);
      VANTREL_TRY(generate_alter_table_action(g, t.actions[i], continues_add_run(t.actions, i)));
    }
    return gen_ok();
  }
  for (std::size_t i = 0; i < t.actions.size(); ++i) {
    g.write(i ? ", " : " ");
    VANTREL_TRY(generate_alter_table_action(g, t.actions[i], continues_add_run(t.actions, i)));
  }
  return gen_ok();
}

// The keywords carry their own leading blank, so an absent position leaves no stray space. A
// position that is not After is written as FIRST.
GenStatus write_position(Generator& g, const std::optional<ast::ColumnPosition>& position) {
  if (!position.has_value()) return gen_ok();
  if (const auto* after = position->get_if<ast::ColumnPosition::After>()) {
    write_keyword(g, " AFTER ");
    return generate_identifier(g, after->value);
  }
  write_keyword(g, " FIRST");
  return gen_ok();
}

// Decides whether ADD is repeated. With add_column_keyword off, two new columns read "ADD a INT, b
// INT" for the T-SQL family, because the flag drops the second ADD; targets on the last branch
// repeat the keyword for each column. Snowflake also shares one ADD, but never takes the COLUMN
// word from the configuration.
void write_add_keyword(Generator& g, bool continues_add_run) {
  const bool column_word = g.config().add_column_keyword;
  if (g.targets(D::Snowflake)) {
    if (!continues_add_run) write_keyword(g, "ADD ");
  } else if (tsql_family(g)) {
    if (!continues_add_run) write_keyword(g, column_word ? "ADD COLUMN " : "ADD ");
  } else if (g.targets(D::Athena)) {
    write_keyword(g, "ADD COLUMNS");
    // This parenthesis stays open here; write_add_column closes it after the column definition.
    g.write(" (");
  } else {
    write_keyword(g, column_word ? "ADD COLUMN " : "ADD ");
  }
}

// Order matters: the Athena check comes before any text of the clause, then the keyword, IF NOT
// EXISTS, the definition and the position. If the report returns without an error, writing goes on
// and the Athena tests below leave out both parts.
GenStatus write_add_column(Generator& g, const Action::AddColumn& a, bool continues_add_run) {
  const bool athena = g.targets(D::Athena);
  // Athena's ADD COLUMNS (...) has neither IF NOT EXISTS nor a position.
  if (athena && (a.if_not_exists || a.position.has_value()))
    VANTREL_TRY(report_unsupported(g, "Athena ADD COLUMNS takes no IF NOT EXISTS and no column position"));
  write_add_keyword(g, continues_add_run);
  if (a.if_not_exists && !athena) write_keyword(g, "IF NOT EXISTS ");
  VANTREL_TRY(generate_column_definition(g, a.column));
  if (!athena) return write_position(g, a.position);
  // Closes the parenthesis that write_add_keyword opened for Athena.
  g.write(')');
  return gen_ok();
}

// IF EXISTS stands between the keyword and the name, and CASCADE after the name. Each optional
// word brings its own leading blank.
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

// Two quoted names must match exactly and two bare names match in any case. A quoted and a bare
// name never match, even with equal text, since targets fold bare names differently. A false
// answer is the cautious one: it leads to a report, not to a dropped conversion.
bool same_column_name(const ast::Identifier& a, const ast::Identifier& b) {
  if (a.quoted || b.quoted) return a.quoted == b.quoted && a.name == b.name;
  return vantrel::ascii::iequals(a.name, b.name);
}

// A USING that only reads the column itself, or casts it to the new type,
// converts nothing a plain type change would not: it may be left out.
bool using_is_plain_conversion(const Expression& e, const ast::Identifier& name, const ast::DataType& type) {
  // Looks through at most one outer cast: for a change to INT, both `c` and CAST(c AS INT) count
  // as plain, while a cast inside another cast does not.
  const Expression* value = &e;
  if (value->is(K::Cast)) {
    const auto& cast = value->as<ast::Cast>();
    // A cast to some other type may alter the value on its way to the new type, so the USING has
    // to stay.
    if (!(cast.to == type)) return false;
    value = &cast.this_;
  }
  if (!value->is(K::Column)) return false;
  const auto& column = value->as<ast::Column>();
  // A column with a table qualifier is not accepted, even if it names the same column.
  return !column.table.has_value() && same_column_name(column.name, name);
}

// MODIFY COLUMN and CHANGE COLUMN have no USING: a conversion the source
// asked for cannot be written, and dropping it would change the data.
GenStatus check_using_droppable(Generator& g, const ast::Identifier& name,
                                const ast::AlterColumnAction::SetDataType& s, std::string_view form) {
  // Succeeds without a report when there is no USING, or when it only restates the type change.
  // The callers then write their form without it.
  if (!s.using_.has_value() || using_is_plain_conversion(*s.using_, name, s.data_type)) return gen_ok();
  // `form` names the clause the caller is about to write, so the message tells which syntax lacks
  // the conversion.
  return report_unsupported(g, std::string(form) + " cannot convert the column's values with USING");
}

// MODIFY COLUMN on MySQL (or when the source said MODIFY), CHANGE COLUMN
// with the name twice on Hive, ALTER COLUMN elsewhere.
GenStatus write_alter_column(Generator& g, const Action::AlterColumn& a) {
  // Null for actions other than a type change. The branches below rely on this to tell a new type
  // from actions such as SET DEFAULT.
  const auto* set_type = a.action.get_if<ast::AlterColumnAction::SetDataType>();
  // For MySQL only a type change is turned into MODIFY COLUMN; its SET DEFAULT or DROP DEFAULT
  // stays under ALTER COLUMN unless the source said MODIFY.
  if (a.use_modify_keyword || (g.targets(D::MySQL) && set_type != nullptr)) {
    // Runs before the clause is started, so an error leaves no half-written MODIFY COLUMN behind.
    if (set_type != nullptr) VANTREL_TRY(check_using_droppable(g, a.name, *set_type, "MODIFY COLUMN"));
    write_keyword(g, "MODIFY COLUMN ");
    VANTREL_TRY(generate_identifier(g, a.name));
    g.write(' ');
    if (set_type == nullptr) return generate_alter_column_action(g, a.action);
    // MODIFY COLUMN takes the bare type after the name. Going through generate_alter_column_action
    // here would add words such as SET DATA TYPE.
    VANTREL_TRY(generate_data_type(g, set_type->data_type));
    if (set_type->collate.has_value()) {
      write_keyword(g, " COLLATE ");
      // The flag selects the MySQL form, where a bare collation is written as a string.
      write_collation(g, *set_type->collate, true);
    }
    return gen_ok();
  }
  if (g.targets(D::Hive) && set_type != nullptr) {
    VANTREL_TRY(check_using_droppable(g, a.name, *set_type, "CHANGE COLUMN"));
    write_keyword(g, "CHANGE COLUMN ");
    VANTREL_TRY(generate_identifier(g, a.name));
    g.write(' ');
    // CHANGE COLUMN takes an old and a new name. Repeating the same name changes only the type, as
    // in "CHANGE COLUMN a a BIGINT".
    VANTREL_TRY(generate_identifier(g, a.name));
    g.write(' ');
    return generate_data_type(g, set_type->data_type);
  }
  write_keyword(g, "ALTER COLUMN ");
  VANTREL_TRY(generate_identifier(g, a.name));
  g.write(' ');
  return generate_alter_column_action(g, a.action);
}

// Unlike write_alter_column, this action holds a complete column definition, so constraints and a
// position can follow the type. Targets other than MySQL and TiDB get the inline report in place
// of the clause.
GenStatus write_modify_column(Generator& g, const Action::ModifyColumn& a) {
  if (!g.targets(D::MySQL) && !g.targets(D::TiDB))
    return report_unsupported_inline(g, "MODIFY COLUMN is only supported by MySQL-compatible dialects");
  write_keyword(g, "MODIFY COLUMN ");
  if (a.if_exists) write_keyword(g, "IF EXISTS ");
  VANTREL_TRY(generate_column_definition(g, a.column));
  return write_position(g, a.position);
}

GenStatus write_add_columns(Generator& g, const Action::AddColumns& a) {
  // Oracle takes the list straight after ADD, as in "ADD (a INT, b INT)"; other targets get the
  // words ADD COLUMNS. One pair of parentheses holds all the definitions, so no run flag is needed
  // here.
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

// All the names share one parenthesised list, in contrast to DropColumn, which drops a single
// column per action.
GenStatus write_drop_columns(Generator& g, const Action::DropColumns& a) {
  write_keyword(g, "DROP COLUMNS");
  g.write(" (");
  VANTREL_TRY(write_identifiers(g, a.names));
  g.write(')');
  return gen_ok();
}

// Carries its leading blank, so it can follow a name or a type directly.
void write_column_comment(Generator& g, const std::string& comment) {
  write_keyword(g, " COMMENT ");
  write_string_literal(g, comment);
}

// Spark and Databricks have no CHANGE COLUMN that renames and retypes at
// once: a rename, a comment or a type change each has its own form.
GenStatus write_change_column(Generator& g, const Action::ChangeColumn& a) {
  if (g.targets(D::Spark) || g.targets(D::Databricks)) {
    // The name texts decide which form applies; the comment and type forms below are reached only
    // when both names are equal.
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
    // Both names are equal by now. With a type the clause reads "ALTER COLUMN a TYPE BIGINT";
    // without one it is "CHANGE COLUMN a a".
    write_keyword(g, a.data_type.has_value() ? "ALTER COLUMN " : "CHANGE COLUMN ");
    VANTREL_TRY(generate_identifier(g, a.old_name));
    g.write(' ');
    if (!a.data_type.has_value()) return generate_identifier(g, a.new_name);
    write_keyword(g, "TYPE ");
    return generate_data_type(g, *a.data_type);
  }
  // Other targets take everything in one clause, in the fixed order old name, new name, type,
  // comment, CASCADE: "CHANGE COLUMN a b BIGINT COMMENT 'x' CASCADE". The COLUMN word is left out
  // when no type follows.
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

// Writes the head of the statement in grammar order and hands the actions to write_actions. Each
// optional part brings its own leading blank, so absent parts leave no gaps. An error at any step
// ends the statement, with the text so far already in the output.
GenStatus generate_alter_table(Generator& g, const ast::AlterTable& t) {
  // The current flag is or-ed in, so a statement written while Athena DDL is already in force
  // keeps it, whatever the target test says.
  AthenaDdlScope athena(g, g.athena_ddl || g.targets(D::Athena));
  write_keyword(g, "ALTER");
  // The modifier stands between ALTER and TABLE. It is left out for DuckDB, which has no such word
  // there.
  if (t.table_modifier.has_value() && !g.targets(D::DuckDB)) {
    g.write(' ');
    write_stored_keyword(g, *t.table_modifier);
  }
  write_keyword(g, " TABLE");
  if (t.if_exists) write_keyword(g, " IF EXISTS");
  g.write(' ');
  VANTREL_TRY(generate_table_with_leading_comments(g, t.name));
  if (t.on_cluster.has_value()) {
    g.write(' ');
    VANTREL_TRY(generate_on_cluster(g, *t.on_cluster));
  }
  if (t.partition.has_value()) VANTREL_TRY(write_partition_pairs(g, *t.partition));
  if (t.with_check.has_value()) {
    g.write(' ');
    write_stored_phrase(g, *t.with_check);
  }
  // No blank is written before this call, since write_actions starts with its own separator.
  VANTREL_TRY(write_actions(g, t));
  if (t.algorithm.has_value()) {
    // ALGORITHM and LOCK read as further items of the action list, hence the leading commas: "ADD
    // COLUMN a INT, ALGORITHM=INPLACE, LOCK=NONE". They must come after the actions.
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

// Handles the column actions and passes other tags to generate_alter_table_table_action, whose own
// default leads back here. Each tag therefore needs a case in one of the two switches; a tag in
// neither would make them call each other without end. The get_if results are dereferenced
// directly because the tag has already fixed the alternative.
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

// Writes only what follows the column name. The callers write ALTER COLUMN or MODIFY COLUMN, the
// name and one blank first, so the texts here start without a blank. ALTER TABLE and ALTER VIEW
// share it.
GenStatus generate_alter_column_action(Generator& g, const ast::AlterColumnAction& action) {
  using A = ast::AlterColumnAction;
  switch (action.tag()) {
    case A::Tag::SetDataType: {
      const auto& s = *action.get_if<A::SetDataType>();
      // The words before the type depend on the target: "TYPE BIGINT" for Spark, Databricks and
      // Redshift, the bare "BIGINT" for Hive, T-SQL and Fabric, and "SET DATA TYPE BIGINT"
      // otherwise.
      if (g.targets(D::Spark) || g.targets(D::Redshift) || g.targets(D::Databricks)) {
        write_keyword(g, "TYPE ");
      } else if (!g.targets(D::Hive) && !g.targets(D::TSQL) && !g.targets(D::Fabric)) {
        write_keyword(g, "SET DATA TYPE ");
      }
      VANTREL_TRY(generate_data_type(g, s.data_type));
      if (s.collate.has_value()) {
        write_keyword(g, " COLLATE ");
        // The flag is false because this is not the MySQL form: a bare collation is a name here,
        // not a string.
        write_collation(g, *s.collate, false);
      }
      // USING can be kept here, after the type and the collation, whereas the MODIFY and CHANGE
      // forms have to refuse a real conversion.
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
  // A tuple is opened up and its items are joined by blanks without the tuple's own parentheses,
  // because the stage option writers here add them. Any other expression counts as a single item.
  if (!e.is(ExpressionKind::Tuple)) return generate_subexpression(g, e);
  return generate_list(g, e.as<ast::Tuple>().expressions, " ");
}

// Starts with a blank, so it can follow a table name or DROP directly. Two pairs read "
// PARTITION(region = 'eu', h = 3)". Both the ALTER TABLE head and write_partition_spec use it.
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

// Both names are expressions here, unlike the identifiers of the RenameColumn action. Without a
// new name the clause ends after the old one.
GenStatus generate_rename_column(Generator& g, const ast::RenameColumn& r) {
  write_keyword(g, r.exists ? "RENAME COLUMN IF EXISTS " : "RENAME COLUMN ");
  VANTREL_TRY(generate_subexpression(g, r.this_));
  if (!r.to.has_value()) return gen_ok();
  write_keyword(g, " TO ");
  return generate_subexpression(g, *r.to);
}

}  // namespace varilex

// ----------------------------------------------------------------------------
// The ALTER TABLE actions that work on the table: renames, constraints,
// partitions, properties, options and tags, sort and distribution keys,
// stage options, location and file format, the TiDB options, raw text.

namespace varilex {

namespace {

// A dotted name of plain words (a property or a tag such as db.s.tag).
bool is_dotted_name(std::string_view text) {
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = text.find('.', start);
    // For the last part `dot` is npos, and the oversized count makes substr take the rest of the
    // text. "db.s.tag" is checked as three separate words, and the first part that is not a word
    // ends the test.
    if (!is_word(text.substr(start, dot - start))) return false;
    if (dot == std::string_view::npos) return true;
    start = dot + 1;
  }
}

// Property names are written bare while they are dotted words; any other
// name came from a quoted name and is quoted again, so no stored text can end
// the clause early.
void write_property_name(Generator& g, std::string_view name) {
  // The name can be written unquoted here because every part between the dots has passed the word
  // test.
  if (is_dotted_name(name)) {
    g.write(name);
  } else {
    write_option_name(g, name, false);
  }
}

// Tag names are object names: a name that is no dotted word is quoted.
void write_tag_name(Generator& g, std::string_view name) {
  // Differs from write_property_name only in the fallback: a name that is not a dotted word goes
  // through the writer for object names, not the one for option names.
  if (is_dotted_name(name)) {
    g.write(name);
  } else {
    write_stored_name(g, name);
  }
}

GenStatus write_rename_table(Generator& g, const ast::TableRef& to) {
  write_keyword(g, targets_any(g, {D::MySQL, D::Doris, D::StarRocks, D::SingleStore}) ? "RENAME " : "RENAME TO ");
  // These targets take the new name without schema: the table stays where it is.
  if (targets_any(g, {D::PostgreSQL, D::BigQuery, D::DuckDB, D::Doris})) {
    // Works on a copy, since the tree is const and may be written again for another target. With
    // schema and catalog cleared, a new name such as s.t2 is written as t2.
    ast::TableRef bare = to;
    bare.schema.reset();
    bare.catalog.reset();
    return generate_table_with_leading_comments(g, bare);
  }
  return generate_table_with_leading_comments(g, to);
}

GenStatus write_partition_spec(Generator& g, const std::vector<std::pair<ast::Identifier, Expression>>& spec) {
  // A single pair may stand for a special form, marked by its key: ALL, ID, or __expr__ for a
  // partition given as a bare expression. The keys are compared exactly, so a column named id
  // still gives the pair form.
  if (spec.size() == 1) {
    const std::string& key = spec[0].first.name;
    // ALL takes no operand, so the pair's expression is not written.
    if (key == "ALL") {
      write_keyword(g, " PARTITION ALL");
      return gen_ok();
    }
    if (key == "__expr__") {
      write_keyword(g, " PARTITION ");
      return generate_subexpression(g, spec[0].second);
    }
    if (key == "ID") {
      write_keyword(g, " PARTITION ID ");
      return generate_subexpression(g, spec[0].second);
    }
  }
  return write_partition_pairs(g, spec);
}

// Each specification brings " PARTITION" with its own blank, so a bare comma suffices between
// them: "DROP PARTITION(a = 1), PARTITION(a = 2)".
GenStatus write_drop_partition(Generator& g, const Action::DropPartition& a) {
  write_keyword(g, "DROP");
  if (a.if_exists) write_keyword(g, " IF EXISTS");
  for (std::size_t i = 0; i < a.partitions.size(); ++i) {
    if (i) g.write(',');
    VANTREL_TRY(write_partition_spec(g, a.partitions[i]));
  }
  return gen_ok();
}

// Writes no PARTITION word itself, unlike REPLACE PARTITION below; that word has to come from the
// partition expression.
GenStatus write_add_partition(Generator& g, const Action::AddPartition& a) {
  write_keyword(g, "ADD ");
  if (a.if_not_exists) write_keyword(g, "IF NOT EXISTS ");
  VANTREL_TRY(generate_subexpression(g, a.partition));
  return write_keyword_child(g, " LOCATION ", a.location);
}

GenStatus write_replace_partition(Generator& g, const Action::ReplacePartition& a) {
  write_keyword(g, "REPLACE PARTITION ");
  VANTREL_TRY(generate_subexpression(g, a.partition));
  return write_keyword_child(g, " FROM ", a.source);
}

// Trino and Presto read "SET PROPERTIES a = 1, b = 2"; other targets get "SET a=1, b=2". Names go
// through write_property_name, while values are expressions and follow the target's own rules.
GenStatus write_set_property(Generator& g, const Action::SetProperty& a) {
  const bool properties_word = g.targets(D::Trino) || g.targets(D::Presto);
  write_keyword(g, properties_word ? "SET PROPERTIES" : "SET");
  for (std::size_t i = 0; i < a.properties.size(); ++i) {
    g.write(i ? ", " : " ");
    write_property_name(g, a.properties[i].first);
    g.write(properties_word ? " = " : "=");
    VANTREL_TRY(generate_subexpression(g, a.properties[i].second));
  }
  return gen_ok();
}

// UNSET [TAG] name, name: the names of properties or tags.
void write_unset(Generator& g, std::string_view keyword, const std::vector<std::string>& names, bool tags) {
  write_keyword(g, keyword);
  for (std::size_t i = 0; i < names.size(); ++i) {
    g.write(i ? ", " : " ");
    // The flag picks the fallback quoting: object-name quoting for tags, option-name quoting for
    // properties. The keyword already includes TAG where it is needed.
    if (tags) {
      write_tag_name(g, names[i]);
    } else {
      write_property_name(g, names[i]);
    }
  }
}

// Tag names use the object-name rules and their values are ordinary expressions, as in "SET TAG a
// = 'x', db.s.b = 'y'".
GenStatus write_set_tag(Generator& g, const Action::SetTag& a) {
  write_keyword(g, "SET TAG");
  for (std::size_t i = 0; i < a.expressions.size(); ++i) {
    g.write(i ? ", " : " ");
    write_tag_name(g, a.expressions[i].first);
    g.write(" = ");
    VANTREL_TRY(generate_subexpression(g, a.expressions[i].second));
  }
  return gen_ok();
}

// KEYWORD (a, b): the parenthesised list after SET, CLUSTER BY.
GenStatus write_parenthesised(Generator& g, std::string_view keyword, const std::vector<Expression>& items) {
  write_keyword(g, keyword);
  g.write(' ');
  return write_parenthesized_list(g, items);
}

// Here the property keys are expressions too, so they are written by the expression generator, not
// by write_property_name. All pairs share one pair of parentheses.
GenStatus write_set_table_properties(Generator& g, const Action::SetTableProperties& a) {
  write_keyword(g, "SET TABLE PROPERTIES");
  g.write(" (");
  for (std::size_t i = 0; i < a.properties.size(); ++i) {
    if (i) g.write(", ");
    VANTREL_TRY(generate_subexpression(g, a.properties[i].first));
    g.write(" = ");
    VANTREL_TRY(generate_subexpression(g, a.properties[i].second));
  }
  g.write(')');
  return gen_ok();
}

// SET STAGE_FILE_FORMAT = (...) and SET STAGE_COPY_OPTIONS = (...).
GenStatus write_stage_options(Generator& g, std::string_view keyword, const std::optional<Expression>& options) {
  write_keyword(g, "SET ");
  write_keyword(g, keyword);
  g.write(" = (");
  // Absent options still leave the empty parentheses, since the action itself asks for the clause.
  // write_stage_clause differs: without a value it writes nothing.
  if (options.has_value()) VANTREL_TRY(generate_space_separated_items(g, *options));
  g.write(')');
  return gen_ok();
}

GenStatus write_sort_key(Generator& g, const Action::AlterSortKey& a) {
  write_keyword(g, a.compound ? "ALTER COMPOUND SORTKEY " : "ALTER SORTKEY ");
  // A stored word, as in "ALTER SORTKEY AUTO", takes the place of the column list and wins when
  // both are present.
  if (a.this_.has_value()) {
    write_stored_keyword(g, *a.this_);
    return gen_ok();
  }
  if (a.expressions.empty()) return gen_ok();
  return write_parenthesized_list(g, a.expressions);
}

// DISTKEY names the column to distribute by and follows the style, as in "ALTER DISTSTYLE KEY
// DISTKEY id".
GenStatus write_dist_style(Generator& g, const Action::AlterDistStyle& a) {
  write_keyword(g, "ALTER DISTSTYLE ");
  write_stored_keyword(g, a.style);
  if (!a.distkey.has_value()) return gen_ok();
  write_keyword(g, " DISTKEY ");
  return generate_identifier(g, *a.distkey);
}

GenStatus write_remove_ttl(Generator& g, const Action::RemoveTiDBTtl& a) {
  // The target is checked before either spelling is chosen, so the executable comment too is
  // written for TiDB alone.
  if (!g.targets(D::TiDB)) return report_unsupported_inline(g, "REMOVE TTL is only supported by the TiDB dialect");
  // The executable comment is read by TiDB alone; its text is fixed.
  if (a.executable_comment) {
    g.write("/*T![ttl] REMOVE TTL */");
  } else {
    write_keyword(g, "REMOVE TTL");
  }
  return gen_ok();
}

}  // namespace

// The counterpart of generate_alter_table_action for actions on the table itself. Each case writes
// only its own clause, without a leading separator, because write_actions has already placed the
// comma or blank.
GenStatus generate_alter_table_table_action(Generator& g, const Action& action, bool continues_add_run) {
  switch (action.tag()) {
    case Action::Tag::RenameTable:
      return write_rename_table(g, action.get_if<Action::RenameTable>()->value);
    case Action::Tag::SwapWith:
      // The other table keeps its full name here: unlike RENAME, a swap does not strip schema and
      // catalog.
      write_keyword(g, "SWAP WITH ");
      return generate_table_with_leading_comments(g, action.get_if<Action::SwapWith>()->value);
    case Action::Tag::AddConstraint:
      if (!continues_add_run) write_keyword(g, "ADD ");
      return generate_table_constraint(g, action.get_if<Action::AddConstraint>()->value);
    case Action::Tag::DropConstraint: {
      const auto& a = *action.get_if<Action::DropConstraint>();
      write_keyword(g, a.if_exists ? "DROP CONSTRAINT IF EXISTS " : "DROP CONSTRAINT ");
      return generate_identifier(g, a.name);
    }
    case Action::Tag::DropForeignKey:
      write_keyword(g, "DROP FOREIGN KEY ");
      return generate_identifier(g, action.get_if<Action::DropForeignKey>()->name);
    case Action::Tag::AlterIndex: {
      const auto& a = *action.get_if<Action::AlterIndex>();
      write_keyword(g, "ALTER INDEX ");
      VANTREL_TRY(generate_identifier(g, a.name));
      write_keyword(g, a.visible ? " VISIBLE" : " INVISIBLE");
      return gen_ok();
    }
    case Action::Tag::DropPartition:
      return write_drop_partition(g, *action.get_if<Action::DropPartition>());
    case Action::Tag::AddPartition:
      return write_add_partition(g, *action.get_if<Action::AddPartition>());
    case Action::Tag::ReplacePartition:
      return write_replace_partition(g, *action.get_if<Action::ReplacePartition>());
    case Action::Tag::SetProperty:
      return write_set_property(g, *action.get_if<Action::SetProperty>());
    case Action::Tag::UnsetProperty:
      // The last argument selects property names; the UnsetTag case passes true to get the tag
      // rules.
      write_unset(g, "UNSET", action.get_if<Action::UnsetProperty>()->properties, false);
      return gen_ok();
    case Action::Tag::SetTag:
      return write_set_tag(g, *action.get_if<Action::SetTag>());
    case Action::Tag::UnsetTag:
      write_unset(g, "UNSET TAG", action.get_if<Action::UnsetTag>()->names, true);
      return gen_ok();
    case Action::Tag::SetOptions:
      return write_parenthesised(g, "SET", action.get_if<Action::SetOptions>()->expressions);
    case Action::Tag::ClusterBy:
      return write_parenthesised(g, "CLUSTER BY", action.get_if<Action::ClusterBy>()->expressions);
    case Action::Tag::SetTableProperties:
      return write_set_table_properties(g, *action.get_if<Action::SetTableProperties>());
    case Action::Tag::SetAttribute:
      // A word or a phrase such as TABLESPACE fast_ssd.
      write_keyword(g, "SET ");
      write_stored_phrase(g, action.get_if<Action::SetAttribute>()->attribute);
      return gen_ok();
    case Action::Tag::SetStageFileFormat:
      return write_stage_options(g, "STAGE_FILE_FORMAT", action.get_if<Action::SetStageFileFormat>()->options);
    case Action::Tag::SetStageCopyOptions:
      return write_stage_options(g, "STAGE_COPY_OPTIONS", action.get_if<Action::SetStageCopyOptions>()->options);
    case Action::Tag::SetLocation:
      // A location is a path: through the string writer, quotes and all.
      write_keyword(g, "SET LOCATION ");
      write_string_literal(g, action.get_if<Action::SetLocation>()->location);
      return gen_ok();
    case Action::Tag::SetFileFormat:
      write_keyword(g, "SET FILE FORMAT ");
      write_stored_keyword(g, action.get_if<Action::SetFileFormat>()->format);
      return gen_ok();
    case Action::Tag::Delete:
      write_keyword(g, "DELETE WHERE ");
      return generate_subexpression(g, action.get_if<Action::Delete>()->where_clause);
    case Action::Tag::AlterSortKey:
      return write_sort_key(g, *action.get_if<Action::AlterSortKey>());
    case Action::Tag::AlterDistStyle:
      return write_dist_style(g, *action.get_if<Action::AlterDistStyle>());
    case Action::Tag::SetTiDBTableOption: {
      const auto& set = *action.get_if<Action::SetTiDBTableOption>();
      return generate_tidb_table_options(g, set.option, set.force);
    }
    case Action::Tag::RemoveTiDBTtl:
      return write_remove_ttl(g, *action.get_if<Action::RemoveTiDBTtl>());
    case Action::Tag::Raw:
      // Raw text goes out exactly as stored, with no quoting, keyword casing or translation for
      // the target.
      g.write(action.get_if<Action::Raw>()->sql);
      return gen_ok();
    default:
      // The column actions are written by the ALTER TABLE part above.
      return generate_alter_table_action(g, action, continues_add_run);
  }
}

}  // namespace varilex

// ----------------------------------------------------------------------------
// ALTER VIEW, ALTER INDEX and the ALTER clause nodes that stand on their own
// in a tree (ALTER ... SET, ALTER COLUMN, ALTER SORTKEY). The same text for
// every target.

namespace varilex {

namespace {

using ViewAction = ast::AlterViewAction;

// An empty list writes nothing, not even parentheses. A column may carry its own comment, as in "
// (a COMMENT 'x', b)".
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

// Keys and values are both stored as text and written as string literals: "SET TBLPROPERTIES
// ('a'='1', 'b'='2')". The string writer does the quoting, so no word test is needed.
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

// Takes only the keys, as string literals, so that they match the form in which SET TBLPROPERTIES
// wrote them.
void write_unset_tblproperties(Generator& g, const std::vector<std::string>& keys) {
  write_keyword(g, "UNSET TBLPROPERTIES");
  g.write(" (");
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (i) g.write(", ");
    write_string_literal(g, keys[i]);
  }
  g.write(')');
}

// Writes one action without a leading blank, which generate_alter_view has already written.
GenStatus write_view_action(Generator& g, const ViewAction& action) {
  switch (action.tag()) {
    case ViewAction::Tag::Rename:
      write_keyword(g, "RENAME TO ");
      return generate_table_with_leading_comments(g, action.get_if<ViewAction::Rename>()->value);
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
      // Shared with ALTER TABLE, so a type change on a view column also follows the target's
      // wording, such as TYPE for Spark.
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
  return gen_ok();
}

// KEYWORD = (items separated by blanks), for the stage options of SET.
GenStatus write_stage_clause(Generator& g, std::string_view keyword, const std::optional<Expression>& value) {
  // An absent value drops the whole clause. The keyword is passed with its leading blank, so
  // nothing is left over in that case.
  if (!value.has_value()) return gen_ok();
  write_keyword(g, keyword);
  g.write(" = (");
  VANTREL_TRY(generate_space_separated_items(g, *value));
  g.write(')');
  return gen_ok();
}

}  // namespace

// ALGORITHM, DEFINER and SQL SECURITY belong between ALTER and VIEW, and the column list and the
// WITH option follow the name. The actions come last, because an AS SELECT body must end the
// statement.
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
  VANTREL_TRY(generate_table_with_leading_comments(g, v.name));
  VANTREL_TRY(write_view_columns(g, v.columns));
  if (v.with_option.has_value()) {
    write_keyword(g, " WITH ");
    write_stored_phrase(g, *v.with_option);
  }
  // Actions are separated by blanks, not by commas as in ALTER TABLE.
  for (const ViewAction& action : v.actions) {
    g.write(' ');
    VANTREL_TRY(write_view_action(g, action));
  }
  return gen_ok();
}

// The table is optional: targets that name an index on its own leave out the ON part.
GenStatus generate_alter_index(Generator& g, const ast::AlterIndex& i) {
  using A = ast::AlterIndexAction;
  write_keyword(g, "ALTER INDEX ");
  VANTREL_TRY(generate_identifier(g, i.name));
  if (i.table.has_value()) {
    write_keyword(g, " ON ");
    VANTREL_TRY(generate_table_with_leading_comments(g, *i.table));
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
      // Assumes that an action which is neither a rename nor a tablespace change is Visible, and
      // dereferences it untested. A further kind of action needs its own branch before this one.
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
    // One equality among the expressions is enough to treat the list as assignments. Without an
    // option the result is then "SET PROPERTIES a = 1, b = 2", while a list without equalities
    // follows SET directly.
    for (const Expression& e : s.expressions) assigns = assigns || e.is(ExpressionKind::Eq);
    if (!s.option.has_value() && assigns) write_keyword(g, " PROPERTIES");
    g.write(' ');
    VANTREL_TRY(generate_list(g, s.expressions));
  }
  // The stage clauses and the tag come after the list, each with its own leading blank, and each
  // is written only when present.
  VANTREL_TRY(write_stage_clause(g, " STAGE_FILE_FORMAT", s.file_format));
  VANTREL_TRY(write_stage_clause(g, " STAGE_COPY_OPTIONS", s.copy_options));
  return write_keyword_child(g, " TAG ", s.tag);
}

// Unlike generate_alter_column_action, this node holds expressions and uses the same words for
// every target. Only one change is written: the first field present wins, starting with the type.
GenStatus generate_alter_column(Generator& g, const ast::AlterColumn& c) {
  write_keyword(g, "ALTER COLUMN ");
  VANTREL_TRY(generate_subexpression(g, c.this_));
  if (c.dtype.has_value()) {
    VANTREL_TRY(write_keyword_child(g, " SET DATA TYPE ", c.dtype));
    // Collation and USING belong to a type change, so they are written only in this branch.
    VANTREL_TRY(write_keyword_child(g, " COLLATE ", c.collate));
    return write_keyword_child(g, " USING ", c.using_);
  }
  if (c.default_.has_value()) return write_keyword_child(g, " SET DEFAULT ", c.default_);
  if (c.comment.has_value()) return write_keyword_child(g, " COMMENT ", c.comment);
  if (c.drop.has_value()) return write_keyword_child(g, " DROP ", c.drop);
  // No keyword is added, only a blank: the expression itself has to supply the visibility word.
  // The same holds for allow_null below.
  if (c.visible.has_value()) return write_keyword_child(g, " ", c.visible);
  if (c.rename_to.has_value()) return write_keyword_child(g, " RENAME TO ", c.rename_to);
  return write_keyword_child(g, " ", c.allow_null);
}

GenStatus generate_alter_sort_key(Generator& g, const ast::AlterSortKey& s) {
  write_keyword(g, s.compound.has_value() ? "ALTER COMPOUND SORTKEY " : "ALTER SORTKEY ");
  // The single operand is an expression here, not a stored word as in write_sort_key, and it again
  // takes precedence over the list.
  if (s.this_.has_value()) return generate_subexpression(g, *s.this_);
  if (s.expressions.empty()) return gen_ok();
  return write_parenthesized_list(g, s.expressions);
}

GenStatus generate_add_partition(Generator& g, const ast::AddPartition& a) {
  write_keyword(g, a.exists ? "ADD IF NOT EXISTS " : "ADD ");
  VANTREL_TRY(generate_subexpression(g, a.this_));
  if (!a.location.has_value()) return gen_ok();
  // Only a blank precedes the location, so the LOCATION word has to come from the expression;
  // write_add_partition adds that word itself.
  g.write(' ');
  return generate_subexpression(g, *a.location);
}

}  // namespace varilex
