/*
 * Runs the selected rules on one model and turns a failed run into findings. run_model_rules moves
 * the work to a new stack segment, where evaluate_model_rules first tries the route without SQL,
 * then parses the query once and hands it to each row of the check table through one shared
 * context. An error ends that run as a message, from which unevaluated_rule_findings builds a
 * finding for each selected rule that reads the SQL. The threshold overrides must be compiled
 * beforehand, since both functions take them ready-made.
 */
#include "native/services/rules/model_rules.h"

#include "native/services/rules/project/contracts.h"
#include "native/services/rules/project/dependencies.h"
#include "native/services/rules/project/model_checks.h"
#include "native/services/rules/rules_sql.h"
#include "sql/support/stack_growth.h"

namespace vantrel::rules {

// The result keeps the order of the configuration. One bad pattern fails the whole call, so a
// caller gets either all overrides or none.
Result<CompiledThresholdOverrides, std::string> compile_threshold_overrides(const RulesConfig& config) {
  CompiledThresholdOverrides out;
  for (const ThresholdOverride& o : config.threshold_overrides) {
    CompiledThresholdOverride compiled;
    for (const std::string& pattern : o.paths) {
      auto glob = Glob::compile(pattern, GlobSettings{false, true});
      if (!glob.ok()) return make_err(std::move(glob.error()));
      compiled.paths.push_back(std::move(glob.value()));
    }
    compiled.thresholds = o.thresholds;
    out.push_back(std::move(compiled));
  }
  return out;
}

// Custom rules are ruled out before the code is looked at, so a custom code that begins with
// VNTRMODEL still gives false. MODEL and CONTRACT match by prefix, the rest by the whole code:
// VNTRTEST201 gives true, VNTRTEST301 false.
bool rule_needs_model_sql(const RuleCatalogueEntry& entry) {
  if (entry.custom) return false;
  std::string_view code = entry.code;
  if (code.starts_with("VNTRMODEL") || code.starts_with("VNTRCONTRACT")) return true;
  for (std::string_view c : {"VNTRTEST201", "VNTRTEST202", "VNTRGRAPH102", "VNTRPROJECT101", "VNTRPROJECT102",
                             "VNTRPROJECT103", "VNTRPROJECT104", "VNTRPROJECT105", "VNTRPROJECT106",
                             "VNTRDECLARATION101", "VNTRDECLARATION102"})
    if (code == c) return true;
  return false;
}

std::vector<Fault> unevaluated_rule_findings(const SelectedRules& selected, const Model& model,
                                             std::string_view message) {
  std::vector<Fault> out;
  for (const auto& [code, entry] : selected) {
    // Rules that do not read the SQL lose nothing when it cannot be read, so they get no finding
    // here.
    if (!rule_needs_model_sql(entry)) continue;
    Fault f;
    f.unevaluated = true;
    f.code = code;
    f.path = model.relative_path;
    f.line = 1;
    f.column = 1;
    f.message = "Rule " + code + " could not be evaluated: " + std::string(message);
    f.remediation = "Use supported SQL, disable SQL analysis, or explicitly ignore the affected Rule.";
    out.push_back(std::move(f));
  }
  return out;
}

// The position is taken whole or not at all: without one, both line and column fall back to 1.
Fault make_finding(const Model& model, const RuleCatalogueEntry& entry,
                   std::optional<std::pair<std::uint64_t, std::uint64_t>> position) {
  Fault f;
  f.code = entry.code;
  f.path = model.relative_path;
  f.line = position ? position->first : 1;
  f.column = position ? position->second : 1;
  f.message = entry.message;
  f.remediation = entry.remediation;
  return f;
}

Fault make_path_finding(const RuleCatalogueEntry& entry, std::string_view path, std::string message,
                        std::string remediation) {
  Fault f;
  f.code = entry.code;
  f.path = path;
  f.line = 1;
  f.column = 1;
  f.message = std::move(message);
  f.remediation = std::move(remediation);
  return f;
}

void push_finding(std::vector<Fault>& findings, Fault fault) { findings.push_back(std::move(fault)); }

Result<std::vector<Fault>, std::string> evaluate_model_rules(const Model& model, const RulesConfig& config,
                                                             const SelectedRules& selected,
                                                             const EvaluateRequest& request,
                                                             const CompiledThresholdOverrides& overrides) {
  // Proven dynamic columns with only contract rules selected need no parse.
  if (auto fast = evaluate_contract_rules_without_sql(model, config, selected)) return std::move(*fast);
  bool reads_sql = false;
  for (const auto& [code, entry] : selected) reads_sql = reads_sql || rule_needs_model_sql(entry);
  // With no SQL-reading rule selected the run succeeds empty, so SQL that does not parse is no
  // error for such a selection.
  if (!reads_sql) return std::vector<Fault>{};
  std::string prepared = prepare_rules_sql(request.dialect, model.query_sql);
  auto statements = parse_rules_sql(prepared, request.dialect);
  std::string where = "could not parse " + model.relative_path + " for rules: ";
  if (!statements.ok()) return make_err(where + statements.error().display());
  if (statements.value().size() != 1) return make_err(where + "expected one statement");
  if (!is_rules_query(statements.value().front())) return make_err(where + "expected a query");
  // Every check reads the one parse through the context, in table order.
  const varilex::Expression& query = statements.value().front();
  // The dependencies are worked out before the first check, so a failure here leaves no findings
  // behind.
  auto dependencies = analyze_model_dependencies(query, model, request.dialect);
  if (!dependencies.ok()) return make_err(std::move(dependencies.error()));
  ModelRuleContext context{model, config, query, request.dialect, selected, dependencies.value(), overrides};
  std::vector<Fault> findings;
  for (const ModelCheckRow& row : model_check_table()) {
    // A group row serves several rules and receives no entry, so it looks up the selection itself,
    // as column_name_findings does. The other rows run only when their own code is selected.
    if (row.run_group) {
      row.run_group(context, findings);
      continue;
    }
    auto entry = selected.find(row.code);
    if (entry != selected.end()) row.run(context, entry->second, findings);
  }
  return findings;
}

std::vector<Fault> run_model_rules(const Model& model, const RulesConfig& config, const SelectedRules& selected,
                                   const EvaluateRequest& request, const CompiledThresholdOverrides& overrides) {
  // Disabled analysis gives no findings at all, not even unevaluated ones.
  if (model.sql_analysis_disabled) return {};
  // Deep query trees are walked on a segment of their own, whatever stack
  // the pool thread has.
  auto step = [&] { return evaluate_model_rules(model, config, selected, request, overrides); };
  Result<std::vector<Fault>, std::string> result = run_on_new_stack_segment(step);
  if (result.ok()) return std::move(result.value());
  return unevaluated_rule_findings(selected, model, result.error());
}

}  // namespace vantrel::rules
