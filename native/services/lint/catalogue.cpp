/*
 * Expands the generated rule list into one static table and hands out its rows, singly by rule
 * number or as a list of pointers.
 */
#include "native/services/lint/catalogue.h"

#include "sql/support/internal_failure.h"

namespace vantrel::lint {
namespace {

constexpr std::string_view reason_text(const char* reason) { return reason == nullptr ? std::string_view{} : reason; }

// Rows are found by position, so the generated list must run from 1 upwards without gaps: rule 1
// sits at index 0.
constexpr std::array<SqlRuleInfo, kSqlRuleCount> kRules = {{
#define LINT_RULE(name, number, code, message, remediation, reason) {code, message, remediation, reason_text(reason)},
#include "native/services/lint/generated/sql_rules.inc"
#undef LINT_RULE
}};

}  // namespace

const SqlRuleInfo& sql_rule(SqlRule rule) {
  std::size_t number = rule_number(rule);
  // Zero is tested first because number - 1 would wrap around.
  if (number == 0 || number > kRules.size()) internal_failure("lint rule number out of range");
  return kRules[number - 1];
}

std::vector<const SqlRuleInfo*> sql_rule_catalogue() {
  std::vector<const SqlRuleInfo*> rows;
  rows.reserve(kRules.size());
  for (const SqlRuleInfo& r : kRules) rows.push_back(&r);
  return rows;
}

}  // namespace vantrel::lint
