// Table properties: property lists (TBLPROPERTIES, OPTIONS, SETTINGS, SET),
// keyword and dictionary properties, routine, retention and model properties,
// storage properties (row formats, partitioning, distribution and keys, ENGINE,
// LOCATION), the storage and warehouse table options, and the DDL clauses the
// query writers share (ROLLUP indexes, COLLATE, FALLBACK, partition ranges,
// SERDEPROPERTIES, MergeTree TTL).
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "sql/ast/records.h"
#include "sql/generator/data_types.h"
#include "sql/generator/ddl/ddl.h"
#include "sql/generator/functions/dates/parts.h"
#include "sql/generator/generated/writers.h"
#include "sql/generator/identifiers.h"
#include "sql/generator/items.h"
#include "sql/generator/output.h"
#include "sql/generator/queries/queries.h"
#include "sql/generator/writer_support.h"
#include "sql/generator/writers_internal.h"
#include "sql/support/ascii.h"

namespace varilex {

namespace {

using D = DialectType;
using K = ExpressionKind;

// keyword=value with no blanks around "=".
GenStatus write_assignment(Generator& g, std::string_view keyword, const Expression& value) {
  write_keyword(g, keyword);
  g.write('=');
  return generate_subexpression(g, value);
}

// The items one a line after "(", one level deeper, ")" at the start of a
// line of its own.
template <class Item>
GenStatus write_items_one_a_line(Generator& g, std::size_t count, Item item) {
  // The caller has already written the opening parenthesis, and this function writes the closing
  // one. Callers therefore return its result directly and add nothing after it.
  g.write('\n');
  {
    // The scope covers the items only; the braces end it before the closing parenthesis is
    // written.
    IndentScope deeper(g, 1);
    for (std::size_t i = 0; i < count; ++i) {
      if (i) g.write(",\n");
      write_indent(g);
      VANTREL_TRY(item(i));
    }
  }
  // A literal line break, not write_newline, so the parenthesis gets no indentation from the
  // current level.
  g.write("\n)");
  return gen_ok();
}

}  // namespace

// --- property lists -----------------------------------------------------------------

GenStatus generate_tblproperties_clause(Generator& g, std::span<const Expression> items) {
  write_keyword(g, "TBLPROPERTIES");
  g.write(" (");
  // One lambda serves both layouts, so the pretty and the single-line form write identical items
  // and differ only in what stands between them.
  const auto item = [&](std::size_t i) { return generate_option_item(g, items[i]); };
  if (g.config().pretty) return write_items_one_a_line(g, items.size(), item);
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) g.write(", ");
    VANTREL_TRY(item(i));
  }
  g.write(')');
  return gen_ok();
}

// Writes key=value pairs in parentheses. Keys are identifiers and go through the identifier
// writer, values through the expression writer.
GenStatus generate_options_property(Generator& g, const ast::OptionsProperty& p) {
  write_keyword(g, "OPTIONS");
  // Handled ahead of the layout choice, because the one-a-line form would put a line break inside
  // empty parentheses.
  if (p.entries.empty()) {
    g.write(" ()");
    return gen_ok();
  }
  g.write(" (");
  const auto entry = [&](std::size_t i) -> GenStatus {
    VANTREL_TRY(generate_identifier(g, p.entries[i].key));
    g.write('=');
    return generate_subexpression(g, p.entries[i].value);
  };
  if (g.config().pretty) return write_items_one_a_line(g, p.entries.size(), entry);
  for (std::size_t i = 0; i < p.entries.size(); ++i) {
    if (i) g.write(", ");
    VANTREL_TRY(entry(i));
  }
  g.write(')');
  return gen_ok();
}

GenStatus generate_settings_property(Generator& g, const ast::SettingsProperty& p) {
  write_keyword(g, "SETTINGS");
  // A single setting stays on the keyword's line even in pretty mode. From two settings on, each
  // gets a line of its own below SETTINGS, one level deeper.
  if (!g.config().pretty || p.expressions.size() < 2) {
    g.write(' ');
    return generate_list(g, p.expressions);
  }
  IndentScope deeper(g, 1);
  for (std::size_t i = 0; i < p.expressions.size(); ++i) {
    // The comma ends the previous line, and the line break that follows it also comes before the
    // first setting, which parts that setting from the keyword.
    if (i) g.write(',');
    write_newline(g);
    VANTREL_TRY(generate_subexpression(g, p.expressions[i]));
  }
  return gen_ok();
}

GenStatus generate_set_config_property(Generator& g, const ast::SetConfigProperty& p) {
  return expr_detail::generate_keyword_and_value(g, "SET", p.this_);
}

// --- keyword properties ------------------------------------------------------------------

GenStatus generate_external_property(Generator& g, const ast::ExternalProperty& p) {
  write_keyword(g, "EXTERNAL");
  if (!p.this_.has_value()) return gen_ok();
  g.write(' ');
  return generate_subexpression(g, *p.this_);
}

GenStatus generate_temporary_property(Generator& g, const ast::TemporaryProperty& p) {
  // The optional qualifier goes in front of the keyword, with the blank written only when there is
  // one.
  if (p.this_.has_value()) {
    VANTREL_TRY(generate_subexpression(g, *p.this_));
    g.write(' ');
  }
  write_keyword(g, "TEMPORARY");
  return gen_ok();
}

GenStatus generate_transient_property(Generator& g, const ast::TransientProperty& p) {
  // The word is kept for Snowflake and also when no target dialect is set, so a plain round trip
  // does not lose it.
  const bool transient = g.targets(D::Snowflake) || g.targets(kNoDialect);
  // The loss is reported before anything is written. If the report returns an error, the function
  // stops here.
  if (!transient) VANTREL_TRY(report_unsupported(g, "TRANSIENT is dropped for targets other than Snowflake"));
  if (p.this_.has_value()) {
    VANTREL_TRY(generate_subexpression(g, *p.this_));
    // The blank separates the qualifier from TRANSIENT, so it is left out when that word is
    // dropped.
    if (transient) g.write(' ');
  }
  if (transient) write_keyword(g, "TRANSIENT");
  return gen_ok();
}

GenStatus generate_volatile_property(Generator& g, const ast::VolatileProperty& p) {
  // The mere presence of this_ selects the negated form; its value is not looked at. Many optional
  // fields of the property records are used as flags in this way.
  write_keyword(g, p.this_.has_value() ? "NOT VOLATILE" : "VOLATILE");
  return gen_ok();
}

GenStatus generate_materialized_property(Generator& g, const ast::MaterializedProperty& p) {
  write_keyword(g, "MATERIALIZED");
  if (!p.this_.has_value()) return gen_ok();
  g.write(' ');
  return generate_subexpression(g, *p.this_);
}

// Writes SHARING alone when no value is stored, otherwise SHARING = value with blanks around the
// sign, unlike the tight form of write_assignment.
GenStatus generate_sharing_property(Generator& g, const ast::SharingProperty& p) {
  write_keyword(g, "SHARING");
  if (!p.this_.has_value()) return gen_ok();
  g.write(" = ");
  return generate_subexpression(g, *p.this_);
}

GenStatus generate_algorithm_property(Generator& g, const ast::AlgorithmProperty& p) {
  return write_assignment(g, "ALGORITHM", p.this_);
}

GenStatus generate_definer_property(Generator& g, const ast::DefinerProperty& p) {
  // DEFINER has blanks around its sign, so it does not use write_assignment as ALGORITHM does.
  write_keyword(g, "DEFINER");
  g.write(" = ");
  return generate_subexpression(g, p.this_);
}

GenStatus generate_inherits_property(Generator& g, const ast::InheritsProperty& p) {
  return expr_detail::generate_keyword_and_list(g, "INHERITS", p.expressions);
}

GenStatus generate_to_table_property(Generator& g, const ast::ToTableProperty& p) {
  return expr_detail::generate_keyword_and_value(g, "TO_TABLE", p.this_);
}

GenStatus generate_character_set_property(Generator& g, const ast::CharacterSetProperty& p) {
  // The presence of default_ adds the word in front, as in DEFAULT CHARACTER SET=utf8.
  if (p.default_.has_value()) write_keyword(g, "DEFAULT ");
  return write_assignment(g, "CHARACTER SET", p.this_);
}

GenStatus generate_auto_increment_property(Generator& g, const ast::AutoIncrementProperty& p) {
  return write_assignment(g, "AUTO_INCREMENT", p.this_);
}

GenStatus generate_auto_refresh_property(Generator& g, const ast::AutoRefreshProperty& p) {
  return write_assignment(g, "AUTO_REFRESH", p.this_);
}

GenStatus generate_sample_property(Generator& g, const ast::SampleProperty& p) {
  // In ClickHouse a table's sampling key is declared with SAMPLE BY, so that target gets the
  // longer keyword.
  return expr_detail::generate_keyword_and_value(g, g.targets(D::ClickHouse) ? "SAMPLE BY" : "SAMPLE", p.this_);
}

// --- table-definition properties ------------------------------------------------------------

GenStatus generate_like_property(Generator& g, const ast::LikeProperty& p) {
  VANTREL_TRY(expr_detail::generate_keyword_and_value(g, "LIKE", p.this_));
  // Options such as INCLUDING or EXCLUDING clauses follow the table name, each after a blank and
  // with no commas.
  for (const Expression& option : p.expressions) {
    g.write(' ');
    VANTREL_TRY(generate_subexpression(g, option));
  }
  return gen_ok();
}

GenStatus generate_build_property(Generator& g, const ast::BuildProperty& p) {
  return expr_detail::generate_keyword_and_value(g, "BUILD", p.this_);
}

GenStatus generate_backup_property(Generator& g, const ast::BackupProperty& p) {
  return expr_detail::generate_keyword_and_value(g, "BACKUP", p.this_);
}

GenStatus generate_encode_property(Generator& g, const ast::EncodeProperty& p) {
  // KEY is a prefix of the whole clause, so it has to come before ENCODE and not after the format.
  if (p.key.has_value()) write_keyword(g, "KEY ");
  VANTREL_TRY(expr_detail::generate_keyword_and_value(g, "ENCODE", p.this_));
  // Without properties the clause ends after the format, with no empty parentheses.
  if (p.properties.empty()) return gen_ok();
  g.write(" (");
  VANTREL_TRY(generate_list(g, p.properties));
  g.write(')');
  return gen_ok();
}

namespace {

// A setting of a dictionary property: a (key, value) pair as "key value".
GenStatus write_dict_setting(Generator& g, const Expression& item) {
  // An item that is not a tuple is already a complete setting and is written as it stands.
  if (!item.is(K::Tuple)) return generate_subexpression(g, item);
  const auto& pair = item.as<ast::Tuple>().expressions;
  // Only two elements have a place in the output. A tuple of three reports the third as dropped
  // and still writes the first two.
  VANTREL_TRY(expr_detail::report_dropped(g, "a dictionary setting element after the key and value", pair.size() > 2));
  if (pair.empty()) return gen_ok();
  VANTREL_TRY(generate_subexpression(g, pair[0]));
  // A tuple with one element is a key without a value, so no blank follows it.
  if (pair.size() < 2) return gen_ok();
  g.write(' ');
  return generate_subexpression(g, pair[1]);
}

// SOURCE, LAYOUT ...: a word held as a name; any other name is quoted.
GenStatus write_dict_name(Generator& g, const Expression& name) {
  // An identifier that is a plain name is treated as a clause word and written without quotes. One
  // that is not plain is quoted, since it could not be read back otherwise.
  if (name.is(K::Identifier)) {
    const auto& id = name.as<ast::Identifier>();
    if (is_plain_identifier(id.name)) {
      write_keyword(g, id.name);
    } else {
      write_name(g, id.name, true);
    }
    return gen_ok();
  }
  if (name.is(K::Var)) {
    expr_detail::write_stored_word(g, name.as<ast::Var>().this_);
    return gen_ok();
  }
  // Any other kind of node carries no usable name here, so the general word DICTIONARY stands in.
  write_keyword(g, "DICTIONARY");
  return gen_ok();
}

}  // namespace

// Writes name(kind(settings)). With the name LAYOUT, the kind FLAT and no settings this gives
// LAYOUT(FLAT()): the inner parentheses are written even when there is nothing to put in them.
GenStatus generate_dict_property(Generator& g, const ast::DictProperty& p) {
  VANTREL_TRY(write_dict_name(g, p.this_));
  g.write('(');
  // The kind (a layout or source name) keeps the case it was written in.
  if (p.kind.empty() || is_plain_identifier(p.kind)) {
    g.write(p.kind);
  } else {
    expr_detail::write_stored_word(g, p.kind);
  }
  g.write('(');
  if (p.settings.has_value() && p.settings->is(K::Tuple)) {
    const auto& items = p.settings->as<ast::Tuple>().expressions;
    // Empty settings skip the pretty layout, so the inner parentheses stay together on one line.
    if (g.config().pretty && !items.empty()) {
      g.write('\n');
      {
        // This scope must end before the write_newline below, so that the closing parentheses line
        // up with the property and not with its settings.
        IndentScope deeper(g, 1);
        for (std::size_t i = 0; i < items.size(); ++i) {
          if (i) g.write(",\n");
          write_indent(g);
          VANTREL_TRY(write_dict_setting(g, items[i]));
        }
      }
      write_newline(g);
    } else {
      for (std::size_t i = 0; i < items.size(); ++i) {
        if (i) g.write(' ');
        VANTREL_TRY(write_dict_setting(g, items[i]));
      }
    }
  } else if (p.settings.has_value()) {
    VANTREL_TRY(generate_subexpression(g, *p.settings));
  }
  // Closes the kind and then the property name; both were opened above on every path that reaches
  // this line.
  g.write("))");
  return gen_ok();
}

// --- routine properties ------------------------------------------------------------------

GenStatus generate_returns_property(Generator& g, const ast::ReturnsProperty& p) {
  write_keyword(g, "RETURNS");
  if (p.is_table.has_value()) write_keyword(g, " TABLE");
  // The table description takes precedence over the plain type when both are set. Both choices are
  // members of p, so the reference binds to one of them without copying an expression.
  const std::optional<Expression>& type = p.table.has_value() ? p.table : p.this_;
  if (type.has_value()) {
    g.write(' ');
    VANTREL_TRY(generate_subexpression(g, *type));
  }
  // NULL ON NULL INPUT describes how the routine treats null arguments, so it comes after the
  // complete return type.
  if (p.null.has_value()) write_keyword(g, " NULL ON NULL INPUT");
  return gen_ok();
}

GenStatus generate_language_property(Generator& g, const ast::LanguageProperty& p) {
  return expr_detail::generate_keyword_and_value(g, "LANGUAGE", p.this_);
}

GenStatus generate_execute_as_property(Generator& g, const ast::ExecuteAsProperty& p) {
  return expr_detail::generate_keyword_and_value(g, "EXECUTE AS", p.this_);
}

GenStatus generate_sql_security_property(Generator& g, const ast::SqlSecurityProperty& p) {
  return expr_detail::generate_keyword_and_value(g, "SQL SECURITY", p.this_);
}

GenStatus generate_security_property(Generator& g, const ast::SecurityProperty& p) {
  return expr_detail::generate_keyword_and_value(g, "SECURITY", p.this_);
}

// --- retention, allowed values, include, credentials, template -----------------------------

namespace {

// ON as the parser stores it (a true Boolean), or an ON word kept as a name.
bool is_on(const Expression& e) {
  // A Boolean answers with its own value, so a stored false means OFF even though the node is
  // present.
  if (e.is(K::Boolean)) return e.as<ast::BooleanLiteral>().value;
  if (e.is(K::Var)) return vantrel::ascii::iequals(e.as<ast::Var>().this_, "ON");
  if (e.is(K::Identifier)) return vantrel::ascii::iequals(e.as<ast::Identifier>().name, "ON");
  // A bare word can also arrive as a column reference. It counts as ON only without a table
  // qualifier, so t.on is not taken for the switch.
  if (e.is(K::Column)) {
    const auto& c = e.as<ast::Column>();
    return !c.table.has_value() && vantrel::ascii::iequals(c.name.name, "ON");
  }
  return false;
}

}  // namespace

GenStatus generate_data_deletion_property(Generator& g, const ast::DataDeletionProperty& p) {
  write_keyword(g, "DATA_DELETION=");
  // Anything is_on does not recognize is written as OFF, not only an explicit OFF.
  if (!is_on(p.on)) {
    // The OFF form has no room for the two settings. They are reported when at least one is
    // present, and then left out.
    VANTREL_TRY(expr_detail::report_dropped(g, "the filter column and retention period of DATA_DELETION=OFF",
                                            p.filter_column.has_value() || p.retention_period.has_value()));
    write_keyword(g, "OFF");
    return gen_ok();
  }
  write_keyword(g, "ON");
  // ON without settings ends here, which avoids writing empty parentheses.
  if (!p.filter_column.has_value() && !p.retention_period.has_value()) return gen_ok();
  g.write('(');
  if (p.filter_column.has_value()) {
    VANTREL_TRY(write_assignment(g, "FILTER_COLUMN", *p.filter_column));
    // The comma depends on the second setting. Both give ON(FILTER_COLUMN=c, RETENTION_PERIOD=p),
    // while the column alone gives ON(FILTER_COLUMN=c).
    if (p.retention_period.has_value()) g.write(", ");
  }
  if (p.retention_period.has_value()) VANTREL_TRY(write_assignment(g, "RETENTION_PERIOD", *p.retention_period));
  g.write(')');
  return gen_ok();
}

GenStatus generate_allowed_values_property(Generator& g, const ast::AllowedValuesProperty& p) {
  write_keyword(g, "ALLOWED_VALUES ");
  return generate_list(g, p.expressions);
}

// Writes INCLUDE with its value, then an optional column definition and an optional alias. The
// order matters, because the alias after AS belongs to the whole item before it.
GenStatus generate_include_property(Generator& g, const ast::IncludeProperty& p) {
  VANTREL_TRY(expr_detail::generate_keyword_and_value(g, "INCLUDE", p.this_));
  if (p.column_def.has_value()) {
    g.write(' ');
    VANTREL_TRY(generate_subexpression(g, *p.column_def));
  }
  if (p.alias.has_value()) {
    write_keyword(g, " AS ");
    // A stored alias is a name: quoted unless it is a plain one.
    expr_detail::write_stored_name(g, *p.alias);
  }
  return gen_ok();
}

GenStatus generate_credentials_property(Generator& g, const ast::CredentialsProperty& p) {
  write_keyword(g, "CREDENTIALS");
  // The sign and the parenthesis stay together, so the clause reads CREDENTIALS=(...) with no
  // blanks between them.
  g.write("=(");
  VANTREL_TRY(generate_list(g, p.expressions));
  g.write(')');
  return gen_ok();
}

GenStatus generate_using_template_property(Generator& g, const ast::UsingTemplateProperty& p) {
  return expr_detail::generate_keyword_and_value(g, "USING TEMPLATE", p.this_);
}

// --- model properties ---------------------------------------------------------------------

GenStatus generate_input_model_property(Generator& g, const ast::InputModelProperty& p) {
  write_keyword(g, "INPUT");
  g.write('(');
  VANTREL_TRY(generate_subexpression(g, p.this_));
  g.write(')');
  return gen_ok();
}

GenStatus generate_output_model_property(Generator& g, const ast::OutputModelProperty& p) {
  write_keyword(g, "OUTPUT");
  g.write('(');
  // Without pretty printing the query stays on the line. In pretty mode it is passed as a list of
  // one item, which puts it on its own line one level deeper.
  if (!g.config().pretty) {
    VANTREL_TRY(generate_subexpression(g, p.this_));
    g.write(')');
    return gen_ok();
  }
  return write_items_one_a_line(g, 1, [&](std::size_t) { return generate_subexpression(g, p.this_); });
}

GenStatus generate_transform_model_property(Generator& g, const ast::TransformModelProperty& p) {
  write_keyword(g, "TRANSFORM");
  g.write('(');
  // An empty list stays on one line in pretty mode too, since there would be no item to place
  // between the two line breaks.
  if (!g.config().pretty || p.expressions.empty()) {
    VANTREL_TRY(generate_list(g, p.expressions));
    g.write(')');
    return gen_ok();
  }
  return write_items_one_a_line(g, p.expressions.size(),
                                [&](std::size_t i) { return generate_subexpression(g, p.expressions[i]); });
}

}  // namespace varilex

// ---- Teradata and Hive table properties, the refresh trigger -----------------

namespace varilex {

GenStatus generate_lock_property(Generator& g, const ast::LockProperty& p) {
  write_keyword(g, "LOCK ");
  return generate_subexpression(g, p.this_);
}

GenStatus generate_locking_property(Generator& g, const ast::LockingProperty& p) {
  write_keyword(g, "LOCKING ");
  // The object word (TABLE, ROW, DATABASE) as stored.
  write_stored_name(g, p.kind);
  // The parts are written in clause order: the object name, the FOR or IN word, the lock type. All
  // three have the same optional type, which is what lets one loop handle them; LOCKING TABLE t
  // FOR ACCESS is a typical result.
  for (const auto* part : {&p.this_, &p.for_or_in, &p.lock_type}) {
    if (!part->has_value()) continue;
    g.write(' ');
    VANTREL_TRY(generate_subexpression(g, **part));
  }
  if (p.override_.has_value()) write_keyword(g, " OVERRIDE");
  return gen_ok();
}

GenStatus generate_merge_block_ratio_property(Generator& g, const ast::MergeBlockRatioProperty& p) {
  // The forms exclude each other and are tested in turn: NO wins over DEFAULT, and both win over a
  // number. The two word forms return at once, because no sign or value may follow them.
  if (p.no.has_value()) {
    write_keyword(g, "NO MERGEBLOCKRATIO");
    return gen_ok();
  }
  if (p.default_.has_value()) {
    write_keyword(g, "DEFAULT MERGEBLOCKRATIO");
    return gen_ok();
  }
  write_keyword(g, "MERGEBLOCKRATIO=");
  if (p.this_.has_value()) VANTREL_TRY(generate_subexpression(g, *p.this_));
  // PERCENT qualifies the number, so it is reached only on the numeric path.
  if (p.percent.has_value()) write_keyword(g, " PERCENT");
  return gen_ok();
}

GenStatus generate_on_commit_property(Generator& g, const ast::OnCommitProperty& p) {
  // Two outcomes only: without the delete_ flag the property reads as PRESERVE ROWS.
  write_keyword(g, p.delete_.has_value() ? "ON COMMIT DELETE ROWS" : "ON COMMIT PRESERVE ROWS");
  return gen_ok();
}

GenStatus generate_set_property(Generator& g, const ast::SetProperty& p) {
  // The presence of multi selects MULTISET, the Teradata table kind that permits duplicate rows;
  // otherwise SET is written.
  write_keyword(g, p.multi.has_value() ? "MULTISET" : "SET");
  return gen_ok();
}

// Writes the Hive bucketing clause, as in CLUSTERED BY (a) SORTED BY (b) INTO 4 BUCKETS. The sort
// keys and the bucket count are independent, and each brings its own leading blank.
GenStatus generate_clustered_by_property(Generator& g, const ast::ClusteredByProperty& p) {
  write_keyword(g, "CLUSTERED BY");
  g.write(" (");
  VANTREL_TRY(generate_list(g, p.expressions));
  g.write(')');
  if (p.sorted_by.has_value()) {
    write_keyword(g, " SORTED BY");
    g.write(" (");
    // generate_tuple_items is used because the parentheses are written here, around the items.
    VANTREL_TRY(generate_tuple_items(g, *p.sorted_by));
    g.write(')');
  }
  if (p.buckets.has_value()) {
    write_keyword(g, " INTO ");
    VANTREL_TRY(generate_subexpression(g, *p.buckets));
    write_keyword(g, " BUCKETS");
  }
  return gen_ok();
}

// Writes REFRESH, the method, then ON with the trigger kind and an optional schedule, as in
// REFRESH ASYNC ON SCHEDULE EVERY 1 DAY.
GenStatus generate_refresh_trigger_property(Generator& g, const ast::RefreshTriggerProperty& p) {
  write_keyword(g, "REFRESH ");
  write_stored_keyword(g, p.method);
  if (!p.kind.has_value()) {
    // EVERY and STARTS have a place only after ON and a kind. With no kind, a stored schedule is
    // reported instead of being written where it could not be read back.
    if (p.every.has_value() || p.starts.has_value())
      return report_unsupported(g, "REFRESH writes a schedule only after ON and its kind");
    return gen_ok();
  }
  write_keyword(g, " ON ");
  write_stored_keyword(g, *p.kind);
  if (p.every.has_value()) {
    write_keyword(g, " EVERY ");
    VANTREL_TRY(generate_subexpression(g, *p.every));
    // The unit belongs to the EVERY value, so it is written only inside this branch.
    if (p.unit.has_value()) {
      g.write(' ');
      write_stored_keyword(g, *p.unit);
    }
  }
  // STARTS does not depend on EVERY: a kind with only a start time gives ON, the kind and then
  // STARTS.
  if (p.starts.has_value()) {
    write_keyword(g, " STARTS ");
    VANTREL_TRY(generate_subexpression(g, *p.starts));
  }
  return gen_ok();
}

}  // namespace varilex

// ----------------------------------------------------------------------------
// Storage properties of table definitions: row formats and storage
// handlers, partitioning clauses and bounds, distribution and keys, the
// Teradata journal and block options, ENGINE, LOG and LOCATION.

namespace varilex {

namespace {

}  // namespace

// --- row formats and storage handlers -------------------------------------------

GenStatus generate_row_format_property(Generator& g, const ast::RowFormatProperty& p) {
  return expr_detail::generate_keyword_and_value(g, "ROW FORMAT", p.this_);
}

GenStatus generate_row_format_delimited_property(Generator& g, const ast::RowFormatDelimitedProperty& p) {
  write_keyword(g, "ROW FORMAT DELIMITED");
  // The row order is the order of the clauses in the output, which Hive's grammar fixes: ESCAPED
  // BY, for one, has to follow the FIELDS clause it refines. Do not reorder the rows.
  const std::pair<const std::optional<Expression>*, std::string_view> parts[] = {
      {&p.fields, " FIELDS TERMINATED BY "},
      {&p.escaped, " ESCAPED BY "},
      {&p.collection_items, " COLLECTION ITEMS TERMINATED BY "},
      {&p.map_keys, " MAP KEYS TERMINATED BY "},
      {&p.lines, " LINES TERMINATED BY "},
      {&p.null, " NULL DEFINED AS "},
      {&p.serde, " "},
  };
  for (const auto& [value, words] : parts) {
    // Parts that are not set are skipped together with their words, so FIELDS and LINES alone
    // still come out as two adjacent clauses.
    if (!value->has_value()) continue;
    write_keyword(g, words);
    VANTREL_TRY(generate_subexpression(g, **value));
  }
  return gen_ok();
}

GenStatus generate_row_format_serde_property(Generator& g, const ast::RowFormatSerdeProperty& p) {
  VANTREL_TRY(expr_detail::generate_keyword_and_value(g, "ROW FORMAT SERDE", p.this_));
  // The SERDEPROPERTIES list is a node of its own with its own keyword, so only a separating blank
  // is added here.
  if (!p.serde_properties.has_value()) return gen_ok();
  g.write(' ');
  return generate_subexpression(g, *p.serde_properties);
}

GenStatus generate_storage_handler_property(Generator& g, const ast::StorageHandlerProperty& p) {
  return expr_detail::generate_keyword_and_value(g, "STORED BY", p.this_);
}

// --- partitioning -----------------------------------------------------------------

GenStatus generate_partitioned_by_property(Generator& g, const ast::PartitionedByProperty& p) {
  // ClickHouse and Teradata spell the clause PARTITION BY; the other targets get PARTITIONED BY.
  write_keyword(g, g.targets(D::ClickHouse) || g.targets(D::Teradata) ? "PARTITION BY " : "PARTITIONED BY ");
  // Only a tuple can be spread over lines in pretty mode. A single expression or transform goes to
  // the expression writer in either mode.
  if (!g.config().pretty || !p.this_.is(K::Tuple)) return generate_subexpression(g, p.this_);
  const auto& items = p.this_.as<ast::Tuple>().expressions;
  g.write("(\n");
  {
    IndentScope deeper(g, 1);
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (i) g.write(",\n");
      write_indent(g);
      VANTREL_TRY(generate_subexpression(g, items[i]));
    }
  }
  g.write("\n)");
  return gen_ok();
}

GenStatus generate_partition_by_property(Generator& g, const ast::PartitionByProperty& p) {
  write_keyword(g, "PARTITION BY ");
  return generate_list(g, p.expressions);
}

// Gives BUCKET(this_, expression), with the operands in stored order. The truncate writer below
// swaps them, so the two are not interchangeable.
GenStatus generate_partitioned_by_bucket(Generator& g, const ast::PartitionedByBucket& p) {
  return expr_detail::generate_call(g, "BUCKET", {&p.this_, &p.expression});
}

// TRUNCATE(width, column): the operands in the order of the transform.
GenStatus generate_partition_by_truncate(Generator& g, const ast::PartitionByTruncate& p) {
  return expr_detail::generate_call(g, "TRUNCATE", {&p.expression, &p.this_});
}

// The columns are plain identifiers, not expressions, so the list is joined here by hand and
// stands without parentheses.
GenStatus generate_cluster_by_columns_property(Generator& g, const ast::ClusterByColumnsProperty& p) {
  write_keyword(g, "CLUSTER BY ");
  for (std::size_t i = 0; i < p.columns.size(); ++i) {
    if (i) g.write(", ");
    VANTREL_TRY(generate_identifier(g, p.columns[i]));
  }
  return gen_ok();
}

namespace {

// PARTITION BY LIST / RANGE with the key list and the partitions.
template <class R>
GenStatus write_partition_by(Generator& g, std::string_view keywords, const R& p) {
  // Serves both record types, which need only share the two optional members used below. The key
  // list and the partition list each get their own parentheses, as in PARTITION BY RANGE (k)
  // (...).
  write_keyword(g, keywords);
  if (p.partition_expressions.has_value()) {
    g.write(" (");
    VANTREL_TRY(generate_tuple_items(g, *p.partition_expressions));
    g.write(')');
  }
  if (p.create_expressions.has_value()) {
    g.write(" (");
    VANTREL_TRY(generate_partition_values(g, *p.create_expressions));
    g.write(')');
  }
  return gen_ok();
}

}  // namespace

GenStatus generate_partition_by_list_property(Generator& g, const ast::PartitionByListProperty& p) {
  return write_partition_by(g, "PARTITION BY LIST", p);
}

GenStatus generate_partition_by_range_property(Generator& g, const ast::PartitionByRangeProperty& p) {
  return write_partition_by(g, "PARTITION BY RANGE", p);
}

GenStatus generate_partition(Generator& g, const ast::Partition& p) {
  write_keyword(g, p.subpartition ? "SUBPARTITION" : "PARTITION");
  return write_parenthesized_list(g, p.expressions);
}

// Writes one named list partition, such as PARTITION p1 VALUES IN (1, 2).
GenStatus generate_partition_list(Generator& g, const ast::PartitionList& p) {
  VANTREL_TRY(expr_detail::generate_keyword_and_value(g, "PARTITION", p.this_));
  write_keyword(g, " VALUES IN");
  g.write(" (");
  VANTREL_TRY(generate_list(g, p.expressions));
  g.write(')');
  return gen_ok();
}

GenStatus generate_partitioned_of_property(Generator& g, const ast::PartitionedOfProperty& p) {
  VANTREL_TRY(expr_detail::generate_keyword_and_value(g, "PARTITION OF", p.this_));
  g.write(' ');
  // A partition attached to a parent either has a bound or is the default one. Whatever is not a
  // bound node is written as DEFAULT, without the words FOR VALUES.
  if (!p.expression.is(K::PartitionBoundSpec)) {
    write_keyword(g, "DEFAULT");
    return gen_ok();
  }
  // The bound node writes its own opening word, IN, FROM or WITH, so FOR VALUES is all that
  // belongs here.
  return expr_detail::generate_keyword_and_value(g, "FOR VALUES", p.expression);
}

GenStatus generate_partition_bound_spec(Generator& g, const ast::PartitionBoundSpec& b) {
  // A hash bound uses both fields, a list bound only this_. This test must come first, or a hash
  // bound would be written as an IN list and lose its remainder. With 4 and 0 it gives WITH
  // (MODULUS 4, REMAINDER 0).
  if (b.this_.has_value() && b.expression.has_value()) {
    write_keyword(g, "WITH");
    g.write(" (");
    VANTREL_TRY(expr_detail::generate_keyword_and_value(g, "MODULUS", *b.this_));
    g.write(", ");
    VANTREL_TRY(expr_detail::generate_keyword_and_value(g, "REMAINDER", *b.expression));
    g.write(')');
    return gen_ok();
  }
  // Reached only without a second operand, so this_ holds the values of a list partition, as in IN
  // (1, 2).
  if (b.this_.has_value()) {
    write_keyword(g, "IN");
    g.write(" (");
    VANTREL_TRY(generate_tuple_items(g, *b.this_));
    g.write(')');
    return gen_ok();
  }
  // A range needs both ends, as in FROM (1) TO (10). With one end missing, control passes to the
  // report below.
  if (b.from_expressions.has_value() && b.to_expressions.has_value()) {
    write_keyword(g, "FROM");
    g.write(" (");
    VANTREL_TRY(generate_tuple_items(g, *b.from_expressions));
    g.write(") ");
    write_keyword(g, "TO");
    g.write(" (");
    VANTREL_TRY(generate_tuple_items(g, *b.to_expressions));
    g.write(')');
    return gen_ok();
  }
  // A range with one end only, or no bound at all, has no written form.
  return report_unsupported(g, "a partition bound without values cannot be written");
}

// --- distribution and keys ------------------------------------------------------------

GenStatus generate_distributed_by_property(Generator& g, const ast::DistributedByProperty& p) {
  write_keyword(g, "DISTRIBUTED BY ");
  // The kind (HASH, RANDOM) keeps the case it was written in.
  if (p.kind.empty() || is_plain_identifier(p.kind)) {
    g.write(p.kind);
  } else {
    expr_detail::write_stored_word(g, p.kind);
  }
  // A kind without columns, such as RANDOM, gets no parentheses. With a column the clause reads,
  // for example, DISTRIBUTED BY HASH (id) BUCKETS 10.
  if (!p.expressions.empty()) {
    g.write(" (");
    VANTREL_TRY(generate_list(g, p.expressions));
    g.write(')');
  }
  if (p.buckets.has_value()) {
    write_keyword(g, " BUCKETS ");
    VANTREL_TRY(generate_subexpression(g, *p.buckets));
  }
  // The ordering is a complete clause node that brings its own keyword, so it needs only a blank
  // in front.
  if (p.order.has_value()) {
    g.write(' ');
    VANTREL_TRY(generate_subexpression(g, *p.order));
  }
  return gen_ok();
}

GenStatus generate_dist_style_property(Generator& g, const ast::DistStyleProperty& p) {
  return expr_detail::generate_keyword_and_value(g, "DISTSTYLE", p.this_);
}

GenStatus generate_duplicate_key_property(Generator& g, const ast::DuplicateKeyProperty& p) {
  return expr_detail::generate_keyword_and_list(g, "DUPLICATE KEY", p.expressions);
}

GenStatus generate_unique_key_property(Generator& g, const ast::UniqueKeyProperty& p) {
  return expr_detail::generate_keyword_and_list(g, "UNIQUE KEY", p.expressions);
}

// --- Teradata journal and block options ----------------------------------------------

GenStatus generate_journal_property(Generator& g, const ast::JournalProperty& p) {
  if (p.no.has_value()) write_keyword(g, "NO ");
  // Unlike the flags around it, local is an expression whose own text is written, so the stored
  // wording decides what appears.
  if (p.local.has_value()) {
    VANTREL_TRY(generate_subexpression(g, *p.local));
    g.write(' ');
  }
  if (p.dual.has_value()) write_keyword(g, "DUAL ");
  if (p.before.has_value()) write_keyword(g, "BEFORE ");
  if (p.after.has_value()) write_keyword(g, "AFTER ");
  // JOURNAL closes the clause. The words before it each end in a blank, so any selection of them
  // joins up correctly, for example NO BEFORE JOURNAL.
  write_keyword(g, "JOURNAL");
  return gen_ok();
}

GenStatus generate_freespace_property(Generator& g, const ast::FreespaceProperty& p) {
  write_keyword(g, "FREESPACE=");
  VANTREL_TRY(generate_subexpression(g, p.this_));
  if (p.percent.has_value()) write_keyword(g, " PERCENT");
  return gen_ok();
}

GenStatus generate_data_blocksize_property(Generator& g, const ast::DataBlocksizeProperty& p) {
  write_keyword(g, "DATABLOCKSIZE=");
  // An explicit size wins over the words, and among them MINIMUM is tested before MAXIMUM and
  // DEFAULT. Units are written only with a number, because they would mean nothing after a word.
  if (p.size.has_value()) {
    g.write(std::to_string(*p.size));
    if (p.units.has_value()) {
      g.write(' ');
      VANTREL_TRY(generate_subexpression(g, *p.units));
    }
  } else if (p.minimum.has_value()) {
    write_keyword(g, "MINIMUM");
  } else if (p.maximum.has_value()) {
    write_keyword(g, "MAXIMUM");
  } else if (p.default_.has_value()) {
    write_keyword(g, "DEFAULT");
  }
  return gen_ok();
}

GenStatus generate_block_compression_property(Generator& g, const ast::BlockCompressionProperty& p) {
  write_keyword(g, "BLOCKCOMPRESSION=");
  if (p.autotemp.has_value()) {
    write_keyword(g, "AUTOTEMP");
    g.write('(');
    VANTREL_TRY(generate_subexpression(g, *p.autotemp));
    g.write(')');
  }
  for (const auto* word : {&p.always, &p.default_, &p.manual, &p.never})
    if (word->has_value()) VANTREL_TRY(generate_subexpression(g, **word));
  return gen_ok();
}

// --- ENGINE, LOG, LOCATION ---------------------------------------------------------------

GenStatus generate_engine_property(Generator& g, const ast::EngineProperty& p) {
  // ClickHouse gets the sign without blanks, other targets with one on each side.
  write_keyword(g, g.targets(D::ClickHouse) ? "ENGINE=" : "ENGINE = ");
  return generate_subexpression(g, p.this_);
}

GenStatus generate_log_property(Generator& g, const ast::LogProperty& p) {
  write_keyword(g, p.no.has_value() ? "NO LOG" : "LOG");
  return gen_ok();
}

GenStatus generate_location_property(Generator& g, const ast::LocationProperty& p) {
  return expr_detail::generate_keyword_and_value(g, "LOCATION", p.this_);
}

}  // namespace varilex

// ----------------------------------------------------------------------------
// Table, view and routine properties and a few DDL clauses that the query
// writers share: option lists, ROLLUP indexes, COLLATE, FALLBACK, partition
// ranges, SERDEPROPERTIES, routine SET options and MergeTree TTL.

namespace varilex {

namespace {

GenStatus write_with_list(Generator& g, const std::vector<Expression>& items) {
  write_keyword(g, "WITH ");
  return generate_list(g, items);
}

// A string of digits, "-" and "." stands for a number in a partition step.
bool numeric_text(const Expression& e) {
  // Two steps are needed, since the expression may not be a literal and the literal may not be a
  // string. Either failure means the value is not number text.
  const auto* lit = e.get_if<ast::Literal>();
  const auto* s = lit ? lit->get_if<ast::Literal::String>() : nullptr;
  if (s == nullptr) return false;
  // Looks at the characters one by one and does not parse a number: "1" and "-2.5" pass, while "1
  // day" fails at the blank.
  for (char c : s->value)
    if (!((c >= '0' && c <= '9') || c == '-' || c == '.')) return false;
  return true;
}

GenStatus generate_partition_interval(Generator& g, const Expression& every) {
  // A step that is not an interval, such as a plain number, is written as an ordinary expression.
  if (!every.is(ExpressionKind::Interval)) return generate_subexpression(g, every);
  const auto& i = every.as<ast::Interval>();
  write_keyword(g, "INTERVAL");
  if (i.this_.has_value()) {
    g.write(' ');
    // A quoted count is written bare, so an interval of '1' and DAY becomes INTERVAL 1 DAY. The
    // chained lookups below need no tests, because numeric_text has already shown that the value
    // is a string literal.
    if (numeric_text(*i.this_)) {
      g.write(i.this_->as<ast::Literal>().get_if<ast::Literal::String>()->value);
    } else {
      VANTREL_TRY(generate_subexpression(g, *i.this_));
    }
  }
  if (i.unit.has_value()) {
    g.write(' ');
    VANTREL_TRY(generate_interval_unit_spec(g, *i.unit));
  }
  return gen_ok();
}

// Items one a line, one level deeper, ",\n" between them; the first line
// break is the caller's.
GenStatus write_ttl_lines(Generator& g, std::span<const Expression> items) {
  ++g.indent_level;
  for (std::size_t i = 0; i < items.size(); ++i) {
    // The separator carries its own line break, so the last item ends without one. What follows
    // must write its own break first, as generate_merge_tree_ttl does.
    if (i) g.write(",\n");
    write_indent(g);
    VANTREL_TRY(generate_subexpression(g, items[i]));
  }
  --g.indent_level;
  return gen_ok();
}

}  // namespace

GenStatus generate_analyze_with(Generator& g, const ast::AnalyzeWith& w) { return write_with_list(g, w.expressions); }
GenStatus generate_with_procedure_options(Generator& g, const ast::WithProcedureOptions& w) {
  return write_with_list(g, w.expressions);
}

// Writes the indexes as nested lists, such as ROLLUP (r1(a, b), r2(c)). Index names and columns
// are both identifiers and use the identifier writer.
GenStatus generate_rollup_property(Generator& g, const ast::RollupProperty& r) {
  write_keyword(g, "ROLLUP (");
  for (std::size_t i = 0; i < r.expressions.size(); ++i) {
    if (i) g.write(", ");
    VANTREL_TRY(generate_identifier(g, r.expressions[i].name));
    g.write('(');
    for (std::size_t k = 0; k < r.expressions[i].expressions.size(); ++k) {
      if (k) g.write(", ");
      VANTREL_TRY(generate_identifier(g, r.expressions[i].expressions[k]));
    }
    g.write(')');
  }
  g.write(')');
  return gen_ok();
}

GenStatus generate_collate_property(Generator& g, const ast::CollateProperty& c) {
  if (c.default_.has_value()) write_keyword(g, "DEFAULT ");
  write_keyword(g, "COLLATE");
  // BigQuery separates COLLATE and its value with a blank; the other targets get an equals sign.
  g.write(g.targets(DialectType::BigQuery) ? ' ' : '=');
  return generate_subexpression(g, c.this_);
}

GenStatus generate_fallback_property(Generator& g, const ast::FallbackProperty& f) {
  if (f.no.has_value()) write_keyword(g, "NO ");
  write_keyword(g, "FALLBACK");
  if (f.protection.has_value()) write_keyword(g, " PROTECTION");
  return gen_ok();
}

GenStatus generate_replace_partition(Generator& g, const ast::ReplacePartition& r) {
  write_keyword(g, "REPLACE PARTITION ");
  VANTREL_TRY(generate_subexpression(g, r.expression));
  if (r.source.has_value()) {
    write_keyword(g, " FROM ");
    VANTREL_TRY(generate_subexpression(g, *r.source));
  }
  return gen_ok();
}

// Writes WITH DATA or WITH NO DATA, optionally followed by AND STATISTICS or AND NO STATISTICS.
// The two NO words are independent of each other.
GenStatus generate_with_data_property(Generator& g, const ast::WithDataProperty& w) {
  write_keyword(g, "WITH ");
  if (w.no.has_value()) write_keyword(g, "NO ");
  write_keyword(g, "DATA");
  if (w.statistics.has_value()) {
    write_keyword(g, " AND ");
    const Expression& s = *w.statistics;
    // Here presence is not enough: a stored false means NO STATISTICS, while an absent field
    // leaves out the whole AND part. Any other stored value gives plain STATISTICS.
    if (s.is(ExpressionKind::Boolean) && !s.as<ast::BooleanLiteral>().value) write_keyword(g, "NO ");
    write_keyword(g, "STATISTICS");
  }
  return gen_ok();
}

// Builds the Teradata clause from left to right, for example WITH NO CONCURRENT ISOLATED LOADING.
// The optional target comes last, after a blank.
GenStatus generate_isolated_loading_property(Generator& g, const ast::IsolatedLoadingProperty& p) {
  write_keyword(g, "WITH");
  if (p.no.has_value()) write_keyword(g, " NO");
  if (p.concurrent.has_value()) write_keyword(g, " CONCURRENT");
  write_keyword(g, " ISOLATED LOADING");
  if (p.target.has_value()) {
    g.write(' ');
    VANTREL_TRY(generate_subexpression(g, *p.target));
  }
  return gen_ok();
}

GenStatus generate_with_schema_binding_property(Generator& g, const ast::WithSchemaBindingProperty& p) {
  write_keyword(g, "WITH ");
  return generate_subexpression(g, p.this_);
}

GenStatus generate_period_for_system_time_constraint(Generator& g, const ast::PeriodForSystemTimeConstraint& p) {
  write_keyword(g, "PERIOD FOR SYSTEM_TIME");
  g.write(" (");
  VANTREL_TRY(generate_subexpression(g, p.this_));
  g.write(", ");
  VANTREL_TRY(generate_subexpression(g, p.expression));
  g.write(')');
  return gen_ok();
}

GenStatus generate_remote_with_connection_model_property(Generator& g,
                                                         const ast::RemoteWithConnectionModelProperty& p) {
  write_keyword(g, "REMOTE WITH CONNECTION ");
  return generate_subexpression(g, p.this_);
}

GenStatus generate_partition_by_range_property_dynamic(Generator& g, const ast::PartitionByRangePropertyDynamic& p) {
  // Selects between two spellings of the same range. With the flag set the parts are START (a) END
  // (b) EVERY (c); without it they are FROM (a) TO (b) and a bare step. One flag governs all the
  // parts, so the spellings never mix.
  const bool start_end = p.use_start_end;
  if (p.start.has_value()) {
    write_keyword(g, start_end ? "START" : "FROM");
    g.write(" (");
    VANTREL_TRY(generate_subexpression(g, *p.start));
    g.write(')');
  }
  if (p.end.has_value()) {
    write_keyword(g, start_end ? " END" : " TO");
    g.write(" (");
    VANTREL_TRY(generate_subexpression(g, *p.end));
    g.write(')');
  }
  if (p.every.has_value()) {
    // Only the EVERY form puts the step in parentheses. In the other form the interval follows
    // directly, as in FROM (a) TO (b) INTERVAL 1 DAY.
    if (start_end) {
      write_keyword(g, " EVERY");
      g.write(" (");
      VANTREL_TRY(generate_partition_interval(g, *p.every));
      g.write(')');
    } else {
      g.write(' ');
      VANTREL_TRY(generate_partition_interval(g, *p.every));
    }
  }
  return gen_ok();
}

GenStatus generate_serde_properties(Generator& g, const ast::SerdeProperties& p) {
  if (p.with_.has_value()) write_keyword(g, "WITH ");
  write_keyword(g, "SERDEPROPERTIES");
  g.write(" (");
  for (std::size_t i = 0; i < p.expressions.size(); ++i) {
    if (i) g.write(", ");
    const Expression& item = p.expressions[i];
    // An equality is taken apart here so that the pair comes out as key=value without blanks
    // around the sign. Other items go to the expression writer whole.
    if (item.is(ExpressionKind::Eq)) {
      const auto& op = item.as<ast::BinaryOp>();
      VANTREL_TRY(generate_subexpression(g, op.left));
      g.write('=');
      VANTREL_TRY(generate_subexpression(g, op.right));
    } else {
      VANTREL_TRY(generate_subexpression(g, item));
    }
  }
  g.write(')');
  return gen_ok();
}

// Writes a run of SET clauses, each with its own leading blank, so an empty span adds nothing.
// Names and values are stored as text and copied as they are.
GenStatus generate_function_set_options(Generator& g, std::span<const ast::FunctionSetOption> options) {
  for (const auto& o : options) {
    write_keyword(g, " SET ");
    g.write(o.name);
    // A setting either has a value, joined by TO or by the sign as recorded in use_to, or takes
    // the session's present value through FROM CURRENT.
    if (const auto* v = o.value.get_if<ast::FunctionSetValue::Value>()) {
      g.write(v->use_to ? " TO " : " = ");
      g.write(v->value);
    } else {
      write_keyword(g, " FROM CURRENT");
    }
  }
  return gen_ok();
}

GenStatus generate_merge_tree_ttl(Generator& g, const ast::MergeTreeTTL& t) {
  write_keyword(g, "TTL");
  // The layout over several lines needs both pretty mode and the ClickHouse target. The other
  // combinations take the single-line path, which returns before the code below.
  if (!(g.config().pretty && g.targets(DialectType::ClickHouse))) {
    g.write(' ');
    VANTREL_TRY(generate_list(g, t.expressions));
    // WHERE comes before GROUP BY, and SET comes last. The clause nodes write their own keywords
    // here, whereas the pretty path below writes them itself.
    for (const auto* part : {&t.where_, &t.group}) {
      if (!part->has_value()) continue;
      g.write(' ');
      VANTREL_TRY(generate_subexpression(g, **part));
    }
    if (t.aggregates.has_value()) {
      write_keyword(g, " SET ");
      // A tuple holds several assignments. Listing its elements keeps the tuple's own parentheses
      // out of the SET clause.
      if (t.aggregates->is(ExpressionKind::Tuple)) {
        VANTREL_TRY(generate_list(g, t.aggregates->as<ast::Tuple>().expressions));
      } else {
        VANTREL_TRY(generate_subexpression(g, *t.aggregates));
      }
    }
    return gen_ok();
  }
  // write_ttl_lines leaves the first line break to its caller, so the break is written before the
  // call, here and after each keyword below.
  g.write('\n');
  VANTREL_TRY(write_ttl_lines(g, t.expressions));
  if (t.where_.has_value()) {
    g.write('\n');
    write_indent(g);
    // The node is opened up so that the keyword stands alone on its line with the condition one
    // level deeper. Handing over the whole node would leave that layout to the node's own writer.
    if (t.where_->is(ExpressionKind::Where)) {
      write_keyword(g, "WHERE");
      g.write('\n');
      // Wraps the single condition in a span of one element, so the same line writer serves lists
      // and single values. The span only points into the tree and owns nothing.
      VANTREL_TRY(write_ttl_lines(g, std::span<const Expression>(&t.where_->as<ast::Where>().this_, 1)));
    } else {
      VANTREL_TRY(generate_subexpression(g, *t.where_));
    }
  }
  if (t.group.has_value()) {
    g.write('\n');
    write_indent(g);
    if (t.group->is(ExpressionKind::Group)) {
      write_keyword(g, "GROUP BY");
      g.write('\n');
      VANTREL_TRY(write_ttl_lines(g, t.group->as<ast::Group>().expressions));
    } else {
      VANTREL_TRY(generate_subexpression(g, *t.group));
    }
  }
  if (t.aggregates.has_value()) {
    g.write('\n');
    write_indent(g);
    write_keyword(g, "SET");
    g.write('\n');
    if (t.aggregates->is(ExpressionKind::Tuple)) {
      VANTREL_TRY(write_ttl_lines(g, t.aggregates->as<ast::Tuple>().expressions));
    } else {
      // A single assignment that is not a tuple takes the same path as a list of one, so its
      // indentation matches.
      VANTREL_TRY(write_ttl_lines(g, std::span<const Expression>(&*t.aggregates, 1)));
    }
  }
  return gen_ok();
}

}  // namespace varilex

// ----------------------------------------------------------------------------
// Table-property nodes of the storage and warehouse dialects: CHECKSUM,
// DISTKEY, SORTKEY, ENVIRONMENT, INPUTFORMAT / OUTPUTFORMAT, the file format
// (STORED AS, USING or FILE_FORMAT), a schema COMMENT, WITH JOURNAL TABLE and
// SYSTEM_VERSIONING (alone and as a CREATE TABLE setting), and the Doris and
// StarRocks PROPERTIES list.

namespace varilex {

namespace {

GenStatus write_keys(Generator& g, const Expression& e) {
  // Sort keys stored as a tuple are written without the tuple's own parentheses, because the
  // caller adds a pair. Otherwise two keys would come out as SORTKEY((a, b)).
  if (e.is(ExpressionKind::Tuple)) return generate_list(g, e.as<ast::Tuple>().expressions);
  return generate_subexpression(g, e);
}

}  // namespace

GenStatus generate_checksum_property(Generator& g, const ast::ChecksumProperty& p) {
  write_keyword(g, "CHECKSUM");
  g.write('=');
  // ON wins over DEFAULT, and with neither flag present the value is OFF.
  write_keyword(g, p.on.has_value() ? "ON" : p.default_.has_value() ? "DEFAULT" : "OFF");
  return gen_ok();
}

GenStatus generate_dist_key_property(Generator& g, const ast::DistKeyProperty& p) {
  write_keyword(g, "DISTKEY");
  g.write('(');
  VANTREL_TRY(generate_subexpression(g, p.this_));
  g.write(')');
  return gen_ok();
}

GenStatus generate_sort_key_property(Generator& g, const ast::SortKeyProperty& p) {
  if (p.compound.has_value()) write_keyword(g, "COMPOUND ");
  write_keyword(g, "SORTKEY");
  g.write('(');
  VANTREL_TRY(write_keys(g, p.this_));
  g.write(')');
  return gen_ok();
}

GenStatus generate_enviroment_property(Generator& g, const ast::EnviromentProperty& p) {
  write_keyword(g, "ENVIRONMENT");
  g.write(" (");
  VANTREL_TRY(generate_list(g, p.expressions));
  g.write(')');
  return gen_ok();
}

GenStatus generate_input_output_format(Generator& g, const ast::InputOutputFormat& p) {
  if (p.input_format.has_value()) {
    write_keyword(g, "INPUTFORMAT ");
    VANTREL_TRY(generate_subexpression(g, *p.input_format));
  }
  if (p.output_format.has_value()) {
    // The blank is needed only between the two formats; with the output format alone the text
    // starts at its keyword.
    if (p.input_format.has_value()) g.write(' ');
    write_keyword(g, "OUTPUTFORMAT ");
    VANTREL_TRY(generate_subexpression(g, *p.output_format));
  }
  return gen_ok();
}

GenStatus generate_file_format_property(Generator& g, const ast::FileFormatProperty& p) {
  // A format recorded in the Hive manner keeps STORED AS for any target, and the Hive target
  // forces it for the rest. This test comes before the Spark one, so such a format does not become
  // USING.
  if (p.hive_format.has_value() || g.targets(D::Hive)) {
    write_keyword(g, "STORED AS ");
    if (!p.this_.has_value()) return gen_ok();
    // A format name held as an identifier is written in upper case, so parquet becomes STORED AS
    // PARQUET. Other nodes, such as an INPUTFORMAT pair, must keep their own text.
    if (p.this_->is(ExpressionKind::Identifier)) {
      write_keyword(g, vantrel::ascii::upper(p.this_->as<ast::Identifier>().name));
      return gen_ok();
    }
    return generate_subexpression(g, *p.this_);
  }
  if (g.targets(D::Spark) || g.targets(D::Databricks)) {
    write_keyword(g, "USING ");
    if (!p.this_.has_value()) return gen_ok();
    return generate_subexpression(g, *p.this_);
  }
  write_keyword(g, "FILE_FORMAT");
  g.write(" = ");
  // A single format value takes precedence. The list of options in parentheses is used only when
  // there is none.
  if (p.this_.has_value()) return generate_subexpression(g, *p.this_);
  if (p.expressions.empty()) return gen_ok();
  return write_parenthesized_list(g, p.expressions);
}

GenStatus generate_schema_comment_property(Generator& g, const ast::SchemaCommentProperty& p) {
  write_keyword(g, "COMMENT ");
  return generate_subexpression(g, p.this_);
}

GenStatus generate_with_journal_table_property(Generator& g, const ast::WithJournalTableProperty& p) {
  write_keyword(g, "WITH JOURNAL TABLE");
  g.write('=');
  return generate_subexpression(g, p.this_);
}

namespace {

// The settings of a system-versioning clause in their fixed order, each
// prefix upper case and its value rendered alone by a generator from `make`.
// Nothing is appended to `g` before every value has been rendered.
template <class MakeGenerator>
vantrel::Result<std::vector<std::string>, SqlError> system_versioning_settings(
    Generator& g, const ast::WithSystemVersioningProperty& p, MakeGenerator make) {
  std::vector<std::string> settings;
  // The slot order fixes the order of the settings: history table, consistency check, retention
  // period.
  const std::pair<const std::optional<Expression>*, std::string_view> slots[] = {
      {&p.this_, "HISTORY_TABLE="}, {&p.data_consistency, "DATA_CONSISTENCY_CHECK="},
      {&p.retention_period, "HISTORY_RETENTION_PERIOD="}};
  for (const auto& [slot, prefix] : slots) {
    if (!slot->has_value()) continue;
    // Each value gets a fresh generator, so its output holds that value alone and can be joined to
    // the prefix as one string.
    Generator inner = make();
    VANTREL_TRY(generate_subexpression(inner, **slot));
    // A loss the value reported stays reported.
    for (auto& message : inner.unsupported_messages) g.unsupported_messages.push_back(std::move(message));
    settings.push_back(std::string(prefix) + inner.output);
  }
  return settings;
}

// SYSTEM_VERSIONING=ON(setting, ...), or ON / OFF alone.
void write_system_versioning(Generator& g, const std::vector<std::string>& settings, bool on) {
  write_keyword(g, "SYSTEM_VERSIONING");
  g.write('=');
  // Settings make sense only when versioning is on, so their presence forces ON. The on flag is
  // consulted only when there are none.
  if (settings.empty()) {
    write_keyword(g, on ? "ON" : "OFF");
    return;
  }
  write_keyword(g, "ON");
  g.write('(');
  for (std::size_t i = 0; i < settings.size(); ++i) {
    if (i) g.write(", ");
    g.write(settings[i]);
  }
  g.write(')');
}

}  // namespace

GenStatus generate_with_system_versioning_property(Generator& g, const ast::WithSystemVersioningProperty& p) {
  // The settings are written in the generic form whatever the target.
  const auto make = [&g] { return scratch_generator(g, std::make_shared<const GeneratorConfig>()); };
  // The values are rendered before WITH( is written, so a failing value returns with no part of
  // this clause in the output.
  VANTREL_ASSIGN_OR_RETURN(std::vector<std::string> settings, system_versioning_settings(g, p, make));
  // The wrapper and its closing parenthesis depend on the same flag, giving
  // WITH(SYSTEM_VERSIONING=ON) or the bare setting.
  if (p.with_.has_value()) g.write("WITH(");
  write_system_versioning(g, settings, p.on.has_value());
  if (p.with_.has_value()) g.write(')');
  return gen_ok();
}

GenStatus generate_properties_clause(Generator& g, std::span<const Expression> items) {
  write_keyword(g, "PROPERTIES");
  g.write(" (");
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) g.write(", ");
    VANTREL_TRY(generate_option_item(g, items[i]));
  }
  g.write(')');
  return gen_ok();
}

GenStatus generate_system_versioning_clause(Generator& g, const ast::WithSystemVersioningProperty& p) {
  // Inside CREATE TABLE the values follow the run's own settings.
  const auto make = [&g] { return scratch_generator_like(g); };
  VANTREL_ASSIGN_OR_RETURN(std::vector<std::string> settings, system_versioning_settings(g, p, make));
  // No WITH is written here even if the node carries the flag. The clause is one setting among
  // those of the table, whose writer supplies what surrounds it.
  write_system_versioning(g, settings, p.on.has_value());
  return gen_ok();
}

}  // namespace varilex

// ----------------------------------------------------------------------------
// Text around an expression, TAG lists, name=value properties, property lists,
// ON and ON CLUSTER, the wrappers that are nothing but their one child, and
// dictionary ranges.

namespace varilex {

GenStatus generate_tag(Generator& g, const ast::Tag& t) {
  // The three parts follow each other with no blanks added, so any spacing has to be part of the
  // prefix or postfix itself.
  for (const auto* part : {&t.prefix, &t.this_, &t.postfix})
    if (part->has_value()) VANTREL_TRY(generate_subexpression(g, **part));
  return gen_ok();
}

GenStatus generate_tags(Generator& g, const ast::Tags& t) {
  write_keyword(g, "TAG");
  g.write(" (");
  VANTREL_TRY(generate_list(g, t.expressions));
  g.write(')');
  return gen_ok();
}

GenStatus generate_property(Generator& g, const ast::Property& p) {
  VANTREL_TRY(generate_subexpression(g, p.this_));
  // A property without a value is a bare name, so the sign is left out together with the value.
  if (!p.value.has_value()) return gen_ok();
  g.write('=');
  return generate_subexpression(g, *p.value);
}

GenStatus generate_properties(Generator& g, const ast::Properties& p) { return generate_list(g, p.expressions); }

GenStatus generate_on_property(Generator& g, const ast::OnProperty& p) {
  write_keyword(g, "ON ");
  return generate_subexpression(g, p.this_);
}

GenStatus generate_on_cluster(Generator& g, const ast::OnCluster& c) {
  write_keyword(g, "ON CLUSTER ");
  return generate_subexpression(g, c.this_);
}

// These overloads serve nodes that add no text of their own: the output is exactly that of the
// child. The record type selects the overload, so another such node needs its own.
GenStatus generate_inner_expression(Generator& g, const ast::SqlReadWriteProperty& p) {
  return generate_subexpression(g, p.this_);
}
GenStatus generate_inner_expression(Generator& g, const ast::StabilityProperty& p) {
  return generate_subexpression(g, p.this_);
}
GenStatus generate_inner_expression(Generator& g, const ast::ViewAttributeProperty& p) {
  return generate_subexpression(g, p.this_);
}

GenStatus generate_dict_range(Generator& g, const ast::DictRange& r) {
  // The clause name (LIFETIME, RANGE) is a stored word, never quoted.
  const std::string* name = nullptr;
  if (r.this_.is(ExpressionKind::Identifier)) name = &r.this_.as<ast::Identifier>().name;
  if (r.this_.is(ExpressionKind::Var)) name = &r.this_.as<ast::Var>().this_;
  // A stored name is used only if it is a single word. Anything else falls back to RANGE, so the
  // clause still opens with a keyword.
  if (name != nullptr && is_word(*name)) {
    write_keyword(g, *name);
  } else {
    write_keyword(g, "RANGE");
  }
  g.write('(');
  // With both limits the clause reads, for example, LIFETIME(MIN 0 MAX 3600).
  if (r.min.has_value()) {
    write_keyword(g, "MIN ");
    VANTREL_TRY(generate_subexpression(g, *r.min));
  }
  if (r.max.has_value()) {
    write_keyword(g, " MAX ");
    VANTREL_TRY(generate_subexpression(g, *r.max));
  }
  g.write(')');
  return gen_ok();
}

// Writes one TTL rule: the time expression, then what happens when it is reached, as in d +
// INTERVAL 1 MONTH TO DISK 'cold'. With no action set, the expression stands alone.
GenStatus generate_merge_tree_ttl_action(Generator& g, const ast::MergeTreeTTLAction& a) {
  VANTREL_TRY(generate_subexpression(g, a.this_));
  if (a.delete_.has_value()) write_keyword(g, " DELETE");
  // Each action pairs its value with complete keywords, blanks included. Supporting another action
  // with a value takes one more row, placed where its text should appear.
  const std::pair<const std::optional<Expression>*, std::string_view> targets[] = {
      {&a.recompress, " RECOMPRESS "}, {&a.to_disk, " TO DISK "}, {&a.to_volume, " TO VOLUME "}};
  for (const auto& [value, words] : targets) {
    if (!value->has_value()) continue;
    write_keyword(g, words);
    VANTREL_TRY(generate_subexpression(g, **value));
  }
  return gen_ok();
}

}  // namespace varilex
