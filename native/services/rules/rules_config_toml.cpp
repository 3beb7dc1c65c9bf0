// The `rules` table of the configuration document, turned into a value tree
// by the loader (tables with their keys in ascending order, datetimes as
// their text), read into a RulesConfig by the record descriptions.
#include <algorithm>
#include <cmath>

#include "native/services/rules/rules_config.h"
#include "sql/support/json/record.h"
#include "sql/support/stack_growth.h"

namespace vantrel::rules {

namespace {

// An option value that is an infinity or NaN has no JSON form: null.
void null_non_finite(json::Value& v) {
  with_stack_growth([&] {
    if (v.is_double() && !std::isfinite(v.as_double())) {
      v = json::Value();
    } else if (v.is_array()) {
      for (json::Value& e : v.as_array()) null_non_finite(e);
    } else if (v.is_object()) {
      for (json::Member& m : v.as_object()) null_non_finite(m.value);
    }
  });
}

// The entry lists and the keys each table entry must carry, in checking order.
struct EntryKeys {
  std::string_view list;
  std::vector<std::string_view> keys;
};
const EntryKeys kRequiredEntryKeys[] = {
    {"rule_exceptions", {"rule", "path", "reason"}},
    {"graph_edge_exceptions", {"consumer", "dependency", "reason"}},
    {"rule_ignores", {"rules", "reason"}},
    {"select_star_allow", {"paths", "reason"}},
    {"threshold_overrides", {"paths", "thresholds", "reason"}},
};

}  // namespace

Result<RulesConfig, std::string> deserialize_rules_config_from_toml(const json::Value& rules) {
  json::ValueReader r;
  RulesConfig config;
  if (!json::read_from_value(r, rules, config)) return make_err(r.error_text_with_path());
  for (auto& [code, options] : config.rule_options)
    for (auto& [name, value] : options) null_non_finite(value);
  return config;
}

Result<Unit, std::string> check_rules_table_keys(const json::Value& rules) {
  if (!rules.is_object()) return make_err(std::string("rules must be a table"));
  const json::RecordDesc& desc = RulesConfig::json_record();
  std::vector<std::string> unknown;
  for (const json::Member& m : rules.as_object())
    if (desc.find(m.key) < 0) unknown.push_back(m.key);
  if (!unknown.empty()) {
    std::sort(unknown.begin(), unknown.end());
    std::string message = "unknown rules config keys: ";
    for (std::size_t i = 0; i < unknown.size(); ++i) message += (i ? ", " : "") + unknown[i];
    return make_err(std::move(message));
  }
  // Only presence is checked here; the reader and validation judge values.
  for (const EntryKeys& e : kRequiredEntryKeys) {
    const json::Value* list = rules.find(e.list);
    if (list == nullptr || !list->is_array()) continue;
    for (const json::Value& entry : list->as_array()) {
      if (!entry.is_object()) continue;
      for (std::string_view key : e.keys)
        if (!entry.as_object().contains(key))
          return make_err("rules." + std::string(e.list) + "." + std::string(key) + " must be a non-empty value");
    }
  }
  return Unit{};
}

}  // namespace vantrel::rules
