// Table, view, routine and model properties: property lists (TBLPROPERTIES,
// OPTIONS, SETTINGS, SET), keyword properties, dictionary properties,
// routine properties, retention and model properties; the Teradata and
// Hive table properties and the refresh trigger of a materialized view.
#include <string>
#include <string_view>

#include "sql/ast/records.h"
#include "sql/generator/expressions/expressions.h"
#include "sql/generator/expressions/expressions_internal.h"
#include "sql/generator/expressions/writer_support.h"
#include "sql/generator/generated/writers.h"
#include "sql/generator/identifiers.h"
#include "sql/generator/items.h"
#include "sql/generator/output.h"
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
  // The caller has already written "(", and this function writes the matching ")", so callers
  // return its result directly. Two items a and b come out as a line "a," and a line "b" between
  // the brackets. A count of zero would leave an empty line, which is why the OPTIONS and
  // TRANSFORM writers deal with empty lists first.
  g.write('\n');
  {
    // The scope covers just the items and is undone on an early return as well, so a failing item
    // does not leave the generator indented.
    IndentScope deeper(g, 1);
    for (std::size_t i = 0; i < count; ++i) {
      if (i) g.write(",\n");
      write_indent(g);
      VANTREL_TRY(item(i));
    }
  }
  // A bare line break with no indent after it puts the parenthesis in the first column, even when
  // the clause itself is nested.
  g.write("\n)");
  return gen_ok();
}

}  // namespace

// --- property lists -----------------------------------------------------------------

GenStatus generate_tblproperties_clause(Generator& g, std::span<const Expression> items) {
  write_keyword(g, "TBLPROPERTIES");
  g.write(" (");
  // Both layouts go through this one lambda, so they differ only in line breaks and never in how
  // an item is written.
  const auto item = [&](std::size_t i) { return generate_option_item(g, items[i]); };
  if (g.config().pretty) return write_items_one_a_line(g, items.size(), item);
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) g.write(", ");
    VANTREL_TRY(item(i));
  }
  g.write(')');
  return gen_ok();
}

GenStatus generate_options_property(Generator& g, const ast::OptionsProperty& p) {
  write_keyword(g, "OPTIONS");
  // An empty list is still a stated OPTIONS clause, so it is kept as "OPTIONS ()". Returning here
  // also keeps a zero count away from the one-a-line layout.
  if (p.entries.empty()) {
    g.write(" ()");
    return gen_ok();
  }
  g.write(" (");
  // Keys are written as identifiers and so follow the identifier rules, while values are full
  // expressions: "key=value" with no blanks.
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
  // A line for each setting is used only in pretty mode and from two settings up. A lone setting
  // stays beside the keyword, as in "SETTINGS a = 1".
  if (!g.config().pretty || p.expressions.size() < 2) {
    g.write(' ');
    return generate_list(g, p.expressions);
  }
  // The clause has no closing bracket, so the deeper level can last until the function returns.
  // The line break comes before each item, which moves the first setting off the keyword's line
  // too.
  IndentScope deeper(g, 1);
  for (std::size_t i = 0; i < p.expressions.size(); ++i) {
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
  // The blank is written only when something follows, so a bare EXTERNAL has no trailing blank.
  // MATERIALIZED and SHARING below treat their optional child in the same way.
  if (!p.this_.has_value()) return gen_ok();
  g.write(' ');
  return generate_subexpression(g, *p.this_);
}

GenStatus generate_temporary_property(Generator& g, const ast::TemporaryProperty& p) {
  // The optional child is a qualifier that stands before the keyword, as in GLOBAL TEMPORARY, so
  // the separating blank comes after it.
  if (p.this_.has_value()) {
    VANTREL_TRY(generate_subexpression(g, *p.this_));
    g.write(' ');
  }
  write_keyword(g, "TEMPORARY");
  return gen_ok();
}

GenStatus generate_transient_property(Generator& g, const ast::TransientProperty& p) {
  // Output for no particular dialect counts as able to hold TRANSIENT, so the generic form loses
  // nothing.
  const bool transient = g.targets(D::Snowflake) || g.targets(kNoDialect);
  // The loss is reported before any text is written. If the report itself fails, the function ends
  // with no output.
  if (!transient) VANTREL_TRY(report_unsupported(g, "TRANSIENT is dropped for targets other than Snowflake"));
  if (p.this_.has_value()) {
    VANTREL_TRY(generate_subexpression(g, *p.this_));
    // The child is written for every target, but the blank only when the keyword follows.
    // Otherwise the dropped word would leave a stray blank behind.
    if (transient) g.write(' ');
  }
  if (transient) write_keyword(g, "TRANSIENT");
  return gen_ok();
}

GenStatus generate_volatile_property(Generator& g, const ast::VolatileProperty& p) {
  // Only the presence of the child matters, and it means negation. Its value is not looked at.
  write_keyword(g, p.this_.has_value() ? "NOT VOLATILE" : "VOLATILE");
  return gen_ok();
}

GenStatus generate_materialized_property(Generator& g, const ast::MaterializedProperty& p) {
  write_keyword(g, "MATERIALIZED");
  if (!p.this_.has_value()) return gen_ok();
  g.write(' ');
  return generate_subexpression(g, *p.this_);
}

GenStatus generate_sharing_property(Generator& g, const ast::SharingProperty& p) {
  write_keyword(g, "SHARING");
  // This property, like DEFINER, has blanks around "=", so neither goes through write_assignment,
  // which writes none.
  if (!p.this_.has_value()) return gen_ok();
  g.write(" = ");
  return generate_subexpression(g, *p.this_);
}

GenStatus generate_algorithm_property(Generator& g, const ast::AlgorithmProperty& p) {
  return write_assignment(g, "ALGORITHM", p.this_);
}

GenStatus generate_definer_property(Generator& g, const ast::DefinerProperty& p) {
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
  // DEFAULT is an optional word in front of the same assignment: "DEFAULT CHARACTER SET=utf8" or
  // "CHARACTER SET=utf8".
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
  // ClickHouse spells its sampling key as SAMPLE BY; other targets get the single word.
  return expr_detail::generate_keyword_and_value(g, g.targets(D::ClickHouse) ? "SAMPLE BY" : "SAMPLE", p.this_);
}

// --- table-definition properties ------------------------------------------------------------

GenStatus generate_like_property(Generator& g, const ast::LikeProperty& p) {
  VANTREL_TRY(expr_detail::generate_keyword_and_value(g, "LIKE", p.this_));
  // The options follow the source table with a blank before each and no commas between them.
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
  // KEY is a prefix chosen by presence alone. The properties come last and bring their own
  // parentheses, which are left out when there are none.
  if (p.key.has_value()) write_keyword(g, "KEY ");
  VANTREL_TRY(expr_detail::generate_keyword_and_value(g, "ENCODE", p.this_));
  if (p.properties.empty()) return gen_ok();
  g.write(" (");
  VANTREL_TRY(generate_list(g, p.properties));
  g.write(')');
  return gen_ok();
}

namespace {

// A setting of a dictionary property: a (key, value) pair as "key value".
GenStatus write_dict_setting(Generator& g, const Expression& item) {
  // Anything other than a pair is written as the expression it is, so a setting does not have to
  // be a tuple.
  if (!item.is(K::Tuple)) return generate_subexpression(g, item);
  const auto& pair = item.as<ast::Tuple>().expressions;
  // Only two elements can be written, so a longer tuple is reported before its first element goes
  // out. A tuple (k, v) gives "k v", a tuple of one gives just the key, and an empty tuple writes
  // nothing.
  VANTREL_TRY(expr_detail::report_dropped(g, "a dictionary setting element after the key and value", pair.size() > 2));
  if (pair.empty()) return gen_ok();
  VANTREL_TRY(generate_subexpression(g, pair[0]));
  if (pair.size() < 2) return gen_ok();
  g.write(' ');
  return generate_subexpression(g, pair[1]);
}

// SOURCE, LAYOUT ...: a word held as a name; any other name is quoted.
GenStatus write_dict_name(Generator& g, const Expression& name) {
  if (name.is(K::Identifier)) {
    const auto& id = name.as<ast::Identifier>();
    // A plain name is treated as a keyword, so it follows the keyword case of the output. Quoting
    // it would turn a clause word such as SOURCE into an ordinary name.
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
  // A node that is neither an identifier nor a variable has no word to offer, and DICTIONARY
  // stands in for it.
  write_keyword(g, "DICTIONARY");
  return gen_ok();
}

}  // namespace

// Builds two nested brackets, NAME(KIND(settings)), for example "LAYOUT(FLAT())". Both are opened
// on the way down whatever is present, so the single "))" at the end closes them on each
// successful path.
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
    // Empty settings stay on one line even in pretty mode, so the inner brackets remain "()" and
    // are not split by a blank line.
    if (g.config().pretty && !items.empty()) {
      g.write('\n');
      {
        IndentScope deeper(g, 1);
        for (std::size_t i = 0; i < items.size(); ++i) {
          if (i) g.write(",\n");
          write_indent(g);
          VANTREL_TRY(write_dict_setting(g, items[i]));
        }
      }
      // The deeper scope has ended by now, so the closing brackets line up with the line that
      // opened the property. write_items_one_a_line is not used here because it would close one
      // bracket, not two, and at the start of the line.
      write_newline(g);
    } else {
      for (std::size_t i = 0; i < items.size(); ++i) {
        if (i) g.write(' ');
        VANTREL_TRY(write_dict_setting(g, items[i]));
      }
    }
  } else if (p.settings.has_value()) {
    // Settings that are not a tuple are a single expression and are written whole between the
    // inner brackets.
    VANTREL_TRY(generate_subexpression(g, *p.settings));
  }
  g.write("))");
  return gen_ok();
}

// --- routine properties ------------------------------------------------------------------

GenStatus generate_returns_property(Generator& g, const ast::ReturnsProperty& p) {
  write_keyword(g, "RETURNS");
  if (p.is_table.has_value()) write_keyword(g, " TABLE");
  // The table description wins over the plain type when both are present, so only one of them
  // follows RETURNS. With neither, the clause ends after its keywords.
  const std::optional<Expression>& type = p.table.has_value() ? p.table : p.this_;
  if (type.has_value()) {
    g.write(' ');
    VANTREL_TRY(generate_subexpression(g, *type));
  }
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
  // A Boolean counts by its value, so a stored false means OFF. The word forms below are compared
  // without regard to case.
  if (e.is(K::Boolean)) return e.as<ast::BooleanLiteral>().value;
  if (e.is(K::Var)) return vantrel::ascii::iequals(e.as<ast::Var>().this_, "ON");
  if (e.is(K::Identifier)) return vantrel::ascii::iequals(e.as<ast::Identifier>().name, "ON");
  if (e.is(K::Column)) {
    const auto& c = e.as<ast::Column>();
    // An unquoted ON can also arrive as a column name. A qualified one such as t.on is a real
    // column and does not count.
    return !c.table.has_value() && vantrel::ascii::iequals(c.name.name, "ON");
  }
  // Any other kind of node is read as OFF, which makes generate_data_deletion_property leave out
  // the filter and the period.
  return false;
}

}  // namespace

GenStatus generate_data_deletion_property(Generator& g, const ast::DataDeletionProperty& p) {
  write_keyword(g, "DATA_DELETION=");
  if (!is_on(p.on)) {
    // OFF has no place for the two settings. If either is present, its loss is reported before the
    // word is written, and a failing report stops the output there.
    VANTREL_TRY(expr_detail::report_dropped(g, "the filter column and retention period of DATA_DELETION=OFF",
                                            p.filter_column.has_value() || p.retention_period.has_value()));
    write_keyword(g, "OFF");
    return gen_ok();
  }
  write_keyword(g, "ON");
  // Plain ON takes no brackets. This return ensures that the code below has at least one setting
  // to put between them.
  if (!p.filter_column.has_value() && !p.retention_period.has_value()) return gen_ok();
  g.write('(');
  if (p.filter_column.has_value()) {
    VANTREL_TRY(write_assignment(g, "FILTER_COLUMN", *p.filter_column));
    // The comma depends on the second setting being present. Both give "ON(FILTER_COLUMN=ts,
    // RETENTION_PERIOD=...)", and one alone stands without a comma.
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

GenStatus generate_include_property(Generator& g, const ast::IncludeProperty& p) {
  // The order is fixed: the included item, then its column definition, then the alias. Each
  // optional part brings its own leading blank.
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
  // INPUT stays on one line in pretty mode too, unlike OUTPUT and TRANSFORM below.
  write_keyword(g, "INPUT");
  g.write('(');
  VANTREL_TRY(generate_subexpression(g, p.this_));
  g.write(')');
  return gen_ok();
}

GenStatus generate_output_model_property(Generator& g, const ast::OutputModelProperty& p) {
  write_keyword(g, "OUTPUT");
  g.write('(');
  if (!g.config().pretty) {
    VANTREL_TRY(generate_subexpression(g, p.this_));
    g.write(')');
    return gen_ok();
  }
  // A list of one item: the index is ignored, and the helper is used for its layout and for the
  // closing parenthesis.
  return write_items_one_a_line(g, 1, [&](std::size_t) { return generate_subexpression(g, p.this_); });
}

GenStatus generate_transform_model_property(Generator& g, const ast::TransformModelProperty& p) {
  write_keyword(g, "TRANSFORM");
  g.write('(');
  // An empty list takes the compact path even in pretty mode, which gives "TRANSFORM()" with no
  // empty line inside.
  if (!g.config().pretty || p.expressions.empty()) {
    VANTREL_TRY(generate_list(g, p.expressions));
    g.write(')');
    return gen_ok();
  }
  // The helper writes the closing parenthesis, so nothing may be added after this call.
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
  // The array fixes the order: the object name, then FOR or IN, then the lock type, as in "LOCKING
  // TABLE t FOR ACCESS". A missing part is skipped together with its blank, and the pointers avoid
  // copying the expressions.
  for (const auto* part : {&p.this_, &p.for_or_in, &p.lock_type}) {
    if (!part->has_value()) continue;
    g.write(' ');
    VANTREL_TRY(generate_subexpression(g, **part));
  }
  if (p.override_.has_value()) write_keyword(g, " OVERRIDE");
  return gen_ok();
}

GenStatus generate_merge_block_ratio_property(Generator& g, const ast::MergeBlockRatioProperty& p) {
  // The three forms exclude one another, with NO tested first, then DEFAULT, then a value. PERCENT
  // is reached only in the value form, since the first two return early.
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
  if (p.percent.has_value()) write_keyword(g, " PERCENT");
  return gen_ok();
}

GenStatus generate_on_commit_property(Generator& g, const ast::OnCommitProperty& p) {
  // Deleting has to be marked in the node; without the mark the rows are preserved.
  write_keyword(g, p.delete_.has_value() ? "ON COMMIT DELETE ROWS" : "ON COMMIT PRESERVE ROWS");
  return gen_ok();
}

GenStatus generate_set_property(Generator& g, const ast::SetProperty& p) {
  // The node stands for one of two words, and without the multi mark it is SET.
  write_keyword(g, p.multi.has_value() ? "MULTISET" : "SET");
  return gen_ok();
}

GenStatus generate_clustered_by_property(Generator& g, const ast::ClusteredByProperty& p) {
  write_keyword(g, "CLUSTERED BY");
  g.write(" (");
  VANTREL_TRY(generate_list(g, p.expressions));
  g.write(')');
  if (p.sorted_by.has_value()) {
    write_keyword(g, " SORTED BY");
    g.write(" (");
    // The brackets are written here, so the sort columns are passed to the writer of a tuple's
    // items and not written as a whole expression, which could add a second pair.
    VANTREL_TRY(generate_tuple_items(g, *p.sorted_by));
    g.write(')');
  }
  // The bucket count is the last part, which completes a clause such as "CLUSTERED BY (a) SORTED
  // BY (b) INTO 4 BUCKETS".
  if (p.buckets.has_value()) {
    write_keyword(g, " INTO ");
    VANTREL_TRY(generate_subexpression(g, *p.buckets));
    write_keyword(g, " BUCKETS");
  }
  return gen_ok();
}

GenStatus generate_refresh_trigger_property(Generator& g, const ast::RefreshTriggerProperty& p) {
  write_keyword(g, "REFRESH ");
  write_stored_keyword(g, p.method);
  // EVERY and STARTS can only follow ON and a kind. Without a kind a schedule is reported as
  // unsupported, and the text stops after the refresh method.
  if (!p.kind.has_value()) {
    if (p.every.has_value() || p.starts.has_value())
      return report_unsupported(g, "REFRESH writes a schedule only after ON and its kind");
    return gen_ok();
  }
  write_keyword(g, " ON ");
  write_stored_keyword(g, *p.kind);
  if (p.every.has_value()) {
    write_keyword(g, " EVERY ");
    VANTREL_TRY(generate_subexpression(g, *p.every));
    // The unit belongs to the interval, so it is considered only inside EVERY: the value 1 and the
    // unit DAY give " EVERY 1 DAY".
    if (p.unit.has_value()) {
      g.write(' ');
      write_stored_keyword(g, *p.unit);
    }
  }
  // STARTS does not depend on EVERY. A trigger may have a start time without an interval.
  if (p.starts.has_value()) {
    write_keyword(g, " STARTS ");
    VANTREL_TRY(generate_subexpression(g, *p.starts));
  }
  return gen_ok();
}

}  // namespace varilex
