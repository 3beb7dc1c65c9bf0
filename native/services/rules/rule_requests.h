// The requests of `selected_codes_json` (`ResolveRulesRequest`) and of
// `finalize_rule_findings_json` (`FinalizeFindingsRequest`). Every field is
// required.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "native/services/rules/fault.h"
#include "native/services/rules/rules_config.h"
#include "sql/support/result.h"

namespace vantrel::rules {

struct ResolveRulesRequest {
  std::uint32_t version = 0;
  RulesConfig config;
  std::vector<CustomRule> custom_rules;
  static const json::RecordDesc& json_record();
};

struct FinalizeFindingsRequest {
  std::uint32_t version = 0;
  std::string project_dir;
  RulesConfig config;
  std::vector<std::string> evaluated_codes;
  std::vector<Fault> findings;
  static const json::RecordDesc& json_record();
};

Result<ResolveRulesRequest, std::string> deserialize_resolve_rules_request(std::string_view text);
Result<FinalizeFindingsRequest, std::string> deserialize_finalize_findings_request(std::string_view text);

}  // namespace vantrel::rules
