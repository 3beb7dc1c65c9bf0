// The requests of `selected_codes_json` (`ResolveRulesRequest`) and of
// `finalize_rule_findings_json` (`FinalizeFindingsRequest`). Every field is
// required.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "native/services/rules/generated/rule_requests.h"
#include "native/services/rules/fault.h"
#include "native/services/rules/rules_config.h"
#include "sql/support/result.h"

namespace vantrel::rules {

Result<ResolveRulesRequest, std::string> deserialize_resolve_rules_request(std::string_view text);
Result<FinalizeFindingsRequest, std::string> deserialize_finalize_findings_request(std::string_view text);

}  // namespace vantrel::rules
