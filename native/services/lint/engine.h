// The lint engine behind `lint_sql_json`: rule selection, dialect, tokens,
// parse, the rule producers and the final order of the findings.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "native/services/lint/diagnostics.h"
#include "native/services/lint/records.h"
#include "sql/core/guard_options.h"
#include "sql/parser/core/entries.h"
#include "sql/support/result.h"

namespace vantrel::lint {

// The selectors used when a request names no enabled rules.
const std::vector<std::string_view>& default_enabled_rules();

// The catalogue codes, in code order, that start with the selector.
std::vector<std::string_view> rule_codes_with_prefix(std::string_view selector);
Result<RuleSet, std::string> resolve_rule_selectors(const std::vector<std::string>& selectors);

// The parser's limits for lint, the same for every dialect.
varilex::ComplexityGuardOptions lint_guard_options();
// Whether a statement holds a node the parser kept as opaque text.
bool holds_opaque_node(const varilex::Statements& statements);

Result<LintResponse, std::string> lint_engine(LintRequest request);

// JSON request text in, JSON response text out.
Result<std::string, std::string> lint_sql_json_impl(std::string_view request_json);

}  // namespace vantrel::lint
