// The request of `evaluate_json`: the rules configuration, the project's
// facts, the findings made before the call, the custom rules and their host.
// Every key is optional; an absent key takes the default request's value.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "native/services/rules/custom_host_records.h"
#include "native/services/rules/fault.h"
#include "native/services/rules/model_facts.h"
#include "native/services/rules/rules_config.h"
#include "native/services/rules/scope_index.h"
#include "native/services/rules/sql_test_facts.h"
#include "sql/support/result.h"

namespace vantrel::rules {

// The only version of the rules requests.
inline constexpr std::uint32_t kRulesApiVersion = 1;

struct EvaluateRequest {
  std::uint32_t version = kRulesApiVersion;
  // Empty when the request names none: never taken to be the current folder.
  std::string project_dir;
  std::string dialect = "generic";
  RulesConfig config;
  std::vector<Model> models;
  std::vector<SqlTestFact> sql_tests;
  std::vector<SqlScenarioFact> sql_scenarios;
  std::vector<Declaration> public_enums;
  std::vector<Declaration> public_constants;
  ScopeIndexFacts scope_index;
  std::vector<Fault> initial_findings;
  bool defer_suppressions = false;
  std::vector<CustomRule> custom_rules;
  std::optional<CustomHostSpec> custom_host;
  std::optional<std::string> project_fingerprint;  // "" is a present, empty fingerprint

  static const json::RecordDesc& json_record();
};

EvaluateRequest default_evaluate_request();

// The whole request text; the failure is the reader's message with its
// position.
Result<EvaluateRequest, std::string> deserialize_evaluate_request(std::string_view text);

}  // namespace vantrel::rules
