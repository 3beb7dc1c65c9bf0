// The catalogue of the SQL lint rules VNTRSQL001 to VNTRSQL044 and their
// names (`SqlRule`), generated in the build from rule_catalogue.toml.
// Findings refer to its texts without copying them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace vantrel::lint {

// A rule by name; its value is the number of its code (VNTRSQL{value}).
enum class SqlRule : std::uint8_t {
#define LINT_RULE(name, number, code, message, remediation, reason) name = number,
#include "native/services/lint/generated/sql_rules.inc"
#undef LINT_RULE
};

struct SqlRuleInfo {
  std::string_view code;
  std::string_view message;
  std::string_view remediation;
  // Why a finding of the rule carries no fix; empty for the rules that
  // always offer one or whose checks give their own reasons.
  std::string_view fix_unavailable_reason;
};

inline constexpr std::size_t kSqlRuleCount = 0
#define LINT_RULE(name, number, code, message, remediation, reason) +1
#include "native/services/lint/generated/sql_rules.inc"
#undef LINT_RULE
    ;

// The rules a lint request that names none runs, in code order.
inline constexpr auto kDefaultSqlRules = std::to_array<SqlRule>({
#include "native/services/lint/generated/default_sql_rules.inc"
});

constexpr std::size_t rule_number(SqlRule rule) { return static_cast<std::size_t>(rule); }

// The rule of number 1 to kSqlRuleCount.
constexpr SqlRule sql_rule_of_number(std::size_t number) { return static_cast<SqlRule>(number); }

const SqlRuleInfo& sql_rule(SqlRule rule);

// The rows in code order, as a fresh list of references to the static rows.
std::vector<const SqlRuleInfo*> sql_rule_catalogue();

}  // namespace vantrel::lint
