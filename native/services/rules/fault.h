// Findings of the rules (`Fault`) and the project's own rules (`CustomRule`)
// as JSON records. A finding has one written form everywhere: `unevaluated`
// only when set, and then first.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sql/support/json/reader.h"
#include "sql/support/json/value.h"
#include "sql/support/result.h"

namespace vantrel::rules {

struct Fault {
  bool unevaluated = false;  // the rule could not be evaluated on the file
  std::string code;
  std::string path;
  std::uint64_t line = 0;
  std::uint64_t column = 0;
  std::string message;
  std::string remediation;

  bool operator==(const Fault&) const = default;
  static const json::RecordDesc& json_record();
};

struct CustomRule {
  std::string code;
  std::string family;
  std::string slug;
  std::string message;
  std::string remediation;
  bool enabled_by_default = false;
  std::string implementation_fingerprint;
  std::optional<std::string> source;
  std::uint64_t source_line = 0;
  std::uint64_t source_column = 0;
  std::string owner;
  bool project_wide = false;
  bool project_dependent = false;
  std::string fact_fingerprint;
  std::string check_name;
  std::uint32_t test_case_count = 0;

  bool operator==(const CustomRule&) const = default;
  static const json::RecordDesc& json_record();
};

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
