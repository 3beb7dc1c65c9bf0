// The request of `evaluate_json`: the rules configuration, the project's
// facts, the findings made before the call, the custom rules and their host.
// Every key is optional; an absent key takes the default request's value.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "native/services/rules/generated/evaluate_request.h"
#include "native/services/rules/custom_host_records.h"
#include "native/services/rules/fault.h"
#include "native/services/rules/model_facts.h"
#include "native/services/rules/rules_config.h"
#include "native/services/rules/scope_index.h"
#include "native/services/rules/sql_test_facts.h"
#include "sql/support/result.h"

namespace vantrel::rules {

EvaluateRequest default_evaluate_request();

// The whole request text; the failure is the reader's message with its
// position.
Result<EvaluateRequest, std::string> deserialize_evaluate_request(std::string_view text);

}  // namespace vantrel::rules
