// Token rules decided one SELECT scope at a time: duplicated aliases, unused
// and implicit joins, NULL-rejecting filters on LEFT JOINs. They only record
// where a rule applies.
#pragma once

#include <vector>

#include "native/services/lint/facts.h"
#include "native/services/lint/lint_tokens.h"

namespace vantrel::lint {

struct AdditionalRuleInput {
  const LintText& text;
  const NameSet& external_identifiers;
  const NameSet& dependency_identifiers;
  bool allows_ceremonial_select = false;
  bool allows_dynamic_output_star = false;
  bool allows_empty_fixture_star = false;
};

// Appends to facts.rule(r) for the rules this walker decides.
void collect_additional_rule_findings(const AdditionalRuleInput& input, LintFacts& facts);

}  // namespace vantrel::lint
