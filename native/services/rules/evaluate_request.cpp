#include "native/services/rules/evaluate_request.h"

#include "sql/support/json/record.h"

namespace vantrel::rules {

const json::RecordDesc& EvaluateRequest::json_record() {
  using R = EvaluateRequest;
  static const json::RecordDesc d("EvaluateRequest", {
                                                         json::field<&R::version>("version"),
                                                         json::field<&R::project_dir>("project_dir"),
                                                         json::field<&R::dialect>("dialect"),
                                                         json::field<&R::config>("config"),
                                                         json::field<&R::models>("models"),
                                                         json::field<&R::sql_tests>("sql_tests"),
                                                         json::field<&R::sql_scenarios>("sql_scenarios"),
                                                         json::field<&R::public_enums>("public_enums"),
                                                         json::field<&R::public_constants>("public_constants"),
                                                         json::field<&R::scope_index>("scope_index"),
                                                         json::field<&R::initial_findings>("initial_findings"),
                                                         json::field<&R::defer_suppressions>("defer_suppressions"),
                                                         json::field<&R::custom_rules>("custom_rules"),
                                                         json::field<&R::custom_host>("custom_host"),
                                                         json::field<&R::project_fingerprint>("project_fingerprint"),
                                                     });
  return d;
}

EvaluateRequest default_evaluate_request() { return EvaluateRequest{}; }

Result<EvaluateRequest, std::string> deserialize_evaluate_request(std::string_view text) {
  return json::read_record<EvaluateRequest>(text);
}

}  // namespace vantrel::rules
