/*
 * Reads the text of an evaluation request into an EvaluateRequest, with the generated field
 * mapping driving the shared JSON record reader.
 */
#include "native/services/rules/evaluate_request.h"

#include "sql/support/json/record.h"

namespace vantrel::rules {

#include "native/services/rules/generated/evaluate_request_json.inc"

EvaluateRequest default_evaluate_request() { return EvaluateRequest{}; }

Result<EvaluateRequest, std::string> deserialize_evaluate_request(std::string_view text) {
  return json::read_record<EvaluateRequest>(text);
}

}  // namespace vantrel::rules
