/*
 * Assembles the catalogue of built-in and custom rules and reduces it to the rules a
 * configuration's selectors choose. A request is parsed and its version and configuration are
 * checked; then the catalogue is built and sorted, the selectors are validated against its codes,
 * and the entries they reach are collected. Validation and collection both rest on
 * `selector_matches_code`, so they agree on what a selector reaches. No state survives a call, and
 * the first failure ends the work with its message.
 */
#include "native/services/rules/rule_selection.h"

#include <algorithm>
#include <array>

#include "native/services/lint/catalogue.h"
#include "native/services/rules/evaluate_request.h"
#include "native/services/rules/rule_codes.h"
#include "native/services/rules/rule_requests.h"
#include "sql/support/ascii.h"
#include "sql/support/json/writer.h"

namespace vantrel::rules {

namespace {

// The version every built-in rule reports as its implementation.
constexpr std::string_view kBuiltinImplementation = "0.131.0";

// One row of the generated table. `good_example` decides whether the rule has guidance: when it is
// null the two texts after it are not read, and when it is set they must be set too, because
// `builtin_entry` uses all three.
struct BuiltinRow {
  const char* code;
  const char* family;
  const char* slug;
  const char* message;
  const char* remediation;
  bool project_wide;
  const char* good_example;
  const char* anti_tautology;
  const char* mutation_check;
};

// The macro turns each BUILTIN_RULE line of the generated list into one initializer, and
// `std::to_array` counts them, so the table's size follows the list.
constexpr auto kBuiltinRows = std::to_array<BuiltinRow>({
#define BUILTIN_RULE(code, family, slug, message, remediation, wide, good, anti, mutation) \
  {code, family, slug, message, remediation, wide, good, anti, mutation},
#include "native/services/rules/generated/builtin_rules.inc"
#undef BUILTIN_RULE
});

// An entry without guidance; custom only for the project's own rules.
RuleCatalogueEntry plain_entry(std::string_view code, std::string_view family, std::string slug,
                               std::string_view message, std::string_view remediation,
                               std::string_view implementation, bool enabled, bool project_wide, bool custom) {
  // The values are positional and must stand in the order of the struct's fields; `nullopt` is the
  // guidance, which `builtin_entry` may fill in afterwards.
  return RuleCatalogueEntry{std::string(code),
                            std::string(family),
                            std::move(slug),
                            std::string(message),
                            std::string(remediation),
                            std::nullopt,
                            std::string(implementation),
                            enabled,
                            project_wide,
                            custom};
}

RuleCatalogueEntry builtin_entry(const BuiltinRow& row) {
  RuleCatalogueEntry e = plain_entry(row.code, row.family, row.slug, row.message, row.remediation,
                                     kBuiltinImplementation, true, row.project_wide, false);
  if (row.good_example != nullptr) {
    e.guidance = RuleGuidance{row.good_example, row.anti_tautology, row.mutation_check};
    // The remediation repeats the guidance, each part after a blank line.
    e.remediation += "\n\n" + e.guidance->good_example + "\n\n" + e.guidance->anti_tautology + "\n\n" +
                     e.guidance->mutation_check;
  }
  return e;
}

// Compares the codes byte by byte, so VNTR codes sort before XVNTR codes.
bool code_less(const RuleCatalogueEntry& a, const RuleCatalogueEntry& b) { return a.code < b.code; }

// A prefix selector: the prefix and upper-case letters only.
bool is_prefix_selector(std::string_view selector) {
  std::string_view rest;
  if (selector.starts_with("XVNTR"))
    rest = selector.substr(5);
  else if (selector.starts_with("VNTR"))
    rest = selector.substr(4);
  else
    return false;
  // `all_of` holds for an empty rest, so a bare `VNTR` or `XVNTR` is a prefix selector too. A
  // digit ends that: `VNTRSQL0` is neither a prefix nor a code.
  return std::all_of(rest.begin(), rest.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

std::vector<std::string> codes_of(std::span<const RuleCatalogueEntry> entries) {
  std::vector<std::string> out;
  out.reserve(entries.size());
  for (const RuleCatalogueEntry& e : entries) out.push_back(e.code);
  return out;
}

// The entries some selector of the group matches. A `select` group takes a
// rule that is off by default only when a selector names it exactly.
std::vector<RuleCatalogueEntry> rules_matching_selectors(std::span<const RuleCatalogueEntry> catalogue,
                                                         std::span<const std::string> selectors, bool ignore_group) {
  std::vector<RuleCatalogueEntry> out;
  // With the catalogue in the outer loop the result keeps catalogue order and holds an entry once,
  // however many selectors match it.
  for (const RuleCatalogueEntry& e : catalogue) {
    bool matched = false, exact = false;
    for (const std::string& s : selectors) {
      if (!selector_matches_code(e.code, s)) continue;
      matched = true;
      // The loop does not stop at the first match, because a later selector may be the exact one,
      // as when `XVNTR` is followed by the full code.
      exact = exact || s == e.code;
    }
    if (matched && (ignore_group || e.enabled_by_default || exact)) out.push_back(e);
  }
  return out;
}

}  // namespace

std::vector<RuleCatalogueEntry> builtin_rule_catalogue() {
  std::vector<RuleCatalogueEntry> out;
  out.reserve(kBuiltinRows.size() + lint::kSqlRuleCount);
  for (const BuiltinRow& row : kBuiltinRows) out.push_back(builtin_entry(row));
  // The SQL rules get their lower-cased code as slug, so VNTRSQL003 gives vntrsql003; they are on
  // by default and not project-wide.
  for (const lint::SqlRuleInfo* rule : lint::sql_rule_catalogue())
    out.push_back(plain_entry(rule->code, "sql", ascii::lower(rule->code), rule->message, rule->remediation,
                              kBuiltinImplementation, true, false, false));
  std::stable_sort(out.begin(), out.end(), code_less);
  return out;
}

bool selector_matches_code(std::string_view code, std::string_view selector) {
  if (!parse_rule_code(code)) return false;
  // This compares text, not whole families: `VNTRS` takes VNTRSQL003 and also any other code whose
  // family starts with S.
  if (is_prefix_selector(selector)) return code.starts_with(selector);
  // Both texts are full codes here, and a code has digits only in its last three places. A code
  // that starts with the selector therefore has the same length and equals it.
  return parse_rule_code(selector) && code.starts_with(selector);
}

Result<std::vector<RuleCatalogueEntry>, std::string> build_rule_catalogue(std::span<const CustomRule> custom_rules) {
  std::vector<RuleCatalogueEntry> out = builtin_rule_catalogue();
  for (const CustomRule& rule : custom_rules) {
    // `parse_rule_code` accepts the VNTR form as well, so the prefix test is what keeps a custom
    // rule from taking a built-in code.
    if (!rule.code.starts_with("XVNTR") || !parse_rule_code(rule.code))
      return make_err("invalid rule code: " + rule.code);
    out.push_back(plain_entry(rule.code, rule.family, rule.slug, rule.message, rule.remediation,
                              rule.implementation_fingerprint, rule.enabled_by_default, rule.project_wide, true));
  }
  // Sorting again puts equal codes side by side, which lets the pass over neighbours below find a
  // duplicate; without it only adjacent ones would show.
  std::stable_sort(out.begin(), out.end(), code_less);
  for (std::size_t i = 1; i < out.size(); ++i)
    if (out[i].code == out[i - 1].code) return make_err("duplicate rule codes: " + out[i].code);
  return out;
}

std::optional<policy::RuleSelectionError> check_rule_selector_group(std::string_view group,
                                                                    std::span<const std::string> selectors,
                                                                    std::span<const std::string> configured,
                                                                    std::span<const std::string> applicable) {
  namespace e = policy::rule_selection_errors;
  auto matches_any = [](std::span<const std::string> codes, std::string_view selector) {
    return std::any_of(codes.begin(), codes.end(),
                       [&](const std::string& c) { return selector_matches_code(c, selector); });
  };
  for (const std::string& s : selectors) {
    // The form is checked first, since a malformed selector also matches nothing and would
    // otherwise be reported as unmatched.
    if (!classify_rule_selector(s)) return policy::RuleSelectionError(e::InvalidSelector{std::string(group), s});
    if (matches_any(applicable, s)) continue;
    // The selector reaches known rules, but none that apply. The last field tells a full code
    // (true) from a prefix (false).
    if (matches_any(configured, s))
      return policy::RuleSelectionError(
          e::SelectorMatchesOnlyInapplicableRules{std::string(group), s, parse_rule_code(s)});
    return policy::RuleSelectionError(e::SelectorMatchesNoConfiguredRule{std::string(group), s});
  }
  return std::nullopt;
}

std::string selection_error_message(const policy::RuleSelectionError& error) {
  namespace e = policy::rule_selection_errors;
  if (const auto* v = std::get_if<e::InvalidSelector>(&error.variant()))
    return "malformed rule selector: " + v->selector;
  if (const auto* v = std::get_if<e::SelectorMatchesNoConfiguredRule>(&error.variant()))
    return "rule selector matches no rules: " + v->selector;
  return "invalid rules: " + error.to_string();
}

// `ignore` wins over `select` however precise either is: selecting VNTRSQL003 and ignoring
// `VNTRSQL` leaves that rule out. An empty `select` gives an empty result, not an error.
Result<std::vector<RuleCatalogueEntry>, std::string> resolve_selected_rules(
    std::span<const RuleCatalogueEntry> catalogue, std::span<const std::string> select,
    std::span<const std::string> ignore) {
  // Every catalogue rule applies: a selector is either good or matches nothing.
  std::vector<std::string> codes = codes_of(catalogue);
  if (auto failure = check_rule_selector_group("select", select, codes, codes))
    return make_err(selection_error_message(*failure));

  // Custom rules a selector reaches are selected whatever their default, and
  // bring the check that they are tested.
  std::vector<std::string> expanded(select.begin(), select.end());
  bool custom_selected = false;
  // Adding the full code is what gets a rule that is off by default past
  // `rules_matching_selectors`. With `XVNTR` selected and such a rule XVNTRMODEL001, `expanded`
  // becomes XVNTR, XVNTRMODEL001 and then VNTRTEST301.
  for (const RuleCatalogueEntry& e : catalogue) {
    if (!e.custom) continue;
    for (const std::string& s : select) {
      if (!selector_matches_code(e.code, s)) continue;
      custom_selected = true;
      if (std::find(expanded.begin(), expanded.end(), e.code) == expanded.end()) expanded.push_back(e.code);
    }
  }
  // From here on the added code is a selector like the others: the check below fails if the
  // catalogue lacks it, and `ignore` can still remove it.
  if (custom_selected && std::find(expanded.begin(), expanded.end(), "VNTRTEST301") == expanded.end())
    expanded.push_back("VNTRTEST301");

  // The pairs below hold spans, not copies, so this vector and `expanded` must outlive the loop.
  const std::vector<std::string> no_warnings;
  // `ignore` is held to the same rules as `select`: an entry that matches nothing fails the whole
  // resolution instead of being skipped.
  for (auto [group, selectors] : {std::pair<std::string_view, std::span<const std::string>>{"select", expanded},
                                  {"warn", no_warnings},
                                  {"ignore", ignore}})
    if (auto failure = check_rule_selector_group(group, selectors, codes, codes))
      return make_err(selection_error_message(*failure));

  // Passing true lets a prefix in `ignore` also reach rules that are off by default, including
  // those selected by their exact code.
  std::vector<RuleCatalogueEntry> ignored = rules_matching_selectors(catalogue, ignore, true);
  std::vector<RuleCatalogueEntry> blocking;
  // The vector returned here belongs to this loop alone, so its entries can be moved out without
  // touching the catalogue.
  for (RuleCatalogueEntry& e : rules_matching_selectors(catalogue, expanded, false)) {
    bool is_ignored = std::any_of(ignored.begin(), ignored.end(),
                                  [&](const RuleCatalogueEntry& i) { return i.code == e.code; });
    if (!is_ignored) blocking.push_back(std::move(e));
  }
  return blocking;
}

SelectedRules selected_rule_map(std::span<const RuleCatalogueEntry> selected) {
  SelectedRules out;
  // `emplace` keeps the first entry of a code; a catalogue from `build_rule_catalogue` has no
  // second one.
  for (const RuleCatalogueEntry& e : selected) out.emplace(e.code, e);
  return out;
}

std::string unsupported_version_message(std::uint32_t version) {
  return "unsupported rules native API version " + std::to_string(version) + "; expected " +
         std::to_string(kRulesApiVersion);
}

Result<std::string, std::string> selected_codes_json_impl(std::string_view request_json) {
  auto request = deserialize_resolve_rules_request(request_json);
  if (!request.ok()) return make_err("invalid rules request: " + request.error());
  const ResolveRulesRequest& r = request.value();
  // The version is compared only after the whole request has been read, so a request whose fields
  // do not fit is reported as invalid whatever version it carries.
  if (r.version != kRulesApiVersion) return make_err(unsupported_version_message(r.version));
  if (auto valid = validate_rules_config(r.config); !valid.ok()) return make_err(std::move(valid.error()));
  auto catalogue = build_rule_catalogue(r.custom_rules);
  if (!catalogue.ok()) return make_err(std::move(catalogue.error()));
  auto selected = resolve_selected_rules(catalogue.value(), r.config.select, r.config.ignore);
  if (!selected.ok()) return make_err(std::move(selected.error()));
  std::string out;
  out.reserve(128);
  json::Writer w(out);
  // Only the codes are written, and a selection without rules gives an empty array.
  w.begin_array();
  for (const RuleCatalogueEntry& e : selected.value()) w.string(e.code);
  w.end_array();
  return out;
}

// Takes no request, so the list holds the built-in rules alone, whatever custom rules a project
// has.
std::string catalogue_json_impl() {
  RuleCatalogue catalogue;
  catalogue.rules = builtin_rule_catalogue();
  return serialize_rule_catalogue(catalogue);
}

}  // namespace vantrel::rules
