/*
 * Derives from a schema's tables what a validation run reads again and again, and keeps the latest
 * result for the thread. A call with equal tables and the same dialect gets the kept run back; a
 * different one replaces it. Foreign key results wait until a check asks for them, then stay in
 * the run.
 */
#include "sql/validation/schema_run.h"
#include "sql/support/per_thread.h"

namespace varilex::validation {

// Both parameters are moved from, so the index and names are built from the members, which the
// class must declare first.
SchemaRun::SchemaRun(std::vector<optimizer::SchemaTable> tables, std::shared_ptr<const optimizer::NamespaceSchema> names,
                     DialectType dialect)
    : tables_(std::move(tables)), dialect_(dialect), names_(std::move(names)),
      index_(build_table_column_index(tables_, *names_)), table_names_(*names_, dialect) {}

const Relationships& SchemaRun::relationships() {
  if (!relationships_) relationships_ = collect_declared_relationships(tables_, index_);
  return *relationships_;
}

const Diagnostics& SchemaRun::foreign_key_findings(bool strict) {
  auto& found = foreign_keys_[strict ? 1 : 0];
  if (!found) found = check_foreign_keys(tables_, index_, strict);
  return *found;
}

std::shared_ptr<SchemaRun> schema_run(const optimizer::ValidationSchema& schema, DialectType dialect) {
  constinit thread_local vantrel::PerThread<std::shared_ptr<SchemaRun>> t_last [[gnu::tls_model("initial-exec")]];
  std::shared_ptr<SchemaRun>& last = *t_last;
  if (last && last->serves(schema.tables, dialect)) return last;
  // The NamespaceSchema may already be the thread's from an analysis of
  // the same schema.
  last.reset();
  last = std::make_shared<SchemaRun>(schema.tables, optimizer::shared_namespace_schema(schema, dialect), dialect);
  return last;
}

}  // namespace varilex::validation
