#include "native/services/rules/rule_requests.h"

#include "sql/support/json/record.h"

namespace vantrel::rules {

const json::RecordDesc& ResolveRulesRequest::json_record() {
  using R = ResolveRulesRequest;
  static const json::RecordDesc d("ResolveRulesRequest", {
                                                             json::field<&R::version>("version", json::required),
                                                             json::field<&R::config>("config", json::required),
                                                             json::field<&R::custom_rules>("custom_rules", json::required),
                                                         });
  return d;
}

const json::RecordDesc& FinalizeFindingsRequest::json_record() {
  using R = FinalizeFindingsRequest;
  static const json::RecordDesc d("FinalizeFindingsRequest",
                                  {
                                      json::field<&R::version>("version", json::required),
                                      json::field<&R::project_dir>("project_dir", json::required),
                                      json::field<&R::config>("config", json::required),
                                      json::field<&R::evaluated_codes>("evaluated_codes", json::required),
                                      json::field<&R::findings>("findings", json::required),
                                  });
  return d;
}

Result<ResolveRulesRequest, std::string> deserialize_resolve_rules_request(std::string_view text) {
  return json::read_record<ResolveRulesRequest>(text);
}

Result<FinalizeFindingsRequest, std::string> deserialize_finalize_findings_request(std::string_view text) {
  return json::read_record<FinalizeFindingsRequest>(text);
}

}  // namespace vantrel::rules
