// The rule catalogue of one request (the built-in rules and the project's
// custom rules) and the resolution of the configuration's `select` and
// `ignore` selectors to the rules that run.
#pragma once

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "native/services/rules/evaluation_writers.h"
#include "native/services/rules/fault.h"
#include "policy/policy_error.h"
#include "sql/support/result.h"

namespace vantrel::rules {

// The 84 built-in rules in code order; built anew on every call.
std::vector<RuleCatalogueEntry> builtin_rule_catalogue();

// Whether `selector` chooses the rule `code`: a prefix selector by prefix, a
// code selector by equality. `VNTR` therefore never matches a custom code.
bool selector_matches_code(std::string_view code, std::string_view selector);

// The built-in rules and one entry per custom rule, sorted by code;
// "invalid rule code: {}" or "duplicate rule codes: {}".
Result<std::vector<RuleCatalogueEntry>, std::string> build_rule_catalogue(std::span<const CustomRule> custom_rules);

// One group of selectors against the rule codes in force: the first
// selector that is malformed, matches only configured codes that do not
// apply, or matches nothing.
std::optional<policy::RuleSelectionError> check_rule_selector_group(std::string_view group,
                                                                    std::span<const std::string> selectors,
                                                                    std::span<const std::string> configured,
                                                                    std::span<const std::string> applicable);

// The selected entries, in catalogue order.
Result<std::vector<RuleCatalogueEntry>, std::string> resolve_selected_rules(
    std::span<const RuleCatalogueEntry> catalogue, std::span<const std::string> select,
    std::span<const std::string> ignore);

// The selected entries by code, as every rule group receives them.
using SelectedRules = std::map<std::string, RuleCatalogueEntry, std::less<>>;
SelectedRules selected_rule_map(std::span<const RuleCatalogueEntry> selected);

// The message of a selection failure.
std::string selection_error_message(const policy::RuleSelectionError& error);

// "unsupported rules native API version {}; expected {}".
std::string unsupported_version_message(std::uint32_t version);

// `selected_codes_json`: the codes a ResolveRulesRequest selects, as a JSON
// array in catalogue order.
Result<std::string, std::string> selected_codes_json_impl(std::string_view request_json);

// `catalogue_json`: {"version":1,"rules":[...]}.
std::string catalogue_json_impl();

}  // namespace vantrel::rules
