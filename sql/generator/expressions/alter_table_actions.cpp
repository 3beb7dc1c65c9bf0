// The ALTER TABLE actions that work on the table: renames, constraints,
// partitions, properties, options and tags, sort and distribution keys,
// stage options, location and file format, the TiDB options, raw text.
#include <string_view>

#include "sql/ast/records.h"
#include "sql/generator/dispatch.h"
#include "sql/generator/expressions/alter_table.h"
#include "sql/generator/expressions/column_constraints.h"
#include "sql/generator/expressions/expressions.h"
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

// A dotted name of plain words (a property or a tag such as db.s.tag).
bool is_dotted_name(std::string_view text) {
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = text.find('.', start);
    // In the last part dot is npos, and the length npos - start is still beyond the end, so substr
    // cuts it to the rest of the text. For db.s.tag the parts are db from 0, s from 3 and tag from
    // 5.
    if (!is_word(text.substr(start, dot - start))) return false;
    // Tested only after the word check, so that the part behind the last dot is checked too. A
    // text without any dot is one part and passes if it is a word.
    if (dot == std::string_view::npos) return true;
    start = dot + 1;
  }
}

// Property names are written bare while they are dotted words and as a
// string literal otherwise, so no stored text can end the clause early.
void write_property_name(Generator& g, std::string_view name) {
  if (is_dotted_name(name)) {
    g.write(name);
  } else {
    write_string_literal(g, name);
  }
}

// Tag names are object names: a name that is no dotted word is quoted.
void write_tag_name(Generator& g, std::string_view name) {
  if (is_dotted_name(name)) {
    g.write(name);
  } else {
    write_stored_name(g, name);
  }
}

GenStatus write_rename_table(Generator& g, const ast::TableRef& to) {
  // MySQL, Doris, StarRocks and SingleStore get RENAME b, the other targets RENAME TO b. This list
  // is independent of the one below: Doris is in both and so gets neither the TO nor a schema.
  write_keyword(g, targets_any(g, {D::MySQL, D::Doris, D::StarRocks, D::SingleStore}) ? "RENAME " : "RENAME TO ");
  // These targets take the new name without schema: the table stays where it is.
  if (targets_any(g, {D::PostgreSQL, D::BigQuery, D::DuckDB, D::Doris})) {
    // Works on a copy because the node is const and has to keep its full name. Clearing schema and
    // catalog turns c.s.t into t; the other fields of the reference stay as they are.
    ast::TableRef bare = to;
    bare.schema.reset();
    bare.catalog.reset();
    return generate_table_reference(g, bare);
  }
  return generate_table_reference(g, to);
}

GenStatus write_partition_spec(Generator& g, const std::vector<std::pair<ast::Identifier, Expression>>& spec) {
  // Three special forms are stored as a single pair whose key is a marker instead of a column
  // name. They are looked for only when there is exactly one pair; two or more pairs always become
  // a PARTITION(...) list.
  if (spec.size() == 1) {
    const std::string& key = spec[0].first.name;
    // The value of the pair is not read for this marker; the keyword is the whole text.
    if (key == "ALL") {
      write_keyword(g, " PARTITION ALL");
      return gen_ok();
    }
    // The key is only a marker and is not written. The value supplies everything after PARTITION.
    if (key == "__expr__") {
      write_keyword(g, " PARTITION ");
      return generate_subexpression(g, spec[0].second);
    }
    // Marker keys are compared with exact case, so a single pair with the key id is an ordinary
    // column and gives PARTITION(id = 5).
    if (key == "ID") {
      write_keyword(g, " PARTITION ID ");
      return generate_subexpression(g, spec[0].second);
    }
  }
  return write_partition_pairs(g, spec);
}

// Writes DROP and IF EXISTS once for all partitions, then each one in full with its own PARTITION
// word.
GenStatus write_drop_partition(Generator& g, const Action::DropPartition& a) {
  write_keyword(g, "DROP");
  if (a.if_exists) write_keyword(g, " IF EXISTS");
  for (std::size_t i = 0; i < a.partitions.size(); ++i) {
    // The comma needs no blank after it, because each form of write_partition_spec starts with
    // one: DROP PARTITION(a = 1), PARTITION(a = 2).
    if (i) g.write(',');
    VANTREL_TRY(write_partition_spec(g, a.partitions[i]));
  }
  return gen_ok();
}

// The optional location comes last, after the partition expression, and IF NOT EXISTS directly
// after ADD.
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

GenStatus write_set_property(Generator& g, const Action::SetProperty& a) {
  // This flag governs both the keyword and the spacing of the equals sign. Trino and Presto get
  // SET PROPERTIES a = 1, b = 2; the others get SET a=1, b=2.
  const bool properties_word = g.targets(D::Trino) || g.targets(D::Presto);
  write_keyword(g, properties_word ? "SET PROPERTIES" : "SET");
  for (std::size_t i = 0; i < a.properties.size(); ++i) {
    // The separator also supplies the blank after the keyword, which is written without one.
    g.write(i ? ", " : " ");
    write_property_name(g, a.properties[i].first);
    g.write(properties_word ? " = " : "=");
    VANTREL_TRY(generate_subexpression(g, a.properties[i].second));
  }
  return gen_ok();
}

// UNSET [TAG] name, name: the names of properties or tags.
void write_unset(Generator& g, std::string_view keyword, const std::vector<std::string>& names, bool tags) {
  // Callers pass the keyword without a trailing blank, since the loop writes it before the first
  // name. UNSET TAG with a and b gives UNSET TAG a, b.
  write_keyword(g, keyword);
  for (std::size_t i = 0; i < names.size(); ++i) {
    g.write(i ? ", " : " ");
    // The flag matters only for names that are not dotted words: a tag is then written as a quoted
    // name, a property as a string literal.
    if (tags) {
      write_tag_name(g, names[i]);
    } else {
      write_property_name(g, names[i]);
    }
  }
}

// Names follow the same rule as in write_unset with tags on, so a tag is spelled alike when it is
// set and when it is removed.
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
  // The list writer brings the parentheses itself, so only the blank is added here: CLUSTER BY (a,
  // b).
  return write_parenthesized_list(g, items);
}

// Here the keys are expressions, not stored strings, so they go through the expression writer and
// the dotted name check does not apply. The result has the form SET TABLE PROPERTIES (a = 1, b =
// 2).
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
  // Without options the parentheses stay empty but are still written, so the clause keeps its
  // shape as SET STAGE_FILE_FORMAT = ().
  if (options.has_value()) VANTREL_TRY(generate_space_separated_items(g, *options));
  g.write(')');
  return gen_ok();
}

GenStatus write_sort_key(Generator& g, const Action::AlterSortKey& a) {
  write_keyword(g, a.compound ? "ALTER COMPOUND SORTKEY " : "ALTER SORTKEY ");
  // A stored word such as AUTO takes precedence over the column list and is written without
  // parentheses. Here it is a stored keyword, where generate_alter_sort_key in alter_forms.cpp
  // holds an expression.
  if (a.this_.has_value()) {
    write_stored_keyword(g, *a.this_);
    return gen_ok();
  }
  if (a.expressions.empty()) return gen_ok();
  return write_parenthesized_list(g, a.expressions);
}

// The style always appears; the key column is added only when stored, as in ALTER DISTSTYLE KEY
// DISTKEY a.
GenStatus write_dist_style(Generator& g, const Action::AlterDistStyle& a) {
  write_keyword(g, "ALTER DISTSTYLE ");
  write_stored_keyword(g, a.style);
  if (!a.distkey.has_value()) return gen_ok();
  write_keyword(g, " DISTKEY ");
  return generate_identifier(g, *a.distkey);
}

GenStatus write_remove_ttl(Generator& g, const Action::RemoveTiDBTtl& a) {
  // Checked before either spelling is chosen, so on other targets both the plain form and the
  // executable comment are replaced by the report.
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

// Handles the actions on the table as a whole, called from the default case of
// generate_alter_table_action. Each case reads the alternative that its tag names, so the pointers
// from get_if are used without a null check. The run flag serves AddConstraint and the hand-over
// at the end.
GenStatus generate_alter_table_table_action(Generator& g, const Action& action, bool continues_add_run) {
  switch (action.tag()) {
    case Action::Tag::RenameTable:
      return write_rename_table(g, action.get_if<Action::RenameTable>()->value);
    case Action::Tag::SwapWith:
      write_keyword(g, "SWAP WITH ");
      return generate_table_reference(g, action.get_if<Action::SwapWith>()->value);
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
      // The name is written between the two keyword parts, giving ALTER INDEX a INVISIBLE when
      // visible is false.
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
      // The last argument selects the rule for names: false treats them as properties, true, as in
      // the UnsetTag case, as tags.
      write_unset(g, "UNSET", action.get_if<Action::UnsetProperty>()->properties, false);
      return gen_ok();
    case Action::Tag::SetTag:
      return write_set_tag(g, *action.get_if<Action::SetTag>());
    case Action::Tag::UnsetTag:
      write_unset(g, "UNSET TAG", action.get_if<Action::UnsetTag>()->names, true);
      return gen_ok();
    case Action::Tag::SetOptions:
      // SetOptions and ClusterBy share one writer and differ only in the keyword: SET (a, b)
      // against CLUSTER BY (a, b).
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
      // The format is written as a stored keyword, not as a string literal like the location
      // above.
      write_stored_keyword(g, action.get_if<Action::SetFileFormat>()->format);
      return gen_ok();
    case Action::Tag::Delete:
      // WHERE is part of the fixed text, so the stored clause must be the bare condition: a > 1
      // gives DELETE WHERE a > 1.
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
      // The stored text goes out exactly as it is, with no quoting, no keyword handling and no
      // change for the target.
      g.write(action.get_if<Action::Raw>()->sql);
      return gen_ok();
    // The two action switches hand over to each other by default, so every tag needs a case in one
    // of them. Give a new kind its case here if it works on the table, or in alter_table.cpp if it
    // works on a column.
    default:
      // The column actions are alter_table.cpp's.
      return generate_alter_table_action(g, action, continues_add_run);
  }
}

}  // namespace varilex
