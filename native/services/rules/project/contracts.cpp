#include "native/services/rules/project/contracts.h"

#include <algorithm>

#include "native/services/rules/project/graph.h"
#include "native/services/rules/project/naming.h"
#include "native/services/rules/project/texts.h"
#include "sql/support/json/value.h"

namespace vantrel::rules {

void check_contract_enforced(const ModelRuleContext& context, const RuleCatalogueEntry& entry,
                             std::vector<Fault>& findings) {
  auto it = context.model.config.find("contract");
  bool enforced = it != context.model.config.end() && it->second.is_string() && it->second.as_string() == "enforced";
  if (!enforced) push_finding(findings, make_finding(context.model, entry));
}

void check_source_tokens(const ModelRuleContext& context, const RuleCatalogueEntry& entry,
                         std::vector<Fault>& findings) {
  const Model& model = context.model;
  const RulesConfig& config = context.config;
  std::vector<std::string> candidates;
  if (std::optional<ModelName> name = parse_model_name(model.name); name && name->source)
    candidates.push_back(*name->source);
  for (const Reference& r : model.references)
    if (r.ref_kind == "source") candidates.push_back(r.ref_name);
  std::string quoted_name = json::quoted_text(model.name);
  for (const std::string& token : candidates) {
    auto retired = config.retired_source_tokens.find(token);
    if (retired == config.retired_source_tokens.end()) continue;
    push_finding(findings, make_model_finding(model, entry,
                                              "model " + quoted_name + " uses retired source token " +
                                                  json::quoted_text(token),
                                              "Rename the model's source token to " +
                                                  json::quoted_text(retired->second) +
                                                  "; update references at the same model path."));
  }
  const std::vector<std::string>& approved = config.approved_source_tokens;
  if (approved.empty()) return;
  for (const std::string& token : candidates) {
    if (std::find(approved.begin(), approved.end(), token) != approved.end()) continue;
    std::vector<std::string> suggested = approved;
    suggested.push_back(token);
    push_finding(findings,
                 make_model_finding(model, entry,
                                    "model " + quoted_name + " uses unapproved source token " +
                                        json::quoted_text(token),
                                    "Rename the source suffix to an approved token. The current value is [rules] "
                                    "approved_source_tokens = " +
                                        bracketed_quoted_list(approved) + ". " +
                                        configuration_hint("To approve this token", "rules",
                                                           "approved_source_tokens",
                                                           bracketed_quoted_list(suggested))));
  }
}

}  // namespace vantrel::rules
