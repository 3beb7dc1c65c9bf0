// Contract and source-token rules that read the model's header and name.
#pragma once

#include <vector>

#include "native/services/rules/project/model_checks.h"

namespace vantrel::rules {

// VNTRCONTRACT101: the header must set contract to "enforced".
void check_contract_enforced(const ModelRuleContext& context, const RuleCatalogueEntry& entry,
                             std::vector<Fault>& findings);
// VNTRPROJECT103: the source suffix and the source references must use
// approved, current tokens.
void check_source_tokens(const ModelRuleContext& context, const RuleCatalogueEntry& entry,
                         std::vector<Fault>& findings);

}  // namespace vantrel::rules
