// Where enum, macro and constant declarations sit inside their role folders:
// loose or bucketed, bucket depth and names, container sizes and shared file
// name prefixes (VNTRDECLARATION302 to 306).
#pragma once

#include <vector>

#include "native/services/rules/evaluate_request.h"
#include "native/services/rules/rule_selection.h"

namespace vantrel::rules {

std::vector<Fault> evaluate_declaration_layout_rules(const SelectedRules& selected, const EvaluateRequest& request);

}  // namespace vantrel::rules
