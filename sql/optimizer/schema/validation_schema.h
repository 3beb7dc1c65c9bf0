// The schema a caller describes its tables with (the JSON form of validation
// requests and of the developer tool's --schema file), and its translation
// into the NamespaceSchema that the semantic passes read.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sql/dialects/dialect_type.h"
#include "sql/optimizer/schema/namespace_schema.h"
#include "sql/support/result.h"

namespace vantrel::json {
class RecordDesc;
}

namespace varilex::optimizer {

struct SchemaColumnReference {
  std::string table;
  std::string column;
  std::optional<std::string> schema;
  bool operator==(const SchemaColumnReference&) const = default;
  static const vantrel::json::RecordDesc& json_record();
};

struct SchemaColumn {
  std::string name;
  std::string type;
  std::optional<bool> nullable;
  bool primary_key = false;
  bool unique = false;
  std::optional<SchemaColumnReference> references;
  bool operator==(const SchemaColumn&) const = default;
  static const vantrel::json::RecordDesc& json_record();
};

struct SchemaTableReference {
  std::string table;
  std::vector<std::string> columns;
  std::optional<std::string> schema;
  bool operator==(const SchemaTableReference&) const = default;
  static const vantrel::json::RecordDesc& json_record();
};

struct SchemaForeignKey {
  std::optional<std::string> name;
  std::vector<std::string> columns;
  SchemaTableReference references;
  bool operator==(const SchemaForeignKey&) const = default;
  static const vantrel::json::RecordDesc& json_record();
};

struct SchemaTable {
  std::string name;
  std::optional<std::string> schema;
  std::vector<SchemaColumn> columns;
  std::vector<std::string> aliases;
  std::vector<std::string> primary_key;
  std::vector<std::vector<std::string>> unique_keys;
  std::vector<SchemaForeignKey> foreign_keys;
  bool operator==(const SchemaTable&) const = default;
  static const vantrel::json::RecordDesc& json_record();
};

struct ValidationSchema {
  std::vector<SchemaTable> tables;
  std::optional<bool> strict;
  static const vantrel::json::RecordDesc& json_record();
};

// Reads the JSON form; the failure is the reader's message.
vantrel::Result<ValidationSchema, std::string> read_validation_schema(std::string_view json);

// The paths build_namespace_schema adds `table` under: its name, "schema.name"
// when it has a schema, and each alias (a name written twice once).
std::vector<std::string> namespace_table_paths(const SchemaTable& table);

// The schema for `dialect`: each table under its namespace_table_paths. A
// type text the dialect cannot read becomes Unknown; a name the schema
// refuses is skipped. Never fails.
NamespaceSchema build_namespace_schema(const ValidationSchema& schema, DialectType dialect);

// The same, read-only, shared with the previous call on this thread when
// that call had the same dialect and the same table names, aliases, column
// names and types (a batch analyses many queries against one schema).
std::shared_ptr<const NamespaceSchema> shared_namespace_schema(const ValidationSchema& schema, DialectType dialect);
// The same for a schema its shared owner keeps unchanged (a batch's parsed
// schema): the owner of the previous call is told by identity, without
// comparing contents, and is kept instead of a copy.
std::shared_ptr<const NamespaceSchema> shared_namespace_schema(const std::shared_ptr<const ValidationSchema>& schema,
                                                               DialectType dialect);

}  // namespace varilex::optimizer
