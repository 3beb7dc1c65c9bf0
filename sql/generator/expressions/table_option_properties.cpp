// Table-property nodes of the storage and warehouse dialects: CHECKSUM,
// DISTKEY, SORTKEY, ENVIRONMENT, INPUTFORMAT / OUTPUTFORMAT, the file format
// (STORED AS, USING or FILE_FORMAT), a schema COMMENT, WITH JOURNAL TABLE and
// SYSTEM_VERSIONING.
#include <string>
#include <vector>

#include "sql/ast/records.h"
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

GenStatus generate_with_system_versioning_property(Generator& g, const ast::WithSystemVersioningProperty& p) {
  // The settings are written in the generic form whatever the target, and
  // all of them before anything is appended.
  std::vector<std::string> settings;
  const std::pair<const std::optional<Expression>*, std::string_view> slots[] = {
      {&p.this_, "HISTORY_TABLE="}, {&p.data_consistency, "DATA_CONSISTENCY_CHECK="},
      {&p.retention_period, "HISTORY_RETENTION_PERIOD="}};
  for (const auto& [slot, prefix] : slots) {
    if (!slot->has_value()) continue;
    Generator inner = new_generator();
    VANTREL_TRY(generate_subexpression(inner, **slot));
    settings.push_back(std::string(prefix) + inner.output);
  }
  if (p.with_.has_value()) g.write("WITH(");
  write_keyword(g, "SYSTEM_VERSIONING");
  g.write('=');
  if (!settings.empty()) {
    write_keyword(g, "ON");
    g.write('(');
    for (std::size_t i = 0; i < settings.size(); ++i) {
      if (i) g.write(", ");
      g.write(settings[i]);
    }
    g.write(')');
  } else {
    write_keyword(g, p.on.has_value() ? "ON" : "OFF");
  }
  if (p.with_.has_value()) g.write(')');
  return gen_ok();
}

}  // namespace varilex
