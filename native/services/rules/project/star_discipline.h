// SELECT * discipline (VNTRMODEL102): a star in a select list only passes a
// dependency through unchanged inside a plain import CTE; everywhere else the
// output columns are named.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "native/services/rules/project/model_checks.h"

namespace vantrel::rules {

// VNTRMODEL102. Fails with "error parsing glob '{}': {}" when a pattern of
// rules.select_star_allow does not compile, which ends the model's run.
std::optional<std::string> check_select_star(const ModelRuleContext& context, const RuleCatalogueEntry& entry,
                                             std::vector<Fault>& findings);

// A scope whose star exposes the columns of a dynamic pivot: a lone item over
// one PIVOT ... IN ANY, or the model's own query passing its last CTE on when
// the model's dynamic columns are proven.
bool dynamic_pivot_star_allowed(const varilex::Expression& scope, const varilex::Expression& model_query,
                                const Model& model);

}  // namespace vantrel::rules
