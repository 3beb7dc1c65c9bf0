/*
 * Splits model names on double underscores into domain, layer, entity and optional source, and
 * reports names that break the grammar or disagree with the model's folder or materialization. The
 * checks start from parse_model_name. check_model_name reports a model name that does not parse,
 * while the folder and view checks stay silent on it, so one bad name is not reported several
 * times. leading_layer_marker adds a second test on the entity, shared by the model and reference
 * checks. Nothing is kept between calls: the checks append to the findings they are given.
 */
#include "native/services/rules/project/naming.h"

#include <algorithm>
#include <array>

#include "native/services/rules/project/layer_folder.h"
#include "native/services/rules/project/texts.h"
#include "sql/support/json/value.h"

namespace vantrel::rules {

namespace {

// The layer piece has to equal one of these exactly. Plain `int` is absent, so
// `sales__int__orders` does not parse.
constexpr std::array<std::string_view, 7> kLayerWords = {"stg",  "stg_v",  "int_clean", "int_v",
                                                         "int_enriched", "mart", "mart_v"};
// Longer markers first, so int_clean_x is not read as the marker of a
// shorter word.
constexpr std::array<std::string_view, 8> kLayerMarkers = {"int_enriched", "int_clean", "mart_v", "stg_v",
                                                           "int_v",        "mart",      "stg",    "v"};

// The empty test comes first because it guards `part[0]`. A part must open with a lowercase
// letter: `orders_2024` passes, `2024_orders` does not.
bool is_name_part(std::string_view part) {
  if (part.empty() || part[0] < 'a' || part[0] > 'z') return false;
  return std::all_of(part.begin(), part.end(),
                     [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'; });
}

// The given message replaces the one from make_finding, while its remediation stays in place
// unless the caller passes another.
Fault finding_with(const ModelRuleContext& context, const RuleCatalogueEntry& entry, std::string message,
                   std::optional<std::string> remediation = std::nullopt) {
  Fault f = make_finding(context.model, entry);
  f.message = std::move(message);
  if (remediation) f.remediation = std::move(*remediation);
  return f;
}

}  // namespace

std::optional<ModelName> parse_model_name(std::string_view name) {
  std::vector<std::string_view> pieces = split_pieces(name, "__");
  // Single underscores stay inside a piece: `sales__stg_v__raw_orders__shop` splits into `sales`,
  // `stg_v`, `raw_orders` and `shop`. `sales__orders` has two pieces and is rejected.
  if (pieces.size() != 3 && pieces.size() != 4) return std::nullopt;
  if (!is_name_part(pieces[0]) || !is_name_part(pieces[2])) return std::nullopt;
  if (std::find(kLayerWords.begin(), kLayerWords.end(), pieces[1]) == kLayerWords.end()) return std::nullopt;
  if (pieces.size() == 4 && !is_name_part(pieces[3])) return std::nullopt;
  ModelName out;
  out.domain = pieces[0];
  out.layer = pieces[1];
  out.entity = pieces[2];
  if (pieces.size() == 4) out.source = std::string(pieces[3]);
  // True for `stg_v`, `int_v` and `mart_v`; check_view_marker compares this flag with the
  // materialization.
  out.is_view = out.layer.size() > 1 && out.layer.ends_with("_v");
  return out;
}

// A marker counts when an underscore follows it: `stg_orders` gives `stg`, but `stgorders` and a
// bare `stg` give nothing. The returned view points into the static table, not into `text`.
std::optional<std::string_view> leading_layer_marker(std::string_view text) {
  for (std::string_view marker : kLayerMarkers)
    if (text.size() > marker.size() && text.starts_with(marker) && text[marker.size()] == '_') return marker;
  return std::nullopt;
}

void check_model_name(const ModelRuleContext& context, const RuleCatalogueEntry& entry, std::vector<Fault>& findings) {
  const Model& model = context.model;
  std::string quoted_name = json::quoted_text(model.name);
  std::optional<ModelName> name = parse_model_name(model.name);
  if (!name) {
    // A failed parse hands back no pieces, so the name is split again to choose the message.
    // `sales__int__orders` gets the intermediate-layer text, while `orders` has one piece and gets
    // the general one.
    std::vector<std::string_view> pieces = split_pieces(model.name, "__");
    std::string message;
    if (pieces.size() >= 2 && pieces[1].size() >= 3 && pieces[1].starts_with("int"))
      message = "model " + quoted_name + " uses unsupported intermediate layer " + json::quoted_text(pieces[1]);
    else
      message = "model " + quoted_name + " does not follow <domain>__<layer>__<entity>[__<source>]";
    push_finding(findings, finding_with(context, entry, std::move(message)));
    return;
  }
  // There is no return after this finding, so a name with a second marker and an unknown domain
  // yields two findings.
  if (std::optional<std::string_view> marker = leading_layer_marker(name->entity))
    push_finding(findings,
                 finding_with(context, entry,
                              "model " + quoted_name + " declares layer " + json::quoted_text(name->layer) +
                                  " but its subject starts with a second layer marker " + json::quoted_text(*marker),
                              "Rename the model so exactly one layer appears immediately after the domain. Do not "
                              "preserve the previous layer inside the subject; resolve any resulting identity "
                              "collision as a semantic design decision."));
  const std::vector<std::string>& domains = context.config.domains;
  // An empty domain list means domains are not restricted.
  if (!domains.empty() && std::find(domains.begin(), domains.end(), name->domain) == domains.end()) {
    // The hint shows the complete new list: with `sales` and `finance` configured and a model in
    // `ops`, it names all three, the new one last.
    std::vector<std::string> suggested = domains;
    suggested.push_back(name->domain);
    std::string remediation =
        "Rename the model into a configured rules domain. The current value is [rules] domains = " +
        bracketed_quoted_list(domains) + ". " +
        configuration_hint("If this domain is an intentional project owner, add it", "rules", "domains",
                           bracketed_quoted_list(suggested));
    push_finding(findings, finding_with(context, entry,
                                        "model " + quoted_name + " uses unknown domain " +
                                            json::quoted_text(name->domain),
                                        std::move(remediation)));
  }
}

void check_model_layer_folder(const ModelRuleContext& context, const RuleCatalogueEntry& entry,
                              std::vector<Fault>& findings) {
  std::optional<ModelName> name = parse_model_name(context.model.name);
  if (!name) return;  // the grammar rule reports it
  auto texts = check_layer_folder_contiguity(context.model.name, context.model.relative_path, name->layer);
  if (texts) push_finding(findings, finding_with(context, entry, std::move(texts->first), std::move(texts->second)));
}

void check_reference_names(const ModelRuleContext& context, const RuleCatalogueEntry& entry,
                           std::vector<Fault>& findings) {
  for (const Reference& r : context.model.references) {
    if (r.ref_kind != "ref") continue;
    std::optional<ModelName> name = parse_model_name(r.ref_name);
    // A reference must pass the same grammar and marker tests as a model name, but its domain is
    // not compared with the configured ones here.
    if (name && !leading_layer_marker(name->entity)) continue;
    push_finding(findings, finding_with(context, entry,
                                        "reference " + json::quoted_text(r.ref_name) +
                                            " does not follow Rules model grammar",
                                        "Rename the referenced model to <domain>__<layer>__<entity>[__<source>] and "
                                        "update this __ref at the current model path."));
  }
}

void check_view_marker(const ModelRuleContext& context, const RuleCatalogueEntry& entry, std::vector<Fault>& findings) {
  std::optional<ModelName> name = parse_model_name(context.model.name);
  if (!name) return;
  const json::Value* materialized = nullptr;
  // A missing or non-string value counts as not a view. So `sales__stg_v__orders` without the
  // setting is reported, and so is `sales__stg__orders` set to `view`.
  if (auto it = context.model.config.find("materialized"); it != context.model.config.end())
    materialized = &it->second;
  bool view = materialized && materialized->is_string() && materialized->as_string() == "view";
  if (view != name->is_view) push_finding(findings, make_finding(context.model, entry));
}

}  // namespace vantrel::rules
