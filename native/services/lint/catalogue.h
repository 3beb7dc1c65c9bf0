// The catalogue of the SQL lint rules VNTRSQL001 to VNTRSQL044, generated in
// the build from rule_catalogue.toml. Findings refer to its texts without
// copying them.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace vantrel::lint {

struct SqlRuleInfo {
  std::string_view code;
  std::string_view message;
  std::string_view remediation;
  // Why a finding of the rule carries no fix; empty for the rules that
  // always offer one or whose checks give their own reasons.
  std::string_view fix_unavailable_reason;
};

inline constexpr std::size_t kSqlRuleCount = 44;

// The row of rule VNTRSQL{number}, number 1 to 44.
const SqlRuleInfo& sql_rule(std::size_t number);

// The 44 rows in code order, as a fresh list of references to the static rows.
std::vector<const SqlRuleInfo*> sql_rule_catalogue();

}  // namespace vantrel::lint
