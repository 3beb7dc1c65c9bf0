// The written answers of the rules engine: the evaluation response and the
// rule catalogue. Their bytes are hashed into fingerprints, so the key order
// and the compact form are fixed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "native/services/rules/fault.h"
#include "sql/support/json/reader.h"

namespace vantrel::rules {

struct EvaluateResponse {
  std::uint32_t version = 1;
  std::vector<Fault> faults;
  std::uint64_t evaluated_models = 0;
  std::uint64_t cache_hits = 0;
  std::uint64_t cache_misses = 0;
  std::string ruleset_fingerprint;
  std::uint64_t built_in_ms = 0;
  std::uint64_t custom_ms = 0;
  static const json::RecordDesc& json_record();
};

// Advice a catalogue entry may carry.
struct RuleGuidance {
  std::string good_example;
  std::string anti_tautology;
  std::string mutation_check;
  static const json::RecordDesc& json_record();
};

struct RuleCatalogueEntry {
  std::string code;
  std::string family;
  std::string slug;
  std::string message;
  std::string remediation;
  std::optional<RuleGuidance> guidance;  // written as null when absent
  std::string implementation_fingerprint;
  bool enabled_by_default = false;
  bool project_wide = false;
  bool custom = false;
  static const json::RecordDesc& json_record();
};

struct RuleCatalogue {
  std::uint32_t version = 1;
  std::vector<RuleCatalogueEntry> rules;
  static const json::RecordDesc& json_record();
};

std::string serialize_evaluate_response(const EvaluateResponse& response);
std::string serialize_rule_catalogue(const RuleCatalogue& catalogue);
// Appends one entry; the fingerprints hash entries written alone.
void serialize_rule_catalogue_entry(const RuleCatalogueEntry& entry, std::string& out);

}  // namespace vantrel::rules
