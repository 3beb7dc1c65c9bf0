// Turns the lint facts of the enabled rules VNTRSQL001 to VNTRSQL039 into
// findings with the catalogue's texts and, where a rewrite is lossless, a fix.
#pragma once

#include <string_view>
#include <unordered_set>
#include <vector>

#include "native/services/lint/facts.h"
#include "native/services/lint/records.h"
#include "sql/dialects/dialect_type.h"

namespace vantrel::lint {

using RuleSet = std::unordered_set<std::string_view>;

std::vector<LintDiagnostic> build_rule_diagnostics(std::string_view sql, varilex::DialectType dialect,
                                                   const LintFacts& facts, Tokens tokens, const RuleSet& rules);

// One finding per site, with the rule's texts, no fix and `reason`.
std::vector<LintDiagnostic> diagnostics_without_fix(const std::vector<Site>& sites, std::size_t rule,
                                                    std::string_view reason);

}  // namespace vantrel::lint
