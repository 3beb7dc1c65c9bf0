// The facts of one SQL model in an evaluation request (`Model`) with its
// references, declared columns, dynamic column families and enum and
// constant declarations. Read from the request; written (one key more, the
// engine's `empty_input_only_test_count`) for fingerprints and custom hosts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sql/support/json/reader.h"
#include "sql/support/json/value.h"

namespace vantrel::rules {

struct Reference {
  std::string ref_kind;  // "ref" (a model), "source", or the caller's own kinds
  std::string ref_name;
  std::optional<std::string> ref_package;

  bool operator==(const Reference&) const = default;
  static const json::RecordDesc& json_record();
};

// A declared output column (a contract column) of the model.
struct Column {
  std::string name;
  std::string type;  // empty: no declared type; also read as `data_type`
  std::optional<bool> nullable;
  std::uint32_t audit_count = 0;
  bool type_proven = false;

  bool operator==(const Column&) const = default;
  static const json::RecordDesc& json_record();
};

// A family of output columns that a dynamic pivot generates.
struct DynamicColumnFamily {
  std::string name;
  std::string pivot_column;
  std::string value_column;
  std::string aggregate;
  std::string type;  // also read as `data_type`
  std::optional<std::string> name_pattern;
  bool type_proven = false;

  bool operator==(const DynamicColumnFamily&) const = default;
  static const json::RecordDesc& json_record();
};

struct DeclarationMember {
  std::string name;
  json::Value value;  // null is a value like any other

  bool operator==(const DeclarationMember&) const = default;
  static const json::RecordDesc& json_record();
};

// An enum or constant declaration.
struct Declaration {
  std::string name;
  std::string relative_path;
  std::vector<DeclarationMember> members;
  std::optional<json::Value> value;  // a constant's value; null reads as none
  std::optional<std::string> value_type;
  std::optional<std::string> render_as;

  bool operator==(const Declaration&) const = default;
  static const json::RecordDesc& json_record();
};

struct Model {
  bool sql_analysis_disabled = false;
  std::string name;
  std::string relative_path;
  std::string query_sql;
  std::string authored_sql;
  json::ValueMap config;  // sorted by key; a repeated key keeps the later value
  std::vector<std::string> authored_config_keys;
  std::optional<std::string> logical_schema;
  std::vector<Reference> references;
  std::vector<Column> columns;
  std::vector<DynamicColumnFamily> dynamic_columns;
  bool dynamic_columns_proven = false;
  bool bare_dynamic_pivot = false;
  std::vector<std::string> enum_columns;
  std::vector<Declaration> enum_declarations;
  std::vector<Declaration> constant_declarations;
  std::uint32_t declared_audit_count = 0;
  std::uint32_t targeting_test_count = 0;
  // Set by the engine from its per-model counts; never read from a request.
  std::uint32_t empty_input_only_test_count = 0;

  bool operator==(const Model&) const = default;
  static const json::RecordDesc& json_record();
};

// Appends the model as compact JSON (19 keys).
void serialize_model(const Model& model, std::string& out);
// The same object as a value.
json::Value model_to_value(const Model& model);
// Appends a declaration as compact JSON.
void serialize_declaration(const Declaration& declaration, std::string& out);

}  // namespace vantrel::rules
