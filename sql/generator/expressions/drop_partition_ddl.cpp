// ADD PARTITION, TRUNCATE TABLE, one action of a MergeTree TTL rule and
// CREATE TASK.
#include "sql/ast/records.h"
#include "sql/generator/expressions/expressions_internal.h"
#include "sql/generator/generated/writers.h"
#include "sql/generator/output.h"

namespace varilex {

GenStatus generate_add_partition(Generator& g, const ast::AddPartition& a) {
  write_keyword(g, a.exists ? "ADD IF NOT EXISTS " : "ADD ");
  VANTREL_TRY(generate_subexpression(g, a.this_));
  if (!a.location.has_value()) return gen_ok();
  g.write(' ');
  return generate_subexpression(g, *a.location);
}

GenStatus generate_truncate_table(Generator& g, const ast::TruncateTable& t) {
  // Only the tables are written: the modifiers of the statement form are
  // reported, not lost in silence.
  VANTREL_TRY(expr_detail::report_dropped(g, "a modifier of TRUNCATE TABLE",
                                          t.is_database.has_value() || t.exists || t.only.has_value() ||
                                              t.cluster.has_value() || t.identity.has_value() ||
                                              t.option.has_value() || t.partition.has_value()));
  write_keyword(g, "TRUNCATE TABLE ");
  return generate_list(g, t.expressions);
}

GenStatus generate_merge_tree_ttl_action(Generator& g, const ast::MergeTreeTTLAction& a) {
  VANTREL_TRY(generate_subexpression(g, a.this_));
  if (a.delete_.has_value()) write_keyword(g, " DELETE");
  const std::pair<const std::optional<Expression>*, std::string_view> targets[] = {
      {&a.recompress, " RECOMPRESS "}, {&a.to_disk, " TO DISK "}, {&a.to_volume, " TO VOLUME "}};
  for (const auto& [value, words] : targets) {
    if (!value->has_value()) continue;
    write_keyword(g, words);
    VANTREL_TRY(generate_subexpression(g, **value));
  }
  return gen_ok();
}

GenStatus generate_create_task(Generator& g, const ast::CreateTask& t) {
  write_keyword(g, "CREATE");
  if (t.or_replace) write_keyword(g, " OR REPLACE");
  write_keyword(g, " TASK");
  if (t.if_not_exists) write_keyword(g, " IF NOT EXISTS");
  // The name and the options are the source's own text.
  g.write(' ');
  g.write(t.name);
  if (!t.properties.empty()) {
    if (t.properties.front() != '\n' && t.properties.front() != ' ') g.write(' ');
    g.write(t.properties);
  }
  write_keyword(g, " AS ");
  return generate_subexpression(g, t.body);
}

}  // namespace varilex
