// What a validation run derives from its schema alone: the NamespaceSchema,
// the index of its tables (each column's type class worked out once), the
// names each table offers the scope checks, the relationships its foreign
// keys declare and the findings on those keys.
// A batch or a corpus validates many statements against one schema, so
// this is built once and kept on the thread for the next run whose schema
// has the same contents. Internal to the validation library.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "sql/dialects/dialect_type.h"
#include "sql/optimizer/schema/validation_schema.h"
#include "sql/validation/relationships.h"
#include "sql/validation/table_names.h"

namespace varilex::validation {

class SchemaRun {
 public:
  SchemaRun(std::vector<optimizer::SchemaTable> tables, std::shared_ptr<const optimizer::NamespaceSchema> names,
            DialectType dialect);
  SchemaRun(const SchemaRun&) = delete;
  SchemaRun& operator=(const SchemaRun&) = delete;

  bool serves(const std::vector<optimizer::SchemaTable>& tables, DialectType dialect) const {
    return dialect_ == dialect && tables_ == tables;
  }
  const optimizer::NamespaceSchema& namespace_schema() const { return *names_; }
  const TableColumnIndex& index() const { return index_; }
  // Filled table by table as the checks first read one.
  SchemaTableNames& table_names() { return table_names_; }
  // Worked out on first need; a SchemaRun is reached from one thread only
  // (the one that keeps it), so no lock guards them.
  const Relationships& relationships();
  const Diagnostics& foreign_key_findings(bool strict);

 private:
  std::vector<optimizer::SchemaTable> tables_;
  DialectType dialect_;
  std::shared_ptr<const optimizer::NamespaceSchema> names_;
  TableColumnIndex index_;  // points into *names_
  SchemaTableNames table_names_;  // points into *names_
  std::optional<Relationships> relationships_;
  std::array<std::optional<Diagnostics>, 2> foreign_keys_;  // not strict, strict
};

// The run of `schema` under `dialect`: the thread's previous one when its
// schema had the same tables (every field compared, so two schemas alike
// in content share it and a freed schema's address reused means nothing),
// else built afresh and kept in its place.
std::shared_ptr<SchemaRun> schema_run(const optimizer::ValidationSchema& schema, DialectType dialect);

}  // namespace varilex::validation
