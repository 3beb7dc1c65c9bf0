/*
 * Makes the default configuration records by value-initializing them, and writes a configuration
 * as JSON through a writer bound to the caller's string.
 */
#include "native/services/rules/rules_config.h"

#include "sql/support/json/record.h"

namespace vantrel::rules {

#include "native/services/rules/generated/rules_config_json.inc"

RulesConfig default_rules_config() { return RulesConfig{}; }

LayoutConfig default_layout_config() { return LayoutConfig{}; }

void serialize_rules_config(const RulesConfig& config, std::string& out) {
  json::Writer w(out);
  json::write_into(w, config);
}

}  // namespace vantrel::rules
