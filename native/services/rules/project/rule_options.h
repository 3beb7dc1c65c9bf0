// Typed reads of one option in rules.rule_options; a value of the wrong JSON
// type reads as the default rather than failing the rule.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "native/services/rules/rules_config.h"

namespace vantrel::rules {

// The option's value when it is a JSON boolean; false otherwise.
bool rule_option_flag(const RulesConfig& config, std::string_view code, std::string_view option);
// The string items of the option's value when it is a JSON array, in array
// order; an empty list otherwise.
std::vector<std::string> rule_option_strings(const RulesConfig& config, std::string_view code,
                                             std::string_view option);

}  // namespace vantrel::rules
