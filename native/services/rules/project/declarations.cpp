/*
 * Finds enum and number literals that a model compares against directly, and checks where and how
 * a project's declarations and custom rules are set up. For a model, predicates are collected from
 * every SELECT scope, their texts and literals are searched for together in the authored SQL, and
 * the results decide which predicates become findings. For a project, three independent passes
 * read the request and append to the same findings list. Each check runs only when its rule is
 * selected.
 */
#include "native/services/rules/project/declarations.h"

#include <algorithm>
#include <map>
#include <set>

#include "native/services/headers/shared_helpers.h"
#include "native/services/rules/project/comparisons.h"
#include "native/services/rules/project/dependencies.h"
#include "native/services/rules/project/scopes.h"
#include "native/services/rules/project/texts.h"
#include "native/services/rules/rules_dialect.h"
#include "native/services/text_scan/substrings.h"
#include "sql/ast/records.h"
#include "sql/dialects/dialect.h"
#include "sql/support/ascii.h"
#include "sql/support/json/writer.h"

namespace vantrel::rules {

namespace {

namespace ast = varilex::ast;

// The pointer refers into the selected rules and stays valid only as long as they do; null means
// the rule is not selected.
const RuleCatalogueEntry* selected_entry(const SelectedRules& selected, std::string_view code) {
  auto it = selected.find(code);
  return it == selected.end() ? nullptr : &it->second;
}

// The comparison is exact, including case.
bool is_enum_column(const Model& model, const std::string& name) {
  return std::find(model.enum_columns.begin(), model.enum_columns.end(), name) != model.enum_columns.end();
}

// A column normalised where it is compared, away from a direct read of one
// import: the wrapped column is qualified by something other than an
// import, or unqualified while the SELECT reads more than one relation.
bool wraps_enum_column_off_source(const Model& model, const ComparisonPredicate& p) {
  // Each pair is a column name and its optional qualifier. With a qualifier, the column is off
  // source when that qualifier is not among the predicate's source names; without one, it is off
  // source when the SELECT has no single source.
  for (const ColumnPair& pair : p.wrapped_columns) {
    if (!is_enum_column(model, pair.first)) continue;
    if (pair.second ? !p.source_names.contains(*pair.second) : !p.single_source) return true;
  }
  return false;
}

// `literal_authored`: one of the predicate's string literals occurs in the
// authored SQL.
bool is_enum_decision(const Model& model, const ComparisonPredicate& p, bool literal_authored) {
  // Other predicate shapes are not treated as enum decisions, whatever columns they name.
  if (!p.is_binary_comparison && !p.is_in_list) return false;
  bool names_enum = std::any_of(p.identifier_names.begin(), p.identifier_names.end(),
                                [&](const std::string& n) { return is_enum_column(model, n); });
  if (!names_enum) return false;
  // A member wrapped in a function is never a declared member.
  return literal_authored || wraps_enum_column_off_source(model, p) || p.has_wrapped_string_literal;
}

// The lower-case names of the top-level CTEs that import one __source call.
std::set<std::string> source_import_names(const ModelRuleContext& context) {
  // Names are lower-cased so that they can be matched without regard to case. An import of a __ref
  // call is left out, as is a __source import that filters, joins or computes.
  std::set<std::string> out;
  if (const ast::With* with = query_with(context.query))
    for (const ast::Cte& cte : with->ctes)
      if (selects_from_source_call(cte.this_)) out.insert(ascii::lower(cte.alias.name));
  return out;
}

}  // namespace

// Works in three steps that must keep their order: collect all predicates, register their texts
// and literals, then search once and judge each predicate. The indexes recorded while registering
// are what tie a search result back to its predicate.
void check_comparison_declarations(const ModelRuleContext& context, std::vector<Fault>& findings) {
  const RuleCatalogueEntry* enums = selected_entry(context.selected, "VNTRDECLARATION101");
  const RuleCatalogueEntry* numbers = selected_entry(context.selected, "VNTRDECLARATION102");
  if (!enums && !numbers) return;
  const Model& model = context.model;
  std::uint32_t quote_flags = lint_backtick_identifiers_impl(context.dialect);
  // The authored SQL and the predicate texts go through the same compaction with the same quote
  // flags; otherwise differences in layout would hide a match.
  std::string authored_compact = numbers ? headers::compact_sql_text(model.authored_sql, quote_flags) : "";
  varilex::Dialect dialect = varilex::dialect_from_type(rules_parser_dialect(context.dialect));
  std::set<std::string> known = source_import_names(context);
  std::vector<ComparisonPredicate> predicates;
  for (const varilex::Expression* scope : collect_scope_tree(context.query)) {
    const auto* select = scope->get_if<ast::Select>();
    if (!select) continue;
    PredicateContext sources = select_source_names(*select, known);
    for (ComparisonPredicate& p : collect_select_predicates(*select, sources, dialect))
      predicates.push_back(std::move(p));
  }
  // Whether each predicate's text and its string literals occur in the
  // authored SQL, found in one pass over it for all of them: a search per
  // predicate would read the whole model once per predicate.
  text_scan::SubstringSet comparisons, literals;
  // Predicate i owns the literal slots from literals_from[i] up to, but not including,
  // literals_from[i + 1]. With 2, 0 and 1 literals the offsets are 0, 2, 2, 3, so the second
  // predicate has an empty range. The extra element closes the last range.
  std::vector<std::size_t> comparison_of(predicates.size()), literals_from(predicates.size() + 1, 0);
  for (std::size_t i = 0; i < predicates.size(); ++i) {
    const ComparisonPredicate& p = predicates[i];
    // A predicate without numeric operands keeps index 0. That index is not read, because the loop
    // over its operands below has nothing to visit.
    if (numbers && !p.numeric_operands.empty())
      comparison_of[i] = comparisons.add(headers::compact_sql_text(p.predicate_text, quote_flags));
    // Taken before the predicate's literals are added, and set even when the enum rule is off, so
    // that the ranges are then simply empty.
    literals_from[i] = literals.size();
    if (enums)
      for (const std::string& v : p.string_literals) literals.add(v);
  }
  literals_from[predicates.size()] = literals.size();
  // Both searches come after every text has been added and before the first question about an
  // occurrence.
  if (numbers) comparisons.search(authored_compact);
  if (enums) literals.search(model.authored_sql);
  for (std::size_t i = 0; i < predicates.size(); ++i) {
    const ComparisonPredicate& p = predicates[i];
    bool literal_authored = false;
    for (std::size_t k = literals_from[i]; k < literals_from[i + 1]; ++k)
      literal_authored = literal_authored || literals.occurs(k);
    if (enums && is_enum_decision(model, p, literal_authored))
      push_finding(findings, make_finding(model, *enums, p.start_location));
    if (!numbers) continue;
    for (const std::string& literal : p.numeric_operands) {
      headers::NumericComparisonProbe probe;
      probe.name = p.compared_column;
      probe.expression = p.predicate_text;
      probe.literal = literal;
      probe.quote_flags = quote_flags;
      // The suffix check needs a column name, so it is asked for only when the predicate has a
      // compared column.
      probe.check_suffix = p.compared_column.has_value();
      probe.appears = comparisons.occurs(comparison_of[i]);
      if (!headers::numeric_comparison_is_reportable(probe)) continue;
      Fault f = make_finding(model, *numbers, p.start_location);
      f.message = "non-canonical numeric comparison: " + p.predicate_text;
      // The entry's own remediation is replaced for IN lists, because a list calls for a list or
      // set constant instead of a scalar one.
      if (p.is_in_list)
        f.remediation = "Declare the values as a list or set CONSTANT and compare through [NOT] IN "
                        "@const(\"<name>\"); only -1, 0, and 1 are self-explanatory.";
      push_finding(findings, std::move(f));
      // One finding per predicate is enough: in x IN (5, 7) the first reportable number ends the
      // loop.
      break;
    }
  }
}

namespace {

// An enum's members as sorted (name, JSON text) pairs: the JSON text keeps
// the value's type, so the string "1" and the number 1 differ.
std::vector<std::pair<std::string, std::string>> enum_member_key(const Declaration& d) {
  // Sorting makes the key independent of the order in which members are written, so {a: 1, b: 2}
  // and {b: 2, a: 1} count as the same enum.
  std::vector<std::pair<std::string, std::string>> key;
  for (const DeclarationMember& m : d.members) key.emplace_back(m.name, json::write(m.value));
  std::stable_sort(key.begin(), key.end());
  return key;
}

// Two enums are duplicates when all member names and values agree; the enum's own name plays no
// part. The map keeps pointers to the request's declarations, which outlive it.
void duplicate_enums(const RuleCatalogueEntry& entry, const EvaluateRequest& request, std::vector<Fault>& findings) {
  std::map<std::vector<std::pair<std::string, std::string>>, const Declaration*> seen;
  auto visit = [&](const Declaration& d) {
    auto key = enum_member_key(d);
    auto it = seen.find(key);
    if (it != seen.end())
      push_finding(findings, make_path_finding(entry, d.relative_path, "enum " + d.name + " duplicates " +
                                                                          it->second->name,
                                               entry.remediation));
    // The newest enum replaces the earlier one under its key, so with three equal enums A, B and C
    // the findings read B duplicates A and C duplicates B.
    seen[std::move(key)] = &d;
  };
  // Public enums go first, so a model enum that repeats a public one is the one reported.
  for (const Declaration& d : request.public_enums) visit(d);
  for (const Model& m : request.models)
    for (const Declaration& d : m.enum_declarations) visit(d);
}

void declarations_outside_domains(const RuleCatalogueEntry& entry, const EvaluateRequest& request,
                                  std::vector<Fault>& findings) {
  std::vector<std::pair<std::string_view, std::string_view>> sites;
  // The scope index is used only when its placement data is complete. Otherwise the sites come
  // from the request's public enums and constants, so the rule still has something to judge.
  if (request.scope_index.completeness.placement) {
    for (const ScopeDeclaration& d : request.scope_index.declarations)
      if (d.scope == ScopeDeclarationScope::Global &&
          (d.kind == ScopeDeclarationKind::Enum || d.kind == ScopeDeclarationKind::Constant))
        sites.emplace_back(d.name, d.path);
  } else {
    for (const Declaration& d : request.public_enums) sites.emplace_back(d.name, d.relative_path);
    for (const Declaration& d : request.public_constants) sites.emplace_back(d.name, d.relative_path);
  }
  const std::vector<std::string>& domains = request.config.domains;
  std::string joined;
  for (const std::string& d : domains) joined += (joined.empty() ? "" : "|") + d;
  // With no domains configured, the advice shows a placeholder in place of a folder name.
  if (domains.empty()) joined = "<domain>";
  for (const auto& [name, path] : sites) {
    std::vector<std::string_view> segments = split_pieces(path, "/");
    // A path needs at least a root, a domain and a file. With the domain sales,
    // enums/sales/state.yml passes and enums/state.yml is reported. When no domains are
    // configured, any folder in second place is accepted.
    if (segments.size() > 2 &&
        (domains.empty() || std::find(domains.begin(), domains.end(), segments[1]) != domains.end()))
      continue;
    push_finding(findings, make_path_finding(entry, path,
                                             "public declaration " + std::string(name) +
                                                 " has no configured domain folder",
                                             "Move this declaration under " + std::string(segments.front()) + "/" +
                                                 joined + "/ at this file path."));
  }
}

void custom_rule_harness_cases(const SelectedRules& selected, const RuleCatalogueEntry& entry,
                               const EvaluateRequest& request, std::vector<Fault>& findings) {
  // A minimum of zero turns the rule off for the whole project.
  std::uint32_t required = threshold_or(request.config, "min_custom_rule_test_cases", 1);
  if (required == 0) return;
  for (const CustomRule& rule : request.custom_rules) {
    // Custom rules that are not selected are not asked for test cases.
    if (!selected.contains(rule.code) || rule.test_case_count >= required) continue;
    // A rule without a recorded source is reported on the path rules, and a missing line or column
    // becomes 1, so the finding still has a position.
    Fault f = make_path_finding(entry, rule.source.value_or("rules"),
                                "custom rule " + rule.code + " has " + std::to_string(rule.test_case_count) +
                                    " harness cases; " + std::to_string(required) + " required",
                                entry.remediation);
    f.line = rule.source_line ? rule.source_line : 1;
    f.column = rule.source_column ? rule.source_column : 1;
    push_finding(findings, std::move(f));
  }
}

}  // namespace

// The three checks share no state; their order fixes only the order of the findings.
void evaluate_project_declaration_rules(const SelectedRules& selected, const EvaluateRequest& request,
                                        std::vector<Fault>& findings) {
  if (const RuleCatalogueEntry* e = selected_entry(selected, "VNTRDECLARATION201")) duplicate_enums(*e, request, findings);
  if (const RuleCatalogueEntry* e = selected_entry(selected, "VNTRDECLARATION301"))
    declarations_outside_domains(*e, request, findings);
  if (const RuleCatalogueEntry* e = selected_entry(selected, "VNTRTEST301"))
    custom_rule_harness_cases(selected, *e, request, findings);
}

}  // namespace vantrel::rules
