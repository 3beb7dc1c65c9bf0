// plan_and_render_sql_tests_json: for every extracted test, the chain of
// models it exercises with each reference call resolved against its mocks,
// its assertions and warnings, and the comparison query that measures it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "native/services/sqltest/render_records.h"
#include "sql/support/result.h"

namespace vantrel::sqltest {

struct PlanWarning {
  std::optional<std::string> model_name;
  std::string_view severity;  // "error" or "warning"
  std::string message;
};

struct PlanArtifact {
  std::optional<std::string> sql;
  std::vector<ChainStep> chain;
  std::vector<AssertionStep> assertions;
  std::vector<std::string> model_names;
  std::vector<PlanWarning> warnings;
};

void serialize_plan_warning(const PlanWarning& warning, std::string& out);
void serialize_plan_artifact(const PlanArtifact& artifact, std::string& out);

Result<std::string, std::string> plan_and_render_sql_tests_json_impl(std::string_view request_json);

}  // namespace vantrel::sqltest
