/*
 * Reads the JSON text of the two rules requests into their records; a text that does not fit its
 * record comes back as an error.
 */
#include "native/services/rules/rule_requests.h"

#include "sql/support/json/record.h"

namespace vantrel::rules {

#include "native/services/rules/generated/rule_requests_json.inc"

Result<ResolveRulesRequest, std::string> deserialize_resolve_rules_request(std::string_view text) {
  return json::read_record<ResolveRulesRequest>(text);
}

Result<FinalizeFindingsRequest, std::string> deserialize_finalize_findings_request(std::string_view text) {
  return json::read_record<FinalizeFindingsRequest>(text);
}

}  // namespace vantrel::rules
