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

std::vector<LintDiagnostic> build_rule_diagnostics(const LintText& text, varilex::DialectType dialect,
                                                   const LintFacts& facts, const RuleSet& rules);

// `allow`, then how to raise the project threshold `key` to `value`: ", set
// this in vantrel_project.toml:" and the table header and assignment on two
// lines indented by twelve blanks.
std::string threshold_hint(std::string_view allow, std::string_view key, std::uint64_t value);

// One finding per site, with the rule's texts, no fix and `reason`.
std::vector<LintDiagnostic> diagnostics_without_fix(const std::vector<Site>& sites, SqlRule rule,
                                                    std::string_view reason);

}  // namespace vantrel::lint
