// The project-wide rules that look at all models at once; the evaluation
// runs them before the per-model rules.
#pragma once

#include <vector>

#include "native/services/rules/evaluate_request.h"
#include "native/services/rules/rule_selection.h"

namespace vantrel::rules {

// The layout rules over the models' paths (VNTRPROJECT201 to 204).
std::vector<Fault> evaluate_layout_rules(const SelectedRules& selected, const EvaluateRequest& request);

// The declaration-family rules over the whole request, for the selected
// codes. Never fails.
std::vector<Fault> evaluate_declaration_rules(const SelectedRules& selected, const EvaluateRequest& request);

// The SQL-test rules over the request's tests and scenarios.
std::vector<Fault> evaluate_sql_test_rules(const SelectedRules& selected, const EvaluateRequest& request);

}  // namespace vantrel::rules
