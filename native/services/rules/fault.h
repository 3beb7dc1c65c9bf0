// Findings of the rules (`Fault`) and the project's own rules (`CustomRule`)
// as JSON records. A finding has one written form everywhere: `unevaluated`
// only when set, and then first.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "native/services/rules/generated/fault.h"
#include "sql/support/json/reader.h"
#include "sql/support/json/value.h"
#include "sql/support/result.h"

namespace vantrel::rules {

// Appends one finding as compact JSON.
void serialize_fault(const Fault& fault, std::string& out);
// The same object as a value (the key order of `serialize_fault`).
json::Value fault_to_value(const Fault& fault);

// A whole text holding one finding.
Result<Fault, std::string> deserialize_fault(std::string_view text);
// A finding out of a value already parsed (a custom host's reply); failures
// carry no position.
Result<Fault, std::string> deserialize_fault_from_json_value(const json::Value& value);
// An array of findings out of a value already parsed.
Result<std::vector<Fault>, std::string> deserialize_fault_sequence(const json::Value& value);

}  // namespace vantrel::rules
