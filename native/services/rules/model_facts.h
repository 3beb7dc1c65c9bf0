// The facts of one SQL model in an evaluation request (`Model`) with its
// references, declared columns, dynamic column families and enum and
// constant declarations. Read from the request; written (one key more, the
// engine's `empty_input_only_test_count`) for fingerprints and custom hosts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "native/services/rules/generated/model_facts.h"
#include "sql/support/json/reader.h"
#include "sql/support/json/value.h"

namespace vantrel::rules {

// Appends the model as compact JSON (19 keys).
void serialize_model(const Model& model, std::string& out);
// The same object as a value.
json::Value model_to_value(const Model& model);
// Appends a declaration as compact JSON.
void serialize_declaration(const Declaration& declaration, std::string& out);

}  // namespace vantrel::rules
