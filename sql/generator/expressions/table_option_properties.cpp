// Table-property nodes of the storage and warehouse dialects: CHECKSUM,
// DISTKEY, SORTKEY, ENVIRONMENT, INPUTFORMAT / OUTPUTFORMAT, the file format
// (STORED AS, USING or FILE_FORMAT), a schema COMMENT, WITH JOURNAL TABLE and
// SYSTEM_VERSIONING (alone and as a CREATE TABLE setting), and the Doris and
// StarRocks PROPERTIES list.
#include <string>
#include <vector>

#include "sql/ast/records.h"
#include "sql/generator/expressions/expressions.h"
#include "sql/generator/items.h"
#include "sql/generator/generated/writers.h"
#include "sql/generator/output.h"
#include "sql/support/ascii.h"

namespace varilex {

namespace {

using D = DialectType;

GenStatus write_keys(Generator& g, const Expression& e) {
  if (e.is(ExpressionKind::Tuple)) return generate_list(g, e.as<ast::Tuple>().expressions);
  return generate_subexpression(g, e);
}

}  // namespace

GenStatus generate_checksum_property(Generator& g, const ast::ChecksumProperty& p) {
  write_keyword(g, "CHECKSUM");
  g.write('=');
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
    if (p.input_format.has_value()) g.write(' ');
    write_keyword(g, "OUTPUTFORMAT ");
    VANTREL_TRY(generate_subexpression(g, *p.output_format));
  }
  return gen_ok();
}

GenStatus generate_file_format_property(Generator& g, const ast::FileFormatProperty& p) {
  if (p.hive_format.has_value() || g.targets(D::Hive)) {
    write_keyword(g, "STORED AS ");
    if (!p.this_.has_value()) return gen_ok();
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
  if (p.this_.has_value()) return generate_subexpression(g, *p.this_);
  if (p.expressions.empty()) return gen_ok();
  g.write('(');
  VANTREL_TRY(generate_list(g, p.expressions));
  g.write(')');
  return gen_ok();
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
  const std::pair<const std::optional<Expression>*, std::string_view> slots[] = {
      {&p.this_, "HISTORY_TABLE="}, {&p.data_consistency, "DATA_CONSISTENCY_CHECK="},
      {&p.retention_period, "HISTORY_RETENTION_PERIOD="}};
  for (const auto& [slot, prefix] : slots) {
    if (!slot->has_value()) continue;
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
  VANTREL_ASSIGN_OR_RETURN(std::vector<std::string> settings,
                           system_versioning_settings(g, p, [] { return new_generator(); }));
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
  const auto make = [&g] {
    Generator inner = generator_with_config(g.shared_config());
    inner.keep_null_ordering = g.keep_null_ordering;
    inner.snowflake_colon_paths = g.snowflake_colon_paths;
    return inner;
  };
  VANTREL_ASSIGN_OR_RETURN(std::vector<std::string> settings, system_versioning_settings(g, p, make));
  write_system_versioning(g, settings, p.on.has_value());
  return gen_ok();
}

}  // namespace varilex
