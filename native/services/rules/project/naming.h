// The model naming grammar <domain>__<layer>__<entity>[__<source>] and its
// closed set of layer words.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "native/services/rules/project/model_checks.h"

namespace vantrel::rules {

struct ModelName {
  std::string domain;
  std::string layer;
  std::string entity;
  std::optional<std::string> source;
  bool is_view = false;
};

// The split name, or nothing when it is outside the grammar.
std::optional<ModelName> parse_model_name(std::string_view name);
// The layer marker a subject starts with ("int_clean" for int_clean_orders,
// "v" for v_orders), or nothing.
std::optional<std::string_view> leading_layer_marker(std::string_view text);

void check_model_name(const ModelRuleContext& context, const RuleCatalogueEntry& entry, std::vector<Fault>& findings);
void check_model_layer_folder(const ModelRuleContext& context, const RuleCatalogueEntry& entry,
                              std::vector<Fault>& findings);
void check_reference_names(const ModelRuleContext& context, const RuleCatalogueEntry& entry,
                           std::vector<Fault>& findings);
void check_view_marker(const ModelRuleContext& context, const RuleCatalogueEntry& entry, std::vector<Fault>& findings);

}  // namespace vantrel::rules
