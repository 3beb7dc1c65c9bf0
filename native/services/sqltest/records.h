// The records of the SQL-test compiler: the extraction request and its
// written payloads, and (read by planning and chain resolution) the test
// payloads, model inputs and chain requests, described in records.toml.
// Requests use camelCase keys, skip unknown keys and accept the array form of
// every record.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "native/services/sqltest/generated/records.h"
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

Result<BatchRequest, std::string> deserialize_batch_request(std::string_view text);

void serialize_extracted_test_payload(const ExtractedTestPayload& payload, std::string& out);

// ---- planning and chains ----------------------------------------------------

// Reads a TestPayload at the reader's position (the tag may stand anywhere).
bool deserialize_test_payload(json::Reader& reader, TestPayload& out);

Result<ChainBatchRequest, std::string> deserialize_chain_batch_request(std::string_view text);

// ---- plan and render -------------------------------------------------------

Result<PlanBatchRequest, std::string> deserialize_plan_batch_request(std::string_view text);

}  // namespace vantrel::sqltest
