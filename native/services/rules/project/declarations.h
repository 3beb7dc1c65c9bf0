// The declaration rules: enum and numeric decisions in a model's comparisons
// (VNTRDECLARATION101, 102), and over the whole project duplicate enums
// (VNTRDECLARATION201), declarations outside a domain folder
// (VNTRDECLARATION301) and custom rules without harness cases (VNTRTEST301).
#pragma once

#include <vector>

#include "native/services/rules/project/model_checks.h"

namespace vantrel::rules {

// VNTRDECLARATION101 and 102 over every SELECT scope of the model's query.
void check_comparison_declarations(const ModelRuleContext& context, std::vector<Fault>& findings);

// VNTRDECLARATION201, 301 and VNTRTEST301, each when selected, in that order.
void evaluate_project_declaration_rules(const SelectedRules& selected, const EvaluateRequest& request,
                                        std::vector<Fault>& findings);

}  // namespace vantrel::rules
