/*
 * Runs the request-wide declaration rules into one list: first the graph edge check, if its code
 * is selected, then the declaration checks, which receive the whole selection.
 */
#include "native/services/rules/project/project_rules.h"

#include "native/services/rules/project/declarations.h"
#include "native/services/rules/project/graph.h"

namespace vantrel::rules {

std::vector<Fault> evaluate_declaration_rules(const SelectedRules& selected, const EvaluateRequest& request) {
  std::vector<Fault> findings;
  if (auto graph = selected.find("VNTRGRAPH101"); graph != selected.end())
    evaluate_graph_edge_rule(request, graph->second, findings);
  evaluate_project_declaration_rules(selected, request, findings);
  return findings;
}

}  // namespace vantrel::rules
