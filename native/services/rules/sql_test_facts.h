// The facts of the project's SQL unit tests (`SqlTestFact`, one per TEST
// block or case) and scenarios (`SqlScenarioFact`) in an evaluation request.
// Read from the request; written (one key more for a test, the engine's
// `empty_input_only`) for the project-facts fingerprint.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "native/services/rules/generated/sql_test_facts.h"
#include "sql/support/json/reader.h"
#include "sql/support/json/value.h"

namespace vantrel::rules {

// Append one fact as compact JSON.
void serialize_sql_test_fact(const SqlTestFact& fact, std::string& out);
void serialize_sql_scenario_fact(const SqlScenarioFact& fact, std::string& out);

}  // namespace vantrel::rules
