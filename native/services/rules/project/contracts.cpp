/*
 * Judges a model by its declared facts, that is its contract setting, column names and types,
 * dynamic column families and source tokens, without looking at the parsed query. The checks are
 * reached in two ways: with a ModelRuleContext after a parse, or through
 * evaluate_contract_rules_without_sql, which either answers the whole selection or declines so
 * that the caller parses. Helpers used on both ways take the model and configuration directly,
 * because no context exists before the parse. Each check appends to the caller's findings and
 * leaves the model as it is.
 */
#include "native/services/rules/project/contracts.h"

#include <algorithm>

#include "native/services/rules/project/graph.h"
#include "native/services/rules/project/naming.h"
#include "native/services/rules/project/texts.h"
#include "native/services/rules/project/rule_options.h"
#include "sql/support/ascii.h"
#include "sql/support/json/value.h"
#include "sql/support/utf8.h"

namespace vantrel::rules {

// Only the exact string "enforced" counts. A missing setting, a value that is no string and other
// spellings such as "Enforced" all mean not enforced.
bool contract_enforced(const Model& model) {
  auto it = model.config.find("contract");
  return it != model.config.end() && it->second.is_string() && it->second.as_string() == "enforced";
}

namespace {

// Empty once trimmed: nothing but Unicode white space.
bool blank(std::string_view text) { return utf8::trim_white_space(text).empty(); }

bool starts_with_any(std::string_view text, std::initializer_list<std::string_view> prefixes) {
  return std::any_of(prefixes.begin(), prefixes.end(), [&](std::string_view p) { return text.starts_with(p); });
}

// Takes a type already in upper case. Matching by prefix lets parameters through, so DECIMAL(10,2)
// is numeric.
bool numeric_type(std::string_view upper) {
  return starts_with_any(upper, {"INT", "BIGINT", "SMALLINT", "DECIMAL", "DOUBLE", "FLOAT", "NUMBER", "NUMERIC",
                                 "REAL"});
}

bool string_type(std::string_view upper) {
  return starts_with_any(upper, {"CHAR", "STRING", "TEXT", "VARCHAR", "VARIANT"});
}

// The word may stand anywhere in the upper-case type, so TIMESTAMP_NTZ matches as well.
bool timestamp_type(std::string_view upper) { return upper.find("TIMESTAMP") != std::string_view::npos; }

}  // namespace

void check_contract_enforced(const ModelRuleContext& context, const RuleCatalogueEntry& entry,
                             std::vector<Fault>& findings) {
  if (!contract_enforced(context.model)) push_finding(findings, make_finding(context.model, entry));
}

void check_contract_types_declared(const Model& model, const RuleCatalogueEntry& entry, std::vector<Fault>& findings) {
  // Missing types matter only under an enforced contract; the missing enforcement is the concern
  // of check_contract_enforced.
  if (!contract_enforced(model)) return;
  for (const Column& c : model.columns)
    if (blank(c.type))
      push_finding(findings, make_model_finding(model, entry, "contract column " + c.name + " has no declared type"));
  for (const DynamicColumnFamily& d : model.dynamic_columns)
    if (blank(d.type))
      push_finding(findings,
                   make_model_finding(model, entry, "dynamic contract family " + d.name + " has no declared type"));
}

// Gives the code of the broken rule with its message, or nothing when the name implies no type or
// the type fits. The first name pattern that matches decides: is_created_at is held to BOOLEAN and
// its _at ending is not considered. The code is a view of a literal, so it stays valid after the
// call.
std::optional<std::pair<std::string_view, std::string>> check_named_column_type(const Column& column,
                                                                                const RulesConfig& config) {
  const std::string& name = column.name;
  if (name.size() < 3) return std::nullopt;
  // Raised once so that the comparisons ignore case; the messages show this form too.
  std::string upper = ascii::upper(column.type);
  if (name.starts_with("is_") || (name.size() > 3 && (name.starts_with("has_") || name.starts_with("can_")))) {
    // BOOLEAN must match in full. With allow_numeric_indicators set, is_active may also be
    // NUMBER(1).
    if (upper == "BOOLEAN" ||
        (rule_option_flag(config, "VNTRCONTRACT102", "allow_numeric_indicators") && numeric_type(upper)))
      return std::nullopt;
    return std::pair(std::string_view("VNTRCONTRACT102"), "column " + name + " implies BOOLEAN but is typed " + upper);
  }
  if (name.ends_with("_at") || name.ends_with("_ts") || (name.size() > 9 && name.ends_with("_timestamp"))) {
    // Each looser type needs its own option. DATE is open to the _at ending alone: with
    // allow_date_for_at set, created_at DATE passes and created_ts DATE is still reported.
    bool accepted =
        timestamp_type(upper) ||
        (name.ends_with("_at") && upper == "DATE" && rule_option_flag(config, "VNTRCONTRACT103", "allow_date_for_at")) ||
        (numeric_type(upper) && rule_option_flag(config, "VNTRCONTRACT103", "allow_numeric_epoch")) ||
        (string_type(upper) && rule_option_flag(config, "VNTRCONTRACT103", "allow_encoded_values"));
    if (accepted) return std::nullopt;
    return std::pair(std::string_view("VNTRCONTRACT103"),
                     "column " + name + " implies a timestamp but is typed " + upper);
  }
  if (name.size() >= 5 && name.ends_with("_date")) {
    // A plain DATE always passes. order_date typed TIMESTAMP needs allow_timestamps, and typed
    // VARCHAR(10) needs allow_encoded_values.
    bool accepted = upper == "DATE" ||
                    (timestamp_type(upper) && rule_option_flag(config, "VNTRCONTRACT104", "allow_timestamps")) ||
                    (string_type(upper) && rule_option_flag(config, "VNTRCONTRACT104", "allow_encoded_values"));
    if (accepted) return std::nullopt;
    return std::pair(std::string_view("VNTRCONTRACT104"), "column " + name + " implies DATE but is typed " + upper);
  }
  return std::nullopt;
}

namespace {

void column_name_findings(const Model& model, const RulesConfig& config, const SelectedRules& selected,
                          std::vector<Fault>& findings) {
  for (const Column& column : model.columns) {
    auto found = check_named_column_type(column, config);
    if (!found) continue;
    // The type test does not know the selection, so the code it returns is looked up here and an
    // unselected rule stays silent. A column gives at most one finding.
    auto entry = selected.find(found->first);
    if (entry != selected.end()) push_finding(findings, make_model_finding(model, entry->second, found->second));
  }
}

}  // namespace

// One pass over the columns serves VNTRCONTRACT102, 103 and 104, which is why it takes no single
// entry.
void check_column_name_types(const ModelRuleContext& context, std::vector<Fault>& findings) {
  column_name_findings(context.model, context.config, context.selected, findings);
}

// Stands in for the query check when the columns come from a proven dynamic pivot: it relies on
// the type_proven marks, not on casts. Fixed columns without a type are passed over, while an
// unproven family is reported whatever its type.
void check_pivot_outputs_proven(const Model& model, const RuleCatalogueEntry& entry, std::vector<Fault>& findings) {
  for (const Column& c : model.columns)
    if (!c.type.empty() && !c.type_proven)
      push_finding(findings, make_model_finding(model, entry,
                                                "fixed dynamic-pivot output " + c.name +
                                                    " is not proven against declared type " + c.type,
                                                "Establish type " + c.type + " on the authoritative pivot input column."));
  for (const DynamicColumnFamily& d : model.dynamic_columns)
    if (!d.type_proven)
      push_finding(findings, make_model_finding(model, entry,
                                                "dynamic output family " + d.name +
                                                    " is not proven against declared type " + d.type,
                                                "Establish type " + d.type +
                                                    " on the authoritative pivot aggregate input."));
}

// No value means the SQL must be parsed, whereas an empty list is a finished answer without
// findings. The two must not be confused, since the caller returns any list as the final result.
std::optional<std::vector<Fault>> evaluate_contract_rules_without_sql(const Model& model, const RulesConfig& config,
                                                                      const SelectedRules& selected) {
  if (!model.dynamic_columns_proven) return std::nullopt;
  // The whole selection is tested before the first finding is made, so declining leaves nothing
  // half done. One built-in rule outside the list, such as VNTRTEST201, is enough to decline;
  // custom rules do not count.
  for (const auto& [code, entry] : selected) {
    if (entry.custom) continue;
    std::string_view c = code;
    // The prefix VNTRCONTRACT10 takes in 101 to 106, which are answered below. The other accepted
    // codes get no finding from this function, and VNTRMODEL102 is accepted only for a bare
    // dynamic pivot.
    bool without_sql = c.starts_with("VNTRSQL") || c.starts_with("VNTRCONTRACT10") || c == "VNTRTEST301" ||
                       c == "VNTRDECLARATION201" || c == "VNTRDECLARATION301" ||
                       (model.bare_dynamic_pivot && c == "VNTRMODEL102");
    if (!without_sql) return std::nullopt;
  }
  std::vector<Fault> findings;
  // The test is repeated here because check_contract_enforced wants a context, which is built only
  // after a parse.
  if (auto e = selected.find("VNTRCONTRACT101"); e != selected.end() && !contract_enforced(model))
    push_finding(findings, make_finding(model, e->second));
  if (auto e = selected.find("VNTRCONTRACT106"); e != selected.end())
    check_contract_types_declared(model, e->second, findings);
  if (auto e = selected.find("VNTRCONTRACT105"); e != selected.end())
    check_pivot_outputs_proven(model, e->second, findings);
  column_name_findings(model, config, selected, findings);
  return findings;
}

void check_source_tokens(const ModelRuleContext& context, const RuleCatalogueEntry& entry,
                         std::vector<Fault>& findings) {
  const Model& model = context.model;
  const RulesConfig& config = context.config;
  std::vector<std::string> candidates;
  // The name may not parse, or may carry no source; then only the references supply tokens.
  // Repeats are kept, so a token in both the name and a reference is judged twice.
  if (std::optional<ModelName> name = parse_model_name(model.name); name && name->source)
    candidates.push_back(*name->source);
  for (const Reference& r : model.references)
    if (r.ref_kind == "source") candidates.push_back(r.ref_name);
  std::string quoted_name = json::quoted_text(model.name);
  for (const std::string& token : candidates) {
    // The map leads from a retired token to its replacement. This loop runs whether or not
    // approved tokens are configured, and a token that is retired and also unapproved gets a
    // finding from each loop.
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
  // An empty list means that tokens are not restricted, not that each one is refused.
  if (approved.empty()) return;
  for (const std::string& token : candidates) {
    if (std::find(approved.begin(), approved.end(), token) != approved.end()) continue;
    // The hint shows the full list to configure, so the token is added to a copy: with a and b
    // approved, c leads to the suggestion a, b, c, while the current value is still shown as a, b.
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
