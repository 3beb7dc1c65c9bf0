/*
 * Looks an option up by rule code and then by option name, and hands it back typed. A missing
 * rule, a missing option and a wrong JSON type end in the same default, so callers cannot tell
 * them apart.
 */
#include "native/services/rules/project/rule_options.h"

namespace vantrel::rules {

namespace {

// The pointer refers into `config` and must not outlive it.
const json::Value* find_option(const RulesConfig& config, std::string_view code, std::string_view option) {
  auto rule = config.rule_options.find(code);
  if (rule == config.rule_options.end()) return nullptr;
  auto value = rule->second.find(option);
  return value == rule->second.end() ? nullptr : &value->second;
}

}  // namespace

bool rule_option_flag(const RulesConfig& config, std::string_view code, std::string_view option) {
  const json::Value* value = find_option(config, code, option);
  return value && value->is_bool() && value->as_bool();
}

std::vector<std::string> rule_option_strings(const RulesConfig& config, std::string_view code,
                                             std::string_view option) {
  std::vector<std::string> out;
  const json::Value* value = find_option(config, code, option);
  if (!value || !value->is_array()) return out;
  // Items of another type are dropped singly: `["a", 1, "b"]` yields `a` and `b`.
  for (const json::Value& item : value->as_array())
    if (item.is_string()) out.push_back(item.as_string());
  return out;
}

}  // namespace vantrel::rules
