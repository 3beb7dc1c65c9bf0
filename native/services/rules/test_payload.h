// The two recognisers that reading a SQL-test payload relies on: the tag
// `kind` ("model" or "direct", as a plain string only) and the keys of the
// model form (any other key of that form is ignored).
#pragma once

#include <cstdint>
#include <string_view>

#include "sql/support/json/reader.h"

namespace vantrel::rules {

enum class TestPayloadKind : std::uint8_t { Model, Direct };

enum class ModelPayloadField : std::uint8_t {
  AuthoredCtes,
  ModelQueryOverrides,
  ExpectedCtes,
  ExpectedModelNames,
  AssertionCtes,
  Ignored,
};

// Reads the tag's value at the reader's position.
bool identify_test_payload_kind(json::Reader& reader, TestPayloadKind& out);

ModelPayloadField identify_model_payload_field(std::string_view key);

}  // namespace vantrel::rules
