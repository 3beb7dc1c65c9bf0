// The records of the SQL-test compiler: the extraction request and its
// written payloads, and (read by planning and chain resolution) the test
// payloads, model inputs and chain requests. Requests use camelCase keys,
// skip unknown keys and accept the array form of every record.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sql/support/json/reader.h"
#include "sql/support/result.h"

namespace vantrel::sqltest {

// A count (a thread count, a position, a row limit): a non-negative JSON
// integer, named "usize" in failures.
bool read_count(json::Reader& reader, std::uint64_t& out);

// Threads of a batch call's pool: one for 0 workers, otherwise the workers
// asked for, at most one per item and at most four.
unsigned batch_pool_threads(std::uint64_t workers, std::size_t items);

// ---- extraction -----------------------------------------------------------

struct TestRequest {
  std::string sql;
  std::string file_label;
  std::string mode;
  static const json::RecordDesc& json_record();
};

struct BatchRequest {
  std::vector<TestRequest> tests;
  static const json::RecordDesc& json_record();
};

Result<BatchRequest, std::string> deserialize_batch_request(std::string_view text);

// One CTE of a test file: its unquoted name and its trimmed body.
struct TestCte {
  std::string name;
  std::string body;
};

// What extraction answers per file: the model form, or (with `direct`) the
// form of a macro, UDF or table-function test.
struct ExtractedTestPayload {
  bool direct = false;
  std::string mode;
  // model form
  std::vector<TestCte> authored;
  std::vector<TestCte> macro_mocks;  // macro name, literal value
  std::vector<std::string> mock_models;
  std::vector<std::string> mock_sources;
  std::vector<std::string> mock_seeds;
  std::vector<std::string> mock_dbt_refs;
  std::vector<std::string> mock_table_functions;
  std::vector<TestCte> expected;
  std::vector<std::string> expected_models;
  std::vector<TestCte> assertions;
  std::vector<std::string> assertion_names;
  // direct form
  std::vector<TestCte> helpers;
  TestCte actual;
  TestCte expected_cte;
};

void serialize_extracted_test_payload(const ExtractedTestPayload& payload, std::string& out);

// ---- planning and chains ----------------------------------------------------

struct CteInput {
  std::string name;
  std::string sql_body;
  bool operator==(const CteInput&) const = default;
  static const json::RecordDesc& json_record();
};

// A test's content as planning reads it: the model form, or the direct form
// of a macro, UDF or table-function test.
struct TestPayload {
  bool direct = false;
  // model form
  std::vector<CteInput> authored_ctes;
  std::map<std::string, std::string, std::less<>> model_query_overrides;
  std::vector<CteInput> expected_ctes;
  std::vector<std::string> expected_model_names;
  std::vector<CteInput> assertion_ctes;
  // direct form
  std::string mode;
  CteInput actual_cte;
  CteInput expected_cte;
  std::vector<CteInput> helper_ctes;
};

// Reads a TestPayload at the reader's position (the tag may stand anywhere).
bool deserialize_test_payload(json::Reader& reader, TestPayload& out);

struct TestInput {
  std::string name;
  std::string file_label;
  TestPayload payload;
  // Keys of the test and of its payload that name no field.
  std::vector<json::SkippedKey> skipped_keys;
  static const json::RecordDesc& json_record();
};

struct ChainModelInput {
  std::string name;
  std::vector<std::string> model_dependencies;
  static const json::RecordDesc& json_record();
};

struct ChainBatchRequest {
  std::vector<ChainModelInput> models;
  std::vector<TestInput> tests;
  // Keys outside the tests that name no field.
  std::vector<json::SkippedKey> skipped_keys;
  static const json::RecordDesc& json_record();
};

Result<ChainBatchRequest, std::string> deserialize_chain_batch_request(std::string_view text);

}  // namespace vantrel::sqltest

namespace vantrel::sqltest {

// ---- plan and render -------------------------------------------------------

struct ModelInput {
  std::string name;
  std::string query_sql;
  std::vector<std::string> model_dependencies;
  static const json::RecordDesc& json_record();
};

struct FunctionInput {
  std::string name;
  std::optional<std::string> udf_prefix;
  std::optional<std::string> udf_suffix;
  std::optional<std::string> table_function_prefix;
  std::optional<std::string> table_function_suffix;
  static const json::RecordDesc& json_record();
};

struct PlanBatchRequest {
  std::vector<ModelInput> models;
  std::vector<FunctionInput> functions;
  std::vector<TestInput> tests;
  bool sql_analysis_enabled = true;
  std::optional<std::string> sql_analysis_dialect;
  std::string set_difference_operator = "EXCEPT";
  bool requires_derived_table_aliases = false;
  std::uint64_t workers = 4;
  bool render_sql = true;
  bool include_plan = true;
  // Keys outside the tests that name no field.
  std::vector<json::SkippedKey> skipped_keys;
  static const json::RecordDesc& json_record();
};

Result<PlanBatchRequest, std::string> deserialize_plan_batch_request(std::string_view text);

}  // namespace vantrel::sqltest
