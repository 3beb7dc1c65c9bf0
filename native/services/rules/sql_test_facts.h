// The facts of the project's SQL unit tests (`SqlTestFact`, one per TEST
// block or case) and scenarios (`SqlScenarioFact`) in an evaluation request.
// Read from the request; written (one key more for a test, the engine's
// `empty_input_only`) for the project-facts fingerprint.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sql/support/json/reader.h"
#include "sql/support/json/value.h"

namespace vantrel::rules {

enum class SqlTestMode : std::uint8_t { Model, Macro, Udf, TableFn };
enum class TestedResourceKind : std::uint8_t { Macro, Udf, TableFn };

const json::EnumDesc& json_enum(SqlTestMode);
const json::EnumDesc& json_enum(TestedResourceKind);

struct TestedResource {
  TestedResourceKind kind = TestedResourceKind::Macro;
  std::string name;
  bool operator==(const TestedResource&) const = default;
  static const json::RecordDesc& json_record();
};

struct SqlTestParameterFact {
  std::string name;
  std::string type;
  bool nullable = false;
  bool operator==(const SqlTestParameterFact&) const = default;
  static const json::RecordDesc& json_record();
};

struct SqlTestParameterValueFact {
  std::string name;
  std::string type;
  json::Value value;  // null is a present value
  bool operator==(const SqlTestParameterValueFact&) const = default;
  static const json::RecordDesc& json_record();
};

struct SqlTestCteFact {
  std::string name;
  std::string sql;
  bool operator==(const SqlTestCteFact&) const = default;
  static const json::RecordDesc& json_record();
};

struct SqlTestFact {
  std::string source_path;
  std::string ownership_root;
  std::uint64_t block_index = 0;
  std::string name;
  std::optional<std::string> explicit_name;
  std::optional<std::string> parent_name;
  std::optional<std::string> case_name;
  std::optional<std::uint64_t> case_index;
  std::optional<std::string> case_fingerprint;
  std::vector<SqlTestParameterFact> parameter_schema;
  std::vector<SqlTestParameterValueFact> parameters;
  SqlTestMode mode = SqlTestMode::Model;
  std::vector<std::string> expected_model_names;
  std::vector<std::string> assertion_names;
  std::vector<std::string> assertion_target_model_names;
  std::vector<std::string> target_model_names;
  std::vector<TestedResource> tested_resources;
  std::vector<SqlTestCteFact> authored_ctes;
  std::vector<SqlTestCteFact> expected_ctes;
  std::vector<SqlTestCteFact> assertion_ctes;
  bool has_macro_mocks = false;
  bool has_model_query_overrides = false;
  // Set by the engine for a test that only proves empty inputs give no
  // rows; never read from a request.
  bool empty_input_only = false;

  bool operator==(const SqlTestFact&) const = default;
  static const json::RecordDesc& json_record();
};

struct SqlScenarioFact {
  std::string source_path;
  std::string ownership_root;
  std::string name;
  std::optional<std::string> description;
  std::vector<std::string> expected_model_names;
  std::vector<std::string> assertion_names;
  std::vector<std::string> assertion_target_model_names;
  std::vector<std::string> target_model_names;

  bool operator==(const SqlScenarioFact&) const = default;
  static const json::RecordDesc& json_record();
};

// Append one fact as compact JSON.
void serialize_sql_test_fact(const SqlTestFact& fact, std::string& out);
void serialize_sql_scenario_fact(const SqlScenarioFact& fact, std::string& out);

}  // namespace vantrel::rules
